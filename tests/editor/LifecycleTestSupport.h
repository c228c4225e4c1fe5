// Helpers of the event lifecycle tests: event folders on disk and the driving of the copy dialogs.
#pragma once

#include "editor/app/CloneEventDialog.h"
#include "editor/app/CopyProfileDialog.h"
#include "editor/model/EventInfo.h"

#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace tamsel::editor::lifecycle_test {

// A file the settings checks accept.
inline const QByteArray kSettingsXml =
    "<?xml version=\"1.0\"?>\n<tamsel_didav version=\"1.0\"><general_settings/><photo_settings/></tamsel_didav>\n";

inline void writeSettings(const QString& path) { test::writeFile(path, kSettingsXml); }

// A screen image that makes its folder portrait (or landscape).
inline void writeReadyImage(const QString& folder, bool landscape) {
    QImage img(landscape ? 400 : 300, landscape ? 300 : 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QDir().mkpath(folder);
    img.save(folder + "/ready.png");
}

struct ProfileSpec {
    int id;
    QString landscape;
    QString portrait;
};

// Writes root/folder/event_info.xml.
inline void writeEventInfo(const QString& root, const QString& folder, const QString& title,
                           const QString& description = {}, const QList<ProfileSpec>& profiles = {}) {
    QDir().mkpath(root + "/" + folder);
    CEventInfo e;
    e.eventsRoot = root;
    e.folderName = folder;
    e.title = title;
    e.description = description;
    for (const ProfileSpec& p : profiles) {
        CProfile profile;
        profile.id = p.id;
        profile.landscape = p.landscape;
        profile.portrait = p.portrait;
        e.profiles.append(profile);
    }
    e.SaveFile();
}

// One event of an events.xml: its title and folder, or (folder empty) an old beta style
// entry given as raw XML.
struct Entry {
    Entry(const QString& t, const QString& f, const QString& b = {}) : title(t), folder(f), beta(b) {}
    QString title;
    QString folder;  // empty: an old beta style entry (raw XML in beta)
    QString beta;
};

inline QByteArray eventsXml(const QList<Entry>& entries) {
    QByteArray body;
    for (const Entry& e : entries) {
        if (e.folder.isEmpty())
            body += e.beta.toUtf8();
        else
            body += QStringLiteral(
                        "<event id=\"x\"><title>%1</title><description/><eventVonuGalleryId/>"
                        "<event_info>%2/event_info.xml</event_info></event>")
                        .arg(e.title, e.folder)
                        .toUtf8();
    }
    return "<?xml version=\"1.0\"?>\n<tamsel_didav version=\"1.0\"><events>" + body + "</events></tamsel_didav>\n";
}

// An events.xml whose events lie in folders named as their titles.
inline QByteArray eventsXml(const QStringList& titles) {
    QList<Entry> entries;
    for (const QString& t : titles) entries.append(Entry(t, t));
    return eventsXml(entries);
}

inline CEventInfo readEventInfo(const QString& root, const QString& folder) {
    CEventInfo e;
    e.folderName = folder;
    e.LoadFile(root);
    return e;
}

// Presses the dialog's start button, waits for the copy to end and presses Close; returns the
// dialog's result, or -1 when the copy did not start (a check refused the fields).
inline int runCopyToEnd(CopyWorkerDialog& dlg, QPushButton* start) {
    start->click();
    if (start->isEnabled()) return -1;
    if (!test::waitUntil([&] { return dlg.finished(); }, 10000)) return -2;
    dlg.cancelButton()->click();
    return dlg.result();
}

}  // namespace tamsel::editor::lifecycle_test
