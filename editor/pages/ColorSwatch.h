// Colour settings on the pages: a swatch that shows the colour and the colour dialog behind its
// "..." button.
#pragma once

#include <QColor>
#include <QLabel>

namespace tamsel::editor {

struct CGColor;

// A component 0..1 as a byte: component * 255 + 0.5, truncated, limited to 0..255.
int ColorComponentByte(double component);
// The colour without its alpha.
QColor SolidColorOf(const CGColor& color);

// A swatch of fixed size filled with a colour (alpha is not shown).
class ColorSwatch : public QLabel {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    void paint(const CGColor& color);
    QColor shownColor() const { return shown_; }

private:
    QColor shown_;
};

// Asks for a colour (ChooseColor of the editor's seams) starting from color; on OK its red, green and blue become the
// chosen bytes divided by 255 and alpha becomes 1 (or stays as it is with keepAlpha). False on Cancel.
bool EditColor(QWidget* parent, CGColor& color, bool keepAlpha = false);

}  // namespace tamsel::editor
