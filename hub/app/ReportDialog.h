// The frame the hub's three report dialogs share: a base folder with a browse button, a
// read-only results box, Run/Stop, Cancel and "Copy to clipboard". Run scans the folder on a
// worker thread (the report's ReportJob); a 250 ms timer shows the running counts meanwhile,
// and the report replaces them when the worker ends. While a scan runs, Cancel, Esc and the
// close box only stop it; the dialog closes once the worker has ended.
//
//   CSharingLogsDialog dlg(this);
//   dlg.folder = settings.sharingDir;
//   dlg.exec();
//   settings.sharingDir = dlg.folder;   // whatever closed it
//
// The results box holds the report text alone, as the operator copies it; a folder that could
// not be scanned is named in a line under the box, and the files a scan left out are counted
// there and listed in the log.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/reports/ReportScan.h"
#include "platform/LogSink.h"

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

class QTimer;

namespace tamsel::hub {

class CReportDialog : public QDialog {
    Q_OBJECT
public:
    ~CReportDialog() override;  // stops and joins a running scan

    // The base folder: the folder box's text as it was at the last Run or browse, or the folder
    // picked by browsing.
    QString folder;

    // Controls (public for tests).
    QLineEdit* folderEdit;
    QPushButton* browseButton;
    QLabel* resultsLabel;
    QPlainTextEdit* resultsBox;
    // Under the box, outside the text that is copied: why the last scan found nothing when its
    // folder could not be walked ("Folder not found: " + folder), else how many files it left
    // out (the list in its tool tip and in the log); hidden when neither.
    QLabel* skippedLabel;
    QPushButton* runButton;
    QPushButton* cancelButton;
    QPushButton* copyButton;

    // The folder picker: given the current folder, the folder chosen, or an empty text when
    // the operator cancels. Default: the desktop's folder dialog "Select base folder".
    std::function<QString(QWidget* parent, const QString& current)> pickFolder;
    // Options of the next scan's walk (tests: reading threads, a hook before each file).
    ScanOptions scanOptions;
    // The hub's log: each file a scan left out is written there, after the scan.
    LogSink log;

    bool scanning() const { return scanning_; }
    bool stopRequested() const { return stopRequested_; }
    // The text of the results box as the clipboard gets it ("\r\n" line ends).
    QString resultsText() const;
    const ScanCounters& counters() const { return counters_; }

    // Handlers.
    void OnRun();
    void BrowseReportFolder();
    void OnCancelButton();
    void OnCopyToClipboard();
    void OnTimer();
    void reject() override;  // Esc and the close box: as Cancel

protected:
    explicit CReportDialog(const QString& caption, QWidget* parent);
    // The report to run, made on the UI thread at Run (it copies the options it needs then).
    virtual std::unique_ptr<ReportJob> makeJob() = 0;
    virtual QString progressText() const;
    // Takes the controls into the members (folder; the survey adds its option), and back.
    virtual void takeControls();
    virtual void showMembers();
    void showEvent(QShowEvent* event) override;
    // Tab stops 11 characters in, then every 9 (the sharing logs and statistics tables); once a
    // report is shown, moved out where a column's widest cell needs it.
    void setTableTabStops();
    // The row of the "Results:" label, where a report adds its options.
    QHBoxLayout* optionsRow() const { return optionsRow_; }

    ScanCounters counters_;

private:
    void finishScan(const QString& text, const std::vector<ScanNote>& skipped, const QString& folderProblem);
    void showSkipped(const std::vector<ScanNote>& skipped);
    void fitTabStops(const QString& text);

    bool tableTabStops_ = false;
    void joinWorker();

    QHBoxLayout* optionsRow_;
    QTimer* timer_;
    std::future<void> worker_;  // the scan under way, on the blocking-job pool
    std::atomic<bool> scanning_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace tamsel::hub
