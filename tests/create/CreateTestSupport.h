// Helpers of the event creation tests: small themes made on disk, images and settings read
// back from a created event.
#pragma once

#include "editor/create/GifWriter.h"
#include "editor/create/WizardAnswers.h"
#include "editor/model/PhotoboothSettings.h"

#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageLogger>
#include <QStringList>

namespace tamsel::editor::create_test {

// A solid opaque image file of w x h (PNG, JPEG or GIF by the name's extension); folders
// are made as needed.
inline void writeImage(const QString& path, int w, int h, QColor colour = Qt::red) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        test::writeFile(path, EncodeAnimatedGif({img}, {colour.rgb()}, 10));
        return;
    }
    img.save(path);
}

inline QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
}

inline CPhotoboothSettings readSettings(const QString& path) {
    CPhotoboothSettings s;
    s.LoadFile(path);
    return s;
}

inline QStringList actionNames(const CPhotoboothSettings& s) {
    QStringList out;
    for (const CTouchscreenAction& a : s.touch_screen_settings) out << a.action;
    return out;
}

// The program's log lines (Qt's warnings and debug lines) while the object lives.
class CapturedLog {
public:
    CapturedLog() : previous_(qInstallMessageHandler(&CapturedLog::take)) { lines() = QStringList(); }
    ~CapturedLog() { qInstallMessageHandler(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    const QStringList& text() const { return lines(); }

private:
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; }
    QtMessageHandler previous_;
};

// A wizard answer set for the events root and themes folder given, with the theme named.
inline WizardAnswers answersFor(const QString& eventsRoot, const QString& themesFolder, const QString& theme,
                                const QString& name = QStringLiteral("Party")) {
    WizardAnswers a;
    a.folder.eventsRoot = eventsRoot;
    a.folder.eventName = name;
    a.ui.themesFolder = themesFolder;
    a.ui.theme = theme;
    return a;
}

}  // namespace tamsel::editor::create_test

namespace tamsel::editor::create_test {

// Colours of the fixture theme's images, one per image, so that a pixel tells which image
// lies there.
inline const QColor kExit(255, 0, 0), kWelcome(0, 255, 0), kStart(0, 0, 255), kGallery(255, 0, 255), kMenu(0, 255, 255),
    kEmail(255, 128, 0), kClose(128, 0, 255), kColor(10, 200, 90), kColorOff(90, 90, 90);

// A small theme: buttons placed by per-cent suffixes (their centres at round fractions of the
// screen), a stretched background, a processing GIF, a countdown GIF, keyboards and sharing texts.
inline void writeFixtureTheme(const QString& theme) {
    writeImage(theme + "/exit_{W6%L5%T5%}.png", 40, 40, kExit);
    writeImage(theme + "/welcome_{W50%L50%T50%}.png", 100, 50, kWelcome);
    writeImage(theme + "/session_cancel_{W6%L5%T5%}.png", 40, 40, kClose);
    writeImage(theme + "/gallery_cancel_{W6%L95%T5%}.png", 40, 40, kClose);
    writeImage(theme + "/menu_close_{W6%L95%T5%}.png", 40, 40, kClose);
    writeImage(theme + "/menu_{W8%L70%T5%}.png", 40, 40, kMenu);
    writeImage(theme + "/gallery_{W8%L85%T5%}.png", 40, 40, kGallery);
    for (const char* start : {"photo_start", "gif_start", "video_start"})
        writeImage(theme + "/" + start + "_{W40%L50%T80%}.png", 200, 100, kStart);
    writeImage(theme + "/photo_start_single_ready_{W30%L25%T80%}.png", 200, 100, kStart);
    writeImage(theme + "/gif_start_single_ready_{W30%L75%T80%}.png", 200, 100, kStart);
    writeImage(theme + "/color_{W10%L20%T92%}.png", 40, 20, kColor);
    writeImage(theme + "/color_unselected_{W10%L20%T92%}.png", 40, 20, kColorOff);
    writeImage(theme + "/print_confirm_{W20%L70%T90%}.png", 60, 20, kStart);
    writeImage(theme + "/print_cancel_{W20%L30%T90%}.png", 60, 20, kClose);
    writeImage(theme + "/plus_{W5%L60%T80%}.png", 20, 20, kStart);
    writeImage(theme + "/minus_{W5%L40%T80%}.png", 20, 20, kStart);
    writeImage(theme + "/email_{W20%L25%T90%}.png", 60, 30, kEmail);
    writeImage(theme + "/share_cancel_{W20%L75%T90%}.png", 60, 30, kClose);
    writeImage(theme + "/sending_email.png", 60, 30, kEmail);
    writeImage(theme + "/background_stretched.jpg", 30, 40, QColor(40, 80, 160));
    writeImage(theme + "/processing.gif", 20, 20, kStart);
    writeImage(theme + "/video_countdown.gif", 20, 20, kStart);
    test::writeFile(theme + "/keyboard_email.xml",
                    "<tamsel_didav><keyboard_settings type=\"keyboard_email\"/></tamsel_didav>");
    writeImage(theme + "/keyboard_email_lowercase.png", 30, 40, Qt::white);
    test::writeFile(theme + "/share.xml",
                    "<tamsel_didav><general_settings><textMsgGif>Your GIF from the fixture</textMsgGif>"
                    "</general_settings></tamsel_didav>");
}

}  // namespace tamsel::editor::create_test
