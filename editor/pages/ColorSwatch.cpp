/*
 * Converts colour records with components in 0..1 into opaque QColors, shows one in a fixed-size
 * framed label, and writes a colour picked in a dialog back into the record. EditColor starts the
 * dialog from SolidColorOf, so the dialog never sees alpha; only keepAlpha keeps the record's own
 * alpha.
 */
#include "editor/pages/ColorSwatch.h"

#include "editor/model/XmlHelpers.h"
#include "editor/shared/EditorUi.h"

#include <QPixmap>

#include <algorithm>

namespace tamsel::editor {

int ColorComponentByte(double component) {
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and
    // 1.0 gives 255.5, which the min cuts to 255.
    const double scaled = component * 255 + 0.5;
    if (!(scaled > 0)) return 0;  // also NaN
    return std::min(255, int(scaled));
}

QColor SolidColorOf(const CGColor& c) {
    return QColor(ColorComponentByte(c.red), ColorComponentByte(c.green), ColorComponentByte(c.blue));
}

ColorSwatch::ColorSwatch(QWidget* parent) : QLabel(parent) {
    setFixedSize(48, 22);
    setFrameShape(QFrame::Box);
}

void ColorSwatch::paint(const CGColor& color) {
    shown_ = SolidColorOf(color);
    // expandedTo keeps the pixmap at least 1x1 when the contents rect has no area yet, so fill and
    // setPixmap always get a real image.
    QPixmap pixmap(contentsRect().size().expandedTo(QSize(1, 1)));
    pixmap.fill(shown_);
    setPixmap(pixmap);
}

bool EditColor(QWidget* parent, CGColor& color, bool keepAlpha) {
    const std::optional<QColor> chosen = ChooseColor(parent, SolidColorOf(color));
    if (!chosen) return false;
    color.red = chosen->red() / 255.0;
    color.green = chosen->green() / 255.0;
    color.blue = chosen->blue() / 255.0;
    if (!keepAlpha) color.alpha = 1.0;
    return true;
}

}  // namespace tamsel::editor
