// The dialog that clone, import and copy profile share around a folder copy in a worker thread
// (editor/appcore/FolderCopyWorker.h).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/appcore/FolderCopyWorker.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <mutex>

namespace tamsel::editor {

// What clone, import and copy profile share as dialogs: a status line, the Cancel button that
// becomes "Close" when the copy has ended, the pause-and-ask on Cancel while copying, and the
// worker. The dialog ends with OK only after a copy that succeeded.
class CopyWorkerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CopyWorkerDialog(QWidget* parent = nullptr);
    ~CopyWorkerDialog() override;

    // Cancel, Esc and the close box: "Close" ends the dialog (OK after success, Cancel after a
    // failure); while copying the copy pauses and the question decides; otherwise Cancel.
    void OnCancelOrClose();

    bool isRunning() const { return worker_.isRunning(); }
    bool finished() const { return finished_; }
    bool succeeded() const;
    QString statusText() const;
    QPushButton* cancelButton() const { return cancel_; }
    FolderCopyWorker& worker() { return worker_; }

    // Test seam: called in the worker thread with every status line before it is posted.
    std::function<void(const QString&)> workerStatusHook;

protected:
    void reject() override { OnCancelOrClose(); }
    // The question asked on Cancel while copying.
    virtual QString abortQuestion() const = 0;
    // Called in the window's thread when the job has ended (not after an abort).
    virtual void onJobFinished() {}
    // Starts job; its status lines reach the status text through the window's event loop.
    void startJob(std::function<void(CopyFlags&, const FolderCopier::StatusFn&)> job);
    // The job's outcome, set by the job before it returns (read after finished()).
    void setOutcome(bool succeeded, const QString& finalStatus);

    QLabel* status_ = nullptr;
    QPushButton* cancel_ = nullptr;

private:
    void onFinished();

    FolderCopyWorker worker_;
    bool finished_ = false;
    mutable std::mutex outcomeLock_;  // the job writes the outcome, the window reads it
    bool succeeded_ = false;
    QString finalStatus_;
};

}  // namespace tamsel::editor
