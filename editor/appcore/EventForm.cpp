/*
 * Turns the Event dialog's fields into a checked event and back. checkEventDialogOk runs each
 * profile row's path through checkProfileRowPath, then tests the default and initial profile
 * numbers, then the name, and only when every check passes writes the fields into the event.
 * profileRowsOf spreads an event's stored profiles back over the 30 dialog rows by their ids. The
 * last two functions read the stored profiles, one to choose the layout and one to list the full
 * paths of their settings files.
 */
#include "editor/appcore/EventForm.h"

#include "common/Cipher.h"
#include "editor/appcore/ProfileSettingsFiles.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace tamsel::editor {

namespace {

// Trims and turns every backslash into a slash, so " sub\a.xml " is stored as "sub/a.xml".
QString storedRowPath(const QString& path) {
    QString p = path.trimmed();
    p.replace('\\', '/');
    return p;
}
}  // namespace

QString checkProfileRowPath(const CEventInfo& event, const QString& rowPath) {
    if (rowPath.isEmpty()) return {};
    const QString full = event.GetFullPath(rowPath);
    // An empty result from GetFullPath is reported as a path leading outside the event folder.
    if (full.isEmpty()) return outsideEventFolderReason(rowPath);
    // A link inside the event folder must not lead out of it either.
    const std::optional<QString> folder = event.GetEventFolder();
    const QFileInfo fi(full);
    // The real-path test runs only when the event has a folder and something exists at the path (a
    // dangling link counts); a missing file goes on to the settings check, which reports it as not
    // found.
    if (folder && (fi.exists() || fi.isSymLink()) && !isInsideRealPath(*folder, full))
        return outsideEventFolderReason(rowPath);
    return validateSettingsFileReason(full);
}

QString checkEventDialogOk(const EventDialogFields& fields, const QMap<QString, QString>* titleMap, CEventInfo& event) {
    for (int i = 0; i < kProfileRows; ++i) {
        const CProfile& row = fields.rows[size_t(i)];
        // Landscape is checked before portrait, and only the first failing path of the lowest row
        // is returned.
        for (const bool landscape : {true, false}) {
            QString reason;
            try {
                reason = checkProfileRowPath(event, landscape ? row.landscape : row.portrait);
            } catch (...) {
                return QStringLiteral("Error checking profile %1").arg(i + 1);
            }
            if (!reason.isEmpty())
                return (landscape ? QStringLiteral("ERROR: Profile %1 landscape\n")
                                  : QStringLiteral("ERROR: Profile %1 portrait\n"))
                           .arg(i + 1) +
                       reason;
        }
    }
    auto rowEmpty = [&](int n) {
        const CProfile& row = fields.rows[size_t(n - 1)];
        return row.landscape.isEmpty() && row.portrait.isEmpty();
    };
    // A number outside 1..30, such as 0 for no choice, skips this test; only a chosen row with
    // both paths empty fails.
    if (fields.defaultProfile >= 1 && fields.defaultProfile <= kProfileRows && rowEmpty(fields.defaultProfile))
        return QStringLiteral("Error no profile defined for default profile");
    if (fields.initialProfile >= 1 && fields.initialProfile <= kProfileRows && rowEmpty(fields.initialProfile))
        return QStringLiteral("Error no profile defined for initial profile");
    const QString name = fields.name.trimmed();
    if (name.isEmpty()) return QStringLiteral("Please enter an event name");
    // The event's own current title is not a clash, so keeping the name while editing passes.
    if (titleMap && titleMap->contains(name) && name != event.title)
        return QStringLiteral("Please choose unique event name");

    // Nothing above touched event, so every refusal leaves it as it was.
    event.title = name;
    event.description = fields.description.trimmed();
    event.eventVonuGalleryId = fields.galleryId;
    event.defaultProfile = fields.defaultProfile;
    event.initialProfile = fields.initialProfile;
    event.password = EncryptString(fields.password.trimmed());
    event.passwordHint = fields.passwordHint.trimmed();
    // Profiles are rebuilt from the rows, keeping row i as id i + 1 and dropping rows whose two
    // paths are both empty after trimming.
    event.profiles.clear();
    for (int i = 0; i < kProfileRows; ++i) {
        const QString landscape = storedRowPath(fields.rows[size_t(i)].landscape);
        const QString portrait = storedRowPath(fields.rows[size_t(i)].portrait);
        if (landscape.isEmpty() && portrait.isEmpty()) continue;
        CProfile p;
        p.id = i + 1;
        p.landscape = landscape;
        p.portrait = portrait;
        event.profiles.append(p);
    }
    return {};
}

// Profiles whose id lies outside 1..30 are dropped; when two share an id the later one overwrites
// the row, and rows with no profile stay default-constructed.
std::array<CProfile, kProfileRows> profileRowsOf(const CEventInfo& event) {
    std::array<CProfile, kProfileRows> rows;
    for (const CProfile& p : event.profiles) {
        if (p.id < 1 || p.id > kProfileRows) continue;
        CProfile& row = rows[size_t(p.id - 1)];
        row.id = p.id;
        row.portrait = p.portrait;
        row.landscape = p.landscape;
    }
    return rows;
}

bool usesSimpleLayout(const CEventInfo& event) {
    if (event.profiles.size() != 1) return false;
    const CProfile& p = event.profiles.constFirst();
    // True only when exactly one of the two paths is set, since the two empty tests must differ.
    return p.landscape.isEmpty() != p.portrait.isEmpty();
}

QStringList storedProfileSettingsPaths(const CEventInfo& event) {
    QStringList paths;
    for (const CProfile& p : event.profiles) {
        for (const QString* path : {&p.landscape, &p.portrait}) {
            if (path->isEmpty()) continue;
            const QString full = event.GetFullPath(*path);
            // Paths for which GetFullPath gives nothing are left out, so the list may be shorter
            // than the number of set paths.
            if (!full.isEmpty()) paths << full;
        }
    }
    return paths;
}

}  // namespace tamsel::editor
