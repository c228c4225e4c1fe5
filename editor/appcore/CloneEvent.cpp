/*
 * Suggests and checks the folder and title of a cloned or imported event and runs the copy.
 * suggestCloneNames strips an existing "(copy…)" suffix and numbers candidates until the folder is
 * free under destRoot and the title is free among the listed events. checkCloneInput returns the
 * first failed check as the message to show. runCloneJob refuses source or destination paths that
 * leave their roots, copies the tree through FolderCopier under the shared CopyFlags, then
 * rewrites the copy's title and description. Every failure ends up as text in CloneOutcome.error.
 */
#include "editor/appcore/CloneEvent.h"

#include "platform/Paths.h"

#include <QFileInfo>

namespace tamsel::editor {

namespace {

// Titles are compared without regard to case. The first match is handed back through which; that
// pointer points into listed and is only good while listed lives.
bool titleListed(const std::vector<ListedEventName>& listed, const QString& title,
                 const ListedEventName** which = nullptr) {
    for (const ListedEventName& e : listed) {
        if (e.title.compare(title, Qt::CaseInsensitive) == 0) {
            if (which) *which = &e;
            return true;
        }
    }
    return false;
}
}  // namespace

// Examples: ("/ev", "A") gives "/ev/A", and ("/ev/", "A") gives "/ev/A". An empty root gives the
// folder alone.
QString joinRootFolder(const QString& root, const QString& folder) {
    if (root.isEmpty()) return folder;
    if (root.endsWith('/') || root.endsWith('\\')) return root + folder;
    return root + '/' + folder;
}

QString cloneBaseName(const QString& name) {
    QString base = name.trimmed();
    // Only pos > 0 cuts, so a name that begins with "(copy" stays whole. Example: "Party (Copy 2)"
    // finds "(copy" at 6, which leaves "Party".
    const int pos = base.toLower().indexOf(QLatin1String("(copy"));
    if (pos > 0) base = base.left(pos).trimmed();
    return base;
}

QString cloneCandidate(const QString& base, int number) {
    // A number of 0 or below is treated like 1.
    if (number <= 1) return base + QStringLiteral(" (copy)");
    return base + QStringLiteral(" (copy %1)").arg(number);
}

CloneSuggestion suggestCloneNames(const QString& sourceTitle, const QString& sourceFolder, const QString& destRoot,
                                  const std::vector<ListedEventName>& listed, bool importMode) {
    // Import keeps the source's own names only when the folder is free and the title is unlisted;
    // otherwise it numbers like a clone.
    if (importMode && !entryExists(joinRootFolder(destRoot, sourceFolder)) && !titleListed(listed, sourceTitle))
        return {sourceTitle, sourceFolder};

    const QString baseTitle = cloneBaseName(sourceTitle);
    const QString baseFolder = cloneBaseName(sourceFolder);
    int folderNumber = 1;
    while (entryExists(joinRootFolder(destRoot, cloneCandidate(baseFolder, folderNumber)))) ++folderNumber;
    int titleNumber = 1;
    while (titleListed(listed, cloneCandidate(baseTitle, titleNumber))) ++titleNumber;
    // Both names take the larger number so their suffixes match. Example: "Party (copy)" and
    // "Party (copy 2)" exist as folders, so folderNumber is 3; "Party (copy)" is a listed title,
    // so titleNumber is 2. Both names get " (copy 3)".
    const int number = std::max(folderNumber, titleNumber);
    return {cloneCandidate(baseTitle, number), cloneCandidate(baseFolder, number)};
}

QString checkCloneInput(const QString& folderText, const QString& titleText, const QString& destRoot,
                        const std::vector<ListedEventName>& listed) {
    const QString folder = folderText.trimmed();
    if (folder.isEmpty()) return QStringLiteral("Please enter the destination folder");
    if (QString problem = newFolderNameProblem(folder, QStringLiteral("Destination folder")); !problem.isEmpty())
        return problem;
    const QString path = joinRootFolder(destRoot, folder);
    if (entryExists(path)) return QStringLiteral("Error: Destination folder already exists:\n") + path;
    const QString title = titleText.trimmed();
    if (title.isEmpty()) return QStringLiteral("Please enter the destination event title");
    const ListedEventName* which = nullptr;
    // The message names the folder of the event that already has the title, joined to destRoot.
    if (titleListed(listed, title, &which))
        return QStringLiteral("There is already an event with this title:\n") +
               joinRootFolder(destRoot, which->folderName);
    return {};
}

std::vector<ListedEventName> listedEventNames(const QList<CEventInfo>& events) {
    std::vector<ListedEventName> out;
    out.reserve(size_t(events.size()));
    for (const CEventInfo& e : events) out.push_back({e.title, e.folderName});
    return out;
}

QString CloneOutcome::finalStatus(bool importMode) const {
    if (!error.isEmpty()) return QStringLiteral("Error cloning event:\n") + error;
    return importMode ? QStringLiteral("Event imported.") : QStringLiteral("Event cloned.");
}

CloneOutcome runCloneJob(const CloneJob& job, CopyFlags& flags, const FolderCopier::StatusFn& status) {
    CloneOutcome out;
    if (status) status(job.importMode ? QStringLiteral("Importing event...") : QStringLiteral("Cloning event..."));

    // Folder names come from events.xml and the fields: neither may lead out of its root.
    const QString sourceRel = toLocalPath(job.sourceFolder);
    // The source is refused when its relative folder is blank or joinInside gives no value. When
    // sourceMustStayInRoot is set, it is also refused when isInsideRealPath rejects it.
    const std::optional<QString> source = joinInside(toLocalPath(job.sourceRoot), sourceRel);
    if (sourceRel.trimmed().isEmpty() || !source ||
        (job.sourceMustStayInRoot && !isInsideRealPath(toLocalPath(job.sourceRoot), *source))) {
        out.error = QStringLiteral("Error: the event folder lies outside the events folder:\n") +
                    joinRootFolder(job.sourceRoot, job.sourceFolder);
        return out;
    }
    if (!QFileInfo(*source).isDir()) {
        out.error = QStringLiteral("Error: event folder not found:\n") + *source;
        return out;
    }
    const std::optional<QString> dest = joinInside(toLocalPath(job.destRoot), job.newFolder);
    // The new folder name is checked both by the name rules and by joinInside before anything is
    // copied.
    if (isReservedFolderName(job.newFolder) || containsForbiddenFolderCharacter(job.newFolder) || !dest) {
        out.error = QStringLiteral("Error creating folder:\n") + joinRootFolder(job.destRoot, job.newFolder);
        return out;
    }

    FolderCopier copier(flags, status);
    copier.copyTree(toLocalPath(job.sourceRoot), sourceRel, toLocalPath(job.destRoot), job.newFolder);
    // An abort is checked before the copier's error, so an aborted job reports aborted with an
    // empty error, and succeeded() is false.
    if (flags.aborted()) {
        out.aborted = true;
        return out;
    }
    if (!copier.error().isEmpty()) {
        out.error = copier.error();
        return out;
    }

    // The copy's event info is loaded from the new folder. A thrown QString becomes the error
    // text; any other exception gives a fixed message.
    try {
        CEventInfo copy;
        if (!copy.LoadFile(*dest)) {
            out.error = QStringLiteral("Error updating event_info.xml file");
        } else {
            copy.title = job.newTitle;
            copy.description = job.newDescription;
            if (!copy.SaveFile()) out.error = QStringLiteral("Error updating event_info.xml file");
        }
    } catch (const QString& text) {
        out.error = text;
    } catch (...) {
        out.error = QStringLiteral("Exception updating event_info.xml file");
    }
    return out;
}

}  // namespace tamsel::editor
