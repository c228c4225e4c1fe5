// Event folders on disk for the event lifecycle tests: settings files, screen images,
// event_info.xml and events.xml (the driving of the copy dialogs: tests/editor/LifecycleTestSupport.h).
#pragma once

#include "editor/model/EventInfo.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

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

// An event folder "Party" below an events root in a temporary folder, with a portrait and a
// landscape profile (settings.xml and a ready image each), and the titles of an events list.
class EventFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = QDir(tmp.path()).filePath("events") + "/";
        folder = root + "Party";
        writeSettings(folder + "/portrait/settings.xml");
        writeReadyImage(folder + "/portrait", false);
        writeSettings(folder + "/landscape/settings.xml");
        writeReadyImage(folder + "/landscape", true);
        event.eventsRoot = root;
        event.folderName = "Party";
        event.title = "Party";
        titles = {{"Party", "Party"}, {"Gala", "Gala"}};
    }

    QTemporaryDir tmp;
    QString root, folder;
    CEventInfo event;
    QMap<QString, QString> titles;
};

}  // namespace tamsel::editor::lifecycle_test
