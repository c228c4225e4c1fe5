// Theme import: a theme is a folder of ready-made artwork for new events (buttons, screens,
// animated GIFs, movies, keyboards, backgrounds, sharing texts). Every piece is looked up most
// specific first: theme/<device>/<orientation>, theme/<device>, theme/<orientation>, theme.
// Names are matched without regard to case; where a wildcard matches several files, the first
// in name order (ASCII case folded) wins, so the result never depends on the file system.
//
// Image names may carry a layout suffix that places and sizes the image on the screen:
//   name_{W50%B10%}.png   width 50 % of the screen, centre 10 % above the bottom edge
//   name_120+40.png       top-left corner at 120, 40, at the image's own size
// Size directives W and H (pixels, or per cent; WY takes the per cent of the height, HX of
// the width), position directives L, R, T, B placing the image's centre (LY, RY use the
// height, TX, BX the width). Letters may be lower case.
//
// None of these shows a message. A file that is not found gives false (or an empty path).
// Copies go into a folder the caller owns. A theme file whose link leads outside the theme's
// real folder, or that cannot be read, is left out (logged) and counts as found; a copy that
// cannot be written throws "Unable to copy file:\n" + destination (QString).
#pragma once

#include <QString>
#include <QStringList>

class QImage;

namespace tamsel::editor {

// A layout rectangle in pixels of the screen: the image is right - left wide.
struct LayoutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const LayoutRect&) const = default;
};

// The rectangle of an image of w x h pixels named fileName on a W x H screen.
LayoutRect ParseLayoutSuffix(const QString& fileName, int W, int H, int w, int h);

// The four lookup folders of a theme that exist, most specific first (sub-folder names
// matched without regard to case).
QStringList ThemeLookupFolders(const QString& themeFolder, const QString& deviceFolder, bool portrait);

// The first file matching pattern ("*" and "?" wildcards, any case) in the first of the
// folders that holds one; empty when none does.
QString FindFirstMatch(const QStringList& folders, const QString& pattern);

// Places the theme image baseName ("baseName_{*}.png" anywhere before "baseName.png"):
// draws it scaled into its layout rectangle when a canvas is given, and stores in rect its
// rectangle with right and bottom on the last pixel covered. False when there is no such
// image (rect untouched). An image that cannot be read counts as found, is not drawn and
// leaves rect untouched.
bool ImportThemeImage(const QString& themeFolder, const QString& baseName, int W, int H, const QString& deviceFolder,
                      LayoutRect& rect, QImage* canvas);

// Copies the first "baseName*.gif" into destFolder. The copy's name is the theme file's name
// with baseName replaced by newName (when given). With rect, the GIF's layout rectangle
// (from its name, with baseName replaced by nameBeforeLayout when given) is stored there; a
// GIF whose size cannot be read covers the whole screen.
bool ImportThemeGifs(const QString& themeFolder, const QString& baseName, const QString& destFolder, int W, int H,
                     const QString& deviceFolder, const QString& nameBeforeLayout, LayoutRect* rect,
                     const QString& newName);

// Copies the first "baseName*.mov" into destFolder, baseName replaced by newName when given.
bool ImportThemeMovies(const QString& themeFolder, const QString& baseName, const QString& destFolder, int W, int H,
                       const QString& deviceFolder, const QString& newName);

// The most specific existing theme file of that name; empty when there is none.
QString FindThemeFile(const QString& themeFolder, const QString& fileName, bool portrait, const QString& deviceFolder);

// Copies the keyboard "keyboardName" (keyboard_<name>*.xml and .png from the first lookup
// folder holding keyboard_<name>.xml), its background (keyboard_background.png found beside
// or above it, copied as keyboard_<name>_background.png) and, for "email" and "text", the
// image shown for an invalid address or number. False when the theme has no such keyboard.
bool ImportThemeKeyboards(const QString& keyboardName, const QString& destFolder, const QString& themeFolder, int W,
                          int H, const QString& deviceFolder);

// Copies source (a file of the theme: one whose real path lies outside the theme's real
// folder, or that cannot be read, is left out and logged) to dest, replacing dest; throws
// "Unable to copy file:\n" + dest when dest cannot be written.
void CopyThemeFile(const QString& themeFolder, const QString& source, const QString& dest);

// The folder whose sub-folders are the themes: "Tamsel Didav for iPad/themes" in the user's
// documents when it exists, else "themes" beside the program.
QString DefaultThemesFolder();

}  // namespace tamsel::editor
