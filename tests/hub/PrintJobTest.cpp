// Print jobs on a recording print device and a test clock: every check of a summary with its
// log line, the wait for a late image, copies, double strips and the quota, refusals by the
// printer, the "printed" mark, the printer choice, the folder scan, and the thread's loop and
// its bounded end.
#include "common/Cipher.h"
#include "tests/hub/PrintTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <pugixml.hpp>

#include <sys/stat.h>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::hub::printtest;

namespace {

// Each test gets its own temporary folder, a ThreadRig whose log, recording device, quota and
// counters the assertions read, and a 600x900 red image that session() writes beside each summary.
class PrintJob : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ThreadRig rig;
    // Tests may replace this before calling session(), because session() hands the current value
    // to writeSession; ComposesThePageForThePrinter does this to print two colour bands.
    QImage image = solid(600, 900, Qt::red);

    // Writes a summary with the fixture image in place. Tests that need the image absent or
    // different call writeSession with an empty QImage instead, and then write or save the image
    // themselves when they need it.
    QString session(const QString& name, const Summary& s = {}) { return writeSession(dir.path(), name, s, image); }
    // Gives an empty string when nothing was logged, so a comparison with the expected line fails
    // with a readable difference instead of crashing on last().
    QString lastLog() const { return rig.log.isEmpty() ? QString() : rig.log.last(); }
};

// One malformed-summary case. change edits a default Summary so that one check fails, and log is
// the last line that check must leave.
struct CheckCase {
    const char* name;
    std::function<void(Summary&)> change;
    const char* log;  // after the path-free part; "%p" stands for the summary path
    // Most checks refuse the job. The checksum case expects Failed, and PrintScan shows that a
    // Failed job is queued again after the retry delay while a Refused one is not.
    PrintJobResult result = PrintJobResult::Refused;
};

// Every case must stop before the device receives a document and before printedTotal moves. Each
// case leaves exactly the expected line as the last log entry.
TEST_F(PrintJob, EachCheckEndsTheJobWithItsLogLine) {
    const CheckCase cases[] = {
        {"wrong root", [](Summary& s) { s.root = "tamsel_didav"; },
         "Print thread: <tamsel_systems_photobooth> tag not found\nRoot tag: tamsel_didav"},
        {"no photo_information", [](Summary& s) { s.info = false; },
         "Print thread: <photo_information> tag not found, ignoring: %p"},
        {"no prints", [](Summary& s) { s.prints.reset(); }, "Print thread: <prints> tag not found, ignoring: %p"},
        {"prints 0", [](Summary& s) { s.prints = "0"; }, "Print thread: number of copies is 0, ignoring: %p"},
        {"prints -2", [](Summary& s) { s.prints = "-2"; }, "Print thread: number of copies is 0, ignoring: %p"},
        {"prints not a number", [](Summary& s) { s.prints = "two"; },
         "Print thread: number of copies is 0, ignoring: %p"},
        {"no photos", [](Summary& s) { s.photos = false; }, "Print thread: <photos> tag not found, ignoring: %p"},
        {"no output", [](Summary& s) { s.output = false; }, "Print thread: <output> tag not found, ignoring: %p"},
        {"output leaves the folder",
         [](Summary& s) {
             // A relative path leading out of the folder is reported like a missing image. The md5
             // is non-empty so that the missing-checksum check is passed first.
             s.outputPath = "../outside.png";
             s.md5 = "x";
         },
         "Print thread: print output not found (../outside.png) in %p"},
        {"output absolute",
         [](Summary& s) {
             s.outputPath = "/etc/hostname";
             s.md5 = "x";
         },
         "Print thread: print output not found (/etc/hostname) in %p"},
        {"md5 missing",
         [](Summary& s) {
             // The empty md5 is reported even though prints/none.png does not exist either, which
             // shows the checksum is checked before the image is looked for.
             s.md5 = "";
             s.outputPath = "prints/none.png";
         },
         "Print thread: MD5 checksum missing in <output> tag, ignoring: %p"},
        {"image with other content", [](Summary& s) { s.md5 = QString(32, QLatin1Char('0')); },
         "Print thread: print output chksum error (prints/print.png) in %p", PrintJobResult::Failed},
    };
    // All cases reuse check.xml, so each session() overwrites the summary left by the case before
    // it.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Summary s;
        c.change(s);
        const QString path = session(QStringLiteral("check.xml"), s);
        // Cleared for each case so that lastLog() reads only this case's line.
        rig.log.clear();
        EXPECT_EQ(rig.print(path), c.result);
        // %p becomes the full path that session() returned, because the job logs the summary by
        // that path.
        EXPECT_EQ(lastLog(), QString::fromUtf8(c.log).replace(QStringLiteral("%p"), path));
        EXPECT_TRUE(rig.device->documents.isEmpty());
    }
    EXPECT_EQ(rig.printedTotal.load(), 0);

    rig.log.clear();
    EXPECT_EQ(rig.print(dir.filePath("missing.xml")), PrintJobResult::Refused);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: file not found: ") + dir.filePath("missing.xml"));
    // The unclosed tags make parsing fail, so the invalid-XML line is expected here, not one of
    // the tag-not-found lines.
    tamsel::test::writeFile(dir.filePath("bad.xml"), "<tamsel_systems_photobooth><photo_information>");
    EXPECT_EQ(rig.print(dir.filePath("bad.xml")), PrintJobResult::Refused);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: invalid XML file: ") + dir.filePath("bad.xml"));
}

// A path that exists but is a folder counts as not found, and the result is Refused. The link and
// pipe cases below, which also name a missing image, end as Failed.
TEST_F(PrintJob, AnOutputThatNamesAFolderIsRefused) {
    QDir().mkpath(dir.filePath("prints/sub"));
    Summary s;
    s.outputPath = "prints/sub";
    s.md5 = QString(32, QLatin1Char('a'));
    // The empty QImage leaves the prints folder with only the subfolder made above, so no file is
    // written at the output path.
    const QString path = writeSession(dir.path(), "s.xml", s, QImage());
    EXPECT_EQ(rig.print(path), PrintJobResult::Refused);
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("Print thread: print output not found (prints/sub) in ") + path});
}

// The quota is read once, right after the copies, before the rest of the summary is checked.
TEST_F(PrintJob, TheQuotaComesBeforeTheImagesPlace) {
    rig.config.suppressPrintingWhenQuotaUsed = true;
    Summary s;
    s.prints = "3";
    s.output = false;
    // The summary has no <output> at all, yet the quota line is the only one logged. This shows
    // the quota is checked before the output tag.
    rig.quota = 0;
    const QString used = session("used.xml", s);
    EXPECT_EQ(rig.print(used), PrintJobResult::Failed);
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("Print thread: print quota used, ignoring: ") + used});

    rig.log.clear();
    // With one print left out of three, the job goes on and logs the reduced count, then stops at
    // the missing <output>. The quota stays at 1 because nothing was printed.
    rig.quota = 1;
    const QString limited = session("limited.xml", s);
    EXPECT_EQ(rig.print(limited), PrintJobResult::Refused);
    EXPECT_EQ(rig.log, (QStringList{QStringLiteral("Print thread: the print quota allows 1 of 3 copies: ") + limited,
                                    QStringLiteral("Print thread: <output> tag not found, ignoring: ") + limited}));
    EXPECT_EQ(rig.quota.load(), 1);
}

TEST_F(PrintJob, ImageOutsideTheFolderThroughALinkIsNotPrinted) {
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.png");
    ASSERT_TRUE(image.save(secret));
    QDir().mkpath(dir.filePath("prints"));
    // The link lies inside prints but points outside dir. Its md5 matches the real file, so only
    // the location check can stop the job, and it is reported as not found.
    ASSERT_TRUE(QFile::link(secret, dir.filePath("prints/link.png")));
    Summary s;
    s.outputPath = "prints/link.png";
    s.md5 = Md5HexOfFile(secret);
    const QString path = writeSession(dir.path(), "s.xml", s, QImage());
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: print output not found (prints/link.png) in ") + path);
    EXPECT_TRUE(rig.device->documents.isEmpty());
}

// An image that cannot be decoded ends the job before the printer is told anything: the
// "Printing" line never comes before the error.
TEST_F(PrintJob, AnImageThatDoesNotDecodeIsReportedBeforePrinting) {
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(solid(60, 90, Qt::red).save(&b, "PNG"));
    }
    QByteArray brokenPng = png;
    // The IHDR chunk before IDAT is left whole, so the image's size still reads. The byte at
    // idat+8 lies inside the IDAT data, which starts four bytes after the chunk type.
    const qsizetype idat = brokenPng.indexOf("IDAT");
    // The PNG signature and IHDR come first, so a found IDAT is never at offset 0.
    ASSERT_GT(idat, 0);
    brokenPng[idat + 8] = char(brokenPng[idat + 8] ^ 0x5a);  // its data no longer matches its checksum
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"plain text", "plain text"},
        {"a PNG whose size reads but whose pixels do not", brokenPng},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Summary s;
        s.outputPath = "prints/not-an-image.png";
        // The md5 is taken from the bytes as they were written, so the checksum passes and
        // decoding is the first step that fails.
        tamsel::test::writeFile(dir.filePath(s.outputPath), c.bytes);
        s.md5 = Md5HexOfFile(dir.filePath(s.outputPath));
        const QString path = writeSession(dir.path(), "s.xml", s, QImage());
        rig.log.clear();
        EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
        // The whole log is compared, not just its last line, so any Printing line before the error
        // fails the test.
        EXPECT_EQ(rig.log.join('\n').toStdString(),
                  ("Print thread: error loading print image (prints/not-an-image.png) in " + path).toStdString());
        EXPECT_TRUE(rig.device->documents.isEmpty());
    }
}

// prints and doubleStrip are the raw summary texts, and nullopt leaves doubleStrip unset. separate
// and driverCopies set the config and the device. The other fields are expected values: documents,
// pages and copies for each document, and the count in the Printing line, which is also how much
// the quota drops.
struct CopyCase {
    const char* name;
    const char* prints;
    std::optional<QString> doubleStrip;
    bool separate;
    bool driverCopies;
    int documents;
    int pages;
    int copies;
    int logged;
};

TEST_F(PrintJob, CopiesDoubleStripsAndSeparateDocuments) {
    // Worked numbers: a double strip halves the prints and rounds up, so 3 gives 2 and 5 gives 3.
    // "True" is not taken as true, while "  true \n" is, after trimming. Separate documents give 3
    // documents of 1 copy each. A driver without copies gets one document of 3 pages.
    const CopyCase cases[] = {
        {"one copy", "1", {}, false, true, 1, 1, 1, 1},
        {"the driver makes the copies", "3", {}, false, true, 1, 1, 3, 3},
        {"double strip halves, rounding up", "3", "true", false, true, 1, 1, 2, 2},
        {"double strip of 2", "2", "true", false, true, 1, 1, 1, 1},
        {"double strip of 1", "1", "true", false, true, 1, 1, 1, 1},
        {"double strip between blanks", "5", "  true \n", false, true, 1, 1, 3, 3},
        {"True is not true", "3", "True", false, true, 1, 1, 3, 3},
        {"separate documents", "3", {}, true, true, 3, 1, 1, 3},
        {"a driver without copies gets pages", "3", {}, false, false, 1, 3, 1, 3},
        {"separate documents without driver copies", "2", {}, true, false, 2, 1, 1, 2},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case so the size check counts only this job's documents.
        rig.device->documents.clear();
        rig.device->driverCopies = c.driverCopies;
        rig.config.printCopiesAsSeparateDocs = c.separate;
        // Refilled for each case so the quota check can subtract exactly this job's logged count,
        // for example 100 - 2 = 98 for the double strip of 3.
        rig.quota = 100;
        Summary s;
        s.prints = c.prints;
        s.doubleStrip = c.doubleStrip;
        const QString path = session(QStringLiteral("2024_0501_1403.xml"), s);
        ASSERT_EQ(rig.print(path), PrintJobResult::Printed) << rig.log.join('\n').toStdString();
        ASSERT_EQ(rig.device->documents.size(), c.documents);
        for (const RecordingDevice::Document& d : rig.device->documents) {
            EXPECT_EQ(d.pages, c.pages);
            EXPECT_EQ(d.copies, c.copies);
            // The title is made from the summary's file name without its .xml suffix.
            EXPECT_EQ(d.title, QStringLiteral("Tamsel Hub - 2024_0501_1403"));
        }
        EXPECT_TRUE(rig.log.contains(QStringLiteral("Printing (%1 copies): ").arg(c.logged) + path +
                                     QStringLiteral(", print image: ") + dir.filePath("prints/print.png")))
            << rig.log.join('\n').toStdString();
        EXPECT_EQ(rig.quota.load(), 100 - c.logged);
    }
}

TEST_F(PrintJob, QuotaLimitsTheCopiesAndThenStopsPrinting) {
    rig.config.suppressPrintingWhenQuotaUsed = true;
    rig.quota = 1;
    Summary s;
    s.prints = "3";
    const QString first = session("first.xml", s);
    ASSERT_EQ(rig.print(first), PrintJobResult::Printed);
    ASSERT_EQ(rig.device->documents.size(), 1);
    EXPECT_EQ(rig.device->documents[0].copies, 1) << "quota 1 prints 1 copy, not 3";
    EXPECT_EQ(rig.quota.load(), 0);
    EXPECT_TRUE(rig.log.contains(QStringLiteral("Print thread: the print quota allows 1 of 3 copies: ") + first));

    const QString second = session("second.xml", s);
    EXPECT_EQ(rig.print(second), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: print quota used, ignoring: ") + second);
    EXPECT_EQ(rig.device->documents.size(), 1);

    // Without the suppression the quota is only counted down.
    rig.config.suppressPrintingWhenQuotaUsed = false;
    // The quota is already 0. Without suppression all 3 copies print, and printedTotal becomes 1 +
    // 3 = 4.
    EXPECT_EQ(rig.print(second), PrintJobResult::Printed);
    EXPECT_EQ(rig.device->documents.last().copies, 3);
    EXPECT_EQ(rig.printedTotal.load(), 4);
}

TEST_F(PrintJob, WaitsForAnImageThatArrivesLate) {
    Summary s;
    // Hashed from an in-memory PNG encoding of the same image that onPause later saves as PNG, so
    // the file's checksum should match this uppercased digest.
    s.md5 = Md5HexOfBuffer([&] {
                QByteArray bytes;
                QBuffer b(&bytes);
                b.open(QIODevice::WriteOnly);
                image.save(&b, "PNG");
                return bytes;
            }())
                .toUpper();  // capitals match too
    const QString path = writeSession(dir.path(), "late.xml", s, QImage());
    rig.config.printWaitForOutputFileTimeout = 60;
    // Runs at each pause of the test clock. Once 5000 ms of pauses have passed, the image is
    // saved, and the job must notice it before the 60-second time-out.
    rig.onPause = [&] {
        if (rig.pausedMs >= 5000 && !QFile::exists(dir.filePath("prints/print.png")))
            image.save(dir.filePath("prints/print.png"), "PNG");
    };
    EXPECT_EQ(rig.print(path), PrintJobResult::Printed) << rig.log.join('\n').toStdString();
    // The image appears at 5000 ms, and the job must pick it up within two more seconds of
    // pausing.
    EXPECT_GE(rig.pausedMs, 5000);
    EXPECT_LE(rig.pausedMs, 7000);
}

TEST_F(PrintJob, GivesUpOnAnImageThatNeverArrivesOrStaysDifferent) {
    Summary s;
    s.md5 = QString(32, QLatin1Char('a'));
    const QString never = writeSession(dir.path(), "never.xml", s, QImage());
    // Ten seconds of waiting are expected before giving up, measured by the test clock with up to
    // one extra second of pausing allowed.
    rig.config.printWaitForOutputFileTimeout = 10;
    EXPECT_EQ(rig.print(never), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: print output not found (prints/print.png) in ") + never);
    EXPECT_GE(rig.pausedMs, 10000);
    EXPECT_LE(rig.pausedMs, 11000);

    rig.pausedMs = 0;
    // session() writes the real image, but the 'a' checksum cannot match it, so the job ends with
    // a checksum error instead of not found.
    const QString other = session("other.xml", s);
    EXPECT_EQ(rig.print(other), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: print output chksum error (prints/print.png) in ") + other);

    // A time-out of 0 tests once without waiting.
    rig.pausedMs = 0;
    rig.config.printWaitForOutputFileTimeout = 0;
    EXPECT_EQ(rig.print(other), PrintJobResult::Failed);
    EXPECT_EQ(rig.pausedMs, 0);
}

TEST_F(PrintJob, MarksTheSummaryPrintedKeepingTheRest) {
    Summary s;
    s.outputPath = "prints\\print.png";  // either separator
    const QString path = writeSession(dir.path(), "s.xml", s, QImage());
    image.save(dir.filePath("prints/print.png"));
    // The summary is rewritten with the md5 of the image saved just above, so the job passes its
    // checksum and the test knows the exact bytes before printing.
    QByteArray before = summaryXml([&] {
        Summary t = s;
        t.md5 = Md5HexOfFile(dir.filePath("prints/print.png"));
        return t;
    }());
    tamsel::test::writeFile(path, before);
    ASSERT_EQ(rig.print(path), PrintJobResult::Printed) << rig.log.join('\n').toStdString();
    const QByteArray after = tamsel::test::readFile(path);
    // The status mark's date and time come from the rig's test clock, read here as seconds since
    // the epoch.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(rig.clock);
    const QByteArray mark = QStringLiteral("<status date=\"%1\" time=\"%2\">printed</status></output>")
                                .arg(t.toString("yyyy/MM/dd"), t.toString("HH:mm:ss"))
                                .toUtf8();
    // The only change allowed is the status element inserted just before </output>. Every other
    // byte must stay the same.
    EXPECT_EQ(after, QByteArray(before).replace("</output>", mark));

    // Status write-back off: the file stays as it is.
    rig.config.logPrintStatusInXmlSummaryFile = false;
    tamsel::test::writeFile(path, before);
    ASSERT_EQ(rig.print(path), PrintJobResult::Printed);
    EXPECT_EQ(tamsel::test::readFile(path), before);
}

TEST_F(PrintJob, AFailedMarkIsLoggedAndTheJobStillCounts) {
    const QString path = session("gone.xml");
    // Deleting the summary while it prints makes the status write fail after the pages have gone
    // out.
    rig.device->onPrint = [&] { QFile::remove(path); };
    EXPECT_EQ(rig.print(path), PrintJobResult::Printed);
    EXPECT_EQ(lastLog(), QStringLiteral("Error adding print status to XML summary file ") + path);
    // The failed mark is only logged: the job still counts as printed.
    EXPECT_EQ(rig.printedTotal.load(), 1);
}

TEST_F(PrintJob, ARefusedPageIsNotCountedAsPrinted) {
    const QString path = session("refused.xml");
    const QByteArray before = tamsel::test::readFile(path);
    // The device refuses starting with the first document, so nothing prints, the quota stays at
    // 100 and the summary gets no mark.
    rig.device->refuseFrom = 0;
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    EXPECT_EQ(rig.printedTotal.load(), 0);
    EXPECT_EQ(rig.quota.load(), 100);
    EXPECT_EQ(tamsel::test::readFile(path), before);
    EXPECT_EQ(lastLog(),
              QStringLiteral("Print thread: the printer refused the print job (Destination \"Default\" is not "
                             "accepting jobs.), printer: Default, file: ") +
                  path);

    // Separate documents: those before the refusal count.
    rig.device->refuseFrom = 1;
    rig.config.printCopiesAsSeparateDocs = true;
    Summary s;
    s.prints = "3";
    const QString three = session("three.xml", s);
    EXPECT_EQ(rig.print(three), PrintJobResult::Printed);
    EXPECT_EQ(rig.printedTotal.load(), 1);
    EXPECT_TRUE(tamsel::test::readFile(three).contains(">printed</status>"));
    EXPECT_TRUE(rig.log.last().startsWith(QStringLiteral("Print thread: the printer refused the print job")));
}

TEST_F(PrintJob, PrinterErrors) {
    const QString path = session("s.xml");
    rig.device->openFails = true;
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Error accessing printer: Default"));

    rig.device->openFails = false;
    // A zero in the first of the four metrics, and in the second one for the unnamed printer
    // below, gives the page-size error.
    rig.device->metrics = {0, 1800, 1200, 1800};
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Error print page size 0, printer: Default"));

    ThreadRig none;
    // A rig whose system has no default printer fails before any device is opened.
    none.printers->systemDefault = [] { return std::optional<PrinterSetup>(); };
    EXPECT_EQ(none.print(path), PrintJobResult::Failed);
    EXPECT_EQ(none.log.last(), QStringLiteral("Error getting printer info"));

    // A printer without a name is not named.
    ThreadRig unnamed;
    unnamed.printers->systemDefault = [] { return std::optional<PrinterSetup>(setupNamed(QString())); };
    unnamed.device->openFails = true;
    EXPECT_EQ(unnamed.print(path), PrintJobResult::Failed);
    EXPECT_EQ(unnamed.log.last(), QStringLiteral("Error accessing printer"));
    unnamed.device->openFails = false;
    unnamed.device->metrics = {1200, 0, 1200, 1800};
    EXPECT_EQ(unnamed.print(path), PrintJobResult::Failed);
    EXPECT_EQ(unnamed.log.last(), QStringLiteral("Error print page size 0"));
}

TEST_F(PrintJob, PrinterIdChoosesTheStoredPrinter) {
    // Printer2 and Printer3 are stored in slots 2 and 3, and then Default is made current.
    for (int n : {2, 3}) {
        rig.printers->SetCurrent(setupNamed(QStringLiteral("Printer%1").arg(n)));
        rig.printers->SavePrinterSettings(n);
    }
    rig.printers->SetCurrent(setupNamed(QStringLiteral("Default")));
    // The expected printers show that the filters match part of the id and ignore case: "BOOTH2-a"
    // picks Printer2, and "booth7" matches booth[3-9].
    rig.config.Printer2Filter = QStringLiteral("booth2");
    rig.config.Printer3Filter = QStringLiteral("booth[3-9]");
    for (const auto& [id, printer] : {std::pair{"BOOTH2-a", "Printer2"}, std::pair{"booth7", "Printer3"}}) {
        Summary s;
        s.printerId = QString::fromLatin1(id);
        ASSERT_EQ(rig.print(session("s.xml", s)), PrintJobResult::Printed);
        EXPECT_EQ(rig.device->opened.last(), QString::fromLatin1(printer));
    }
    // No match: printer 1, never stored here, so the printer that is current stays.
    Summary s;
    s.printerId = QStringLiteral("other");
    ASSERT_EQ(rig.print(session("s.xml", s)), PrintJobResult::Printed);
    // Printer3 is still current from the job before.
    EXPECT_EQ(rig.device->opened.last(), QStringLiteral("Printer3"));
}

TEST_F(PrintJob, ComposesThePageForThePrinter) {
    rig.config.resizeToFit = true;
    rig.config.autoBleed = true;
    rig.device->metrics = {1200, 1800, 1200, 1800};
    image = bands(900, 600, {{450, Qt::red}, {450, Qt::blue}});  // wide: turned clockwise
    ASSERT_EQ(rig.print(session("s.xml")), PrintJobResult::Printed);
    const QImage page = rig.device->documents[0].page;
    // The device metrics of 1200x1800 give the page size when resizeToFit is on.
    ASSERT_EQ(page.size(), QSize(1200, 1800));
    // Turned 600x900 fitted to 1200x1800: the left (red) half on top, the right (blue) below.
    EXPECT_TRUE(near(page.pixel(600, 300), Qt::red));
    EXPECT_TRUE(near(page.pixel(600, 1500), Qt::blue));
}

class PrintScan : public PrintJob {
protected:
    // Scanning is switched on and applied before each test, so scan() finds the thread ready to
    // scan.
    void SetUp() override {
        rig.config.enableScanningForPrints = true;
        rig.apply();
    }
    // Applies the current config first, so that changes a test makes take effect. Then scans dir
    // and returns the queued paths relative to dir, sorted so the order does not matter.
    QStringList scan() {
        rig.queue.clear();
        rig.apply();
        rig.thread->ScanPrintFolder(dir.path());
        QStringList names;
        for (const QString& p : rig.queue) names << QDir(dir.path()).relativeFilePath(p);
        names.sort();
        return names;
    }
};

TEST_F(PrintScan, QueuesSummariesThatStillNeedPrinting) {
    // The clock stands at 2024/05/03 12:00: 48 hours back is 2024/05/01.
    rig.clock = QDateTime(QDate(2024, 5, 3), QTime(12, 0)).toSecsSinceEpoch();
    // A null date makes a summary with no date set.
    const auto dated = [](const char* date) {
        Summary s;
        s.date = date ? std::optional<QString>(QString::fromLatin1(date)) : std::nullopt;
        return s;
    };
    session("on-the-cut-off-day.xml", dated("2024/05/01"));
    session("day-before.xml", dated("2024/04/30"));
    session("sub/folder/short-date.xml", dated("2024/5/3"));
    session("no-date.xml", dated(nullptr));
    Summary printed;
    printed.statuses = {"queued", "PRINTED"};
    session("printed.xml", printed);
    Summary five;
    five.statuses = {"a", "b", "c", "d", "e"};
    session("five-statuses.xml", five);
    Summary four;
    four.statuses = {"a", "b", "c", "d"};
    session("four-statuses.xml", four);
    Summary noOutput;
    noOutput.output = false;
    session("no-output.xml", noOutput);
    tamsel::test::writeFile(dir.filePath("other.xml"), "<tamsel_didav/>");
    tamsel::test::writeFile(dir.filePath("notes.txt"), "<tamsel_systems_photobooth/>");

    rig.config.maxAgeForPrintingInHours = 48;
    // With 48 hours the cut-off day itself is kept and the day before is dropped. A summary
    // without a date, one with a PRINTED status in any case, one with five statuses, one without
    // <output>, one with another root and a non-.xml file are never queued. A summary with four
    // statuses is queued.
    EXPECT_EQ(scan(), (QStringList{"four-statuses.xml", "on-the-cut-off-day.xml", "sub/folder/short-date.xml"}));
    // With 0 the age limit no longer applies, so the day before is queued too. The other
    // exclusions stay.
    rig.config.maxAgeForPrintingInHours = 0;
    EXPECT_EQ(scan(), (QStringList{"day-before.xml", "four-statuses.xml", "on-the-cut-off-day.xml",
                                   "sub/folder/short-date.xml"}));
}

TEST_F(PrintScan, AnUnreadableFileIsReportedOnceUntilItChanges) {
    const QString bad = dir.filePath("bad.xml");
    tamsel::test::writeFile(bad, "<unclosed");
    scan();
    // The second scan of the unchanged file adds no log line.
    scan();
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("Unable to read XML file: ") + bad});
    // The pause lets the rewrite carry a new modification time, and that new time makes the file
    // be reported again.
    QThread::msleep(20);
    tamsel::test::writeFile(bad, "<still unclosed");
    scan();
    EXPECT_EQ(rig.log.size(), 2);
}

// A pipe (or any other file that is not a regular one) never holds up the scan or a job: it
// is skipped without being opened for a blocking read, and said once in the log.
TEST_F(PrintScan, APipeNamedLikeASummaryOrItsImageIsSkippedWithoutWaiting) {
    rig.config.maxAgeForPrintingInHours = 0;
    const QString pipe = dir.filePath("downloads/Pad1/A/pipe.xml");
    QDir().mkpath(QFileInfo(pipe).absolutePath());
    // A FIFO at a summary's name: opening it for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    session("downloads/Pad1/A/s.xml");
    EXPECT_EQ(scan(), QStringList{"downloads/Pad1/A/s.xml"});
    // A second scan adds no log line for the pipe.
    EXPECT_EQ(scan(), QStringList{"downloads/Pad1/A/s.xml"});
    EXPECT_EQ(rig.log.join('\n').toStdString(), ("Unable to read XML file, not a regular file: " + pipe).toStdString());

    // Handed to a job (queued by hand), the pipe is no summary.
    EXPECT_EQ(rig.print(pipe), PrintJobResult::Refused);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: file not found: ") + pipe);

    // A summary whose image is a pipe: the image is not found.
    Summary s;
    // The md5 is arbitrary, because the job stops at the pipe before any checksum is compared.
    s.outputPath = "prints/pipe.png";
    s.md5 = QString(32, QLatin1Char('a'));
    const QString withPipe = writeSession(dir.path(), "pipe-image.xml", s, QImage());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("prints/pipe.png")).constData(), 0600), 0);
    EXPECT_EQ(rig.print(withPipe), PrintJobResult::Failed);
    EXPECT_EQ(lastLog(), QStringLiteral("Print thread: print output not found (prints/pipe.png) in ") + withPipe);
    EXPECT_TRUE(rig.device->documents.isEmpty());
}

TEST_F(PrintScan, APrintedSummaryIsNotQueuedAgainWithoutItsMark) {
    // With write-back off, no mark is written into the file, so the scan itself must remember that
    // the summary was printed.
    rig.config.logPrintStatusInXmlSummaryFile = false;
    rig.config.maxAgeForPrintingInHours = 0;
    const QString path = session("s.xml");
    ASSERT_EQ(scan(), QStringList{"s.xml"});
    ASSERT_EQ(rig.print(path), PrintJobResult::Printed);
    EXPECT_EQ(scan(), QStringList{});
    EXPECT_EQ(scan(), QStringList{});
    EXPECT_EQ(rig.device->documents.size(), 1);
    // Uploaded anew: printed again.
    QThread::msleep(20);
    // The rewrite after the pause carries a new modification time, and that is enough for the
    // summary to be queued again.
    session("s.xml");
    EXPECT_EQ(scan(), QStringList{"s.xml"});
}

TEST_F(PrintScan, FailedJobsComeBackOnlyWhenTheyMayPrint) {
    rig.config.maxAgeForPrintingInHours = 0;
    Summary zero;
    zero.prints = "0";
    const QString refused = session("zero.xml", zero);
    Summary missing;
    missing.md5 = QString(32, QLatin1Char('b'));
    const QString waiting = writeSession(dir.path(), "waiting.xml", missing, QImage());
    // Both summaries are queued at first, before any job has run on them.
    ASSERT_EQ(scan(), (QStringList{"waiting.xml", "zero.xml"}));
    EXPECT_EQ(rig.print(refused), PrintJobResult::Refused);
    EXPECT_EQ(rig.print(waiting), PrintJobResult::Failed);
    EXPECT_EQ(scan(), QStringList{}) << "neither right after its job";
    // The test clock is moved past the retry delay. The Failed job comes back, but the Refused one
    // stays out.
    rig.pausedMs += (kPrintRetrySeconds + 1) * 1000;
    EXPECT_EQ(scan(), QStringList{"waiting.xml"}) << "the image may have come";
}

// Closing the hub while a job waits for its image ends the job without a word, and the summary
// is not remembered as done: the next scan queues it at once.
TEST_F(PrintScan, AJobStoppedByClosingIsNotRemembered) {
    rig.config.maxAgeForPrintingInHours = 0;
    rig.config.printWaitForOutputFileTimeout = 60;
    Summary s;
    s.md5 = QString(32, QLatin1Char('d'));
    const QString path = writeSession(dir.path(), "late.xml", s, QImage());
    rig.onPause = [&] {
        // Clearing run during the wait stands for the hub closing three seconds in.
        if (rig.pausedMs >= 3000) rig.run = false;
    };
    rig.log.clear();
    EXPECT_EQ(rig.print(path), PrintJobResult::Stopped);
    // The wait ends at the first pause after run clears, with no extra time spent.
    EXPECT_EQ(rig.pausedMs, 3000);
    EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join('\n').toStdString();
    rig.run = true;
    rig.onPause = nullptr;
    EXPECT_EQ(scan(), QStringList{"late.xml"});
}

TEST(PrintThreadLoop, PrintsQueuedSummariesAndEndsPromptly) {
    QTemporaryDir dir;
    ThreadRig rig(true);
    rig.config.printWaitForOutputFileTimeout = 60;
    rig.apply();
    // ready has its image. waiting names an image that is never written, with a checksum that
    // could not match anyway.
    const QString ready = writeSession(dir.path(), "ready.xml", {}, solid(60, 90, Qt::red));
    Summary s;
    s.md5 = QString(32, QLatin1Char('c'));
    const QString waiting = writeSession(dir.path(), "waiting.xml", s, QImage());
    rig.enqueue(ready);
    rig.enqueue(waiting);
    rig.thread->start();
    // Up to ten seconds are allowed for the thread to print the ready summary.
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return rig.printedTotal == 1; }, 10000));
    EXPECT_TRUE(rig.running);
    // The second job waits for an image that never comes: closing ends the wait.
    QThread::msleep(700);
    // Timed from the moment run is cleared: join must return within 1.5 s, although the wait still
    // had most of its 60 seconds left.
    QElapsedTimer t;
    t.start();
    rig.run = false;
    rig.thread->join();
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_FALSE(rig.running);
}

}  // namespace
