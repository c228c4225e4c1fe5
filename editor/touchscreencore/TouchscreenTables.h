// What the booth app understands on its screens: the touch actions (with special areas,
// rectangles of the settings shown as touch areas) and the screen image names of a profile
// folder, with the lookups that decide which actions belong on which screen.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QList>
#include <QString>

namespace tamsel::editor {

class CPhotoboothSettings;

// Screen bits. The screen mask of an action is an OR of these.
namespace screen {
constexpr quint32 Ready = 0x1;  // photo-mode ready screens
constexpr quint32 ReadyInfo = 0x2;
constexpr quint32 GifReadyInfo = 0x4;
constexpr quint32 GifReady = 0x8;
constexpr quint32 Standby = 0x10;
constexpr quint32 Preview = 0x20;
constexpr quint32 ConfirmPrinting = 0x40;
constexpr quint32 Share = 0x80;
constexpr quint32 ShareSlideshow = 0x100;
constexpr quint32 GifPlayback = 0x200;
constexpr quint32 GifShare = 0x400;
constexpr quint32 ShareInfo = 0x800;
constexpr quint32 Keyboard = 0x1000;
constexpr quint32 Menu1 = 0x2000;
constexpr quint32 Menu2 = 0x4000;
constexpr quint32 Menu3 = 0x8000;
constexpr quint32 Menu4 = 0x10000;
constexpr quint32 Gallery = 0x20000;
constexpr quint32 GalleryShare = 0x40000;
constexpr quint32 GallerySlideshowShare = 0x80000;
constexpr quint32 GalleryGifShare = 0x100000;
constexpr quint32 GalleryShareInfo = 0x200000;
constexpr quint32 PowerSaving = 0x400000;
constexpr quint32 VideoReadyInfo = 0x800000;
constexpr quint32 VideoReady = 0x1000000;
constexpr quint32 VideoCapture = 0x2000000;
constexpr quint32 VideoPlayback = 0x4000000;
constexpr quint32 VideoShare = 0x8000000;
constexpr quint32 GalleryVideoShare = 0x10000000;
constexpr quint32 Countdown = 0x20000000;
constexpr quint32 Payment = 0x40000000;
constexpr quint32 BeforeSession = 0x80000000;
constexpr quint32 SessionEndFlag = 0x1;  // flag of after_session and of the actions allowed there
}  // namespace screen

struct TouchscreenActionRow {
    QString name;
    QString description;
    quint32 screenMask = 0;
    quint32 flags = 0;
};

struct ScreenCatalogueRow {
    QString prefix;
    QString description;
    quint32 screenBit = 0;
    quint32 flags = 0;
};

// The 654 actions followed by the 22 special areas, in their fixed order.
const QList<TouchscreenActionRow>& TouchscreenActionTable();
// The 262 screen image name prefixes, in their fixed order.
const QList<ScreenCatalogueRow>& ScreenCatalogue();

// The row of an action name (exact, case-sensitive), or -1.
int FindTouchscreenAction(const QString& name);

// A special area is named with a blank after its first character ("Live view area").
bool IsSpecialAreaName(const QString& action);

struct ScreenClass {
    quint32 screenBit = 0;
    quint32 flags = 0;
    QString description = QStringLiteral("Unknown");
    int row = -1;  // catalogue row, -1 when none fits
};

// The screen an image file name (with extension; folders are ignored) stands for. Names are
// compared without regard to case; of the rows whose prefix fits, the longest prefix decides
// (so ready_rdy10 is not ready_rdy1 and 10 is not 1), and of equal prefixes the first row.
// A name beginning with "gallery" fits a row only when it equals the row's prefix or begins
// with "gallery_share_info"; a QR overlay ready screen counts only in its PNG form.
ScreenClass ClassifyScreen(const QString& screenFileName);

// Whether a touch area with this action is shown, hit, saved and offered on the screen. On a
// keyboard screen (bit Keyboard, flags 0) only the controls of that screen pass: texts
// "<screen>:..." whose screen part names a keyboard (keyboard_..., surveyN_keyboard) with
// which the screen's file name begins (without regard to case). On other screens an action
// of the table passes when its mask shares a bit with the screen or its flags with the
// screen's flags.
bool IsActionAllowedOnScreen(const QString& screen, const QString& action, quint32 screenBit, quint32 screenFlags);

// One special area: its name, the settings rectangle it stands for, and whether the editor
// shows it for given settings.
struct SpecialArea {
    QString name;
    CGRect CPhotoboothSettings::*field;
    bool (*shown)(const CPhotoboothSettings&);
};

// Special areas in the order the editor appends them to the touch areas.
const QList<SpecialArea>& SpecialAreasInEditorOrder();
// The settings rectangle that a special-area name (or one of the older names of the gallery
// QR codes) is written back to, or nullptr when the name is none of them.
CGRect CPhotoboothSettings::*SpecialAreaField(const QString& name);

}  // namespace tamsel::editor
