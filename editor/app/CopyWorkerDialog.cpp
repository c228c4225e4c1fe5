#include "editor/app/CopyWorkerDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"

#include <QLabel>
#include <QPushButton>

namespace tamsel::editor {

CopyWorkerDialog::CopyWorkerDialog(QWidget* parent) : QDialog(parent) {
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CopyWorkerDialog::OnCancelOrClose);
    // The worker emits these on the window's thread (its job posts them there).
    connect(&worker_, &FolderCopyWorker::statusChanged, this, [this](const QString& s) { status_->setText(s); });
    connect(&worker_, &FolderCopyWorker::finished, this, &CopyWorkerDialog::onFinished);
}

CopyWorkerDialog::~CopyWorkerDialog() { worker_.abortAndWait(); }

QString CopyWorkerDialog::statusText() const { return status_->text(); }

bool CopyWorkerDialog::succeeded() const {
    std::lock_guard<std::mutex> lock(outcomeLock_);
    return succeeded_;
}

void CopyWorkerDialog::setOutcome(bool succeeded, const QString& finalStatus) {
    std::lock_guard<std::mutex> lock(outcomeLock_);
    succeeded_ = succeeded;
    finalStatus_ = finalStatus;
}

void CopyWorkerDialog::startJob(std::function<void(CopyFlags&, const FolderCopier::StatusFn&)> job) {
    finished_ = false;
    setOutcome(false, QString());
    worker_.start([this, job = std::move(job)](CopyFlags& flags, const FolderCopier::StatusFn& status) {
        const FolderCopier::StatusFn hooked = [this, status](const QString& s) {
            if (workerStatusHook) workerStatusHook(s);
            status(s);
        };
        job(flags, hooked);
    });
}

void CopyWorkerDialog::onFinished() {
    worker_.wait();
    if (worker_.flags().aborted()) return;  // the dialog is closing
    finished_ = true;
    cancel_->setText(QStringLiteral("Close"));
    {
        std::lock_guard<std::mutex> lock(outcomeLock_);
        status_->setText(finalStatus_);
    }
    onJobFinished();
}

void CopyWorkerDialog::OnCancelOrClose() {
    if (cancel_->text() == QLatin1String("Close")) {
        // A copy that failed is no success: the caller adds or changes nothing.
        done(succeeded() ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    if (worker_.isRunning()) {
        worker_.setPaused(true);
        const MbAnswer answer = showMessage(this, EditorTitle(), abortQuestion(), MbIcon::Question, MbButtons::YesNo);
        if (answer != MbAnswer::Yes) {
            worker_.setPaused(false);
            return;
        }
        // The worker never waits for this window (its status lines are posted), so this
        // wait ends after the entry being copied.
        worker_.abortAndWait();
        QDialog::reject();
        return;
    }
    QDialog::reject();
}

}  // namespace tamsel::editor
