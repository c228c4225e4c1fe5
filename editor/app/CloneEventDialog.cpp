/*
 * The clone and import dialog built on CopyWorkerDialog: one group of read-only source fields and
 * one of editable new-event fields, then the inherited status line and Cancel button. The caller
 * sets sourceEvent and destinationRoot before the first show, because OnInitDialog reads them then
 * to fill the fields and suggestions. OnClone checks the new fields with checkCloneInput and
 * copies them into newEvent. It then locks the input and gives a CloneJob to the worker thread,
 * whose outcome setOutcome records for the base dialog to show when the job ends.
 */
#include "editor/app/CloneEventDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

// events may be null; the suggestions and the input check then see an empty list of listed events.
CCloneEventDialog::CCloneEventDialog(QWidget* parent, const QList<CEventInfo>* events, int mode_)
    : CopyWorkerDialog(parent), mode(mode_), events_(events) {
    auto makeEdit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        return e;
    };
    sourceName_ = makeEdit("sourceName", true);
    sourceDescription_ = makeEdit("sourceDescription", true);
    sourceFolder_ = makeEdit("sourceFolder", true);
    newName_ = makeEdit("newName", false);
    newDescription_ = makeEdit("newDescription", false);
    newFolder_ = makeEdit("newFolder", false);

    auto group = [this](const QString& title, QLineEdit* name, QLineEdit* description, QLineEdit* folder) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
        grid->addWidget(name, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Description:")), 1, 0);
        grid->addWidget(description, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Folder:")), 2, 0);
        grid->addWidget(folder, 2, 1);
        return box;
    };
    // Default button, so Enter starts the copy; OnInitDialog renames it to Import in import mode.
    clone_ = new QPushButton(QStringLiteral("Clone"), this);
    clone_->setObjectName(QStringLiteral("clone"));
    clone_->setDefault(true);
    connect(clone_, &QPushButton::clicked, this, &CCloneEventDialog::OnClone);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clone_);
    // cancel_ and status_ come from the base constructor, which has already run, so they can be
    // laid out here.
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("Source Event Details"), sourceName_, sourceDescription_, sourceFolder_));
    layout->addWidget(group(QStringLiteral("New Event Details"), newName_, newDescription_, newFolder_));
    layout->addWidget(status_);
    layout->addLayout(buttons);
    // Sets only the width and keeps the current height.
    resize(520, height());
}

// The fields are filled on the first show only, so a dialog that is hidden and shown again keeps
// what the operator typed.
void CCloneEventDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    CopyWorkerDialog::showEvent(e);
}

QString CCloneEventDialog::abortQuestion() const {
    return mode == Import ? QStringLiteral("Abort the importing of this event?")
                          : QStringLiteral("Abort the cloning of this event?");
}

void CCloneEventDialog::OnInitDialog() {
    initialised_ = true;
    const bool importing = mode == Import;
    setWindowTitle(importing ? QStringLiteral("Import Event") : QStringLiteral("Clone Event"));
    clone_->setText(importing ? QStringLiteral("Import") : QStringLiteral("Clone"));
    // newEvent starts as a copy of the source, so the fields this dialog doesn't edit carry over;
    // only its events root moves to the destination.
    newEvent = sourceEvent;
    newEvent.eventsRoot = destinationRoot;
    sourceName_->setText(sourceEvent.title);
    sourceDescription_->setText(sourceEvent.description);
    sourceFolder_->setText(sourceEvent.folderName);
    const CloneSuggestion suggestion =
        suggestCloneNames(sourceEvent.title, sourceEvent.folderName, destinationRoot,
                          events_ ? listedEventNames(*events_) : std::vector<ListedEventName>{}, importing);
    newName_->setText(suggestion.title);
    newDescription_->setText(sourceEvent.description);
    newFolder_->setText(suggestion.folder);
}

void CCloneEventDialog::OnClone() {
    // A second click while copying, or after the copy has ended, does nothing.
    if (isRunning() || finished()) return;
    const std::vector<ListedEventName> listed = events_ ? listedEventNames(*events_) : std::vector<ListedEventName>{};
    const QString message = checkCloneInput(newFolder_->text(), newName_->text(), destinationRoot, listed);
    // Any non-empty message is an input error: it is shown, and the fields stay editable for
    // another try.
    if (!message.isEmpty()) {
        showMessage(this, EditorTitle(), message, MbIcon::Error);
        return;
    }
    // The values are stored trimmed, although the check above got the untrimmed text.
    newEvent.folderName = newFolder_->text().trimmed();
    newEvent.title = newName_->text().trimmed();
    newEvent.description = newDescription_->text().trimmed();
    // The input is locked for the rest of the dialog so newEvent matches what is copied; Cancel
    // stays live for the abort question.
    newName_->setEnabled(false);
    newDescription_->setEnabled(false);
    newFolder_->setEnabled(false);
    clone_->setEnabled(false);

    // The job holds copies of every value, so the worker thread reads no widget and no dialog
    // field while it runs.
    CloneJob job;
    job.sourceRoot = sourceEvent.eventsRoot;
    job.sourceFolder = sourceEvent.folderName;
    job.sourceMustStayInRoot = mode == Clone;
    job.destRoot = destinationRoot;
    job.newFolder = newEvent.folderName;
    job.newTitle = newEvent.title;
    job.newDescription = newEvent.description;
    job.importMode = mode == Import;
    startJob([this, job](CopyFlags& flags, const FolderCopier::StatusFn& status) {
        const CloneOutcome outcome = runCloneJob(job, flags, status);
        // An aborted job leaves the final status empty; the base dialog's onFinished returns
        // before showing it in that case anyway.
        setOutcome(outcome.succeeded(), outcome.aborted ? QString() : outcome.finalStatus(job.importMode));
    });
}

}  // namespace tamsel::editor
