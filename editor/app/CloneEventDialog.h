// Clone and import of an event: the rules that suggest and check the new folder and title,
// the copy job, and the dialog CCloneEventDialog that runs it in a worker thread.
#pragma once

#include <QString>
#include <vector>

namespace tamsel {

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
CloneSuggestion suggestCloneNames(const QString& sourceTitle, const QString& sourceFolder,
                                  const QString& destRoot,
                                  const std::vector<ListedEventName>& listed, bool importMode);

// The checks of the Clone/Import button, in their order. Returns the message to show, or an
// empty text when folderText (trimmed) and titleText (trimmed) may be used.
QString checkCloneInput(const QString& folderText, const QString& titleText, const QString& destRoot,
                        const std::vector<ListedEventName>& listed);

// destRoot joined with one folder name ("/" between, whatever destRoot ends with).
QString joinRootFolder(const QString& root, const QString& folder);

}  // namespace tamsel
