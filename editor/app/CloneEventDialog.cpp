#include "editor/app/CloneEventDialog.h"

#include "editor/app/FolderCopyWorker.h"

#include <QFileInfo>

namespace tamsel {

namespace {
bool entryExists(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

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

QString joinRootFolder(const QString& root, const QString& folder) {
    if (root.isEmpty()) return folder;
    if (root.endsWith('/') || root.endsWith('\\')) return root + folder;
    return root + '/' + folder;
}

QString cloneBaseName(const QString& name) {
    QString base = name.trimmed();
    const int pos = base.toLower().indexOf(QLatin1String("(copy"));
    if (pos > 0) base = base.left(pos).trimmed();
    return base;
}

QString cloneCandidate(const QString& base, int number) {
    if (number <= 1) return base + QStringLiteral(" (copy)");
    return base + QStringLiteral(" (copy %1)").arg(number);
}

CloneSuggestion suggestCloneNames(const QString& sourceTitle, const QString& sourceFolder,
                                  const QString& destRoot,
                                  const std::vector<ListedEventName>& listed, bool importMode) {
    if (importMode && !entryExists(joinRootFolder(destRoot, sourceFolder)) &&
        !titleListed(listed, sourceTitle))
        return {sourceTitle, sourceFolder};

    const QString baseTitle = cloneBaseName(sourceTitle);
    const QString baseFolder = cloneBaseName(sourceFolder);
    int folderNumber = 1;
    while (entryExists(joinRootFolder(destRoot, cloneCandidate(baseFolder, folderNumber))))
        ++folderNumber;
    int titleNumber = 1;
    while (titleListed(listed, cloneCandidate(baseTitle, titleNumber))) ++titleNumber;
    const int number = std::max(folderNumber, titleNumber);
    return {cloneCandidate(baseTitle, number), cloneCandidate(baseFolder, number)};
}

QString checkCloneInput(const QString& folderText, const QString& titleText, const QString& destRoot,
                        const std::vector<ListedEventName>& listed) {
    const QString folder = folderText.trimmed();
    if (folder.isEmpty()) return QStringLiteral("Please enter the destination folder");
    if (containsForbiddenFolderCharacter(folder))
        return QStringLiteral("Destination folder can't contain any of the following characters:\n") +
               forbiddenFolderNameCharacters();
    if (isReservedFolderName(folder))
        return QStringLiteral("Destination folder can't be \".\" or \"..\"");
    const QString path = joinRootFolder(destRoot, folder);
    if (entryExists(path)) return QStringLiteral("Error: Destination folder already exists:\n") + path;
    const QString title = titleText.trimmed();
    if (title.isEmpty()) return QStringLiteral("Please enter the destination event title");
    const ListedEventName* which = nullptr;
    if (titleListed(listed, title, &which))
        return QStringLiteral("There is already an event with this title:\n") +
               joinRootFolder(destRoot, which->folderName);
    return {};
}

}  // namespace tamsel
