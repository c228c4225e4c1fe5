// The report dialogs offscreen: Run shows the running counts while the worker scans and then
// the report; Stop, Cancel, Esc and the close box while a scan runs; copying; browsing; the
// survey's option; the menu commands hand the folders back to the settings.
#include "hub/app/ReportDialogs.h"
#include "hub/reports/SharingLogsReport.h"
#include "hub/reports/StatsReport.h"
#include "hub/reports/SurveyReport.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "tests/hub/ReportTree.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <chrono>
#include <thread>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;
using namespace tamsel::test::reports;

namespace {

// Both sides go through QString and then std::string, so either argument can be a C string or a
// QString and a failing check prints both texts in full.
#define EXPECT_TEXT(actual, wanted) EXPECT_EQ(QString(actual).toStdString(), QString(wanted).toStdString())

class ReportDialogs : public ::testing::Test {
protected:
    // Each test builds its own tree afresh, and the folder names carry the test's name, so no test
    // ever scans files left by another.
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        tree.folder = testHome() + "/dialog-" + name + "/downloads";
        tree.outside = testHome() + "/dialog-" + name + "/outside";
        tree.make(":" + EncryptString("guest5@example.com"));
    }

    // Holds the scan before every file until released (or until the dialog stops it).
    void holdScan(CReportDialog& dlg) {
        // The flag is set before the callback is installed, so even the first file waits; tests
        // clear it to let the scan run on.
        hold = true;
        dlg.scanOptions.threads = 2;
        // The loop polls every millisecond and also ends as soon as the dialog asks to stop, so
        // Stop, Cancel and closing never wait on the hold.
        dlg.scanOptions.beforeFile = [this, &dlg](const QString&) {
            while (hold && !dlg.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    // What the report gives for the tree, run without a window.
    template <typename Job>
    QString reportOf(Job job) {
        // Runs the same report job directly on the same folder, with fresh counters and a stop
        // flag that is never set, to give the text the dialog must end with.
        ScanOptions o;
        o.folder = tree.folder;
        ScanCounters counters;
        std::atomic<bool> stop{false};
        return job.run(o, counters, stop);
    }

    static void savePicture(QWidget* w, const QString& name) {
        // Pictures go to the folder named by TAMSEL_PICTURES, or to the test home when it is not
        // set; a picture that fails to save fails the test.
        const QString folder = qEnvironmentVariable("TAMSEL_PICTURES", testHome());
        EXPECT_TRUE(w->grab().save(folder + "/" + name + ".png"));
    }

    DownloadsTree tree;
    // The scan's worker threads read it while the test thread writes it, hence atomic.
    std::atomic<bool> hold{false};
    // Records the message boxes the dialogs would show, so none of them blocks the offscreen test.
    ScriptedMessageBoxes boxes;
};

TEST_F(ReportDialogs, RunShowsCountsWhileScanningThenTheReportAndCopiesIt) {
    CSharingLogsDialog dlg;
    dlg.folder = tree.folder;
    QStringList logged;
    dlg.log = [&](const QString& line) { logged << line; };
    holdScan(dlg);
    dlg.show();
    // The skipped line stays hidden until a scan has something to name.
    EXPECT_FALSE(dlg.skippedLabel->isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Sharing Logs");
    EXPECT_EQ(dlg.folderEdit->text(), tree.folder);
    EXPECT_TRUE(dlg.runButton->isDefault());

    dlg.runButton->click();
    EXPECT_EQ(dlg.runButton->text(), "Stop");
    EXPECT_TRUE(dlg.scanning());
    // The window keeps answering while the worker is held; the counts show in the box.
    EXPECT_TRUE(waitUntil([&] { return dlg.resultsBox->toPlainText().startsWith("Scanning XML files: "); }));
    // All counts are zero because every worker is held before its first file; resultsText gives CR
    // LF line ends, unlike toPlainText.
    EXPECT_TEXT(dlg.resultsText(), "Scanning XML files: 0\r\nGIFs: 0, photos: 0, videos: 0, emails: 0, texts: 0");

    hold = false;
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    EXPECT_EQ(dlg.runButton->text(), "Run");
    EXPECT_TRUE(dlg.runButton->isEnabled());
    // The expected report comes from running the job directly, so the test never spells out the
    // report itself.
    const QString report = reportOf(SharingLogsReport());
    EXPECT_TEXT(dlg.resultsText(), report);
    // The files the scan left out are named under the box and in the log, never in the text
    // that is copied.
    EXPECT_FALSE(dlg.resultsText().contains("Skipped")) << dlg.resultsText().toStdString();
    EXPECT_TRUE(dlg.skippedLabel->isVisible());
    EXPECT_EQ(dlg.skippedLabel->text(), "Skipped files: 6 (listed in the log)");
    // The tree has six files the scan leaves out, and each gives one log line that starts with the
    // dialog's title.
    EXPECT_EQ(logged.size(), 6);
    EXPECT_EQ(logged.value(0), "Sharing Logs: invalid XML file: " + tree.folder + "/pad2/bad.xml");
    EXPECT_EQ(logged.value(5), "Sharing Logs: not a regular file: " + tree.folder + "/pad2/pipe.xml");
    // No later tick puts the counts back.
    QTest::qWait(600);
    EXPECT_TEXT(dlg.resultsText(), report);

    // The cursor is put at the start so the check below can show that Copy takes the whole text
    // and leaves no selection.
    dlg.resultsBox->moveCursor(QTextCursor::Start);
    dlg.copyButton->click();
    EXPECT_TEXT(QApplication::clipboard()->text(), report);
    ASSERT_EQ(boxes.texts(), QStringList{"Results copied to clipboard"});
    EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Hub");
    EXPECT_FALSE(dlg.resultsBox->textCursor().hasSelection());
    savePicture(&dlg, "report-sharing-logs");

    // A second run in the same opening starts afresh; a folder without faults leaves no line.
    dlg.scanOptions.beforeFile = nullptr;
    // With the hook gone the run is not held; the same six files are logged again, so 6 + 6 = 12
    // lines.
    dlg.runButton->click();
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    EXPECT_TEXT(dlg.resultsText(), report);
    EXPECT_EQ(logged.size(), 12);
    // pad1 has no faulty files, so the line hides and no log line is added, and the count stays at
    // 12.
    dlg.folderEdit->setText(tree.folder + "/pad1");
    dlg.runButton->click();
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    EXPECT_FALSE(dlg.skippedLabel->isVisible());
    EXPECT_EQ(logged.size(), 12);
}

// Run and then Stop at once: the held worker sees stopRequested, so the box shows only Aborted and
// the dialog stays open.
TEST_F(ReportDialogs, StopShowsAbortedWithWhatWasRead) {
    CStatsDialog dlg;
    dlg.folder = tree.folder;
    holdScan(dlg);
    dlg.show();
    dlg.runButton->click();
    dlg.runButton->click();  // Stop
    // Run stays disabled until the workers have actually finished.
    EXPECT_FALSE(dlg.runButton->isEnabled());
    EXPECT_TRUE(dlg.stopRequested());
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    EXPECT_EQ(dlg.resultsText(), "Aborted");
    EXPECT_EQ(dlg.runButton->text(), "Run");
    EXPECT_TRUE(dlg.runButton->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
}

// All three dialogs name a missing folder under the box and once in the log, never in the results
// text.
TEST_F(ReportDialogs, AFolderThatIsNotThereIsNamedUnderTheBox) {
    const QString missing = tree.folder + "/nowhere";
    struct Case {
        const char* name;
        std::unique_ptr<CReportDialog> dlg;
    } cases[] = {
        {"Sharing Logs", std::make_unique<CSharingLogsDialog>()},
        {"Statistics", std::make_unique<CStatsDialog>()},
        {"Survey Results", std::make_unique<CSurveyDialog>()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportDialog& dlg = *c.dlg;
        QStringList logged;
        dlg.log = [&](const QString& line) { logged << line; };
        dlg.folder = missing;
        dlg.show();
        dlg.runButton->click();
        ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
        EXPECT_TRUE(dlg.skippedLabel->isVisible());
        EXPECT_EQ(dlg.skippedLabel->text(), "Folder not found: " + missing);
        EXPECT_EQ(logged, QStringList{dlg.windowTitle() + ": Folder not found: " + missing});
        EXPECT_FALSE(dlg.resultsText().contains("Folder not found"));
        // Only the statistics dialog's picture is saved.
        if (c.dlg.get() == cases[1].dlg.get()) savePicture(&dlg, "report-stats-missing-folder");
        // The folder found again: the line goes.
        dlg.folderEdit->setText(tree.folder + "/pad1");
        dlg.runButton->click();
        ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
        EXPECT_FALSE(dlg.skippedLabel->isVisible());
    }
}

// For each way of closing, the first press during a held scan only requests a stop and disables
// Cancel; once the workers end, the dialog closes by itself as rejected.
TEST_F(ReportDialogs, CancelEscAndCloseBoxOnlyStopARunningScanThenTheDialogCloses) {
    struct Case {
        const char* name;
        std::function<void(CReportDialog&)> press;
    } cases[] = {
        {"Cancel", [](CReportDialog& d) { d.cancelButton->click(); }},
        {"Esc", [](CReportDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CReportDialog& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        CSurveyDialog dlg;
        dlg.folder = tree.folder;
        holdScan(dlg);
        dlg.show();
        dlg.runButton->click();
        c.press(dlg);
        EXPECT_TRUE(dlg.isVisible()) << c.name;
        EXPECT_FALSE(dlg.cancelButton->isEnabled()) << c.name;
        EXPECT_TRUE(dlg.stopRequested()) << c.name;
        // The dialog closes after the scan ends, with no further press.
        ASSERT_TRUE(waitUntil([&] { return !dlg.isVisible(); })) << c.name;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(dlg.scanning()) << c.name;
    }

    // Without a scan, Cancel closes at once.
    CStatsDialog idle;
    // With no scan running, the same press closes the dialog straight away.
    idle.show();
    idle.cancelButton->click();
    EXPECT_FALSE(idle.isVisible());
}

// With nothing to copy, no message box shows and the clipboard keeps what it held.
TEST_F(ReportDialogs, CopyOfAnEmptyBoxDoesNothing) {
    CStatsDialog dlg;
    dlg.show();
    QApplication::clipboard()->setText("before");
    dlg.copyButton->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// The picker is given the text in the edit rather than the stored folder, and the dialog as its
// owner.
TEST_F(ReportDialogs, BrowseStartsAtTheTypedFolderAndKeepsThePick) {
    CSharingLogsDialog dlg;
    dlg.folder = "/old";
    QStringList asked;
    QString answer = tree.folder;
    dlg.pickFolder = [&](QWidget* owner, const QString& current) {
        EXPECT_EQ(owner, &dlg);
        asked << current;
        return answer;
    };
    dlg.show();
    dlg.folderEdit->setText("/typed");
    dlg.browseButton->click();
    EXPECT_EQ(asked, QStringList{"/typed"});
    EXPECT_EQ(dlg.folder, tree.folder);
    EXPECT_EQ(dlg.folderEdit->text(), tree.folder);

    // A cancelled picker changes nothing but what the box held is taken.
    answer.clear();
    // An empty answer counts as a cancelled picker, and the folder then becomes whatever text was
    // typed.
    dlg.folderEdit->setText("/typed again");
    dlg.browseButton->click();
    EXPECT_EQ(dlg.folder, "/typed again");
    EXPECT_EQ(dlg.folderEdit->text(), "/typed again");
}

TEST_F(ReportDialogs, SurveyOptionIsTakenAtRunAndOnClick) {
    CSurveyDialog dlg;
    dlg.folder = tree.folder;
    dlg.includeQrStrings = false;
    dlg.show();
    EXPECT_FALSE(dlg.includeQrCheck->isChecked());
    EXPECT_EQ(dlg.includeQrCheck->text(), "Include QR code strings");

    dlg.folderEdit->setText(tree.folder + "/pad1");
    // Clicking the check box sets includeQrStrings at once and also takes the typed folder.
    dlg.includeQrCheck->click();
    EXPECT_TRUE(dlg.includeQrStrings);
    EXPECT_EQ(dlg.folder, tree.folder + "/pad1");

    // The option of the running scan is the one at Run.
    dlg.folderEdit->setText(tree.folder);
    holdScan(dlg);
    dlg.runButton->click();
    EXPECT_TRUE(waitUntil([&] { return dlg.resultsBox->toPlainText().startsWith("Scanning"); }));
    // The survey's running counts name only three media kinds, fewer than the sharing logs show.
    EXPECT_TEXT(dlg.resultsText(), "Scanning XML files: 0\r\nGIFs: 0, photos: 0, videos: 0");
    // The member follows the click during the run, but the report keeps the value taken at Run,
    // which is true.
    dlg.includeQrCheck->click();
    EXPECT_FALSE(dlg.includeQrStrings);
    hold = false;
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    SurveyReport withQr;
    withQr.includeQrStrings = true;
    EXPECT_TEXT(dlg.resultsText(), reportOf(withQr));
    savePicture(&dlg, "report-survey");

    // The tables of the sharing logs and statistics get their own tab stops; the survey not.
    EXPECT_TRUE(dlg.resultsBox->document()->defaultTextOption().tabs().isEmpty());
    CStatsDialog stats;
    // A dialog that has never run already has its eight stops.
    EXPECT_EQ(stats.resultsBox->document()->defaultTextOption().tabs().size(), 8);
}

TEST_F(ReportDialogs, StatisticsPicture) {
    CStatsDialog dlg;
    dlg.folder = tree.folder;
    // now is fixed so the dialog and the direct run agree on any text that depends on the date.
    dlg.now = [] { return QDateTime(QDate(2024, 5, 10), QTime(12, 0)); };
    dlg.show();
    dlg.runButton->click();
    ASSERT_TRUE(waitUntil([&] { return !dlg.scanning(); }));
    StatsReport job;
    job.now = dlg.now;
    EXPECT_TEXT(dlg.resultsText(), reportOf(job));
    const QSize run = dlg.runButton->sizeHint();
    // The minimum size is five Run widths by twelve Run heights; an 80 by 30 hint, for example,
    // gives 400 by 360.
    EXPECT_EQ(dlg.minimumSize(), QSize(5 * run.width(), 12 * run.height()));
    savePicture(&dlg, "report-statistics");
}

// Where each cell of a line starts in the results box: the cell after the k-th tab of a line
// must start at the k-th tab stop, so that no label or value runs past its stop and shifts
// the rest of its line (as "Total sessions" did, printed right against its count).
TEST_F(ReportDialogs, EveryCellOfTheTablesStartsAtItsOwnTabStop) {
    // Only these two dialogs are checked, since the survey sets no tab stops.
    std::unique_ptr<CReportDialog> dialogs[] = {std::make_unique<CSharingLogsDialog>(),
                                                std::make_unique<CStatsDialog>()};
    static_cast<CStatsDialog*>(dialogs[1].get())->now = [] { return QDateTime(QDate(2024, 5, 10), QTime(12, 0)); };
    for (auto& dlg : dialogs) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        dlg->folder = tree.folder;
        dlg->show();
        dlg->runButton->click();
        ASSERT_TRUE(waitUntil([&] { return !dlg->scanning(); }));
        const QTextOption option = dlg->resultsBox->document()->defaultTextOption();
        const QList<QTextOption::Tab> stops = option.tabs();
        int cells = 0;
        for (const QString& line : dlg->resultsBox->toPlainText().split('\n')) {
            // Lays out each line alone with the box's font and tab options; the huge line width
            // keeps it on one row, so its x positions can be compared with the stops.
            QTextLayout layout(line, dlg->resultsBox->font());
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine row = layout.createLine();
            row.setLineWidth(1e6);
            layout.endLayout();
            int k = 0;
            // k counts the tabs in a line; the character after the k-th tab must land within half
            // a unit of stop k, and a line with more tabs than stops fails.
            for (qsizetype tab = line.indexOf('\t'); tab >= 0; tab = line.indexOf('\t', tab + 1), ++k) {
                ASSERT_LT(k, stops.size()) << line.toStdString();
                EXPECT_NEAR(row.cursorToX(int(tab + 1)), stops[k].position, 0.5)
                    << "cell " << k + 1 << " of: " << line.toStdString();
                ++cells;
            }
        }
        // More than 50 cells in all shows the loop really checked the tables.
        EXPECT_GT(cells, 50);
    }
}

// Each opener runs its dialog modally; onNextModal drives the dialog, and the outer variables show
// what the opener hands back.
TEST_F(ReportDialogs, OpenersHandBackFolderAndOptionWhateverClosedTheDialog) {
    QString folder = "/start";
    bool option = false;
    onNextModal<CSurveyDialog>([&](CSurveyDialog* d) {
        EXPECT_EQ(d->folderEdit->text(), "/start");
        EXPECT_FALSE(d->includeQrCheck->isChecked());
        d->folderEdit->setText(tree.folder);
        d->includeQrCheck->click();
        // Even Cancel hands back both the folder and the option.
        d->cancelButton->click();
    });
    RunSurveyDialog(nullptr, folder, option);
    EXPECT_EQ(folder, tree.folder);
    EXPECT_TRUE(option);

    // Text typed but neither run nor browsed is not taken.
    QString statsDir = "/stats";
    onNextModal<CStatsDialog>([&](CStatsDialog* d) {
        d->folderEdit->setText("/typed");
        d->close();
    });
    RunStatsDialog(nullptr, statsDir);
    EXPECT_EQ(statsDir, "/stats");

    QString sharingDir = "/sharing";
    QStringList logged;
    onNextModal<CSharingLogsDialog>([&](CSharingLogsDialog* d) {
        d->folderEdit->setText(tree.folder + "/pad2");
        d->runButton->click();
        // Run makes the typed folder the one handed back; the callback passed to the opener
        // receives the scan's log lines.
        waitUntil([&] { return !d->scanning(); });
        QTest::keyClick(d, Qt::Key_Escape);
    });
    RunSharingLogsDialog(nullptr, sharingDir, [&](const QString& line) { logged << line; });
    EXPECT_EQ(sharingDir, tree.folder + "/pad2");
    EXPECT_TRUE(logged.contains("Sharing Logs: <to> tag not found: " + tree.folder + "/pad2/e4.xml"))
        << logged.join('\n').toStdString();
}

}  // namespace
