/*
 * Builds two fixed tables on first use: the action table, giving each touch action a name, a
 * description, a mask of the screen bits it may appear on and optional flags, and the screen
 * catalogue, mapping file-name prefixes to a description, a screen bit and flags. ClassifyScreen
 * picks the longest catalogue prefix of a file's base name, and IsActionAllowedOnScreen tests an
 * action's row against the resulting bit and flags, or, on plain keyboard screens, matches a
 * control's text before ":" against the file name. Special areas, the rectangles kept in the
 * settings, are rows too, and SpecialAreasInEditorOrder and SpecialAreaField tie their names to
 * settings fields and to whether the settings show them.
 */
#include "editor/touchscreencore/TouchscreenTables.h"

#include "editor/model/PhotoboothSettings.h"

#include <QFileInfo>

namespace tamsel::editor {

namespace {

using namespace screen;

// Masks combine screen bits, so an action with ThreeReady is allowed on the photo, GIF and video
// ready screens alike.
constexpr quint32 ThreeReady = Ready | GifReady | VideoReady;                  // 0x1000009
constexpr quint32 ThreeReadyStandby = ThreeReady | Standby;                    // 0x1000019
constexpr quint32 PhotoAndGifReady = Ready | GifReady;                         // 0x9
constexpr quint32 PhotoShares = Share | ShareSlideshow;                        // 0x180
constexpr quint32 AllShares = Share | ShareSlideshow | GifShare | VideoShare;  // 0x8000580
constexpr quint32 GalleryShares =
    GalleryShare | GallerySlideshowShare | GalleryGifShare | GalleryVideoShare;  // 0x101C0000
// Adds the before-session screen to the ready and standby screens, as the "exit" row needs.
constexpr quint32 ReadyStandbyBefore = ThreeReadyStandby | BeforeSession;        // 0x81000019

// Rows are kept in the order added; that order is the index FindTouchscreenAction returns.
struct Rows {
    QList<TouchscreenActionRow> rows;
    // Rows without flags are allowed only through their mask.
    void add(const char* name, const char* description, quint32 mask, quint32 flags = 0) {
        rows.append({QString::fromUtf8(name), QString::fromUtf8(description), mask, flags});
    }
    // A family counting up from first to last: "%1" in name and description is the number.
    void family(const char* name, const char* description, int first, int last, quint32 mask) {
        // Example: family("profile%1", "Load profile %1", 1, 30, ...) yields profile1 to
        // profile30; first greater than last yields nothing.
        for (int n = first; n <= last; ++n)
            rows.append({QString::fromUtf8(name).arg(n), QString::fromUtf8(description).arg(n), mask, 0});
    }
};

// The rows of one menu screen; %1 is the menu's number, %2 its screen bit's actions mask.
void addMenu(Rows& t, int menu, quint32 mask) {
    // Names are "menu" plus the number plus a suffix, e.g. "menu2Open"; descriptions start "Menu
    // 2: ".
    const QString m = QString::number(menu);
    auto name = [&](const char* rest) { return QStringLiteral("menu") + m + QString::fromUtf8(rest); };
    auto desc = [&](const char* rest) {
        return QStringLiteral("Menu ") + m + QStringLiteral(": ") + QString::fromUtf8(rest);
    };
    auto add = [&](const QString& n, const QString& d, quint32 k) { t.rows.append({n, d, k, 0}); };
    // The four opening rows use the ready masks, so a menu opens from ready screens; every later
    // row uses the menu's own mask and is allowed only on that menu's screen.
    add(name("Open"), QStringLiteral("Display menu %1 screen").arg(menu), ThreeReady);
    add(name("OpenPhoto"), QStringLiteral("Display menu %1 screen from stills ready screen").arg(menu), Ready);
    add(name("OpenGif"), QStringLiteral("Display menu %1 screen from GIF ready screen").arg(menu), GifReady);
    add(name("OpenVideo"), QStringLiteral("Display menu %1 screen from video ready screen").arg(menu), VideoReady);
    const struct {
        const char* name;
        const char* description;
    } simple[] = {
        {"SwitchToStillsAndStart", "Switch to stills mode and start countdown"},
        {"SwitchToGifAndStart", "Switch to GIF mode and start countdown"},
        {"SwitchToVideoAndStart", "Switch to video mode and start countdown"},
        {"ColorStyle", "normal color style"},
        {"MonoStyle", "monochrome style"},
        {"SepiaStyle", "sepia style"},
        {"ComicStyle", "comic style"},
    };
    // Each simple row becomes e.g. "menu1ColorStyle" with "Menu 1: normal color style".
    for (const auto& s : simple) add(name(s.name), desc(s.description), mask);
    // name() puts the number in first and arg() fills the remaining %1: "menu1Filter3Style", "Menu
    // 1: filter 3 style".
    for (int i = 1; i <= 6; ++i) add(name("Filter%1Style").arg(i), desc("filter %1 style").arg(i), mask);
    const struct {
        const char* name;
        const char* description;
    } mirror[] = {
        {"MirrorOff", "disable mirror style"},          {"MirrorLeftRight", "Left/right mirror style"},
        {"MirrorTopBottom", "Top/bottom mirror style"}, {"SwapTopHalves", "Swap top half left/right mirror style"},
        {"Mosaic2x2", "Mosaic 2x2 mirror style"},       {"SkinSmoothingOff", "disable skin smoothing"},
        {"SkinSmoothingOn", "enable skin smoothing"},   {"VirtualPropOff", "Disable virtual props"},
    };
    for (const auto& s : mirror) add(name(s.name), desc(s.description), mask);
    for (int i = 1; i <= 10; ++i) add(name("VirtualProp%1").arg(i), desc("Select virtual prop %1").arg(i), mask);
    // Profiles 1 to 30, e.g. "menu4Profile30" with "Menu 4: Load profile 30".
    for (int i = 1; i <= 30; ++i) add(name("Profile%1").arg(i), desc("Load profile %1").arg(i), mask);
    const struct {
        const char* name;
        const char* description;
    } tools[] = {
        {"ProfileRandom1To5", "Load random profile between 1 and 5"},
        {"ProfileRandom6To10", "Load random profile between 6 and 10"},
        {"ProfileRandom11To20", "Load random profile between 11 and 20"},
        {"ProfileRandom21To30", "Load random profile between 21 and 30"},
        {"Sync", "Sync event"},
        {"SyncCode", "Enter code then sync event"},
        {"StatusScreen", "Display status screen"},
        {"ResetPrizes", "Reset prize activations to 0"},
        {"CameraSettings", "Adjust camera settings"},
        {"FrontCamera", "Select front facing camera"},
        {"RearCamera", "Select rear facing camera"},
        {"SwitchCamera", "Switch between front and rear facing cameras"},
        {"IncreaseExpComp", "Increase exposure compensation"},
        {"DecreaseExpComp", "Decrease exposure compensation"},
        {"ResetExpComp", "Reset exposure compensation"},
        {"ZoomIn", "Camera digital zoom in"},
        {"ZoomOut", "Camera digital zoom out"},
        {"ZoomReset", "Reset camera digital zoom to 1x"},
    };
    for (const auto& s : tools) add(name(s.name), desc(s.description), mask);
    for (int i = 1; i <= 5; ++i)
        add(name("UuidEventString%1").arg(i), desc("Set event string %1 to UUID").arg(i), mask);
    add(name("Exit"), desc("Exit photo booth mode"), mask);
    // Each menu links to the three others, skipping itself: menu 2 gets menu2Menu1Open,
    // menu2Menu3Open and menu2Menu4Open.
    for (int other = 1; other <= 4; ++other) {
        if (other == menu) continue;
        add(name("Menu%1Open").arg(other), desc("Display menu %1 screen").arg(other), mask);
    }
    // The close row is described without the "Menu n: " lead.
    add(name("Close"), QStringLiteral("Close menu %1 screen").arg(menu), mask);
}

// The description of every special-area row.
const char* const kDummy = "*** Dummy Action ***";

// Plain actions come first and special areas last; names here are matched case-sensitively by
// FindTouchscreenAction.
QList<TouchscreenActionRow> buildActionTable() {
    Rows t;
    t.add("powerSavingExit", "Exit photo booth mode from power saving screen", PowerSaving);
    // The power saving screen gets its own exit and profile1 to profile30 loaders, separate from
    // the ready-screen profile rows.
    t.family("powerSavingProfile%1", "Load profile %1", 1, 30, PowerSaving);
    // Each menu gets its own screen bit, so menu actions never mix between menus.
    addMenu(t, 1, Menu1);
    addMenu(t, 2, Menu2);
    addMenu(t, 3, Menu3);
    addMenu(t, 4, Menu4);
    // Slideshow controls live on the standby screen.
    t.add("slideshowPause", "Pause slideshow for 5 minutes", Standby);
    t.add("slideshowPlay", "Resume slideshow", Standby);
    t.add("slideshowPrevious", "Display previous slideshow photo and pause", Standby);
    t.add("slideshowNext", "Display next slideshow photo and pause", Standby);
    t.add("slideshowFirst", "Display first slideshow photo and pause", Standby);
    t.add("slideshowLast", "Display last slideshow photo and pause", Standby);
    t.add("slideshowDelete", "Mark image as deleted and pause slideshow", Standby);
    t.add("slideshowDeletePermanently", "Delete image files and pause slideshow", Standby);
    t.add("reprint", "Reprint photos from last session", ThreeReady);
    t.add("qrRepeat", "Repeat last QR code", ThreeReady);
    t.add("stillsToGif", "Switch from stills mode to GIF", Ready);
    t.add("stillsToVideo", "Switch from stills mode to video", Ready);
    t.add("gifToStills", "Switch from GIF mode to stills", GifReady);
    t.add("gifToVideo", "Switch from GIF mode to video", GifReady);
    t.add("videoToStills", "Switch from video mode to stills", VideoReady);
    t.add("videoToGif", "Switch from video mode to GIF", VideoReady);
    t.add("standBy", "Switch to standby", ThreeReady);
    t.add("standbyToStills", "Switch from standby to stills ready", Standby);
    t.add("standbyToGif", "Switch from standby to GIF ready", Standby);
    t.add("standbyToVideo", "Switch from standby to video ready", Standby);
    t.add("standbyResetPrizes", "Reset prize activations to 0", Standby);
    t.add("cancelCountdown", "Cancel countdown", Countdown);
    t.add("extCameraRotate", "Rotate live view for external camera", ThreeReady);
    t.add("stillsStart", "Stills start countdown", Ready);
    t.add("stillsInfoOpen", "Stills info open", Ready);
    t.add("stillsInfoClose", "Stills info close", ReadyInfo);
    t.add("stillsInfoNext", "Stills info next page", ReadyInfo);
    t.add("stillsInfoPrevious", "Stills info previous page", ReadyInfo);
    t.add("stillsInfoStart", "Stills info close and start countdown", ReadyInfo);
    t.add("switchToStillsAndStart", "Switch to stills mode and start countdown", ThreeReady);
    t.add("stillsPhotoAccept", "Stills photo accept", Preview);
    t.add("stillsPhotoRetake", "Stills photo retake", Preview);
    t.add("stillsPhotoAbort", "Stills photo abort", Preview);
    t.add("stillsPrintsAccept", "Stills prints accept", ConfirmPrinting);
    t.add("stillsPrintsFollowOnGif", "Stills prints accept and start follow on GIF", ConfirmPrinting);
    t.add("stillsPrintsFollowOnVideo", "Stills prints accept and start follow on video", ConfirmPrinting);
    t.add("stillsPrintsAcceptWithoutPrinting", "Stills prints accept without printing", ConfirmPrinting);
    t.add("stillsPrintsReject", "Stills prints reject", ConfirmPrinting);
    t.add("stillsPrintsIncrement", "Stills prints increment number of copies", ConfirmPrinting);
    t.add("stillsPrintsDecrement", "Stills prints decrement number of copies", ConfirmPrinting);
    t.add("stillsPrintsNextBackground", "Stills prints next background", ConfirmPrinting);
    t.add("stillsPrintsPreviousBackground", "Stills prints previous background", ConfirmPrinting);
    t.family("stillsPrintsBackground%1", "Stills prints background #%1", 1, 6, ConfirmPrinting);
    // Shared by the print-layout share screen and the slideshow share screen, while the two rows
    // after it each belong to one of them.
    t.add("stillsSharePrint", "Stills share print", PhotoShares);
    t.add("stillsShareEmail", "Stills share email", PhotoShares);
    t.add("stillsShareText", "Stills share text", PhotoShares);
    t.add("stillsShareAirDrop", "Stills share via AirDrop", PhotoShares);
    t.add("stillsShareShowPrintLayout", "Stills share show print layout", ShareSlideshow);
    t.add("stillsShareShowSlideshow", "Stills share show slideshow", Share);
    t.add("stillsShareClose", "Stills share close", PhotoShares);
    t.add("gifStart", "GIF start countdown", GifReady);
    t.add("gifInfoOpen", "GIF info open", GifReady);
    t.add("gifInfoClose", "GIF info close", GifReadyInfo);
    t.add("gifInfoNext", "GIF info next page", GifReadyInfo);
    t.add("gifInfoPrevious", "GIF info previous page", GifReadyInfo);
    t.add("gifInfoStart", "GIF info close and start countdown", GifReadyInfo);
    t.add("switchToGifAndStart", "Switch to GIF mode and start countdown", ThreeReady);
    t.add("gifAccept", "GIF accept", GifPlayback);
    t.add("gifReject", "GIF reject", GifPlayback);
    t.add("gifShareEmail", "GIF share email", GifShare);
    t.add("gifShareText", "GIF share text", GifShare);
    t.add("gifShareAirDrop", "GIF share via AirDrop", GifShare);
    t.add("gifShareClose", "GIF share close", GifShare);
    t.add("videoStart", "Video start countdown", VideoReady);
    t.add("videoInfoOpen", "Video info open", VideoReady);
    t.add("videoInfoClose", "Video info close", VideoReadyInfo);
    t.add("videoInfoNext", "Video info next page", VideoReadyInfo);
    t.add("videoInfoPrevious", "Video info previous page", VideoReadyInfo);
    t.add("videoInfoStart", "Video info close and start countdown", VideoReadyInfo);
    t.add("switchToVideoAndStart", "Switch to video mode and start countdown", ThreeReady);
    t.add("videoEnd", "End video capture", VideoCapture);
    t.add("videoAccept", "Video accept", VideoPlayback);
    t.add("videoReject", "Video reject", VideoPlayback);
    t.add("videoShareEmail", "Video share email", VideoShare);
    t.add("videoShareText", "Video share text", VideoShare);
    t.add("videoShareAirDrop", "Video share via AirDrop", VideoShare);
    t.add("videoShareClose", "Video share close", VideoShare);
    t.add("resetPrizes", "Reset prize activations to 0", ThreeReady);
    // Opening share info is allowed on every share screen, but its other rows only on the share
    // info screen.
    t.add("shareInfoOpen", "Share info open", AllShares);
    t.add("shareInfoClose", "Share info close", ShareInfo);
    t.add("shareInfoNext", "Share info next page", ShareInfo);
    t.add("shareInfoPrevious", "Share info previous page", ShareInfo);
    t.add("showGallery", "Show gallery screen", ThreeReady);
    t.add("galleryShareInfoOpen", "Gallery share info open", GalleryShares);
    t.add("galleryShareInfoClose", "Gallery share info close", GalleryShareInfo);
    t.add("galleryShareInfoNext", "Gallery share info next page", GalleryShareInfo);
    t.add("galleryShareInfoPrevious", "Share info previous page", GalleryShareInfo);
    t.add("galleryDelete", "Mark image as deleted and remove from gallery", GalleryShares);
    t.add("galleryDeletePermanently", "Delete image files", GalleryShares);
    t.add("colorStyle", "Select normal color style", ThreeReady);
    t.add("monoStyle", "Select monochrome style", ThreeReady);
    t.add("sepiaStyle", "Select sepia style", ThreeReady);
    t.add("comicStyle", "Select comic style", ThreeReady);
    // filter1Style to filter6Style.
    t.family("filter%1Style", "Select filter %1 style", 1, 6, ThreeReady);
    t.add("nextStyle", "Cycle through live view styles", ThreeReady);
    t.add("mirrorOffStyle", "Disable mirror style", ThreeReady);
    t.add("mirrorLeftRightStyle", "Left/right mirror style", ThreeReady);
    t.add("mirrorTopBottomStyle", "Top/bottom mirror style", ThreeReady);
    t.add("swapTopHalvesStyle", "Swap top half left/right mirror style", ThreeReady);
    t.add("mosaic2x2Style", "Mosaic 2x2 mirror style", ThreeReady);
    t.add("nextMirrorStyle", "Cycle through mirror styles", ThreeReady);
    t.add("skinSmoothingOff", "Disable skin smoothing", PhotoAndGifReady);
    t.add("skinSmoothingOn", "Enable skin smoothing", PhotoAndGifReady);
    t.add("skinSmoothingToggle", "Toggle skin smoothing on/off", PhotoAndGifReady);
    t.add("virtualPropOff", "Disable virtual props", PhotoAndGifReady);
    t.family("virtualProp%1", "Select virtual prop %1", 1, 10, PhotoAndGifReady);
    // profile1 to profile30 from the ready screens.
    t.family("profile%1", "Load profile %1", 1, 30, ThreeReady);
    t.add("profileRandom1To5", "Load random profile between 1 and 5", ThreeReady);
    t.add("profileRandom6To10", "Load random profile between 6 and 10", ThreeReady);
    t.add("profileRandom11To20", "Load random profile between 11 and 20", ThreeReady);
    t.add("profileRandom1To5Start", "Load random profile between 1 and 5 and start countdown", ThreeReady);
    t.add("profileRandom6To10Start", "Load random profile between 6 and 10 and start countdown", ThreeReady);
    t.add("profileRandom11To20Start", "Load random profile between 11 and 20 and start countdown", ThreeReady);
    t.add("profileRandom21To30Start", "Load random profile between 21 and 30 and start countdown", ThreeReady);
    t.family("profile%1AndStart", "Load profile %1 and start countdown", 1, 30, ThreeReady);
    // readyString1 to readyString10.
    t.family("readyString%1", "Set {readyScreenString} to rdy%1 and refresh the screen", 1, 10, ThreeReady);
    t.add("sync", "Sync event from standby or ready screens", ThreeReadyStandby);
    t.add("syncFromReady", "Sync event from ready screens", ThreeReady);
    t.add("syncFromStandby", "Sync event from standby screen", Standby);
    t.add("syncCode", "Enter code then sync event from standby or ready screens", ThreeReadyStandby);
    t.add("syncCodeFromReady", "Enter code then sync event from ready screens", ThreeReady);
    t.add("syncCodeFromStandby", "Enter code then sync event from standby screen", Standby);
    t.add("statusScreen", "Display status screen", ThreeReadyStandby);
    t.add("cameraSettings", "Adjust camera settings", ThreeReady);
    t.add("frontCamera", "Select front facing camera", ThreeReady);
    t.add("rearCamera", "Select rear facing camera", ThreeReady);
    t.add("switchCamera", "Switch between front and rear facing cameras", ThreeReady);
    t.add("increaseExpComp", "Increase exposure compensation", ThreeReady);
    t.add("decreaseExpComp", "Decrease exposure compensation", ThreeReady);
    t.add("resetExpComp", "Reset exposure compensation", ThreeReady);
    t.add("zoomIn", "Camera digital zoom in", ThreeReady);
    t.add("zoomOut", "Camera digital zoom out", ThreeReady);
    t.add("zoomReset", "Reset camera digital zoom to 1x", ThreeReady);
    t.family("uuidEventString%1", "Set event string %1 to UUID", 1, 5, ThreeReady);
    t.add("sessionStartNow", "Start photo booth session now", BeforeSession);
    // A zero mask leaves only the flag: it is allowed on a screen whose flags hold SessionEndFlag,
    // such as after_session, whose bit is 0.
    t.add("sessionExtra10Mins", "Run session for another 10 minutes", 0, SessionEndFlag);
    // Allowed on before_session through its bit and on after_session through the flag.
    t.add("exitFromBeforeAfterSession", "Exit photo booth mode from before/after session screens", BeforeSession,
          SessionEndFlag);
    // The widest exit: ready, standby and before-session screens by mask, after_session by flag.
    t.add("exit", "Exit photo booth mode from standby or ready screens or before/after session screens",
          ReadyStandbyBefore, SessionEndFlag);
    t.add("exitFromReady", "Exit photo booth mode from ready screens", ThreeReady);
    t.add("exitFromStandby", "Exit photo booth mode from standby screen", Standby);
    t.add("galleryExit", "Exit gallery screen", Gallery);
    t.add("galleryPhotoEmail", "Email photo from gallery share screen", GalleryShare);
    t.add("galleryPhotoText", "Text photo from gallery share screen", GalleryShare);
    t.add("galleryPhotoAirDrop", "Share photo via AirDrop from gallery share screen", GalleryShare);
    t.add("galleryPhotoPrint", "Print photo from gallery share screen", GalleryShare);
    t.add("galleryPhotoExit", "Exit gallery share screen and return to gallery screen", GalleryShare);
    t.add("gallerySlideshowPrint", "Print photo from from gallery slideshow share screen", GallerySlideshowShare);
    t.add("gallerySlideshowEmail", "Email slideshow GIF/MP4 from gallery share screen", GallerySlideshowShare);
    t.add("gallerySlideshowText", "Text slideshow GIF/MP4 or GIF from gallery share screen", GallerySlideshowShare);
    t.add("gallerySlideshowAirDrop", "Share slideshow via AirDrop from gallery share screen", GallerySlideshowShare);
    t.add("gallerySlideshowExit", "Exit gallery slideshow share screen and return to gallery screen",
          GallerySlideshowShare);
    t.add("galleryGifEmail", "Email GIF/MP4 from gallery share screen", GalleryGifShare);
    t.add("galleryGifText", "Text GIF/MP4 or GIF from gallery share screen", GalleryGifShare);
    t.add("galleryGifAirDrop", "Share GIF/MP4 via AirDrop from gallery share screen", GalleryGifShare);
    t.add("galleryGifExit", "Exit gallery GIF/MP4 share screen and return to gallery screen", GalleryGifShare);
    t.add("galleryVideoEmail", "Email video from gallery share screen", GalleryVideoShare);
    t.add("galleryVideoText", "Text video from gallery share screen", GalleryVideoShare);
    t.add("galleryVideoAirDrop", "Share video via AirDrop from gallery share screen", GalleryVideoShare);
    t.add("galleryVideoExit", "Exit gallery video share screen and return to gallery screen", GalleryVideoShare);
    t.add("paymentAccepted", "Payment accepted", Payment);
    t.add("paymentCancelled", "Payment cancelled", Payment);

    // Special areas: rectangles of the settings, shown so that they can be placed like actions.
    t.add("Photo preview area", kDummy, Preview);
    t.add("Print preview area", kDummy, ConfirmPrinting);
    t.add("Print share preview area", kDummy, PhotoShares);
    t.add("GIF preview area", kDummy, GifPlayback);
    t.add("GIF share preview area", kDummy, GifShare);
    t.add("Video preview area", kDummy, VideoPlayback);
    t.add("Video share preview area", kDummy, VideoShare);
    // One row covers the live view on all three ready screens.
    t.add("Live view area", kDummy, ThreeReady);
    t.add("Share live view area", kDummy, AllShares);
    t.add("Gallery thumbnail area", kDummy, Gallery);
    t.add("Gallery preview area", kDummy, GalleryShare);
    t.add("Gallery slideshow preview area", kDummy, GallerySlideshowShare);
    t.add("Gallery GIF preview area", kDummy, GalleryGifShare);
    t.add("Gallery video preview area", kDummy, GalleryVideoShare);
    t.add("Slideshow area", kDummy, Standby);
    t.add("Ready QR code", kDummy, ThreeReady);
    t.add("Stills share QR code", kDummy, PhotoShares);
    t.add("GIF share QR code", kDummy, GifShare);
    t.add("Video share QR code", kDummy, VideoShare);
    // One QR code row on both the photo and the slideshow gallery share screens.
    t.add("Gallery photo QR code", kDummy, GalleryShare | GallerySlideshowShare);
    t.add("Gallery GIF QR code", kDummy, GalleryGifShare);
    t.add("Gallery video QR code", kDummy, GalleryVideoShare);
    return t.rows;
}

// Catalogue rows in order; ClassifyScreen keeps the earlier row when two prefixes of equal length
// match.
struct Screens {
    QList<ScreenCatalogueRow> rows;
    // The QString overload serves generated prefixes, the char overload literal ones.
    void add(const QString& prefix, const QString& description, quint32 bit, quint32 flags = 0) {
        rows.append({prefix, description, bit, flags});
    }
    void add(const char* prefix, const char* description, quint32 bit, quint32 flags = 0) {
        add(QString::fromUtf8(prefix), QString::fromUtf8(description), bit, flags);
    }
    void family(const char* prefix, const char* description, int first, int last, quint32 bit) {
        // Example: family("ready_rdy%1", ..., 1, 10, Ready) yields ready_rdy1 to ready_rdy10.
        for (int n = first; n <= last; ++n)
            add(QString::fromUtf8(prefix).arg(n), QString::fromUtf8(description).arg(n), bit);
    }
    // The six ready screens of every live-view style in one mode ("photo mode", "burst GIF mode").
    void styles(const QString& prefix, const QString& mode, quint32 bit) {
        // Ten styles with six rows each; "normal" is described as "color".
        const char* const styleNames[] = {"normal",  "monochrome", "sepia",   "comic",   "filter1",
                                          "filter2", "filter3",    "filter4", "filter5", "filter6"};
        const QString lead =
            QStringLiteral("ready screen displayed in ") + mode + QStringLiteral(" when style is set ");
        // Example with prefix "ready_": "ready_normal+mirrorLeftRight" reads "ready screen
        // displayed in photo mode when style is set to color + mirror left/right", and
        // "ready_normal" reads "... set to normal color".
        for (const char* s : styleNames) {
            const QString style = QString::fromUtf8(s);
            const QString shown = style == QLatin1String("normal") ? QStringLiteral("color") : style;
            const QString plain = style == QLatin1String("normal") ? QStringLiteral("normal color") : style;
            const QString p = prefix + style;
            add(p + QStringLiteral("+mirrorLeftRight"),
                lead + QStringLiteral("to ") + shown + QStringLiteral(" + mirror left/right"), bit);
            add(p + QStringLiteral("+mirrorTopBottom"),
                lead + QStringLiteral("to ") + shown + QStringLiteral(" + mirror top/bottom"), bit);
            add(p + QStringLiteral("+swapTopHalves"),
                lead + QStringLiteral("to ") + shown + QStringLiteral(" + swap top halves"), bit);
            add(p + QStringLiteral("+mosaic2x2"), lead + shown + QStringLiteral(" + 2x2 mosaic mirror"), bit);
            add(p + QStringLiteral("+off"), lead + shown + QStringLiteral(" with no mirroring"), bit);
            add(p, lead + QStringLiteral("to ") + plain, bit);
        }
    }
};

QList<ScreenCatalogueRow> buildScreenCatalogue() {
    Screens t;
    t.add("ready_info", "info screen displayed in photo mode", ReadyInfo);
    t.add("gif_ready_info", "info screen displayed in burst GIF mode", GifReadyInfo);
    t.add("video_ready_info", "info screen displayed in video mode", VideoReadyInfo);
    t.add("share_info", "info screen displayed in sharing screens", ShareInfo);
    t.add("gallery_share_info", "info screen displayed in gallery sharing screens", GalleryShareInfo);
    // Style rows win over plain "ready" because the longest prefix wins: "ready_sepia.png" gets
    // the sepia row, "ready_info.png" the info row.
    t.styles(QStringLiteral("ready_"), QStringLiteral("photo mode"), Ready);
    t.family("ready_rdy%1", "ready screen displayed in photo mode when ready screen string set to rdy%1", 1, 10, Ready);
    t.add("ready_overlay_qr", "ready screen displayed in photo mode after a QR code has been scanned", Ready);
    t.add("ready", "default ready screen displayed in photo mode", Ready);
    t.add("power_saving", "screen displayed in power saving mode", PowerSaving);
    // The countdown screens are named by number alone; "10.png" matches both "1" and "10", and the
    // longer "10" wins.
    t.family("%1", "countdown screen for photo %1", 1, 10, Countdown);
    // Rows with bit 0 and no flags give a description but allow no action, since both masks come
    // out zero.
    t.add("default_background", "default background image for screens which don't have a specific JPEG screen image",
          0);
    t.add("taking", "screen displayed when taking each photo", 0);
    t.add(
        "af_abort",
        "screen displayed before returning to the ready screen when the external camera fails to focus multiple times",
        0);
    t.add("af_error", "screen displayed when external camera is unable to focus when taking a photo", 0);
    t.add("preview_error", "screen displayed when there is an error postprocessing a photo ", 0);
    t.add("preview", "screen displayed when showing a preview of the photo just taken", Preview);
    t.add("processing", "processing screen displayed while preparing the print layout", 0);
    t.add("confirm_printing", "screen displayed when showing the print preview", ConfirmPrinting);
    t.add("share_slideshow", "sharing screen in photo mode (slideshow GIF)", ShareSlideshow);
    t.add("share", "sharing screen in photo mode (print layout)", Share);
    t.add("standby", "screen displayed when the photo booth is in standby mode and live view is disabled", Standby);
    t.add("before_session", "screen displayed before a timed session starts", BeforeSession);
    // Bit 0 with SessionEndFlag: only actions carrying that flag are allowed here.
    t.add("after_session", "screen displayed after a timed session has ended", 0, SessionEndFlag);
    t.styles(QStringLiteral("gif_ready_"), QStringLiteral("burst GIF mode"), GifReady);
    t.family("gif_ready_rdy%1", "ready screen displayed in burst GIF mode when ready screen string set to rdy%1", 1, 10,
             GifReady);
    t.add("gif_ready_overlay_qr", "ready screen displayed in busr GIF mode after a QR code has been scanned", GifReady);
    t.add("gif_ready", "default ready screen displayed in burst GIF mode", GifReady);
    for (int m = 1; m <= 4; ++m) {
        // Menu m's bit is Menu1 shifted left m-1 places.
        const quint32 bit = Menu1 << (m - 1);
        // "menu1_selected.png" takes this longer row; "menu1.png" takes the next one; both carry
        // the same bit.
        t.add(QStringLiteral("menu%1_selected").arg(m), QStringLiteral("menu %1 screen with selected options").arg(m),
              bit);
        t.add(QStringLiteral("menu%1").arg(m), QStringLiteral("menu %1 screen with no options selected").arg(m), bit);
    }
    t.add("gif_countdown", "screen displayed during the countdown before capturing a burst GIF", Countdown);
    t.add("gif_capture", "screen displayed during burst GIF capture", 0);
    t.add("gif_processing", "screen displayed when preparing the burst GIF", 0);
    t.add("gif_playback", "screen displayed when showing a preview of the burst GIF that has just been captured",
          GifPlayback);
    t.add("gif_share", "sharing screen in burst GIF mode", GifShare);
    t.family("video_ready_rdy%1", "ready screen displayed in video mode when ready screen string set to rdy%1", 1, 10,
             VideoReady);
    t.add("video_ready_overlay_qr", "ready screen displayed in video mode after a QR code has been scanned",
          VideoReady);
    t.add("video_ready", "ready screen displayed in video mode", VideoReady);
    t.add("video_countdown", "screen displayed during the countdown before capturing a video", Countdown);
    t.add("video_capture", "screen displayed during video capture", VideoCapture);
    t.add("video_processing", "screen displayed when preparing the video", 0);
    t.add("video_playback", "screen displayed when palying back the video that has just been captured", VideoPlayback);
    t.add("video_share", "sharing screen in video mode", VideoShare);
    t.add("aibg_background", "background for photos using AI background removal", 0);
    t.add("aibg_overlay", "overlay for photos using AI background removal", 0);
    t.add("gif_aibg_background", "background for GIFs using AI background removal", 0);
    t.add("gif_aibg_overlay", "overlay for GIFs using AI background removal", 0);
    t.add("video_aibg_background", "live view background for videos using AI background removal", 0);
    t.add("video_aibg_overlay", "live view overlay for videos using AI background removal", 0);
    t.add("keyboard_email_background", "background for email keyboard", 0);
    t.add("keyboard_email", "keyboard for entering email address", Keyboard);
    t.add("keyboard_text_background", "background for text keyboard", 0);
    t.add("keyboard_text", "keyboard for entering phone number when texting", Keyboard);
    t.add("keyboard_sync_background", "background for sync code keyboard", 0);
    t.add("keyboard_sync", "keyboard for entering a code before updating an event", Keyboard);
    // "survey10_keyboard" does not begin with "survey1_keyboard", so the ten survey keyboards
    // never match one another's rows.
    for (int n = 1; n <= 10; ++n) {
        t.add(QStringLiteral("survey%1_keyboard_background").arg(n),
              QStringLiteral("background for survey screen #%1 keyboard").arg(n), 0);
        t.add(QStringLiteral("survey%1_keyboard").arg(n), QStringLiteral("keyboard for survey screen #%1").arg(n),
              Keyboard);
    }
    t.add("invalid_email_address", "screen displayed when an invalid email address has been entered", 0);
    t.add("invalid_phone_number", "screen displayed when an invalid phone number has been entered", 0);
    t.add("sending_email", "screen displayed when 'sending' an email", 0);
    t.add("printing", "screen displayed when printing via AirPrint", 0);
    t.add("sending_text", "screen displayed when 'sending' a text", 0);
    t.add("gallery", "gallery screen background image", Gallery);
    t.add("gallery_share", "gallery share screen for photos (print layouts)", GalleryShare);
    t.add("gallery_slideshow_share", "gallery share screen for slideshow GIFs/MP4s", GallerySlideshowShare);
    t.add("gallery_gif_share", "gallery share screen for burst GIFs/MP4s", GalleryGifShare);
    t.add("gallery_video_share", "gallery share screen for videos", GalleryVideoShare);
    // For email, text and print: "email_payment_accepted" and "email_payment_cancelled" have bit
    // 0, and as longer prefixes they win over "email_payment", which alone carries Payment.
    for (const char* medium : {"email", "text", "print"}) {
        const QString m = QString::fromUtf8(medium);
        const QString what = m == QLatin1String("email")  ? QStringLiteral("send an email")
                             : m == QLatin1String("text") ? QStringLiteral("send a text")
                                                          : QStringLiteral("print a photo");
        t.add(m + QStringLiteral("_payment_accepted"),
              QStringLiteral("screen displayed when %1 payment has been accepted").arg(m), 0);
        t.add(m + QStringLiteral("_payment_cancelled"),
              QStringLiteral("screen displayed when %1 payment failed or was cancelled").arg(m), 0);
        t.add(m + QStringLiteral("_payment"), QStringLiteral("screen displayed when waiting for payment to ") + what,
              Payment);
    }
    t.add("age_error", "error screen displayed when age gate text field contains an invalid date", 0);
    t.add("age_too_young", "error screen displayed when age gate text field  has a date of birth which is too young",
          0);
    t.add("invalid_email_address",
          "error screen displayed when an invalid email address has been entered in a text field", 0);
    t.add("invalid_phone_number",
          "error screen displayed when an invalid phone number has been entered in a text field", 0);
    t.add("mandatory_text_missing", "error screen displayed when no text has been entered in a mandatory text field",
          0);
    t.add(
        "regex_failed",
        "error screen displayed when the text entered in a text field does not match the regular expression validation",
        0);
    t.add("mandatory_checkbox", "error screen displayed when a mandatory checkbox has not been selected", 0);
    t.add("mandatory_radiobtn", "error screen displayed when a mandatory radio button has not been selected", 0);
    return t.rows;
}

// The shown predicates of SpecialAreasInEditorOrder: Open appends a special area only when its
// predicate returns true for the settings.
bool always(const CPhotoboothSettings&) { return true; }
bool sharingQr(const CPhotoboothSettings& s) { return s.sharingDisplayQRCode; }
bool readyQr(const CPhotoboothSettings& s) { return s.readyDisplayQRCode; }
bool shareLiveView(const CPhotoboothSettings& s) { return s.showLiveViewInSharingScreen; }

// "holds x at a position after its first character"
bool holdsAfterFirst(const QString& text, const QString& part, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    return text.indexOf(part, 1, cs) > 0;
}

}  // namespace

// Built on the first call and kept for the program's life; the reference stays valid.
const QList<TouchscreenActionRow>& TouchscreenActionTable() {
    static const QList<TouchscreenActionRow> table = buildActionTable();
    return table;
}

const QList<ScreenCatalogueRow>& ScreenCatalogue() {
    static const QList<ScreenCatalogueRow> table = buildScreenCatalogue();
    return table;
}

// Exact, case-sensitive linear search; the first matching index, or -1.
int FindTouchscreenAction(const QString& name) {
    const auto& table = TouchscreenActionTable();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].name == name) return i;
    return -1;
}

// Any space after the first character marks a special area, e.g. "Slideshow area"; "stillsStart"
// has none.
bool IsSpecialAreaName(const QString& action) { return holdsAfterFirst(action, QStringLiteral(" ")); }

ScreenClass ClassifyScreen(const QString& screenFileName) {
    // The whole name is lower-cased before splitting: "Ready_Sepia.PNG" gives base "ready_sepia"
    // and extension "png".
    const QFileInfo info(screenFileName.toLower());
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    ScreenClass result;
    const auto& table = ScreenCatalogue();
    // Gallery names, other than the share info ones, must equal a prefix exactly:
    // "gallery_share.png" takes the gallery_share row instead of "gallery", and
    // "gallery_share2.png" matches nothing and stays unclassified.
    const bool gallery = base.startsWith(QLatin1String("gallery"));
    const bool galleryShareInfo = base.startsWith(QLatin1String("gallery_share_info"));
    int best = -1;
    for (int i = 0; i < table.size(); ++i) {
        const QString& prefix = table[i].prefix;
        if (!base.startsWith(prefix, Qt::CaseInsensitive)) continue;
        if (gallery && !galleryShareInfo && base.compare(prefix, Qt::CaseInsensitive) != 0) continue;
        // Only a strictly longer prefix replaces the current best, so equal lengths keep the
        // earlier row.
        if (best < 0 || prefix.size() > table[best].prefix.size()) best = i;
    }
    // Without a match the default-constructed ScreenClass is returned.
    if (best < 0) return result;
    result.row = best;
    // A QR overlay of a ready screen saved as JPEG, e.g. "ready_overlay_qr.jpg", keeps only the
    // row; bit, flags and description stay default-constructed.
    if (base.contains(QLatin1String("ready_overlay_qr")) && extension == QLatin1String("jpg")) return result;
    result.screenBit = table[best].screenBit;
    result.flags = table[best].flags;
    result.description = table[best].description;
    return result;
}

bool IsActionAllowedOnScreen(const QString& screen, const QString& action, quint32 screenBit, quint32 screenFlags) {
    // Every screen other than a plain keyboard screen is judged by the action's table row, and the
    // screen name is not used.
    if (screenBit != Keyboard || screenFlags != 0) {
        const int i = FindTouchscreenAction(action);
        if (i < 0) return false;
        const TouchscreenActionRow& row = TouchscreenActionTable()[i];
        // Allowed when the row's mask shares a bit with the screen or its flags share one with the
        // screen's flags; e.g. stillsShareClose (Share or ShareSlideshow) is allowed on
        // "share.png".
        return (row.screenMask & screenBit) != 0 || (row.flags & screenFlags) != 0;
    }
    // On a keyboard screen only control texts with a ":" after at least one character count; table
    // actions have none and are refused.
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    if (colon < 1) return false;
    const QString p = action.left(colon).toLower();
    const bool keyboard = p.contains(QLatin1String("keyboard_")) ||
                          (p.startsWith(QLatin1String("survey")) && holdsAfterFirst(p, QStringLiteral("_keyboard")));
    // The text before ":" must look like a keyboard control, then the screen's base name must
    // begin with it: "keyboard_email:..." is allowed on "keyboard_email.png" but not on
    // "keyboard_text.png".
    if (!keyboard) return false;
    return QFileInfo(screen).completeBaseName().startsWith(p, Qt::CaseInsensitive);
}

const QList<SpecialArea>& SpecialAreasInEditorOrder() {
    using S = CPhotoboothSettings;
    // The order in which Open appends the special areas; each entry gives the name, the settings
    // field holding its rectangle and whether the settings show it.
    static const QList<SpecialArea> areas = {
        {QStringLiteral("Photo preview area"), &S::previewRect, always},
        {QStringLiteral("Print preview area"), &S::printPreviewRect, always},
        {QStringLiteral("Print share preview area"), &S::sharePreviewRect, always},
        {QStringLiteral("Stills share QR code"), &S::shareQRCodeRect, sharingQr},
        {QStringLiteral("GIF share QR code"), &S::gifShareQRCodeRect, sharingQr},
        {QStringLiteral("Video share QR code"), &S::videoShareQRCodeRect, sharingQr},
        {QStringLiteral("Gallery photo QR code"), &S::galleryShareQRCodeRect, sharingQr},
        {QStringLiteral("Gallery GIF QR code"), &S::galleryGifShareQRCodeRect, sharingQr},
        {QStringLiteral("Gallery video QR code"), &S::galleryVideoShareQRCodeRect, sharingQr},
        {QStringLiteral("Ready QR code"), &S::readyQRCodeRect, readyQr},
        {QStringLiteral("GIF preview area"), &S::gifPlaybackRect, always},
        {QStringLiteral("GIF share preview area"), &S::gifSharePreviewRect, always},
        {QStringLiteral("Video preview area"), &S::videoPlaybackRect, always},
        {QStringLiteral("Video share preview area"), &S::videoSharePreviewRect, always},
        {QStringLiteral("Live view area"), &S::evfRect, always},
        {QStringLiteral("Share live view area"), &S::evfShareRect, shareLiveView},
        {QStringLiteral("Gallery thumbnail area"), &S::galleryThumbnailRect, always},
        {QStringLiteral("Gallery preview area"), &S::gallerySharePreviewRect, always},
        {QStringLiteral("Gallery slideshow preview area"), &S::gallerySlideshowSharePreviewRect, always},
        {QStringLiteral("Gallery GIF preview area"), &S::galleryGifSharePreviewRect, always},
        {QStringLiteral("Gallery video preview area"), &S::galleryVideoSharePreviewRect, always},
        {QStringLiteral("Slideshow area"), &S::standbySlideshowRect, always},
    };
    return areas;
}

CGRect CPhotoboothSettings::*SpecialAreaField(const QString& name) {
    // Names in the list are looked up first.
    for (const SpecialArea& a : SpecialAreasInEditorOrder())
        if (a.name == name) return a.field;
    using S = CPhotoboothSettings;
    // Three further names lead to the same gallery QR fields, so areas with them are also saved
    // there.
    if (name == QLatin1String("Gallery share QR code")) return &S::galleryShareQRCodeRect;
    if (name == QLatin1String("Gallery GIF share QR code")) return &S::galleryGifShareQRCodeRect;
    if (name == QLatin1String("Gallery video share QR code")) return &S::galleryVideoShareQRCodeRect;
    // Null for every other name, which Save takes to mean a plain action or control.
    return nullptr;
}

}  // namespace tamsel::editor
