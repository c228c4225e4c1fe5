// Pieces shared by the layout editors: the selection set, colour and font conversion, text
// measuring at print resolution, image fitting and the screen folder's files.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <set>

namespace tamsel::editor {

class CCaption;
class CPhotoboothSettings;

// A set of item indices, iterated in ascending (array) order.
class CSelectedItems {
public:
    void clear() { items_.clear(); }
    void add(int index) { items_.insert(index); }
    void remove(int index) { items_.erase(index); }
    bool contains(int index) const { return items_.count(index) != 0; }
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // The lowest index, -1 when empty.
    int first() const { return items_.empty() ? -1 : *items_.begin(); }
    std::set<int>::const_iterator begin() const { return items_.begin(); }
    std::set<int>::const_iterator end() const { return items_.end(); }
    // True when the counts differ or an index of other is missing here.
    bool differs(const CSelectedItems& other) const;
    bool operator==(const CSelectedItems&) const = default;

private:
    std::set<int> items_;
};

// A colour component (0..1) as a byte: x 255 + 0.5, truncated, limited to 0..255 (NaN gives 0).
// Alpha goes through the same limit, so an alpha above 1 stays opaque instead of wrapping.
int ColorByte(double component);
QColor ToQColor(const CGColor& color);
QColor ToQColor(double red, double green, double blue, double alpha = 1.0);
// The text colour of a caption, its alpha included.
QColor CaptionColor(const CCaption& caption);
// A chosen colour written back as components 0..1 (alpha left to the caller).
void FromQColor(const QColor& color, double& red, double& green, double& blue);

// The layout editors draw at 96 dots per inch, so that points mean what they mean on the booth.
constexpr int kLayoutDpi = 96;
// Makes an image draw at that resolution.
void SetLayoutDpi(QImage& image);
// A regular font of the family at the size in points; a family that is not installed falls
// back to the generic sans-serif family.
QFont LayoutFont(const QString& family, double points);
// The size of text (lines included) laid out from the origin in that font.
QSizeF MeasureText(const QFont& font, const QString& text);
// The height of the letter "M" in that font, rounded to whole pixels.
int MeasureLetterHeight(const QFont& font);

// Where a canvas is shown in a client area that starts at x0: at most 1:1, its shape kept,
// at the top (integer arithmetic).
QRect FitPreview(int x0, int clientWidth, int clientHeight, const QSize& canvas);

// The letter heights a caption list hands back: a caption keeps the height stored with its
// font (family and size) when the list held that font when the editor opened; one in a font
// new to the list takes the height measured here. So an editor opened and closed unchanged
// changes nothing.
template <class Caption>
void KeepCaptionSizes(QList<Caption>& captions, const QList<Caption>& opened) {
    for (Caption& c : captions) {
        bool known = false;
        for (const Caption& o : opened)
            if (o.fontName == c.fontName && o.pointSize == c.pointSize) {
                c.size = o.size;
                known = true;
                break;
            }
        if (!known) c.size = MeasureLetterHeight(LayoutFont(c.fontName, c.pointSize));
    }
}

// The rectangle in which an image of imageWidth x imageHeight is drawn in a box of boxWidth x
// boxHeight at the origin: never enlarged, shrunk with its shape kept, centred (integers).
QRect FitImageRect(int boxWidth, int boxHeight, int imageWidth, int imageHeight);
// The image shrunk to fit width x height by the page rule (width first, then height; integer
// arithmetic); the same image when it already has that size.
QImage ScaleImageToFit(const QImage& image, int width, int height);

// The screen folder of the profile (no trailing separator); empty when the settings name a
// folder outside the profile.
QString ScreenFolder(const CPhotoboothSettings& settings);
// A file of the screen folder; empty when the folder is unknown or the name would leave it.
QString ScreenFilePath(const CPhotoboothSettings& settings, const QString& name);
// The image of a file, or a null image when it is missing, unreadable or has no size.
QImage LoadImageFile(const QString& path);

// The program's title, the caption of its message boxes.
// The address of a help article ("56-print-layout-editor") on the help site.
QString LayoutHelpUrl(const QString& article);

}  // namespace tamsel::editor
