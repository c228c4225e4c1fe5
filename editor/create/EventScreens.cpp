// The screens of a new event: standby, gallery, session, menu and sending screens, the ready
// screens of photos, GIFs and videos (one overlay per style and mirroring choice where the
// answers ask for them), preview, print confirmation, playback and share screens, with the
// touch areas of their buttons and the theme's animations beside them.
#include "editor/create/EventCreator.h"

#include "editor/create/CanvasMemory.h"
#include "editor/create/ImageSaver.h"
#include "editor/model/XmlHelpers.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cstring>

namespace tamsel::editor {

namespace {

// One style or mirroring button on the ready-screen variants. MakeVariants draws selected on the
// variant this entry stands for and other on all the rest, and the ready screens build overlay and
// animation names from word.
struct StyleButton {
    const char* word;      // in file names
    const char* selected;  // image when it is the variant's choice
    const char* other;     // image otherwise
    // The button's touch action, which MakeVariants adds only while it draws the first variant.
    const char* action;
};

// The order sets the variant index s; entry 0 is the first variant, the only one whose drawing
// adds actions.
const StyleButton kStyles[4] = {
    {"normal", "color", "color_unselected", "colorStyle"},
    {"monochrome", "bw", "bw_unselected", "monoStyle"},
    {"sepia", "sepia", "sepia_unselected", "sepiaStyle"},
    {"comic", "comic", "comic_unselected", "comicStyle"},
};

// Each word begins with '+' so that it joins a style word: style 1 with mirror 2 gives
// ready_monochrome+mirrorTopBottom_overlay.png.
const StyleButton kMirrors[5] = {
    {"+off", "mirrorOff", "mirrorOff_unselected", "mirrorOffStyle"},
    {"+mirrorLeftRight", "mirrorLeftRight", "mirrorLeftRight_unselected", "mirrorLeftRightStyle"},
    {"+mirrorTopBottom", "mirrorTopBottom", "mirrorTopBottom_unselected", "mirrorTopBottomStyle"},
    {"+mosaic2x2", "mirror2x2", "mirror2x2_unselected", "mosaic2x2Style"},
    {"+swapTopHalves", "mirrorSwapTopHalves", "mirrorSwapTopHalves_unselected", "swapTopHalvesStyle"},
};

// The buttons of the style and mirroring menu: menu image, plain image, their unselected
// images, action.
struct MenuButton {
    // The button's image on the menu screen; plain is drawn instead when the theme lacks it.
    const char* menu;
    const char* plain;
    // The unselected counterparts, tried in the same order, the menu one first.
    const char* menuUnselected;
    const char* plainUnselected;
    const char* action;
};

// The menu's style buttons, drawn in this order when styles are asked for.
const MenuButton kMenuStyles[4] = {
    {"menu_color", "color", "menu_color_unselected", "color_unselected", "menu1ColorStyle"},
    {"menu_bw", "bw", "menu_bw_unselected", "bw_unselected", "menu1MonoStyle"},
    {"menu_sepia", "sepia", "menu_sepia_unselected", "sepia_unselected", "menu1SepiaStyle"},
    {"menu_comic", "comic", "menu_comic_unselected", "comic_unselected", "menu1ComicStyle"},
};

// The menu's mirroring buttons, drawn only when mirroring is asked for and photos or GIFs are on.
const MenuButton kMenuMirrors[5] = {
    {"menu_mirrorOff", "mirrorOff", "menu_mirrorOff_unselected", "mirrorOff_unselected", "menu1MirrorOff"},
    {"menu_mirrorLeftRight", "mirrorLeftRight", "menu_mirrorLeftRight_unselected", "mirrorLeftRight_unselected",
     "menu1MirrorLeftRight"},
    {"menu_mirrorTopBottom", "mirrorTopBottom", "menu_mirrorTopBottom_unselected", "mirrorTopBottom_unselected",
     "menu1MirrorTopBottom"},
    {"menu_mirror2x2", "mirror2x2", "menu_mirror2x2_unselected", "mirror2x2_unselected", "menu1Mosaic2x2"},
    {"menu_mirrorSwapTopHalves", "mirrorSwapTopHalves", "menu_mirrorSwapTopHalves_unselected",
     "mirrorSwapTopHalves_unselected", "menu1SwapTopHalves"},
};

// Latin-1 to QString; every table entry and fixed image name goes through it, and null table
// entries are checked before they reach it.
QString q(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// The share screens of photos, GIFs and videos: one overlay saved under up to four names, its
// buttons' actions followed by their gallery counterparts.
struct CEventCreator::ShareScreen {
    // Per button (email, AirDrop, text, close): its action, the gallery's, the gallery
    // slideshow's (or none).
    const char* actions[4][3];
    // MakeShareScreen keeps the entries its flags want and skips null ones. The one overlay is
    // saved as each kept name plus .png, and a theme GIF of the same name is copied for each.
    const char* screens[4];  // own, slideshow (or none), gallery, gallery slideshow (or none)
};

namespace {

// Only the photo table has slideshow entries, so the slideshow flag changes nothing for GIFs and
// videos, which pass false anyway.
const CEventCreator::ShareScreen kPhotoShare = {
    {{"stillsShareEmail", "galleryPhotoEmail", "gallerySlideshowEmail"},
     {"stillsShareAirDrop", "galleryPhotoAirDrop", "gallerySlideshowAirDrop"},
     {"stillsShareText", "galleryPhotoText", "gallerySlideshowText"},
     {"stillsShareClose", "galleryPhotoExit", "gallerySlideshowExit"}},
    {"share", "share_slideshow", "gallery_share", "gallery_slideshow_share"}};
// GIF sharing: text uses the local action names, and there is no slideshow screen or action.
const CEventCreator::ShareScreen kGifShare = {{{"gifShareEmail", "galleryGifEmail", nullptr},
                                               {"gifShareAirDrop", "galleryGifAirDrop", nullptr},
                                               {"gifShareTextLocal", "galleryGifTextLocal", nullptr},
                                               {"gifShareClose", "galleryGifExit", nullptr}},
                                              {"gif_share", nullptr, "gallery_gif_share", nullptr}};
// Video sharing, laid out like the GIF table.
const CEventCreator::ShareScreen kVideoShare = {{{"videoShareEmail", "galleryVideoEmail", nullptr},
                                                 {"videoShareAirDrop", "galleryVideoAirDrop", nullptr},
                                                 {"videoShareTextLocal", "galleryVideoTextLocal", nullptr},
                                                 {"videoShareClose", "galleryVideoExit", nullptr}},
                                                {"video_share", nullptr, "gallery_video_share", nullptr}};

}  // namespace

// ---- drawing steps ---------------------------------------------------------------------------

QImage CEventCreator::TakeBuffer() {
    // Reuses the first pooled buffer that no other QImage shares, which means the saver has let go
    // of it; the buffer is moved out before its emptied slot is erased.
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
        if (it->isDetached()) {
            QImage image = std::move(*it);
            buffers_.erase(it);
            return image;
        }
    }
    // Premultiplied: the painter's own format, which blends half-transparent images and
    // text edges correctly; the PNG writer turns it back into straight alpha.
    return NewCanvasImage(W_, H_, QImage::Format_ARGB32_Premultiplied);
}

void CEventCreator::ReleaseBuffer(QImage&& image) {
    // A null image, such as a canvas never drawn, is not pooled.
    if (image.isNull()) return;
    buffers_.push_back(std::move(image));
    // Keep a few spare buffers besides those the saver still holds.
    int spare = 0;
    // Walking from the newest, detached buffers after the third are nulled and then erased;
    // buffers the saver still shares stay, however many there are. Five detached buffers leave the
    // three newest.
    for (auto it = buffers_.rbegin(); it != buffers_.rend(); ++it)
        if (it->isDetached() && ++spare > 3) *it = QImage();
    std::erase_if(buffers_, [](const QImage& i) { return i.isNull(); });
}

void CEventCreator::Clear(Canvas c, QRgb colour) {
    // The saver may still be writing the canvas's last screen: the canvas moves to another
    // buffer and that one is reused once the saver is done with it.
    QImage& image = canvas(c);
    ReleaseBuffer(std::move(image));
    image = TakeBuffer();
    // Buffers are premultiplied, so the fill colour is too: qRgba(255, 255, 255, 128) is stored as
    // about (128, 128, 128, 128).
    image.fill(qPremultiply(colour));
}

void CEventCreator::CopyCanvas(Canvas c, const QImage& from) {
    QImage& image = canvas(c);
    ReleaseBuffer(std::move(image));
    image = TakeBuffer();
    // This copies raw bytes, so from must have the same size, format and line layout as a pooled
    // W_ by H_ premultiplied buffer; nothing is converted.
    std::memcpy(image.bits(), from.constBits(), size_t(from.sizeInBytes()));
}

// Draws the theme's image baseName onto canvas c and passes rect_, which AddAction then turns into
// a touch area. It returns false when the import fails, and callers add actions only on true.
bool CEventCreator::Place(const QString& baseName, Canvas c) {
    return ImportThemeImage(themeFolder_, baseName, W_, H_, deviceFolder_, rect_, &canvas(c));
}

// Tries the names in order and stops at the first one placed: for standby_to_ready and welcome,
// the second is drawn only when the first fails. False when none is placed.
bool CEventCreator::PlaceFirst(std::initializer_list<const char*> names, Canvas c) {
    for (const char* name : names)
        if (Place(q(name), c)) return true;
    return false;
}

// Turns rect_ from pixels into percentages of the canvas: with W_ at 1080, a left of 108 and a
// right of 540 give x 10 and width 40.
void CEventCreator::AddAction(const QString& action) {
    const LayoutRect& r = rect_;
    AddFixedAction(r.left * 100.0 / W_, r.top * 100.0 / H_, (r.right - r.left) * 100.0 / W_,
                   (r.bottom - r.top) * 100.0 / H_, action);
}

// The values are already percentages. Each call appends, so the touch areas keep the order of the
// calls.
void CEventCreator::AddFixedAction(double x, double y, double w, double h, const QString& action) {
    settings_.touch_screen_settings.append(CTouchscreenAction(CGRect(x, y, w, h), action));
}

bool CEventCreator::Button(std::initializer_list<const char*> images, const QStringList& actions) {
    QStringList names;
    for (const char* image : images) names << q(image);
    return PlaceButton(names, actions);
}

// The first image that places gets every action on the same area, as with the menu button and its
// photo and GIF actions. When none places, no action is added and the result is false.
bool CEventCreator::PlaceButton(const QStringList& images, const QStringList& actions) {
    for (const QString& image : images) {
        if (!Place(image)) continue;
        for (const QString& action : actions) AddAction(action);
        return true;
    }
    return false;
}

// Every final path under profileFolder is checked before anything is queued, and the first name
// refused is thrown. The saver then writes the one canvas to each work path and may hold the image
// while it does, which the buffer pool allows for.
void CEventCreator::SaveScreen(Canvas c, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        if (!SaveAllowed(profileFolder() + QLatin1Char('/') + name)) throw UnableToSaveImageMessage(name);
        paths << WorkPath(name);
    }
    saver_->SavePng(canvas(c), paths);
}

template <class F>
auto CEventCreator::WithFinalPaths(F&& copy) -> decltype(copy()) {
    try {
        return copy();
    } catch (QString& text) {
        text.replace(workProfile_, profileFolder());
        throw;
    }
}

// Imports the theme GIF baseName into the work profile, under newName where one is given. The
// result lets callers chain fallbacks, such as welcome saved as standby.
bool CEventCreator::CopyGif(const QString& baseName, const QString& newName, LayoutRect* rect) {
    return WithFinalPaths([&] {
        return ImportThemeGifs(themeFolder_, baseName, workProfile_, W_, H_, deviceFolder_, QString(), rect, newName);
    });
}

// Imports the theme movie baseName the way CopyGif imports a GIF; a false result sends callers to
// a GIF instead.
bool CEventCreator::CopyMovie(const QString& baseName, const QString& newName) {
    return WithFinalPaths(
        [&] { return ImportThemeMovies(themeFolder_, baseName, workProfile_, W_, H_, deviceFolder_, newName); });
}

// Saves one overlay per style and mirroring pair: 20 files with both on (4 by 5), 4 with styles
// only. overlay_ must hold the finished base screen on entry, and names(s, m) gives the files for
// each pair.
void CEventCreator::MakeVariants(bool styles, bool mirroring, bool addActions,
                                 const std::function<QStringList(int, int)>& names) {
    // The base overlay is kept on the second canvas; each variant starts from exactly it.
    CopyCanvas(Second, overlay_);
    const int styleCount = styles ? 4 : 1;
    const int mirrorCount = mirroring ? 5 : 1;
    for (int s = 0; s < styleCount; ++s) {
        for (int m = 0; m < mirrorCount; ++m) {
            // Each variant starts again from the base, so the buttons of earlier variants do not
            // pile up.
            CopyCanvas(Overlay, second_);
            // Only the first variant adds actions, so the touch settings hold one area per button
            // and all the variant files share them.
            const bool first = s == 0 && m == 0;
            if (styles) {
                for (int i = 0; i < 4; ++i) {
                    const StyleButton& b = kStyles[i];
                    // A button whose image is missing is neither drawn nor given an action.
                    if (Place(q(i == s ? b.selected : b.other)) && first && addActions) AddAction(q(b.action));
                }
            }
            if (mirroring) {
                for (int j = 0; j < 5; ++j) {
                    const StyleButton& b = kMirrors[j];
                    if (Place(q(j == m ? b.selected : b.other)) && first && addActions) AddAction(q(b.action));
                }
            }
            SaveScreen(Overlay, names(s, m));
        }
    }
}

// ---- standby, gallery, session, menu and sending screens -------------------------------------

void CEventCreator::MakeStandbyScreens() {
    // The background is saved as a JPEG at quality 90, after the same save check SaveScreen makes.
    if (!SaveAllowed(profileFolder() + QStringLiteral("/default_background.jpg")))
        throw UnableToSaveImageMessage(QStringLiteral("default_background.jpg"));
    saver_->SaveJpeg(background_, WorkPath(QStringLiteral("default_background.jpg")), 90);

    settings_.standbySlideshow = a_.ui.slideshowWhenInactive;
    rect_ = LayoutRect();
    // The session's start action goes to photos when they are on, else to GIFs, else to video.
    MakeStandbyScreen(q(photosOn_ ? "standbyToStills" : gifsOn_ ? "standbyToGif" : "standbyToVideo"));
    if (a_.share.addGallery) MakeGalleryScreen();
    MakeSessionScreens();
    // The menu exists only when the answers put the options in a menu and there is at least one
    // option.
    if (a_.ui.menuForOptions && (a_.ui.addStyles || a_.ui.addMirroring)) MakeMenuScreens();
    MakeSendingScreens();
    TakeThemeSharingTexts();
}

// Standby: a slideshow that any touch ends, or the exit and start buttons (start: the action
// that starts a session) and the theme's standby animation.
void CEventCreator::MakeStandbyScreen(const QString& start) {
    Clear(Overlay);
    if (a_.ui.slideshowWhenInactive) {
        // With a slideshow, the start area covers 2 to 98 percent across and 5 to 98 percent down,
        // and the cancel image, if present, adds the same action; no exit or start buttons are
        // drawn.
        AddFixedAction(2, 5, 96, 93, start);
        if (Place(QStringLiteral("slideshow_cancel"))) AddAction(start);
        SaveScreen(Overlay, {QStringLiteral("standby.png")});
        return;
    }
    // The exit image, or without it a 10 percent square in the top left corner, keeps an exit on
    // standby.
    if (Place(QStringLiteral("exit")))
        AddAction(QStringLiteral("exitFromStandby"));
    else
        AddFixedAction(0, 0, 10, 10, QStringLiteral("exitFromStandby"));
    bool startPlaced = false, gifPlaced = false;
    if (photosOn_ && Place(QStringLiteral("standby_to_stills_ready"))) {
        AddAction(QStringLiteral("standbyToStills"));
        startPlaced = true;
    }
    if (gifsOn_ && Place(QStringLiteral("standby_to_gif_ready"))) {
        AddAction(QStringLiteral("standbyToGif"));
        startPlaced = gifPlaced = true;
    }
    // The generic start image is tried only when neither the photo nor the GIF start button was
    // placed.
    if (!gifPlaced && !startPlaced && PlaceFirst({"standby_to_ready", "welcome"})) {
        AddAction(start);
        startPlaced = true;
    }
    SaveScreen(Overlay, {QStringLiteral("standby.png")});
    // The standby animation, or welcome saved as standby, gets the start action over rect_ as the
    // import leaves it. Without either, a central 80 percent area is added, but only if no start
    // button exists.
    if (CopyGif(QStringLiteral("standby"), {}, &rect_) ||
        CopyGif(QStringLiteral("welcome"), QStringLiteral("standby"), &rect_))
        AddAction(start);
    else if (!startPlaced)
        AddFixedAction(10, 10, 80, 80, start);
}

void CEventCreator::MakeGalleryScreen() {
    Clear(Overlay);
    // The gallery screen is saved even when the theme has no cancel image.
    if (Place(QStringLiteral("gallery_cancel"))) AddAction(QStringLiteral("galleryExit"));
    SaveScreen(Overlay, {QStringLiteral("gallery.png")});
}

// Before and after a session: a line of text centred across, ending a quarter down.
void CEventCreator::MakeSessionScreens() {
    auto drawSessionText = [this](const QString& text) {
        QFont font(QStringLiteral("Arial"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(40);
        QPainter p(&overlay_);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        const QFontMetricsF fm(font, &overlay_);
        const double width = fm.horizontalAdvance(text), height = fm.height();
        const QPointF origin((W_ - width) * 0.5, double(H_ / 4) - height);
        p.setPen(QColor(255, 255, 255, 255));
        p.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), text);
    };
    Clear(Overlay);
    drawSessionText(QStringLiteral("Photo booth will open later"));
    // Only the before-session screen gives the cancel image an action; the after-session screen
    // draws it without one.
    if (Place(QStringLiteral("session_cancel"))) AddAction(QStringLiteral("exitFromBeforeAfterSession"));
    SaveScreen(Overlay, {QStringLiteral("before_session.png")});
    Clear(Overlay);
    drawSessionText(QStringLiteral("Photo booth is closed"));
    Place(QStringLiteral("session_cancel"));
    SaveScreen(Overlay, {QStringLiteral("after_session.png")});
}

// The style and mirroring menu: its background (the theme's for what the menu holds, else its
// plain one) and a button for each style and mirroring, unselected on the second canvas.
void CEventCreator::MakeMenuScreens() {
    const UiPageAnswers& u = a_.ui;
    // Both canvases start as translucent black, which is what the menu shows when the theme has no
    // background.
    Clear(Overlay, qRgba(0, 0, 0, 100));
    Clear(Second, qRgba(0, 0, 0, 100));
    const bool portrait = H_ > W_;
    const char* name = u.addStyles && u.addMirroring ? "menu_background_styles_mirroring.png"
                       : u.addStyles                 ? "menu_background_styles.png"
                                                     : "menu_background_mirroring.png";
    // Looks for a theme background named for the options the menu holds, else the plain menu
    // background; portrait follows the canvas shape.
    QString path = FindThemeFile(themeFolder_, q(name), portrait, deviceFolder_);
    if (path.isEmpty())
        path = FindThemeFile(themeFolder_, QStringLiteral("menu_background.png"), portrait, deviceFolder_);
    const QImage menuBackground = path.isEmpty() ? QImage() : QImage(path);
    // A loaded background replaces the translucent fill on both canvases, stretched to W_ by H_
    // whatever its aspect.
    if (!menuBackground.isNull() && menuBackground.width() > 0) {
        for (Canvas c : {Overlay, Second}) {
            Clear(c);
            QPainter p(&canvas(c));
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(0, 0, W_, H_), menuBackground);
        }
    }
    if (Place(QStringLiteral("menu_close"))) AddAction(QStringLiteral("menu1Close"));
    // A button needs its menu or plain image; without either it gets no unselected image and no
    // action.
    auto menuButton = [this](const MenuButton& b) {
        if (!Place(q(b.menu)) && !Place(q(b.plain))) return;
        if (!Place(q(b.menuUnselected))) Place(q(b.plainUnselected), Second);
        AddAction(q(b.action));
    };
    if (u.addStyles)
        for (const MenuButton& b : kMenuStyles) menuButton(b);
    // Mirroring buttons are left out of a menu for video alone.
    if (u.addMirroring && (photosOn_ || gifsOn_))
        for (const MenuButton& b : kMenuMirrors) menuButton(b);
    SaveScreen(Overlay, {QStringLiteral("menu1.png")});
    // The second canvas is saved as menu1_selected.png.
    SaveScreen(Second, {QStringLiteral("menu1_selected.png")});
}

// The keyboards of e-mail and text, and the screens shown while each is sent.
void CEventCreator::MakeSendingScreens() {
    // For e-mail and then text: import the keyboards, copy the sending animation, and save
    // sending_ plus the kind as a PNG only when the theme has that image.
    for (const char* kind : {"email", "text"}) {
        WithFinalPaths(
            [&] { return ImportThemeKeyboards(q(kind), workProfile_, themeFolder_, W_, H_, deviceFolder_); });
        const QString sending = QStringLiteral("sending_") + q(kind);
        CopyGif(sending);
        Clear(Overlay);
        if (Place(sending)) SaveScreen(Overlay, {sending + QStringLiteral(".png")});
    }
}

// The theme's sharing texts (its share.xml), when it has them; a file the reader refuses
// changes nothing.
void CEventCreator::TakeThemeSharingTexts() {
    // Only the e-mail and text-message fields are taken from the theme's file; its other settings
    // are ignored.
    const QString sharePath = FindThemeFile(themeFolder_, QStringLiteral("share.xml"), H_ > W_, deviceFolder_);
    if (sharePath.isEmpty()) return;
    // A failed load returns, and a QString thrown while loading is swallowed, so the current texts
    // stay as they are.
    try {
        pugi::xml_document doc;
        if (!LoadXmlDocument(sharePath, doc)) return;
        CPhotoboothSettings theme;
        theme.LoadXml(doc.document_element());
        CPhotoboothSettings& s = settings_;
        s.emailFromAddress = theme.emailFromAddress;
        s.emailSubjectSlideshow = theme.emailSubjectSlideshow;
        s.emailMsgHtmlSlideshow = theme.emailMsgHtmlSlideshow;
        s.emailSubjectGif = theme.emailSubjectGif;
        s.emailMsgHtmlGif = theme.emailMsgHtmlGif;
        s.emailSubjectMp4 = theme.emailSubjectMp4;
        s.emailMsgHtmlMp4 = theme.emailMsgHtmlMp4;
        s.textMsgPhotos = theme.textMsgPhotos;
        s.textMsgMp4 = theme.textMsgMp4;
        s.textMsgGif = theme.textMsgGif;
        s.textMsgSlideshow = theme.textMsgSlideshow;
    } catch (const QString&) {
    }
}

// ---- ready screens of photos -----------------------------------------------------------------

void CEventCreator::MakePhotoReadyScreens() {
    const UiPageAnswers& u = a_.ui;
    // Single means GIFs are on and share this ready screen, so it is saved under the GIF name as
    // well, and its start buttons switch mode and then start.
    const bool single = gifsOn_ && !u.separateReadyScreens;
    const bool styles = u.addStyles, mirroring = u.addMirroring;
    const bool menu = u.menuForOptions && (styles || mirroring);

    Clear(Overlay);
    CopyGif(QStringLiteral("processing"));
    // One menu area opens the menu for photos and for GIFs alike.
    if (menu) Button({"menu"}, {QStringLiteral("menu1OpenPhoto"), QStringLiteral("menu1OpenGif")});
    if (a_.share.addGallery) Button({"gallery"}, {QStringLiteral("showGallery")});
    Button({"exit"}, {QStringLiteral("exitFromReady")});
    if (single) {
        Button({"photo_start_single_ready"}, {QStringLiteral("switchToStillsAndStart")});
        Button({"gif_start_single_ready", "boomerang_start_single_ready"}, {QStringLiteral("switchToGifAndStart")});
    } else {
        Button({"photo_start"}, {QStringLiteral("stillsStart")});
        if (gifsOn_) Button({"gif", "boomerang", "video"}, {QStringLiteral("stillsToGif")});
    }

    // One overlay when the options sit in the menu or there are none; otherwise one variant per
    // style and mirroring pair, each drawn with its buttons.
    if (u.menuForOptions || (!styles && !mirroring)) {
        SaveScreen(Overlay,
                   single ? QStringList{QStringLiteral("gif_ready_overlay.png"), QStringLiteral("ready_overlay.png")}
                          : QStringList{QStringLiteral("ready_overlay.png")});
    } else {
        // With mirroring on, s 2 and m 0 give ready_sepia+off_overlay.png, and single adds
        // gif_ready_sepia+off_overlay.png.
        MakeVariants(styles, mirroring, true, [&](int s, int m) {
            const QString name = QStringLiteral("ready_") + q(kStyles[s].word) +
                                 (mirroring ? q(kMirrors[m].word) : QString()) + QStringLiteral("_overlay.png");
            return single ? QStringList{name, QStringLiteral("gif_") + name} : QStringList{name};
        });
    }

    // Animations per variant: one per style when styles are shown, which takes precedence;
    // otherwise one per mirroring, with the normal style.
    if (styles && !u.menuForOptions) {
        for (const char* g : {"ready_normal", "ready_sepia", "ready_monochrome", "ready_comic"}) CopyGif(q(g));
    } else if (mirroring && !u.menuForOptions) {
        for (const StyleButton& m : kMirrors) CopyGif(QStringLiteral("ready_normal") + q(m.word));
    }
    // Single with styles but no mirroring also copies single_ready as ready.
    if (single && styles && !mirroring && !u.menuForOptions)
        CopyGif(QStringLiteral("single_ready"), QStringLiteral("ready"));
    // The ready animation is saved under the GIF name when the screen is shared.
    if (single)
        CopyGif(QStringLiteral("single_ready"), QStringLiteral("gif_ready"));
    else
        CopyGif(QStringLiteral("ready"));
}

// ---- countdowns, preview, print confirmation and share screens of photos --------------------

void CEventCreator::MakePhotoScreens() {
    const UiPageAnswers& u = a_.ui;

    // A countdown for each photo, as a movie named by its number or else a GIF: 3 photos copy 1, 2
    // and 3.
    for (int n = 1; n <= u.numPhotos; ++n)
        if (!CopyMovie(QString::number(n))) CopyGif(QString::number(n));

    if (u.previewPhotos) {
        Clear(Overlay);
        if (u.acceptReject) {
            // Accept and reject buttons prefer the preview images and fall back to the generic
            // ones.
            Button({"preview_accept", "accept"}, {QStringLiteral("stillsPhotoAccept")});
            Button({"preview_reject", "reject"}, {QStringLiteral("stillsPhotoRetake")});
        }
        SaveScreen(Overlay, {QStringLiteral("preview.png")});
        CopyGif(QStringLiteral("preview"));
    }

    if (u.printConfirmation) {
        Clear(Overlay);
        Button({"print_confirm"}, {QStringLiteral("stillsPrintsAccept")});
        Button({"print_cancel"}, {QStringLiteral("stillsPrintsReject")});
        // The count buttons appear only when more than one print is allowed.
        if (settings_.maxPrints > 1) {
            Button({"plus"}, {QStringLiteral("stillsPrintsIncrement")});
            Button({"minus"}, {QStringLiteral("stillsPrintsDecrement")});
        }
        SaveScreen(Overlay, {QStringLiteral("confirm_printing.png")});
        CopyGif(QStringLiteral("confirm_printing"));
    }

    MakeShareScreen(kPhotoShare, u.slideshowGif);
}

void CEventCreator::MakeShareScreen(const ShareScreen& screen, bool slideshow) {
    const SharePageAnswers& sh = a_.share;
    // There is no share screen at all without a sharing method.
    if (!sh.anySharing()) return;
    const bool gallery = sh.addGallery;
    static const char* const buttons[4] = {"email", "airdrop", "mms", "share_cancel"};
    // Close is always on; the other buttons follow the share answers, in the order of the action
    // rows.
    const bool on[4] = {sh.shareByEmail, sh.airDrop, sh.shareByText, true};
    Clear(Overlay);
    for (int i = 0; i < 4; ++i) {
        if (!on[i]) continue;
        const char* const* a = screen.actions[i];
        // The button's own action, then the gallery's when the gallery is on, then the gallery
        // slideshow's only with slideshow on and an entry present; all share the button's area.
        QStringList actions{q(a[0])};
        if (gallery) actions << q(a[1]);
        if (gallery && slideshow && a[2]) actions << q(a[2]);
        Button({buttons[i]}, actions);
    }
    QStringList names;
    // Photos with gallery and slideshow save the one overlay as four files and copy four GIFs;
    // GIFs with gallery give gif_share and gallery_gif_share.
    const bool wanted[4] = {true, slideshow, gallery, gallery && slideshow};
    for (int i = 0; i < 4; ++i)
        if (wanted[i] && screen.screens[i]) names << q(screen.screens[i]);
    QStringList files;
    for (const QString& n : names) files << n + QStringLiteral(".png");
    SaveScreen(Overlay, files);
    for (const QString& n : names) CopyGif(n);
}

// Uses kind-specific confirm and reject images, else the generic ones: for gif this saves
// gif_playback.png and copies the gif_playback animation.
void CEventCreator::MakePlaybackScreen(const char* kind, const char* acceptAction, const char* rejectAction) {
    const QString k = q(kind);
    Clear(Overlay);
    PlaceButton({k + QStringLiteral("_confirm"), QStringLiteral("accept")}, {q(acceptAction)});
    PlaceButton({k + QStringLiteral("_reject"), QStringLiteral("reject")}, {q(rejectAction)});
    SaveScreen(Overlay, {k + QStringLiteral("_playback.png")});
    CopyGif(k + QStringLiteral("_playback"));
}

// ---- GIF and video screens -------------------------------------------------------------------

void CEventCreator::MakeGifScreens() {
    const UiPageAnswers& u = a_.ui;
    const SharePageAnswers& sh = a_.share;
    const bool styles = u.addStyles, mirroring = u.addMirroring;

    // The GIF mode gets its own ready screen only without photos or with separate ready screens;
    // otherwise the photo ready screen serves both.
    if (!photosOn_ || u.separateReadyScreens) {
        Clear(Overlay);
        Button({"gif_start", "boomerang_start"}, {QStringLiteral("gifStart")});
        if (photosOn_) Button({"photo"}, {QStringLiteral("gifToStills")});
        if (sh.addGallery) Button({"gallery"}, {QStringLiteral("showGallery")});
        Button({"exit"}, {QStringLiteral("exitFromReady")});
        if (u.menuForOptions) {
            if (styles || mirroring) Button({"menu"}, {QStringLiteral("menu1OpenGif")});
            SaveScreen(Overlay, {QStringLiteral("gif_ready_overlay.png")});
        } else if (styles || mirroring) {
            // Actions are added only when photos are off; with photos on, the photo ready variants
            // add the style and mirroring actions.
            MakeVariants(styles, mirroring, !photosOn_, [&](int s, int m) {
                return QStringList{QStringLiteral("gif_ready_") + q(kStyles[s].word) +
                                   (mirroring ? q(kMirrors[m].word) : QString()) + QStringLiteral("_overlay.png")};
            });
            // Animations per style, else per mirroring with the normal style, as on the photo
            // ready screen.
            if (styles) {
                for (const char* g : {"gif_ready_normal", "gif_ready_sepia", "gif_ready_monochrome", "gif_ready_comic"})
                    CopyGif(q(g));
            } else {
                for (const StyleButton& m : kMirrors) CopyGif(QStringLiteral("gif_ready_normal") + q(m.word));
            }
        } else {
            SaveScreen(Overlay, {QStringLiteral("gif_ready_overlay.png")});
        }
        CopyGif(QStringLiteral("gif_ready"));
    }

    const QString countdown = QStringLiteral("gif_countdown");
    // Countdown fallbacks, in order: the GIF countdown movie, its GIF, then the video countdown
    // movie or GIF saved as gif_countdown.
    if (!CopyMovie(countdown) && !CopyGif(countdown) && !CopyMovie(QStringLiteral("video_countdown"), countdown))
        CopyGif(QStringLiteral("video_countdown"), countdown);
    // Capture and processing fall back to the video animations, renamed for GIF.
    if (!CopyGif(QStringLiteral("gif_capture")))
        CopyGif(QStringLiteral("video_capture"), QStringLiteral("gif_capture"));
    if (!CopyGif(QStringLiteral("gif_processing")))
        CopyGif(QStringLiteral("video_processing"), QStringLiteral("gif_processing"));

    if (u.gifConfirmation) MakePlaybackScreen("gif", "gifAccept", "gifReject");
    MakeShareScreen(kGifShare, false);
}

void CEventCreator::MakeVideoScreens() {
    const UiPageAnswers& u = a_.ui;
    const SharePageAnswers& sh = a_.share;

    Clear(Overlay);
    Button({"video_start"}, {QStringLiteral("videoStart")});
    if (sh.addGallery) Button({"gallery"}, {QStringLiteral("showGallery")});
    Button({"exit"}, {QStringLiteral("exitFromReady")});
    if (u.menuForOptions) {
        if (u.addStyles || u.addMirroring) Button({"menu"}, {QStringLiteral("menu1OpenVideo")});
        SaveScreen(Overlay, {QStringLiteral("video_ready_overlay.png")});
    } else if (u.addStyles) {
        // Actions are added only without photos, as for GIFs.
        MakeVariants(true, false, !photosOn_, [&](int s, int) {
            return QStringList{QStringLiteral("video_ready_") + q(kStyles[s].word) + QStringLiteral("_overlay.png")};
        });
        for (const char* g : {"video_ready_normal", "video_ready_sepia", "video_ready_monochrome", "video_ready_comic"})
            CopyGif(q(g));
    } else {
        SaveScreen(Overlay, {QStringLiteral("video_ready_overlay.png")});
    }
    CopyGif(QStringLiteral("video_ready"));

    if (!CopyMovie(QStringLiteral("video_countdown"))) CopyGif(QStringLiteral("video_countdown"));
    CopyGif(QStringLiteral("video_capture"));
    // An empty overlay is saved for the capture screen.
    Clear(Overlay);
    SaveScreen(Overlay, {QStringLiteral("video_capture.png")});
    CopyGif(QStringLiteral("video_processing"));

    if (u.videoConfirmation) MakePlaybackScreen("video", "videoAccept", "videoReject");
    MakeShareScreen(kVideoShare, false);
}

}  // namespace tamsel::editor
