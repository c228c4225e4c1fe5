/*
 * Finds which enabled sender will never see the iPads' uploads: the Download folder is made
 * absolute, each enabled sender's folder is expanded as the sending thread expands it, and an
 * entry is recorded when that folder does not hold the Download folder. unscannedDownloadsText
 * turns an entry into the message shown to the operator and logged.
 */
#include "hub/service/SendingFolders.h"

#include "hub/core/HubLogic.h"
#include "hub/server/UploadStore.h"
#include "platform/Paths.h"

#include <QDir>

namespace tamsel::hub {

namespace {

// A folder as the file system takes it: relative to the working folder, without "." and "..".
QString absoluteFolder(const QString& folder) { return QDir::cleanPath(QDir::current().absoluteFilePath(folder)); }

// The text test needs a '/' boundary, so "/a/b" holds "/a/b/c" but not "/a/bc"; when the text test
// fails, isInsideRealPath decides on the resolved paths.
bool holds(const QString& scanned, const QString& folder) {
    if (folder == scanned || folder.startsWith(scanned.endsWith(u'/') ? scanned : scanned + u'/')) return true;
    return isInsideRealPath(scanned, folder);
}

}  // namespace

std::vector<UnscannedDownloads> unscannedDownloadFolders(const CHubSettings& settings) {
    std::vector<UnscannedDownloads> out;
    // With both senders off, nothing can go unsent, so the list is empty.
    if (!settings.sendEmails && !settings.sendTexts) return out;
    // A Download folder that starts with the iPad's own name lies in the working folder.
    const QString root = downloadsRoot(settings.downloadDir);
    // An empty root means the working folder, as the comment above says.
    const QString downloads = absoluteFolder(root.isEmpty() ? QStringLiteral(".") : root);
    // Emails come before texts, which fixes the order of the entries.
    for (const bool emails : {true, false}) {
        if (!(emails ? settings.sendEmails : settings.sendTexts)) continue;
        // As the sending thread expands it.
        const QString scanned = expandHubFolder(emails ? settings.emailFolder : settings.textFolder);
        // A sender with no folder scans nothing, so it gets an entry with an empty scannedFolder
        // whatever the Download folder is.
        if (scanned.isEmpty()) {
            out.push_back({emails, QString(), downloads});
            continue;
        }
        const QString folder = absoluteFolder(scanned);
        if (!holds(folder, downloads)) out.push_back({emails, folder, downloads});
    }
    return out;
}

QString unscannedDownloadsText(const UnscannedDownloads& u) {
    const QString what = u.emails ? QStringLiteral("Emails") : QStringLiteral("Texts");
    const QString kind = u.emails ? QStringLiteral("email") : QStringLiteral("text");
    // An empty scannedFolder gets the "not sent" message; otherwise both folders are named.
    if (u.scannedFolder.isEmpty())
        return what + QStringLiteral(" are not sent: no folder is set to scan for ") + kind +
               QStringLiteral(" requests.");
    return what + QStringLiteral(" are sent only for the requests in \"") + u.scannedFolder +
           QStringLiteral("\" and its sub-folders, and the Download folder \"") + u.downloadFolder +
           QStringLiteral("\" lies outside it: ") + kind +
           QStringLiteral(" requests uploaded by the iPads will not be sent.");
}

}  // namespace tamsel::hub
