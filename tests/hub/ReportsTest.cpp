// The three reports over a downloads tree made here: the rows, totals and texts of each, byte
// for byte; the scan's walk (links never followed, pipes and broken files left out with a
// note, prints folders in the statistics only left out); the rules of reading one share,
// one session time, one survey; ties and labels of the statistics.
#include "hub/reports/ReportScan.h"
#include "hub/reports/SharingLogsReport.h"
#include "hub/reports/StatsReport.h"
#include "hub/reports/SurveyReport.h"

#include "common/Cipher.h"
#include "tests/hub/ReportTree.h"
#include "tests/support/BusyJobPool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <mutex>

#include <ctime>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;
using namespace tamsel::test::reports;

namespace {

// A report text written as the booth operator sees it: "→" for a tab, one line per line,
// {dl} for the scanned folder; returned with the report's "\r\n" line ends.
QString expected(const QString& folder, QString text) {
    // The arrow is replaced before the line ends. "\n" is replaced last, so each line break of the
    // template becomes exactly one "\r\n". Templates must therefore be written with bare "\n"
    // only.
    text.replace(QStringLiteral("→"), QStringLiteral("\t"));
    text.replace(QStringLiteral("{dl}"), folder);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Report texts compared as UTF-8, so that a failure shows both texts.
#define EXPECT_TEXT(actual, wanted) EXPECT_EQ(QString(actual).toStdString(), QString(wanted).toStdString())

// The files a report left out, kept apart from its text: "<reason>\t<path below folder>" (the
// folder itself: "."), in the order the report keeps them.
QStringList skippedOf(const ReportJob& job, const QString& folder) {
    // Each note path must begin with the folder plus a slash. For folder "/h/downloads" and path
    // "/h/downloads/pad2/bad.xml", the first 12 + 1 characters are removed, leaving
    // "pad2/bad.xml".
    QStringList lines;
    for (const ScanNote& n : job.skipped)
        lines << n.reason + "\t" +
                     (n.path == folder ? QStringLiteral(".") : QString(n.path).remove(0, folder.size() + 1));
    return lines;
}

// Each test builds its own downloads tree under a folder named after the test, so tests never read
// one another's files.
class Reports : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        tree.folder = testHome() + "/reports-" + name + "/downloads";
        tree.outside = testHome() + "/reports-" + name + "/outside";
        // The leading colon marks an encrypted recipient. The tree writes this value into a share,
        // and the sharing report must show it unchanged in the To column.
        encrypted = ":" + EncryptString("guest5@example.com");
        tree.make(encrypted);
        // The report folder is set only after the tree exists, so every report in the fixture
        // walks the tree just made.
        options.folder = tree.folder;
    }

    // Runs any report job with the fixture's shared options, counters and stop flag, so a test can
    // change options or set the stop flag before calling it.
    template <typename Job>
    QString run(Job& job) {
        return job.run(options, counters, stop);
    }

    DownloadsTree tree;
    QString encrypted;
    ScanOptions options;
    ScanCounters counters;
    std::atomic<bool> stop{false};
};

// The sharing report counts every session file, including the prints folder. Email rows are sorted
// by date, then time. The text row with no date comes first, as RowsSortAndCells shows. The
// user-data columns are the sorted union of all emails' keys.
TEST_F(Reports, SharingLogsOfTheTree) {
    SharingLogsReport report;
    const QString text = run(report);
    const QString want = expected(tree.folder, QStringLiteral(R"(Total sessions→8
Photo sessions→5
GIF sessions→2
Video sessions→1

Shares→7
Emails→4→Unsent→2
Texts→3→Unsent→0

Email Summary
Date→Time→To→CC→XML Email file→Photo booth summary file→Sent→chkbox:1→text_input:→text_input:2
2024/04/30→23:59:59→)") + encrypted + QStringLiteral(R"(→→{dl}/pad1/e2.xml→→0→→→
2024/05/01→09:00:00→guest6→→{dl}/pad1/e3.xml→→0→→x→
2024/05/01→14:05:00→guest1@example.com→guest2, guest3, guest4→{dl}/pad1/e1.xml→s1.xml→1→1→→hello

Text Summary
Date→Time→Phone→XML Text file→Photo booth summary file→Sent
→→+15559990000→{dl}/pad1/t3.xml→→1
2024/05/01→14:06:00→+15551234567→{dl}/pad1/t1.xml→s1.xml→1
2024/05/01→14:07:00→+15550000000→{dl}/pad1/t2.xml→→1)"));
    // Four emails are counted in the header but the table has three rows. "Unsent 2" counts the
    // two rows whose Sent cell is 0.
    EXPECT_TEXT(text, want);
    // The skipped notes are kept apart from the text. In this tree they come out in path order:
    // links of every kind (to a folder, a loop, a file) are noted and never followed, as are a
    // pipe and a file that fails to parse.
    EXPECT_EQ(skippedOf(report, tree.folder),
              (QStringList{"invalid XML file\tpad2/bad.xml", "<to> tag not found\tpad2/e4.xml",
                           "symbolic link, not followed\tpad2/elsewhere", "symbolic link, not followed\tpad2/loop",
                           "symbolic link, not followed\tpad2/outside.xml", "not a regular file\tpad2/pipe.xml"}));
    // Every ".xml" file below the folder was read once; the linked ones not at all.
    EXPECT_EQ(counters.xmlFiles, 18);
    EXPECT_EQ(counters.emails, 4);
    EXPECT_EQ(counters.texts, 3);
}

// The statistics report takes its clock from the now member. Fixing it at 2024/05/10 12:00 fixes
// the 30-day table to 2024/04/11 through 2024/05/10.
TEST_F(Reports, StatisticsOfTheTree) {
    StatsReport report;
    report.now = [] { return QDateTime(QDate(2024, 5, 10), QTime(12, 0)); };
    const QString text = run(report);
    QString hours;
    for (int h = 0; h < 24; ++h) {
        // Only hours 09 and 10 of the busiest day 2024/05/02 have counts: five sessions at 09:00,
        // and at 10:00 one share that is an email.
        const char* row = h == 9 ? "→5→3→1→1→0→0→0" : h == 10 ? "→0→0→0→0→1→1→0" : "→0→0→0→0→0→0→0";
        hours += QStringLiteral("\n%1:00").arg(h, 2, 10, QLatin1Char('0')) + QString::fromUtf8(row);
    }
    QString days;
    // The loop runs with both ends included: April 11 to 30 is 20 days and May 1 to 10 is 10,
    // giving the 30 rows the report must list.
    for (QDate d(2024, 4, 11); d <= QDate(2024, 5, 10); d = d.addDays(1)) {
        const char* row = d == QDate(2024, 4, 30)  ? "→0→0→0→0→1→1→0"
                          : d == QDate(2024, 5, 1) ? "→2→1→1→0→4→2→2"
                          : d == QDate(2024, 5, 2) ? "→5→3→1→1→1→1→0"
                                                   : "→0→0→0→0→0→0→0";
        days += "\n" + d.toString("yyyy/MM/dd") + QString::fromUtf8(row);
    }
    // Compared with the sharing report, this shows one session fewer because the prints folder is
    // left out. It also shows one text fewer because a share without a date has no time to count
    // at. The device label carries the name and the id.
    const QString want = expected(tree.folder, QStringLiteral(R"(Total sessions→7
Photo sessions→4
GIF sessions→2
Video sessions→1

Shares→6
Emails→4
Texts→2

Busiest day→2024/05/02→5
Busiest hour→2024/05/02→09:00→5
Busiest device day→2024/05/02→Didav 10 (id=5F2A1)→3
Busiest device hour→2024/05/02→09:00→Didav 10 (id=5F2A1)→3

Busiest day hourly summary→2024/05/02
Hour→Sessions→Photos→GIFs→Videos→Shares→Emails→Texts)") +
                                                   hours + QStringLiteral(R"(

Summary of last 30 days→2024/04/11→to→2024/05/10
Date→Sessions→Photos→GIFs→Videos→Shares→Emails→Texts)") +
                                                   days);
    EXPECT_TEXT(text, want);
    // The statistics leave out the same files, for the same reasons, as the other reports over
    // this tree.
    EXPECT_EQ(skippedOf(report, tree.folder), treeNotes());
    // The prints folder is not even entered; the request without a date counts in progress only.
    EXPECT_EQ(counters.xmlFiles, 17);
    EXPECT_EQ(counters.texts, 3);
    // The id "5F2A" gets its own name, not that of "5F2A1", which starts with the same characters.
    EXPECT_EQ(report.counts.DeviceLabel("5F2A"), "Didav 1 (id=5F2A)");
}

// With QR strings on, all ten qr columns appear even though only qr2 and qr3 hold values. A
// session that has only QR strings, such as the prints file, still gets a row. The survey report
// does walk the prints folder.
TEST_F(Reports, SurveyOfTheTreeWithAndWithoutQrStrings) {
    SurveyReport report;
    report.includeQrStrings = true;
    EXPECT_TEXT(run(report), expected(tree.folder, QStringLiteral(R"(Survey Results
path→qr1→qr2→qr3→qr4→qr5→qr6→qr7→qr8→qr9→qr10→chkbox:1→Rating:1→text_input:2
pad1/s1.xml→→ABC→→→→→→→→→true→→hello
pad1/s3.xml→→→→→→→→→→→→5→
pad2/prints/p1.xml→→→→→→→→→→→→→
pad2/s5.xml→→→Z3→→→→→→→→→→second)")));
    EXPECT_EQ(skippedOf(report, tree.folder), treeNotes());
    // The survey reads 18 ".xml" files, as the sharing report does, because it enters the prints
    // folder too.
    EXPECT_EQ(counters.xmlFiles, 18);

    // The same report object is run again with the option off. The qr columns and the QR-only row
    // are gone, so a second run builds its table afresh.
    report.includeQrStrings = false;
    EXPECT_TEXT(run(report), expected(tree.folder, QStringLiteral(R"(Survey Results
path→chkbox:1→Rating:1→text_input:2
pad1/s1.xml→true→→hello
pad1/s3.xml→→5→
pad2/s5.xml→→→second)")));
    EXPECT_EQ(skippedOf(report, tree.folder), treeNotes());
}

// One thread makes the order of reading fixed. The callback sets stop on its fourth call, so
// exactly three files are read. In this tree these are the three dated emails, and no texts are
// read.
TEST_F(Reports, StoppedScansSayAborted) {
    // Stop once the fourth file is about to be read: sharing logs keep the tables read so far.
    options.threads = 1;
    int seen = 0;
    options.beforeFile = [&](const QString&) {
        if (++seen == 4) stop = true;
    };
    SharingLogsReport sharing;
    EXPECT_TEXT(run(sharing), expected(tree.folder, QStringLiteral(R"(Aborted
Email Summary
Date→Time→To→CC→XML Email file→Photo booth summary file→Sent→chkbox:1→text_input:→text_input:2
2024/04/30→23:59:59→)") + encrypted + QStringLiteral(R"(→→{dl}/pad1/e2.xml→→0→→→
2024/05/01→09:00:00→guest6→→{dl}/pad1/e3.xml→→0→→x→
2024/05/01→14:05:00→guest1@example.com→guest2, guest3, guest4→{dl}/pad1/e1.xml→s1.xml→1→1→→hello

Text Summary
Date→Time→Phone→XML Text file→Photo booth summary file→Sent)")));
    // Three files were read before the stop took effect.
    EXPECT_EQ(counters.xmlFiles, 3);

    std::vector<std::unique_ptr<ReportJob>> others;
    others.push_back(std::make_unique<StatsReport>());
    others.push_back(std::make_unique<SurveyReport>());
    for (auto& job : others) {
        // The flag and the call count are reset, so each report stops at its own fourth file.
        // Statistics and survey give no partial table, only "Aborted".
        stop = false;
        seen = 0;
        EXPECT_EQ(job->run(options, counters, stop), "Aborted");
    }
}

// A folder that is not there gives the report of an empty walk, exactly as any empty folder
// gives it; the reason stays outside the text, and it is no skipped file.
TEST_F(Reports, MissingFolderGivesTheEmptyReportAndTheReasonApart) {
    // A subfolder that does not exist makes each report produce the text of an empty walk.
    options.folder = tree.folder + "/nowhere";
    SharingLogsReport sharing;
    EXPECT_TEXT(run(sharing), expected(options.folder, QStringLiteral(R"(Total sessions→0
Photo sessions→0
GIF sessions→0
Video sessions→0

Shares→0
Emails→0→Unsent→0
Texts→0→Unsent→0

Email Summary
Date→Time→To→CC→XML Email file→Photo booth summary file→Sent

Text Summary
Date→Time→Phone→XML Text file→Photo booth summary file→Sent)")));
    StatsReport stats;
    // With no sessions the statistics text is empty, just as LabelsTotalsAndEmptyReport shows for
    // shares alone.
    EXPECT_TEXT(run(stats), "");
    SurveyReport survey;
    survey.includeQrStrings = false;
    // With no rows and no QR columns the survey is only its title and the path header.
    EXPECT_TEXT(run(survey), expected(options.folder, "Survey Results\npath"));
    for (const ReportJob* job : std::initializer_list<const ReportJob*>{&sharing, &stats, &survey}) {
        EXPECT_TRUE(job->skipped.empty());
        // Each job keeps the reason as a short code, "folder not found". folderErrorText turns it
        // into the operator's message.
        EXPECT_EQ(job->folderError, "folder not found");
    }
    EXPECT_EQ(folderErrorText(stats.folderError, options.folder), "Folder not found: " + options.folder);
    // An empty folder name gives a different message from a folder that is missing.
    EXPECT_EQ(folderErrorText(stats.folderError, ""), "No folder given");
    // A later run on a folder that is there forgets the reason.
    options.folder = tree.folder;
    // A successful run clears the reason the earlier run left on the same object.
    run(stats);
    EXPECT_EQ(stats.folderError, "");
    EXPECT_EQ(folderErrorText(stats.folderError, options.folder), "");
}

// The same tree must give byte-identical sharing text with one thread, with eight threads, and
// with a busy job pool.
TEST_F(Reports, ResultsDoNotDependOnThreadsOrALinkedBaseFolder) {
    SharingLogsReport a, b;
    options.threads = 1;
    const QString one = run(a);
    options.threads = 8;
    EXPECT_EQ(run(b), one);
    {
        // With every thread of the job pool taken, the scanning thread reads all files alone.
        BusyJobPool busy;
        SharingLogsReport alone;
        EXPECT_EQ(run(alone), one);
    }

    // The operator's folder may itself be a link (a Documents folder elsewhere): it is walked,
    // and the paths keep the folder's text.
    const QString link = tree.folder + "-link";
    // A link left by an earlier run is removed, so symlink does not fail because the name already
    // exists.
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(tree.folder).constData(), QFile::encodeName(link).constData()), 0);
    // A trailing slash is given on purpose. Swapping "link/" for "folder/" reproduces the text
    // exactly, so paths are joined with a single slash, not "link//pad1".
    options.folder = link + "/";
    SharingLogsReport c;
    QString viaLink = run(c);
    EXPECT_EQ(viaLink.replace(link + "/", tree.folder + "/"), one);
}

// Reading one share.

struct ShareCase {
    const char* name;
    ShareTable table;
    QByteArray xml;  // the root's inner elements
    bool read;
    bool sent;
    QString to, cc, date, time;
    QMap<QString, QString> userData = {};
};

TEST(ReportShares, ReadRules) {
    // Trim whitespace, first to only, joined nested cc, send status, sent time, and user-data key
    // rules. The last case shows keys built as name:index. The id is used when there is no index
    // attribute, an empty index stays empty, and a repeated key keeps the later value.
    const ShareCase cases[] = {
        {"flat and nested cc", ShareTable::Email,
         emailInfo("<to>  a@x  </to><to>b@x</to><cc> guest1 </cc><cc><x>guest2</x><y> </y><z>guest3</z></cc>"), true,
         false, "a@x", "guest1, guest2, guest3", "", ""},
        {"error then SENT", ShareTable::Email, emailInfo("<to>a</to>" + statuses({"error: timeout", "SENT"})), true,
         true, "a", "", "", ""},
        {"queued email is unsent", ShareTable::Email, emailInfo("<to>a</to>" + statuses({"queued"})), true, false, "a",
         "", "", ""},
        {"queued text is sent", ShareTable::Text, textInfo("<to>+1</to>" + statuses({"queued"})), true, true, "+1", "",
         "", ""},
        {"text status beside text_info", ShareTable::Text,
         textInfo("<to>+1</to>") + "<send_status><status>sent</status></send_status>", true, true, "+1", "", "", ""},
        {"email status beside email_info does not count", ShareTable::Email,
         emailInfo("<to>a</to>") + "<send_status><status>sent</status></send_status>", true, false, "a", "", "", ""},
        {"no to", ShareTable::Email, emailInfo("<cc>a</cc>"), false, false, "", "", "", ""},
        {"encrypted to stays", ShareTable::Text, textInfo("<to>:0A1B</to>"), true, false, ":0A1B", "", "", ""},
        {"booth's sent moment on send_status", ShareTable::Email,
         request("2024/05/01", "10:00:00", "",
                 emailInfo("<to>a</to><send_status date=\"2024/05/02\" time=\"08:00:00\"><status>sent</status>"
                           "</send_status>")),
         true, true, "a", "", "2024/05/02", "08:00:00"},
        {"unsent keeps the request's moment", ShareTable::Email,
         request("2024/05/01", "10:00:00", "",
                 emailInfo("<to>a</to><send_status date=\"2024/05/02\" time=\"08:00:00\"/>")),
         true, false, "a", "", "2024/05/01", "10:00:00"},
        {"user data keys",
         ShareTable::Email,
         emailInfo("<to>a</to><user_data><chkbox index=\"1\" id=\"9\">TRUE</chkbox><text_input id=\"2\">hello"
                   "</text_input><text_input index=\"\" id=\"\">x</text_input><name index=\"3\">A</name>"
                   "<name index=\"3\">B</name></user_data>"),
         true,
         false,
         "a",
         "",
         "",
         "",
         {{"chkbox:1", "TRUE"}, {"text_input:2", "hello"}, {"text_input:", "x"}, {"name:3", "B"}}},
    };
    for (const ShareCase& c : cases) {
        pugi::xml_document doc;
        // root wraps the case's elements in the document root that the reports expect.
        const QByteArray bytes = root(c.xml);
        ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << c.name;
        // The request path is passed straight through and must come back unchanged as requestFile.
        const std::optional<CSharingInfo> s = ReadShare(c.table, "/dl/r.xml", doc.document_element());
        ASSERT_EQ(s.has_value(), c.read) << c.name;
        if (!s) continue;
        EXPECT_EQ(s->sent, c.sent) << c.name;
        EXPECT_EQ(s->to, c.to) << c.name;
        EXPECT_EQ(s->cc, c.cc) << c.name;
        EXPECT_EQ(s->date, c.date) << c.name;
        EXPECT_EQ(s->time, c.time) << c.name;
        EXPECT_EQ(s->requestFile, "/dl/r.xml") << c.name;
        if (!c.userData.isEmpty()) {
            EXPECT_EQ(s->userData, c.userData) << c.name;
        }
    }
}

// Sorting puts a share with no date first. Dated shares follow in ascending order, and two shares
// with the same moment keep the order they were added in.
TEST(ReportShares, RowsSortAndCells) {
    CSharingList list;
    const auto share = [](const char* date, const char* time, const char* to) {
        CSharingInfo s;
        s.date = date;
        s.time = time;
        s.to = to;
        return s;
    };
    list << share("2024/05/01", "09:00:00", "first") << share("2024/04/30", "23:59:59", "april")
         << share("2024/05/01", "09:00:00", "second") << share("", "", "undated");
    list.SortByDateTime();
    QStringList order;
    for (const CSharingInfo& s : list) order << s.to;
    EXPECT_EQ(order, (QStringList{"undated", "april", "first", "second"}));

    // chkbox values become 1 and 0 (any case); only keys that begin with chkbox; a line break
    // or tab in a value never splits the row.
    CSharingInfo s = share("2024/05/01", "09:00:00", "a\tb");
    s.sent = true;
    s.userData = {{"chkbox:1", "True"},
                  {"chkbox:2", "FALSE"},
                  {"chkbox:3", "yes"},
                  {"xchkbox:1", "true"},
                  {"text_input:2", "line one\r\nline two"}};
    CSharingList one;
    one << s;
    // The keys come back sorted, so "xchkbox:1" comes after "text_input:2".
    const CSortStringArray keys = CollectUserDataKeys(one);
    EXPECT_EQ(QStringList(keys), (QStringList{"chkbox:1", "chkbox:2", "chkbox:3", "text_input:2", "xchkbox:1"}));
    // For the text table the row is: date, time, phone, empty XML file, empty summary file, the
    // sent flag, then one cell per key.
    EXPECT_EQ(s.FormatRow(ShareTable::Text, keys),
              "2024/05/01\t09:00:00\ta b\t\t\t1\t1\t0\tyes\tline one  line two\ttrue");
}

// Statistics.

TEST(ReportStats, SessionTimes) {
    struct Case {
        const char* date;
        const char* time;
        QDateTime want;  // invalid: 0
    } cases[] = {
        {"2024/05/01", "14:03:07", QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7))},
        {"2024/02/30", "10:00:00", QDateTime(QDate(2024, 3, 1), QTime(10, 0))},
        {"2024/04/31", "00:00:00", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
        {" 2024/05/01", "14:03:07", QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7))},
        {"2024/5/1", "14:03:07", {}},
        {"24/05/01", "14:03:07", {}},
        {"2024/05/01", "9:05:00", {}},
        {"2024/05/01", "14:75:00", {}},
        {"2024/05/01", "24:00:00", {}},
        {"2024/05/01", "14:03:60", {}},
        {"2024/13/01", "14:03:07", {}},
        {"2024/00/01", "14:03:07", {}},
        {"2024/05/32", "14:03:07", {}},
        {"1899/12/31", "23:59:59", {}},
        {"2024-05-01", "14:03:07", {}},
        {"2024/05", "14:03:07", {}},
        {"2024/05/01", "14:03", {}},
        {"2024/05/01", "14:3:07", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node e = doc.append_child("photo_information");
        e.append_child("date").text().set(c.date);
        e.append_child("time").text().set(c.time);
        // The expected value is local time, as at() is, so the cases hold in any time zone. 0
        // stands for "no time".
        const qint64 want = c.want.isValid() ? c.want.toSecsSinceEpoch() : 0;
        EXPECT_EQ(ReadSessionTime(e), want) << c.date << " " << c.time;
    }
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("photo_information");
    e.append_child("date").text().set("2024/05/01");
    // A date without a time element also gives 0.
    EXPECT_EQ(ReadSessionTime(e), 0) << "no time";
}

// Seconds since the epoch for a local date and hour, noon by default.
qint64 at(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch(); }

// Equal counts are broken by where the hub's table lists the key. Bucket 10 (2024/05/10) comes
// before bucket 11, whatever the order of counting. Within one bucket, the key added later comes
// first.
TEST(ReportStats, TiesGoToTheKeyTheHubsTableListsFirst) {
    EXPECT_EQ(CountMap::bucketOf("2024/05/01"), 11);
    EXPECT_EQ(CountMap::bucketOf("2024/05/02"), 11);
    EXPECT_EQ(CountMap::bucketOf("2024/05/10"), 10);
    struct Case {
        QList<QDate> order;  // the days, first counted in this order, three sessions each
        QString busiest;
    } cases[] = {
        {{QDate(2024, 5, 1), QDate(2024, 5, 2)}, "2024/05/02"},  // one bucket: the key added later first
        {{QDate(2024, 5, 2), QDate(2024, 5, 1)}, "2024/05/01"},
        {{QDate(2024, 5, 1), QDate(2024, 5, 10)}, "2024/05/10"},  // bucket 10 before 11, whatever the order
        {{QDate(2024, 5, 10), QDate(2024, 5, 1)}, "2024/05/10"},
    };
    for (const Case& c : cases) {
        StatsCounts counts;
        for (const QDate& d : c.order)
            for (int i = 0; i < 3; ++i)
                counts.CountSession(at(d.year(), d.month(), d.day(), 10 + i), "A", SessionType::Photo);
        EXPECT_EQ(counts.sessionsByDay.busiest().key, c.busiest);
        EXPECT_EQ(counts.sessionsByDay.busiest().count, 3);
    }
}

// A known id is labelled "name (id=...)". An unknown id is shown alone. A "%1" in a name is left
// as it is, not filled in.
TEST(ReportStats, LabelsTotalsAndEmptyReport) {
    StatsCounts counts;
    counts.deviceNames = {{"5F2A", "Didav 1"}, {"5F2A1", "Didav 10"}, {"77", "50% off %1"}};
    EXPECT_EQ(counts.DeviceLabel("5F2A"), "Didav 1 (id=5F2A)");
    EXPECT_EQ(counts.DeviceLabel("5F2A1"), "Didav 10 (id=5F2A1)");
    EXPECT_EQ(counts.DeviceLabel("77"), "50% off %1 (id=77)");
    EXPECT_EQ(counts.DeviceLabel("99"), "99");

    // Shares alone make no report; time 0 counts nowhere.
    counts.CountShare(at(2024, 5, 1), ShareType::Email);
    counts.CountShare(0, ShareType::Text);
    counts.CountSession(0, "77", SessionType::Video);
    // Shares alone produce no report. A session at time 0 is not counted either, so this text is
    // empty.
    EXPECT_EQ(counts.BuildText(QDateTime(QDate(2024, 5, 10), QTime(12, 0))), "");

    // Without an iPad id no device lines; a name with a percent sign stays as it is.
    counts.CountSession(at(2024, 5, 1, 14), "", SessionType::Gif);
    // For now = 2024/06/01 the window runs from 2024/05/03 to 2024/06/01, and the last row is
    // today's.
    QString text = counts.BuildText(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    EXPECT_FALSE(text.contains("Busiest device"));
    EXPECT_TRUE(text.contains("\nSummary of last 30 days\t2024/05/03\tto\t2024/06/01\n"));
    EXPECT_TRUE(text.endsWith("\n2024/06/01\t0\t0\t0\t0\t0\t0\t0"));
    counts.CountSession(at(2024, 5, 1, 14), "77", SessionType::Gif);
    text = counts.BuildText(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    EXPECT_TRUE(text.contains("Busiest device day\t2024/05/01\t50% off %1 (id=77)\t1\n"));
    EXPECT_TRUE(text.contains("Busiest device hour\t2024/05/01\t14:00\t50% off %1 (id=77)\t1\n"));
    // Two GIF sessions are counted. The email at 2024/05/01 is the only share, because the text
    // and the video at time 0 count nowhere.
    EXPECT_TRUE(
        text.startsWith("Total sessions\t2\nPhoto sessions\t0\nGIF sessions\t2\nVideo sessions\t0\n\n"
                        "Shares\t1\nEmails\t1\nTexts\t0\n"));
}

// Sets the time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* tz) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        ::tzset();
    }
    ~TimeZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

// Each of the 30 rows must be a distinct calendar day. With now = 2024/03/17 00:30, the window
// 2024/02/17 to 2024/03/17 is 13 February days of the leap year plus 17 March days.
TEST(ReportStats, ThirtyDaysAreThirtyCalendarDaysAcrossTheClockChange) {
    // Just after midnight, a week after clocks went forward: counting back 29 x 24 hours from
    // now would land on a day twice or skip one. The table lists each of the 30 days once.
    TimeZone tz("America/New_York");
    StatsCounts counts;
    counts.CountSession(at(2024, 3, 10, 12), "A", SessionType::Photo);
    const QString text = counts.BuildText(QDateTime(QDate(2024, 3, 17), QTime(0, 30)));
    const qsizetype from = text.indexOf("Summary of last 30 days");
    ASSERT_GE(from, 0);
    const QStringList lines = text.mid(from).split('\n');
    // The table section has 32 lines: the summary line, the column header and 30 day rows.
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines[0], "Summary of last 30 days\t2024/02/17\tto\t2024/03/17");
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(lines[2 + i].startsWith(QDate(2024, 2, 17).addDays(i).toString("yyyy/MM/dd")));
    EXPECT_TRUE(text.contains("\n2024/03/10\t1\t1\t0\t0\t0\t0\t0\n"));
}

// SessionHourKeys works out keys once per hour and reuses them. Each case checks the reused keys
// against ReportDayKey and ReportHourKey of the time converted alone.
TEST(ReportStats, HourKeysAgreeWithTimeByTimeConversionAroundClockChanges) {
    // The keys worked out once per hour equal the keys of each time converted on its own: in
    // the hours the clocks skip or repeat, at a half-hour change, past a month's end.
    struct Case {
        const char* zone;
        SessionTimeParts parts;
    } cases[] = {
        {"America/New_York", {2024, 5, 1, 14, 3, 7}},
        {"America/New_York", {2024, 3, 10, 2, 30, 0}},  // skipped
        {"America/New_York", {2024, 3, 10, 1, 59, 59}},
        {"America/New_York", {2024, 3, 10, 3, 0, 0}},
        {"America/New_York", {2024, 11, 3, 1, 30, 0}},  // twice
        {"America/New_York", {2024, 11, 3, 0, 59, 59}},
        {"America/New_York", {2024, 2, 30, 10, 0, 0}},     // 2024/03/01
        {"America/New_York", {2024, 4, 31, 23, 59, 59}},   // 2024/05/01
        {"Australia/Lord_Howe", {2024, 10, 6, 2, 15, 0}},  // half an hour skipped
        {"Australia/Lord_Howe", {2024, 10, 6, 2, 45, 0}},
        {"Australia/Lord_Howe", {2024, 4, 7, 1, 45, 0}},
        {"UTC", {1970, 1, 1, 0, 0, 0}},  // the time 0 counts nowhere
        {"UTC", {1970, 1, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        TimeZone tz(c.zone);
        SessionHourKeys hours;
        // Another time of the same hour first, so that the hour is worked out before this one.
        SessionTimeParts other = c.parts;
        // 59 - m never equals m, because 59 is odd. For minute 30 the other time is minute 29, and
        // for minute 0 it is minute 59, always in the same hour.
        other.minute = 59 - c.parts.minute;
        QString day, hour;
        hours.keys(other, day, hour);

        const qint64 t = LocalSessionTime(c.parts);
        const bool converts = hours.keys(c.parts, day, hour);
        const QString what = QStringLiteral("%1 %2/%3/%4 %5:%6:%7")
                                 .arg(c.zone)
                                 .arg(c.parts.year)
                                 .arg(c.parts.month)
                                 .arg(c.parts.day)
                                 .arg(c.parts.hour)
                                 .arg(c.parts.minute)
                                 .arg(c.parts.second);
        // keys must report a failed conversion exactly when LocalSessionTime gives 0, as it does
        // for the UTC epoch itself.
        ASSERT_EQ(converts, t != 0) << what.toStdString();
        if (!converts) continue;
        EXPECT_EQ(day, ReportDayKey(t)) << what.toStdString();
        EXPECT_EQ(hour, ReportHourKey(t)) << what.toStdString();
    }
}

// Survey.

TEST(ReportSurvey, CollectRules) {
    pugi::xml_document doc;
    const QByteArray xml =
        "<photo_information><survey_data><chkbox>a</chkbox><chkbox>b</chkbox><text_input id=\"2\">x</text_input>"
        "</survey_data><qr_strings><qr_string index=\"3\">C</qr_string><qr_string>none</qr_string>"
        "<qr_string index=\"10\">T</qr_string><other index=\"4\">no</other><qr_string index=\"4x\">F</qr_string>"
        "</qr_strings></photo_information>";
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    SurveySession s = CollectSurvey(doc.first_child(), true);
    EXPECT_TRUE(s.found);
    const QList<QPair<QString, QString>> answers{{"chkbox:", "a"}, {"chkbox:", "b"}, {"text_input:2", "x"}};
    EXPECT_EQ(s.answers, answers);
    const QList<QPair<QString, QString>> qr{{"qr3", "C"}, {"qr10", "T"}, {"qr4x", "F"}};
    EXPECT_EQ(s.qrStrings, qr);

    // A session with only an empty survey_data has no row; with only qr_strings, a row when
    // the option is on.
    pugi::xml_document empty;
    const QByteArray e = "<gif_information><survey_data/><qr_strings/></gif_information>";
    ASSERT_TRUE(empty.load_buffer(e.constData(), size_t(e.size())));
    EXPECT_FALSE(CollectSurvey(empty.first_child(), false).found);
    EXPECT_TRUE(CollectSurvey(empty.first_child(), true).found);
}

// Files are listed in path order. ".XML" matches in any case but ".xmlx" does not. The skip folder
// "prints" also matches "PRINTS". The link "b/up" points back to the root and would loop if
// followed.
TEST(ReportScanWalk, ReadsEachFileOnceInNameOrderAndNeverThroughALink) {
    const QString dir = testHome() + "/walk";
    QDir(dir).removeRecursively();
    put(dir + "/b/2.XML", root("<text_info><to>1</to></text_info>"));
    put(dir + "/b/1.xml", root("<gif_information/>"));
    put(dir + "/a.xml", root("<photo_information/>"));
    put(dir + "/c.xml", root("<video_information><photos/></video_information>"));
    put(dir + "/PRINTS/p.xml", root("<photo_information/>"));
    put(dir + "/x.xmlx", root("<photo_information/>"));
    put(dir + "/empty.xml", "");
    put(
        dir + "/utf16.xml", QByteArray("\xff\xfe", 2) + [] {
            const QString t = QString::fromUtf8(root("<video_information/>"));
            return QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        }());
    ::symlink(QFile::encodeName(dir).constData(), QFile::encodeName(dir + "/b/up").constData());

    ScanOptions o;
    o.folder = dir;
    o.skipFolders = {"prints"};
    ScanCounters counters;
    std::atomic<bool> stop{false};
    std::mutex m;
    QStringList read;
    const ScanResult r =
        scanReportFolder(o, counters, stop, nullptr, [&](size_t i, const ReportFile& f, const ReportFileKind& k) {
            std::lock_guard lock(m);
            read << QString::number(i) + " " + f.relative + " " + QString::number(int(k.type));
        });
    QStringList found;
    for (const ReportFile& f : r.files) found << f.relative;
    EXPECT_EQ(found, (QStringList{"a.xml", "b/1.xml", "b/2.XML", "c.xml", "empty.xml", "utf16.xml"}));
    read.sort();
    EXPECT_EQ(read, (QStringList{"0 a.xml 1", "1 b/1.xml 2", "2 b/2.XML 6", "3 c.xml 3", "5 utf16.xml 4"}));
    EXPECT_EQ(counters.xmlFiles, 6);
    // Of the files read, one counts as a photo session, two as GIF sessions and one as a video
    // session.
    EXPECT_EQ(counters.photoSessions, 1);
    EXPECT_EQ(counters.gifSessions, 2);
    EXPECT_EQ(counters.videoSessions, 1);
    EXPECT_EQ(counters.texts, 1);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_FALSE(r.stopped);

    // Stopped before it starts: nothing is read.
    stop = true;
    counters.reset();
    const ScanResult s =
        scanReportFolder(o, counters, stop, nullptr, [](size_t, const ReportFile&, const ReportFileKind&) {});
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(counters.xmlFiles, 0);
}

// beforeFile runs after the walk and before the only file is read. It moves pad away and puts a
// link in its place. With the confined open the link is refused. Without it, the path is found
// outside the folder. Either way the note keeps the original path.
TEST(ReportScanWalk, AFolderSwappedForALinkWhileTheScanRunsIsNotReadThrough) {
    // Between the walk and the reading, the iPad's folder is replaced by a link to a folder
    // outside: the file of the same name there is never read, with the kernel's confined open
    // and without it.
    struct Case {
        bool confined;
        QString reason;
    } cases[] = {{true, "symbolic link, not followed"}, {false, "outside the folder, not read"}};
    for (const Case& c : cases) {
        const QString dir = testHome() + QStringLiteral("/swap-%1").arg(c.confined);
        QDir(dir).removeRecursively();
        put(dir + "/in/pad/s.xml", root("<photo_information/>"));
        put(dir + "/elsewhere/s.xml", root("<video_information/>"));
        ScanOptions o;
        o.folder = dir + "/in";
        o.threads = 1;
        o.confinedOpen = c.confined;
        o.beforeFile = [&](const QString&) {
            ASSERT_TRUE(QDir().rename(dir + "/in/pad", dir + "/pad-moved"));
            ASSERT_EQ(::symlink(QFile::encodeName(dir + "/elsewhere").constData(),
                                QFile::encodeName(dir + "/in/pad").constData()),
                      0);
        };
        ScanCounters counters;
        std::atomic<bool> stop{false};
        int handled = 0;
        const ScanResult r = scanReportFolder(o, counters, stop, nullptr,
                                              [&](size_t, const ReportFile&, const ReportFileKind&) { ++handled; });
        EXPECT_EQ(handled, 0) << c.confined;
        EXPECT_EQ(counters.videoSessions, 0) << c.confined;
        ASSERT_EQ(r.notes.size(), 1u) << c.confined;
        EXPECT_EQ(r.notes[0].reason, c.reason);
        EXPECT_EQ(r.notes[0].path, dir + "/in/pad/s.xml");
    }
}

// A root holding photo_information is a photo even beside email_info. Email beats text, and GIF
// beats video. A root other than the one root writes makes the file None.
TEST(ReportScanWalk, KindsAndTidyText) {
    struct Case {
        QByteArray xml;
        ReportFileType type;
    } cases[] = {
        {root("<email_info/><photo_information/>"), ReportFileType::Photo},
        {root("<text_info/><email_info/>"), ReportFileType::Email},
        {root("<video_information/><gif_information/>"), ReportFileType::Gif},
        {root("<text_info/>"), ReportFileType::Text},
        {root("<other/>"), ReportFileType::None},
        {"<Tamsel_Systems_Photobooth><photo_information/></Tamsel_Systems_Photobooth>", ReportFileType::None},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(c.xml.constData(), size_t(c.xml.size())));
        EXPECT_EQ(classifyReportFile(doc).type, c.type) << c.xml.constData();
    }
    // Leading blank characters and trailing tabs and line breaks are dropped. An inner empty line
    // stays, and lines end with "\r\n".
    EXPECT_EQ(finishReportText(" \t\na\tb\n\nc\t\t\n\n"), "a\tb\r\n\r\nc");
    // Notes are sorted by reason, then path, under a count line. A tab in a path becomes a space.
    EXPECT_EQ(skippedFilesSection({{"invalid XML file", "/b\tc.xml"}, {"file too large", "/a.xml"}}),
              "Skipped files\t2\nfile too large\t/a.xml\ninvalid XML file\t/b c.xml");
    std::vector<ScanNote> many(205, ScanNote{"invalid XML file", "/x"});
    const QString section = skippedFilesSection(many);
    EXPECT_TRUE(section.startsWith("Skipped files\t205\ninvalid XML file\t/x\n"));
    EXPECT_TRUE(section.endsWith("\n(and 5 more)"));
    // 205 notes list 200 lines and then "(and 5 more)". Header, 200 lines and the tail make 202
    // lines, so 201 line breaks.
    EXPECT_EQ(section.count('\n'), 200 + 1);
}

}  // namespace
