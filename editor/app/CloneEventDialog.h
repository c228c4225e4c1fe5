// Clone and import of an event: the rules that suggest and check the new folder and title,
// the copy job, and the dialog CCloneEventDialog that runs it in a worker thread.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/app/CopyWorkerDialog.h"
#include "editor/model/EventInfo.h"

#include <QString>
#include <vector>

namespace tamsel::editor {

// The title and folder of one listed event, as the name rules need them.
struct ListedEventName {
    QString title;
    QString folderName;
};

struct CloneSuggestion {
    QString title;
    QString folder;
};

// The base of a name for numbering: trimmed and, when "(copy" (any case) stands at a
// position after the start, cut before it and trimmed again.
QString cloneBaseName(const QString& name);

// " (copy)" for 1, " (copy n)" for n >= 2, appended to base.
QString cloneCandidate(const QString& base, int number);

// The suggested new title and folder for a copy of the event (sourceTitle, sourceFolder) in
// destRoot, given the listed events. importMode keeps the source's own names when both are
// free.
CloneSuggestion suggestCloneNames(const QString& sourceTitle, const QString& sourceFolder, const QString& destRoot,
                                  const std::vector<ListedEventName>& listed, bool importMode);

// The checks of the Clone/Import button, in their order. Returns the message to show, or an
// empty text when folderText (trimmed) and titleText (trimmed) may be used.
QString checkCloneInput(const QString& folderText, const QString& titleText, const QString& destRoot,
                        const std::vector<ListedEventName>& listed);

// destRoot joined with one folder name ("/" between, whatever destRoot ends with).
QString joinRootFolder(const QString& root, const QString& folder);

// The titles and folders of listed events.
std::vector<ListedEventName> listedEventNames(const QList<CEventInfo>& events);

// One clone or import copy: the source event folder (sourceRoot + sourceFolder) is copied to
// destRoot + newFolder, then the copy's event_info.xml gets the new title and description.
struct CloneJob {
    QString sourceRoot;
    QString sourceFolder;
    bool sourceMustStayInRoot = true;  // clone: a source folder that leads out of its root is refused
    QString destRoot;
    QString newFolder;
    QString newTitle;
    QString newDescription;
    bool importMode = false;
};
struct CloneOutcome {
    QString error;  // empty after success
    bool aborted = false;
    bool succeeded() const { return error.isEmpty() && !aborted; }
    // "Error cloning event:\n" + error, or "Event imported." / "Event cloned."
    QString finalStatus(bool importMode) const;
};
// Runs the copy and the event_info.xml update (in the worker thread; status lines through
// status).
CloneOutcome runCloneJob(const CloneJob& job, CopyFlags& flags, const FolderCopier::StatusFn& status);

class CCloneEventDialog : public CopyWorkerDialog {
    Q_OBJECT
public:
    enum Mode { Clone = 0, Import = 1 };
    CCloneEventDialog(QWidget* parent, const QList<CEventInfo>* events, int mode);

    int mode;
    QString destinationRoot;  // the events root the copy goes into
    CEventInfo sourceEvent;
    CEventInfo newEvent;  // the new list entry after OK

    // Caption, suggestions and fields (runs when the dialog is first shown; tests call it).
    void OnInitDialog();
    // Checks the fields and starts the copy.
    void OnClone();

    QLineEdit* newNameEdit() const { return newName_; }
    QLineEdit* newDescriptionEdit() const { return newDescription_; }
    QLineEdit* newFolderEdit() const { return newFolder_; }
    QLineEdit* sourceNameEdit() const { return sourceName_; }
    QPushButton* cloneButton() const { return clone_; }

protected:
    void showEvent(QShowEvent* e) override;
    QString abortQuestion() const override;

private:
    const QList<CEventInfo>* events_;
    QLineEdit* sourceName_;
    QLineEdit* sourceDescription_;
    QLineEdit* sourceFolder_;
    QLineEdit* newName_;
    QLineEdit* newDescription_;
    QLineEdit* newFolder_;
    QPushButton* clone_;
    bool initialised_ = false;
};

}  // namespace tamsel::editor
