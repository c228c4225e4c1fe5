/*
 * Supports copying a profile's folder into a new subfolder of an event folder.
 * copyProfileSuggestion proposes a subfolder name and checkCopyProfileInput validates the typed
 * name. runCopyProfileJob copies the source folder's files with FolderCopier. It then confirms
 * that the settings file arrived at the path copiedSettingsPath derives.
 */
#include "editor/appcore/CopyProfile.h"

#include "editor/appcore/CloneEvent.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tamsel::editor {

// Leading components are dropped while both strings have their next '/' at the same index with the
// same text before it. The comparison is case-sensitive. Example: "/a/b/p.x/s.xml" and "/a/b/ev"
// lose "/", "a/" and "b/", which gives "Copy profile: p.x/s.xml\nto: ev".
QString copyProfileInfoText(const QString& sourceSettingsPath, const QString& eventFolder) {
    QString s = sourceSettingsPath;
    QString d = eventFolder;
    for (;;) {
        const int k = s.indexOf('/');
        if (k < 0 || d.indexOf('/') != k || s.left(k) != d.left(k)) break;
        s.remove(0, k + 1);
        d.remove(0, k + 1);
    }
    return QStringLiteral("Copy profile: ") + s + QStringLiteral("\nto: ") + d;
}

QString copyProfileSourceFolder(const QString& sourceSettingsPath) {
    QString folder = QFileInfo(sourceSettingsPath).path();
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

QString copyProfileSuggestion(const QString& sourceSettingsPath, const QString& eventFolder) {
    const QString last = QFileInfo(copyProfileSourceFolder(sourceSettingsPath)).fileName();
    // The last dot counts: "p.x" suggests "p". ".hidden" has its dot at 0, gives an empty name,
    // and so gets no suggestion.
    const int dot = last.lastIndexOf('.');
    const QString name = dot >= 0 ? last.left(dot) : last;
    if (name.isEmpty()) return {};
    const QFileInfo target(joinRootFolder(eventFolder, name));
    // isSymLink is checked too because exists() follows links, and a dangling link still holds the
    // name.
    if (target.exists() || target.isSymLink()) return {};
    return name;
}

QString checkCopyProfileInput(const QString& subfolderText, const QString& eventFolder) {
    const QString name = subfolderText.trimmed();
    if (name.isEmpty()) return QStringLiteral("Please enter the subfolder name for the copied profile");
    if (QString problem = newFolderNameProblem(name, QStringLiteral("Destination subfolder")); !problem.isEmpty())
        return problem;
    const QFileInfo target(joinRootFolder(eventFolder, name));
    if (target.exists() || target.isSymLink()) {
        QStringList subfolders;
        // The existing subfolders are listed by name, skipping those that begin with '.', so the
        // user can pick a free name.
        const QFileInfoList entries = QDir(eventFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : entries)
            if (!fi.fileName().startsWith('.')) subfolders << fi.fileName();
        return QStringLiteral("ERROR: Destination subfolder '") + name +
               QStringLiteral("'already exists\n\nThe event folder already contains the folowing subfolders:\n") +
               subfolders.join(QStringLiteral(", "));
    }
    return {};
}

QString copiedSettingsPath(const QString& sourceSettingsPath, const QString& destinationFolder) {
    return joinRootFolder(destinationFolder, QFileInfo(sourceSettingsPath).fileName());
}

CopyProfileOutcome runCopyProfileJob(const QString& sourceSettingsPath, const QString& destinationFolder,
                                     CopyFlags& flags, const FolderCopier::StatusFn& status) {
    CopyProfileOutcome out;
    if (status) status(QStringLiteral("Copying profile..."));
    FolderCopier copier(flags, status);
    // Only the source path goes through toLocalPath; destinationFolder is used as given.
    copier.copyFiles(copyProfileSourceFolder(toLocalPath(sourceSettingsPath)), destinationFolder);
    if (flags.aborted()) {
        out.aborted = true;
        return out;
    }
    out.error = copier.error();
    if (out.error.isEmpty()) {
        out.newSettingsPath = copiedSettingsPath(sourceSettingsPath, destinationFolder);
        // The settings file itself must have come along (it is not hidden and no link).
        if (!QFileInfo(out.newSettingsPath).isFile())
            out.error = QStringLiteral("Error copying file:\n") + toLocalPath(sourceSettingsPath) +
                        QStringLiteral("to\n") + out.newSettingsPath;
    }
    // On any error newSettingsPath is left empty, so callers get a path only after success.
    if (!out.error.isEmpty()) out.newSettingsPath.clear();
    return out;
}

}  // namespace tamsel::editor
