// Clone and import of an event without the dialog: the rules that suggest and check the new
// folder and title, and the copy job (the dialog: editor/app/CloneEventDialog.h).
#pragma once

#include "editor/appcore/FolderCopyWorker.h"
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

}  // namespace tamsel::editor
