/*
 * Copies a profile's folder into a new subfolder of an event folder through CopyWorkerDialog. The
 * caller sets sourceSettingsPath and eventFolder; on the first show, OnInitDialog fills the
 * explanation, sourceFolder and a suggested subfolder name from them, each path passed through
 * toLocalPath. OnCopy checks the name, fixes destinationFolder, locks the input and runs the copy
 * in the worker. onJobFinished then sets newSettingsPath from the job's result, or leaves it empty
 * after a failure.
 */
#include "editor/app/CopyProfileDialog.h"

#include "editor/app/CloneEventDialog.h"
#include "editor/app/CopyWorkerDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace tamsel::editor {

CCopyProfileDlg::CCopyProfileDlg(QWidget* parent) : CopyWorkerDialog(parent) {
    setWindowTitle(QStringLiteral("Copy Profile"));
    information_ = new QLabel(this);
    information_->setObjectName(QStringLiteral("information"));
    information_->setWordWrap(true);
    subfolder_ = new QLineEdit(this);
    subfolder_->setObjectName(QStringLiteral("subfolder"));
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    copy_->setObjectName(QStringLiteral("copy"));
    copy_->setDefault(true);
    connect(copy_, &QPushButton::clicked, this, &CCopyProfileDlg::OnCopy);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Subfolder name:")));
    row->addWidget(subfolder_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(information_);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    resize(520, height());
}

// Filled on the first show only, so a name typed before a re-show survives.
void CCopyProfileDlg::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    CopyWorkerDialog::showEvent(e);
}

void CCopyProfileDlg::OnInitDialog() {
    initialised_ = true;
    information_->setText(copyProfileInfoText(toLocalPath(sourceSettingsPath), toLocalPath(eventFolder)));
    sourceFolder = copyProfileSourceFolder(toLocalPath(sourceSettingsPath));
    subfolder_->setText(copyProfileSuggestion(toLocalPath(sourceSettingsPath), toLocalPath(eventFolder)));
    // Drops any status line left from earlier.
    status_->clear();
}

void CCopyProfileDlg::OnCopy() {
    if (isRunning() || finished()) return;
    const QString message = checkCopyProfileInput(subfolder_->text(), toLocalPath(eventFolder));
    if (!message.isEmpty()) {
        showMessage(this, EditorTitle(), message, MbIcon::Error);
        return;
    }
    // The check saw the raw text; the folder is joined with the trimmed name.
    destinationFolder = joinRootFolder(toLocalPath(eventFolder), subfolder_->text().trimmed());
    subfolder_->setEnabled(false);
    copy_->setEnabled(false);
    // Local copies go into the job, so the worker thread reads no dialog member strings.
    const QString source = sourceSettingsPath;
    const QString destination = destinationFolder;
    startJob([this, source, destination](CopyFlags& flags, const FolderCopier::StatusFn& status) {
        const CopyProfileOutcome outcome = runCopyProfileJob(source, destination, flags, status);
        { pendingSettingsPath_ = outcome.newSettingsPath; }
        // Three final statuses: none after an abort, a success line, or the error text after a
        // line break.
        setOutcome(outcome.succeeded(), outcome.aborted ? QString()
                                        : outcome.error.isEmpty()
                                            ? QStringLiteral("Profile copied.")
                                            : QStringLiteral("Error copying profile:\n") + outcome.error);
    });
}

// Runs on the window's thread only after a job that was not aborted; a failed copy leaves
// newSettingsPath empty, so a caller sees a path only after success.
void CCopyProfileDlg::onJobFinished() { newSettingsPath = succeeded() ? pendingSettingsPath_ : QString(); }

}  // namespace tamsel::editor
