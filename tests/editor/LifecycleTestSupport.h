// Helpers of the event lifecycle tests: event folders on disk and the driving of the copy dialogs.
#pragma once

#include "editor/app/CloneEventDialog.h"
#include "editor/app/CopyProfileDialog.h"
#include "editor/model/EventInfo.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace tamsel::lifecycle_test {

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

}  // namespace tamsel::lifecycle_test
