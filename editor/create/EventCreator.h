// Creates a whole new event from the setup wizard's answers and a theme: the event folder
// with one profile in the chosen orientation, its settings.xml, every screen (drawn with
// QPainter on W x H images and written in parallel), the theme's animations, movies and
// keyboards, the manifest and event_info.xml.
//
// The event is built in a hidden folder beside its final place and moved there only when
// every file is written, so a failed creation leaves nothing behind under the event's name
// (and the next run is not offered "name1" because of a half-made event).
//
// Usage: CEventCreator c(answers); c.Create();   // throws the message text (QString)
//        then c.event() is the new event for the events list.
#pragma once

#include "editor/create/ThemeImport.h"
#include "editor/create/WizardAnswers.h"
#include "editor/model/EventInfo.h"
#include "editor/model/PhotoboothSettings.h"

#include <QImage>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tamsel::editor {

class ImageSaver;

class CEventCreator {
public:
    explicit CEventCreator(const WizardAnswers& answers);
    ~CEventCreator();

    // Generates and saves the event. Throws the message to show (QString); afterwards
    // nothing of the new event is left on disk.
    void Create();

    // The event description and every setting that follows from the answers alone (screen,
    // live view, flow, print and GIF layouts); touches no file. Create begins with it.
    void PrepareSettings();

    // After Create: the new event (folder name, root, title, description, gallery id and
    // its one profile) and the settings written into the profile.
    const CEventInfo& event() const { return event_; }
    const CPhotoboothSettings& settings() const { return settings_; }

    // Final paths (also before Create).
    QString eventFolder() const { return eventFolder_; }
    QString profileFolder() const;
    QString settingsPath() const;
    int width() const { return W_; }
    int height() const { return H_; }

    // Tools and tests: the number of encoding threads (0 = one per core).
    void setThreads(int threads) { threads_ = threads; }

    // Test seam: called before each file of the event is saved with the file's final path;
    // returning false makes that save fail as a full disk would.
    static void SetSaveFaultHook(std::function<bool(const QString& finalPath)> hook);

private:
    // The parts of the generation, in order.
    void PrepareFlow();
    void PreparePrintLayout();
    void MakeFolders();
    void DrawBackground();
    void MakeStandbyScreens();
    // Its steps: the standby screen, the gallery's cancel, before and after a session, the style
    // and mirroring menu, the sending screens, the theme's sharing texts.
    void MakeStandbyScreen(const QString& start);
    void MakeGalleryScreen();
    void MakeSessionScreens();
    void MakeMenuScreens();
    void MakeSendingScreens();
    void TakeThemeSharingTexts();
    void MakePhotoReadyScreens();
    void MakePhotoScreens();
    void MakeGifScreens();
    void MakeVideoScreens();
    void SaveEvent();

    // Drawing steps.
    enum Canvas { Overlay, Second };
    QImage& canvas(Canvas c) { return c == Overlay ? overlay_ : second_; }
    void Clear(Canvas c, QRgb colour = 0);
    // Makes the canvas an exact copy of the image (the base overlay of the variants).
    void CopyCanvas(Canvas c, const QImage& from);
    // A W x H canvas buffer that nothing else uses: one the saver has finished with, or new.
    QImage TakeBuffer();
    void ReleaseBuffer(QImage&& image);
    // ImportThemeImage onto the canvas with the shared rectangle.
    bool Place(const QString& baseName, Canvas c = Overlay);
    // Places the first of the names that exists; true when one did.
    bool PlaceFirst(std::initializer_list<const char*> names, Canvas c = Overlay);
    // A touch action at the shared rectangle, or at a fixed rectangle in per cent.
    void AddAction(const QString& action);
    void AddFixedAction(double x, double y, double w, double h, const QString& action);
    // Places the first image found and adds each action at its rectangle.
    bool Button(std::initializer_list<const char*> images, const QStringList& actions);
    bool PlaceButton(const QStringList& images, const QStringList& actions);
    // Saves the canvas as PNG under each name in the profile folder.
    void SaveScreen(Canvas c, const QStringList& names);
    bool CopyGif(const QString& baseName, const QString& newName = {}, LayoutRect* rect = nullptr);
    bool CopyMovie(const QString& baseName, const QString& newName = {});
    // The share screens and the confirmation shown while a GIF or video plays back.
public:
    struct ShareScreen;

private:
    void MakeShareScreen(const ShareScreen& screen, bool slideshow);
    void MakePlaybackScreen(const char* kind, const char* acceptAction, const char* rejectAction);
    // The style and mirroring variants of a ready screen (base overlay on the canvas).
    void MakeVariants(bool styles, bool mirroring, bool addActions, const std::function<QStringList(int, int)>& names);

    QString WorkPath(const QString& name) const;  // a file of the profile, in the work folder
    // Runs a theme copy; a failure names the file at its final place.
    template <class F>
    auto WithFinalPaths(F&& copy) -> decltype(copy());
    bool SaveAllowed(const QString& finalPath) const;  // false only when the test seam says so
    QString UnableToSaveImageMessage(const QString& name) const;

    WizardAnswers a_;
    CEventInfo event_;
    CPhotoboothSettings settings_;
    QString themeFolder_;
    QString deviceFolder_;
    int W_ = 1536, H_ = 2048;
    bool photosOn_ = false, gifsOn_ = false, videoOn_ = false;
    QString eventFolder_;  // final
    QString workFolder_;   // hidden folder the event is built in
    QString workProfile_;  // its profile folder
    QString orientation_;  // "portrait" or "landscape"
    QImage background_, overlay_, second_;
    std::vector<QImage> buffers_;  // canvases handed to the saver, reused once it is done
    LayoutRect rect_;
    QRgb backgroundColour_ = 0xff000000;
    int threads_ = 0;
    std::unique_ptr<ImageSaver> saver_;
};

// The message when the profile folder cannot be made.
QString UnableToCreateFolderMessage(const QString& folder);

}  // namespace tamsel::editor
