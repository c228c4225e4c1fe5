// Printing end to end through a private CUPS server: the hub's print jobs become CUPS jobs
// whose PDF pages are rendered back to pixels (placement, turning, double strips, bleed, a
// printer with margins), copies reach the driver, a queue that refuses jobs is reported, the
// Printer Setup dialog describes and stores the printers, and the hub window prints what its
// folder scan finds.
#include "common/EventInfo.h"
#include "common/ui/MessageBox.h"
#include "hub/app/PrinterSetupDialog.h"
#include "hub/app/TamselHubDlg.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "platform/RegStore.h"
#include "tests/hub/HubPorts.h"
#include "tests/hub/PrintTestSupport.h"
#include "tests/hubapp/PrivateCups.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::hub::printtest;
using tamsel::test::CupsJob;
using tamsel::test::PaperSpec;
using tamsel::test::PrivateCups;

namespace {

PaperSpec withMargins() {
    PaperSpec p;
    p.marginsPt = QMarginsF(18, 18, 18, 18);  // a quarter inch all round: 75 pixels
    return p;
}

class PrintCups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cups.running()) << cups.error().toStdString();
        ASSERT_TRUE(cups.addPrinter("Photo", PaperSpec{}, true)) << cups.error().toStdString();
        ASSERT_TRUE(cups.addPrinter("Margins", withMargins())) << cups.error().toStdString();
        cups.clearJobs();
        rig.printers->systemDefault = &PrinterSetup::systemDefault;
    }

    // Prints one summary and returns its CUPS jobs.
    QList<CupsJob> printSession(const QString& name, const Summary& s, const QImage& image, int jobs = 1) {
        const int before = int(cups.jobs().size());
        const QString path = writeSession(dir.path(), name, s, image);
        EXPECT_EQ(rig.print(path), PrintJobResult::Printed) << rig.log.join('\n').toStdString();
        QList<CupsJob> all = cups.waitForJobs(before + jobs);
        EXPECT_EQ(all.size(), before + jobs);
        return all.mid(before);
    }
    QImage firstPage(const CupsJob& job) {
        EXPECT_EQ(tamsel::test::pdfPageCount(job.pdfPath), 1);
        return tamsel::test::renderPdfPage(job.pdfPath, 300);
    }

    PrivateCups& cups = PrivateCups::instance();
    QTemporaryDir dir;
    ThreadRig rig{false, std::make_shared<CupsPrintDevice>()};
};

TEST_F(PrintCups, PagesCarryTheImageWhereItWasComposed) {
    rig.config.resizeToFit = true;
    rig.config.autoBleed = true;
    // 600x500, turned clockwise onto the 4x6 in page and fitted: 1200x1440 at (0, 180). Its
    // bands (green, red, blue, yellow from the left) run from the top down.
    const QImage photo = bands(600, 500, {{50, Qt::green}, {250, Qt::red}, {250, Qt::blue}, {50, Qt::yellow}});
    QList<CupsJob> jobs = printSession("2024_0501_1403.xml", {}, photo);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].title, QStringLiteral("Tamsel Hub - 2024_0501_1403"));
    EXPECT_TRUE(jobs[0].options.contains(QStringLiteral("media=w288h432"))) << jobs[0].options.toStdString();
    EXPECT_EQ(jobs[0].printer, QStringLiteral("Photo"));
    QImage page = firstPage(jobs[0]);
    ASSERT_EQ(page.size(), QSize(1200, 1800));
    const struct {
        int y;
        QColor colour;
    } bled[] = {{5, Qt::green},   {90, Qt::green},    {240, Qt::green},   {600, Qt::red},
                {1200, Qt::blue}, {1560, Qt::yellow}, {1700, Qt::yellow}, {1795, Qt::yellow}};
    for (const auto& p : bled)
        for (int x : {5, 600, 1195}) EXPECT_TRUE(near(page.pixel(x, p.y), p.colour)) << x << "," << p.y;

    // Without bleed the margins stay white.
    rig.config.autoBleed = false;
    jobs = printSession("plain.xml", {}, photo);
    ASSERT_EQ(jobs.size(), 1);
    page = firstPage(jobs[0]);
    EXPECT_TRUE(near(page.pixel(600, 90), Qt::white));
    EXPECT_TRUE(near(page.pixel(600, 240), Qt::green));
    EXPECT_TRUE(near(page.pixel(600, 1700), Qt::white));

    // A double strip: the 600x1800 strip twice side by side, one pixel a pixel.
    rig.config.resizeToFit = false;
    QImage strip = solid(600, 1800, Qt::red);
    QPainter(&strip).fillRect(0, 900, 600, 900, Qt::blue);
    Summary doubled;
    doubled.doubleStrip = QStringLiteral("true");
    jobs = printSession("strip.xml", doubled, strip);
    ASSERT_EQ(jobs.size(), 1);
    page = firstPage(jobs[0]);
    for (int x : {20, 580, 620, 1180}) {
        EXPECT_TRUE(near(page.pixel(x, 450), Qt::red)) << x;
        EXPECT_TRUE(near(page.pixel(x, 1350), Qt::blue)) << x;
    }
}

// A photo far larger than the page, 9000 x 9000 pixels (its pixels alone would pass the image
// reader's allocation limit): one pixel a pixel only its centre is printed, fitted it is
// shrunk onto the page; either way it prints, and only what the page needs is decoded.
TEST_F(PrintCups, APhotoFarLargerThanThePagePrints) {
    // Green, with the part that lands on the 1200 x 1800 page (x 3900-5099, y 3600-5399) red
    // above and blue below, and a yellow band just left of it that the page must not show.
    QImage photo(9000, 9000, QImage::Format_Indexed8);
    photo.setColorTable({qRgb(0, 160, 0), qRgb(220, 0, 0), qRgb(0, 0, 220), qRgb(230, 230, 0)});
    for (int y = 0; y < photo.height(); ++y) {
        uchar* row = photo.scanLine(y);
        std::memset(row, 0, size_t(photo.width()));
        if (y >= 3600 && y < 5400) {
            std::memset(row + 3900, y < 4500 ? 1 : 2, 1200);
            std::memset(row + 3700, 3, 200);
        }
    }
    const QString imagePath = dir.filePath("prints/big.jpg");
    QDir().mkpath(dir.filePath("prints"));
    ASSERT_TRUE(photo.save(imagePath, "JPEG", 90));
    photo = QImage();
    {
        QImageReader probe(imagePath);
        ASSERT_EQ(probe.size(), QSize(9000, 9000));
        ASSERT_GT(qint64(9000) * 9000 * 4 / (1024 * 1024), QImageReader::allocationLimit())
            << "the whole photo must not fit the reader's limit";
    }
    const struct {
        const char* name;
        bool resizeToFit;
        QList<std::pair<QPoint, QColor>> pixels;
    } cases[] = {
        {"one pixel a pixel: the centre",
         false,
         {{{10, 10}, Qt::red},
          {{1180, 880}, Qt::red},
          {{10, 920}, Qt::blue},
          {{1180, 1780}, Qt::blue},
          {{600, 450}, Qt::red},
          {{600, 1350}, Qt::blue}}},
        {"fitted: the whole photo, centred",
         true,
         {{{600, 200}, Qt::white},
          {{600, 400}, QColor(0, 160, 0)},
          {{600, 840}, Qt::red},
          {{600, 960}, Qt::blue},
          {{600, 1400}, QColor(0, 160, 0)},
          {{600, 1600}, Qt::white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.config.resizeToFit = c.resizeToFit;
        Summary s;
        s.outputPath = "prints/big.jpg";
        s.md5 = Md5HexOfFile(imagePath);
        const QList<CupsJob> jobs = printSession("big.xml", s, QImage());
        ASSERT_EQ(jobs.size(), 1);
        const QImage page = firstPage(jobs[0]);
        ASSERT_EQ(page.size(), QSize(1200, 1800));
        for (const auto& [at, colour] : c.pixels)
            EXPECT_TRUE(near(page.pixel(at), colour))
                << at.x() << "," << at.y() << " " << QColor(page.pixel(at)).name().toStdString();
    }
}

TEST_F(PrintCups, APrinterWithMarginsGetsTheImageCentredOnThePaper) {
    PrinterSetup margins;
    margins.printerName = QStringLiteral("Margins");
    rig.printers->SetCurrent(margins);  // printer 1 is stored nowhere: the current one prints
    rig.config.resizeToFit = true;
    // Printable 1050x1650 of 1200x1800: a 600x900 image fits as 1050x1575 at (75, 112).
    const QList<CupsJob> jobs = printSession("m.xml", {}, solid(600, 900, Qt::red));
    ASSERT_EQ(jobs.size(), 1);
    const QImage page = firstPage(jobs[0]);
    ASSERT_EQ(page.size(), QSize(1200, 1800));
    EXPECT_TRUE(near(page.pixel(60, 900), Qt::white));
    EXPECT_TRUE(near(page.pixel(90, 900), Qt::red));
    EXPECT_TRUE(near(page.pixel(1110, 900), Qt::red));
    EXPECT_TRUE(near(page.pixel(1140, 900), Qt::white));
    EXPECT_TRUE(near(page.pixel(600, 100), Qt::white));
    EXPECT_TRUE(near(page.pixel(600, 125), Qt::red));
    EXPECT_TRUE(near(page.pixel(600, 1675), Qt::red));
    EXPECT_TRUE(near(page.pixel(600, 1700), Qt::white));
}

TEST_F(PrintCups, CopiesReachTheDriverOrBecomeSeparateJobs) {
    const struct {
        const char* name;
        const char* prints;
        std::optional<QString> doubleStrip;
        bool separate;
        int jobs;
        int copies;
    } cases[] = {
        {"three copies by the driver", "3", {}, false, 1, 3},
        {"a double strip of 3 is 2 copies", "3", "true", false, 1, 2},
        {"separate documents", "3", {}, true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.config.printCopiesAsSeparateDocs = c.separate;
        Summary s;
        s.prints = c.prints;
        s.doubleStrip = c.doubleStrip;
        const int quota = rig.quota;
        const QList<CupsJob> jobs = printSession("copies.xml", s, solid(60, 90, Qt::red), c.jobs);
        ASSERT_EQ(jobs.size(), c.jobs);
        for (const CupsJob& j : jobs) {
            EXPECT_EQ(j.copies, c.copies);
            EXPECT_EQ(j.title, QStringLiteral("Tamsel Hub - copies"));
            EXPECT_EQ(tamsel::test::pdfPageCount(j.pdfPath), 1);
        }
        EXPECT_EQ(quota - rig.quota, c.jobs * c.copies);
    }
}

TEST_F(PrintCups, AQueueThatRefusesJobsLeavesTheSummaryUnprinted) {
    ASSERT_TRUE(cups.setAccepting("Photo", false));
    const QString path = writeSession(dir.path(), "r.xml", {}, solid(60, 90, Qt::red));
    const QByteArray before = tamsel::test::readFile(path);
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    ASSERT_TRUE(cups.setAccepting("Photo", true));
    EXPECT_EQ(rig.quota.load(), 100);
    EXPECT_EQ(tamsel::test::readFile(path), before);
    ASSERT_FALSE(rig.log.isEmpty());
    EXPECT_TRUE(rig.log.last().startsWith(QStringLiteral("Print thread: the printer refused the print job (")))
        << rig.log.last().toStdString();
    EXPECT_TRUE(rig.log.last().contains(QStringLiteral("printer: Photo"))) << rig.log.last().toStdString();
    EXPECT_TRUE(cups.jobs().isEmpty());

    // A printer that is gone cannot be opened.
    PrinterSetup gone;
    gone.printerName = QStringLiteral("Gone");
    rig.printers->SetCurrent(gone);
    EXPECT_EQ(rig.print(path), PrintJobResult::Failed);
    EXPECT_EQ(rig.log.last(), QStringLiteral("Error accessing printer: Gone"));
}

class PrinterSetupCups : public PrintCups {
protected:
    std::shared_ptr<CHubPrinters> printers = std::make_shared<CHubPrinters>(QStringLiteral("SetupDialog\\100"));
    std::shared_ptr<CupsPrintDevice> device = std::make_shared<CupsPrintDevice>();
};

TEST_F(PrinterSetupCups, DescribesStoresAndKeepsTheFilters) {
    CPrinterSetupDialog dlg(printers, device);
    dlg.Printer2Filter = QStringLiteral("booth2");
    dlg.Printer3Filter = QStringLiteral("booth[3-9]");
    const QString photo = QStringLiteral("Photo\nPage size in inches: 4\" x 6\", size in pixels: 1200 x 1800");
    dlg.ShowPrinterInfo();
    EXPECT_EQ(dlg.printerLabels[0]->text(), QStringLiteral("Default printer: ") + photo);
    EXPECT_EQ(dlg.printerLabels[1]->text(), QStringLiteral("Printer 2: ") + photo);
    EXPECT_EQ(dlg.printerLabels[2]->text(), QStringLiteral("Printer 3: ") + photo);
    EXPECT_EQ(dlg.filter2Edit->text(), QStringLiteral("booth2"));

    // Printer 2: the operator picks the printer with margins and confirms.
    dlg.filter2Edit->setText(QStringLiteral("cam[0-9]"));
    QStringList shownPrinters;
    dlg.runPrintSetup = [&](QWidget*, QPrinter& printer) {
        shownPrinters << printer.printerName();
        printer.setPrinterName(QStringLiteral("Margins"));
        return true;
    };
    dlg.OnSetupPrinter(2);
    EXPECT_EQ(shownPrinters, QStringList{"Photo"});
    EXPECT_EQ(dlg.printerLabels[1]->text(),
              QStringLiteral("Printer 2: Margins\nPage size in inches: 3.5\" x 5.5\", size in pixels: 1050 x 1650"));
    EXPECT_EQ(dlg.filter2Edit->text(), QStringLiteral("cam[0-9]")) << "what was typed stays";
    // Printer 3: cancelled, and stored all the same as the printer that was current.
    dlg.runPrintSetup = [](QWidget*, QPrinter&) { return false; };
    dlg.OnSetupPrinter(3);
    const RegKey key = RegKey::open(QStringLiteral("SetupDialog\\100"));
    EXPECT_EQ(key.typeOf(QStringLiteral("PrinterDevNames_printer_3")), RegType::Binary);
    EXPECT_TRUE(key.binary(QStringLiteral("PrinterDevNames_printer_2"))->contains("Margins"));
    EXPECT_TRUE(key.binary(QStringLiteral("PrinterDevNames_printer_3"))->contains("Margins"))
        << "the printer the labels left current";
    EXPECT_EQ(key.typeOf(QStringLiteral("PrinterDevNames")), RegType::None) << "printer 1 was not set up";

    // How it looks, with printers described (kept with TAMSEL_KEEP_PNG=<folder>).
    const QString png = tamsel::test::testHome() + "/printer-setup.png";
    EXPECT_TRUE(dlg.grab().save(png));
    if (qEnvironmentVariableIsSet("TAMSEL_KEEP_PNG"))
        QFile::copy(png, qEnvironmentVariable("TAMSEL_KEEP_PNG") + "/printer-setup.png");

    dlg.closeButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Printer2Filter, QStringLiteral("cam[0-9]"));
}

// The dialog opens with the focus on Close: Enter closes it, it never opens the print dialog.
TEST_F(PrinterSetupCups, OpensWithTheFocusOnCloseSoEnterCloses) {
    CPrinterSetupDialog dlg(std::make_shared<CHubPrinters>(QStringLiteral("SetupFocus\\100")), device);
    int setups = 0;
    dlg.runPrintSetup = [&](QWidget*, QPrinter&) {
        ++setups;
        return false;
    };
    QWidget* focused = nullptr;
    tamsel::test::onNextModal<CPrinterSetupDialog>([&](CPrinterSetupDialog* d) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : d, Qt::Key_Return);
        if (d->isVisible()) d->reject();  // Enter did not close it
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(focused, dlg.closeButton);
    EXPECT_EQ(setups, 0);
    EXPECT_TRUE(dlg.closeButton->isDefault());
    for (QPushButton* b : dlg.setupButtons) EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
}

TEST_F(PrinterSetupCups, NoPrinterAtAllReadsUnknown) {
    printers->systemDefault = [] { return std::optional<PrinterSetup>(); };
    CPrinterSetupDialog dlg(printers, device);
    dlg.ShowPrinterInfo();
    EXPECT_EQ(dlg.printerLabels[0]->text(), QStringLiteral("Default printer: Unknown"));
}

// The hub window: its print thread prints what the folder scan finds, on the printers the
// Printer Setup command stores, and marks it printed.
TEST_F(PrintCups, TheHubPrintsWhatItsFolderScanFinds) {
    QFile::remove(regKeyFilePath(QString::fromLatin1(kHubSettingsKey)));
    RegKey key = RegKey::open(kHubSettingsKey);
    tamsel::test::storeHubPorts();
    key.setDword("stayOnTop", 0);
    key.setDword("print", 1);
    key.setDword("enableScanningForPrints", 1);
    key.setDword("maxAgeForPrintingInHours", 0);
    key.setString("printFolder", dir.path());
    key.setString("Printer2Filter", "booth2");
    PrinterSetup margins;
    margins.printerName = QStringLiteral("Margins");
    key.setBinary("PrinterDevMode_printer_2", margins.devModeBytes());
    key.setBinary("PrinterDevNames_printer_2", margins.devNamesBytes());

    Summary s;
    s.printerId = QStringLiteral("booth2-a");
    const QString path = writeSession(dir.path(), "sessions/hub.xml", s, solid(60, 90, Qt::red));
    ScriptedMessageBoxes boxes;
    SetEventValues(EventValues{});
    {
        CTamselHubDlg hub({QHostAddress(QStringLiteral("10.99.0.255"))});
        EXPECT_TRUE(hub.printerSetupAction->isEnabled());
        const QList<CupsJob> jobs = cups.waitForJobs(1);
        ASSERT_EQ(jobs.size(), 1) << hub.state()->TakeLogLines().join('\n').toStdString();
        EXPECT_EQ(jobs[0].title, QStringLiteral("Tamsel Hub - hub"));
        EXPECT_EQ(jobs[0].printer, QStringLiteral("Margins")) << "printer 2 by the printer id";
        ASSERT_TRUE(
            tamsel::test::waitUntil([&] { return tamsel::test::readFile(path).contains(">printed</status>"); }, 10000));
        // Printed once: the mark keeps the scan from queueing it again.
        tamsel::test::waitUntil([] { return false; }, 1500);
        EXPECT_EQ(cups.jobs().size(), 1);
        EXPECT_EQ(GetEventValues().printedCount, 1);

        // Printer Setup...: Escape drops the filter edits, Close hands them to the print thread.
        ASSERT_TRUE(hub.printerSetupAction->isEnabled());
        tamsel::test::onNextModal<CPrinterSetupDialog>([](CPrinterSetupDialog* d) {
            EXPECT_EQ(d->filter2Edit->text(), QStringLiteral("booth2"));
            EXPECT_TRUE(d->printerLabels[1]->text().startsWith(QStringLiteral("Printer 2: Margins\n")))
                << d->printerLabels[1]->text().toStdString();
            d->filter2Edit->setText(QStringLiteral("dropped"));
            d->reject();
        });
        hub.printerSetupAction->trigger();
        EXPECT_EQ(hub.settings.Printer2Filter, QStringLiteral("booth2"));
        tamsel::test::onNextModal<CPrinterSetupDialog>([](CPrinterSetupDialog* d) {
            d->filter3Edit->setText(QStringLiteral("booth[3-9].*"));
            d->closeButton->click();
        });
        hub.printerSetupAction->trigger();
        EXPECT_EQ(hub.settings.Printer3Filter, QStringLiteral("booth[3-9].*"));
        EXPECT_EQ(hub.printThread()->config().Printer3Filter, QStringLiteral("booth[3-9].*"));
        hub.OnExit();
    }
    EXPECT_TRUE(waitForBlockingJobs(5000));
    QFile::remove(regKeyFilePath(QString::fromLatin1(kHubSettingsKey)));
}

}  // namespace
