// Draws the suite's own theme. Everything is made here from shapes and text; nothing is
// taken from elsewhere.
#include "editor/themes/ThemeArt.h"

#include "editor/create/GifWriter.h"
#include "editor/create/ImageSaver.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace tamsel::editor {

namespace {

// The theme's colours.
const QColor kNight(18, 22, 48);
// The Dark variants serve as the lower stop of a button's vertical gradient under their base
// colour (see the ButtonLook constants below); kNight and kDusk are the two ends of the background
// sky.
const QColor kDusk(58, 34, 92);
const QColor kCoral(255, 107, 94);
const QColor kCoralDark(214, 64, 72);
const QColor kTeal(30, 190, 170);
const QColor kTealDark(12, 130, 130);
const QColor kSlate(60, 66, 96);
const QColor kSlateDark(36, 40, 64);
const QColor kWhite(255, 255, 255);

// The pixel size is truncated to an int, so a request of 36.7 gives 36. Every caller passes a size
// derived from an image dimension, and bold is the default because most theme text is a label.
QFont themeFont(double pixels, bool bold = true) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(pixels));
    f.setBold(bold);
    return f;
}

// Fully transparent premultiplied ARGB, so anything left unpainted stays clear in the saved PNG
// and shows whatever the booth draws underneath.
QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// None draws nothing. button() also uses it to choose the label-only layout, and drawGlyph returns
// without drawing for it.
enum class Glyph {
    None,
    Camera,
    Loop,
    Video,
    Grid,
    Menu,
    Mail,
    Chat,
    AirDrop,
    Close,
    Check,
    Retake,
    Printer,
    Plus,
    Minus
};

// A simple line-art glyph in the square r.
void drawGlyph(QPainter& p, Glyph g, const QRectF& r, const QColor& colour) {
    // Every coordinate below is a fraction of the width alone, so r is taken as a square. A taller
    // or wider rectangle would not stretch the glyph; it would stay anchored at the top left.
    const double s = r.width();
    // The stroke is 8% of the side but never under 2 px: a 92 px glyph gets a 7.36 px pen, while
    // anything under 25 px gets 2 px. Round caps and joins keep line ends soft at every size.
    QPen pen(colour, std::max(2.0, s * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    switch (g) {
    case Glyph::None: break;
    case Glyph::Camera: {
        // The body, then the small viewfinder box sitting on its top edge, which spans 0.17 to
        // 0.30 of the height, then the lens circle centred inside the body.
        p.drawRoundedRect(QRectF(r.left() + s * 0.08, r.top() + s * 0.3, s * 0.84, s * 0.55), s * 0.08, s * 0.08);
        p.drawRect(QRectF(c.x() - s * 0.16, r.top() + s * 0.17, s * 0.32, s * 0.13));
        p.drawEllipse(QPointF(c.x(), r.top() + s * 0.575), s * 0.16, s * 0.16);
        break;
    }
    case Glyph::Loop: {
        QPainterPath path;
        // A figure-eight made of four cubic curves that all start or end at the centre. The outer
        // points reach 0.45 of the side to the right and to the left.
        path.moveTo(c);
        path.cubicTo(c + QPointF(s * 0.2, -s * 0.3), c + QPointF(s * 0.48, -s * 0.2), c + QPointF(s * 0.45, 0));
        path.cubicTo(c + QPointF(s * 0.48, s * 0.2), c + QPointF(s * 0.2, s * 0.3), c);
        path.cubicTo(c + QPointF(-s * 0.2, -s * 0.3), c + QPointF(-s * 0.48, -s * 0.2), c + QPointF(-s * 0.45, 0));
        path.cubicTo(c + QPointF(-s * 0.48, s * 0.2), c + QPointF(-s * 0.2, s * 0.3), c);
        p.drawPath(path);
        break;
    }
    case Glyph::Video: {
        // The recorder body fills the left 0.64 of the square. The triangle to its right has its
        // point at x 0.68 on the centre line and its open side at the right edge, inset by 0.06.
        p.drawRoundedRect(QRectF(r.left() + s * 0.06, r.top() + s * 0.28, s * 0.58, s * 0.44), s * 0.06, s * 0.06);
        QPolygonF lens;
        lens << QPointF(r.left() + s * 0.68, c.y()) << QPointF(r.right() - s * 0.06, r.top() + s * 0.3)
             << QPointF(r.right() - s * 0.06, r.bottom() - s * 0.3);
        p.drawPolygon(lens);
        break;
    }
    case Glyph::Grid:
        // Two by two squares, each 0.32 of the side, placed at 0.14 and 0.52. This leaves 0.14 of
        // the side at the left and top and 0.16 at the right and bottom.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRoundedRect(
                    QRectF(r.left() + s * (0.14 + i * 0.38), r.top() + s * (0.14 + j * 0.38), s * 0.32, s * 0.32),
                    s * 0.05, s * 0.05);
        break;
    case Glyph::Menu:
        // Three bars at 0.3, 0.5 and 0.7 of the height, each inset 0.18 from both sides.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(r.left() + s * 0.18, r.top() + s * (0.3 + i * 0.2)),
                       QPointF(r.right() - s * 0.18, r.top() + s * (0.3 + i * 0.2)));
        break;
    case Glyph::Mail: {
        const QRectF env(r.left() + s * 0.1, r.top() + s * 0.25, s * 0.8, s * 0.5);
        p.drawRoundedRect(env, s * 0.05, s * 0.05);
        // The two flap lines run from the envelope's top corners and meet 0.03 of the side below
        // the centre, which forms the V of the flap.
        p.drawLine(env.topLeft(), QPointF(c.x(), c.y() + s * 0.03));
        p.drawLine(env.topRight(), QPointF(c.x(), c.y() + s * 0.03));
        break;
    }
    case Glyph::Chat: {
        QPainterPath path;
        path.addRoundedRect(QRectF(r.left() + s * 0.1, r.top() + s * 0.18, s * 0.8, s * 0.52), s * 0.12, s * 0.12);
        p.drawPath(path);
        // The two lines form the speech tail. It hangs below the bubble's bottom edge at 0.7 and
        // points to the lower left, with its tip at 0.86.
        p.drawLine(QPointF(r.left() + s * 0.3, r.top() + s * 0.7), QPointF(r.left() + s * 0.22, r.top() + s * 0.86));
        p.drawLine(QPointF(r.left() + s * 0.22, r.top() + s * 0.86), QPointF(r.left() + s * 0.45, r.top() + s * 0.7));
        break;
    }
    case Glyph::AirDrop:
        // Three concentric arcs with radii of 0.13, 0.26 and 0.39 of the side, plus a dot at the
        // centre.
        for (int i = 1; i <= 3; ++i) {
            const double rad = s * 0.13 * i;
            // Qt arc angles are in sixteenths of a degree, measured counter-clockwise from three
            // o'clock. A start of 30° with a span of 120° therefore draws only the upper arc, from
            // 30° to 150°.
            p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), 30 * 16, 120 * 16);
        }
        p.drawEllipse(c, s * 0.04, s * 0.04);
        break;
    case Glyph::Close:
        // Both diagonals are inset 0.28 of the side from each corner, so the cross spans the
        // middle 0.44 of the square.
        p.drawLine(r.topLeft() + QPointF(s * 0.28, s * 0.28), r.bottomRight() - QPointF(s * 0.28, s * 0.28));
        p.drawLine(r.topRight() + QPointF(-s * 0.28, s * 0.28), r.bottomLeft() + QPointF(s * 0.28, -s * 0.28));
        break;
    case Glyph::Check: {
        QPolygonF tick;
        // Three points from the left middle, down to the lower point and up to the upper right.
        // drawPolyline leaves this open, whereas drawPolygon would close it into a triangle.
        tick << QPointF(r.left() + s * 0.2, c.y()) << QPointF(r.left() + s * 0.42, r.bottom() - s * 0.25)
             << QPointF(r.right() - s * 0.18, r.top() + s * 0.25);
        p.drawPolyline(tick);
        break;
    }
    case Glyph::Retake: {
        const QRectF ring(r.left() + s * 0.2, r.top() + s * 0.2, s * 0.6, s * 0.6);
        // The ring starts at 60° and runs 280° counter-clockwise, so the 20° gap is just right of
        // the top. The arrowhead is then drawn at the arc's starting end.
        p.drawArc(ring, 60 * 16, 280 * 16);
        // The point at 60° on the ring. Screen y grows downward, which is why sin is subtracted:
        // for a ring of radius 0.3s, the tip lands at 0.15s right of centre and about 0.26s above
        // it.
        const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(M_PI / 3),
                          ring.center().y() - ring.height() / 2 * std::sin(M_PI / 3));
        p.drawLine(tip, tip + QPointF(s * 0.14, -s * 0.02));
        p.drawLine(tip, tip + QPointF(s * 0.02, s * 0.14));
        break;
    }
    case Glyph::Printer:
        p.drawRect(QRectF(r.left() + s * 0.28, r.top() + s * 0.14, s * 0.44, s * 0.22));
        p.drawRoundedRect(QRectF(r.left() + s * 0.1, r.top() + s * 0.36, s * 0.8, s * 0.32), s * 0.05, s * 0.05);
        p.drawRect(QRectF(r.left() + s * 0.28, r.top() + s * 0.56, s * 0.44, s * 0.3));
        break;
    case Glyph::Plus:
        p.drawLine(QPointF(c.x(), r.top() + s * 0.22), QPointF(c.x(), r.bottom() - s * 0.22));
        // Plus draws its vertical bar and then falls into Minus for the horizontal one. Minus on
        // its own draws only the horizontal bar.
        [[fallthrough]];
    case Glyph::Minus: p.drawLine(QPointF(r.left() + s * 0.22, c.y()), QPointF(r.right() - s * 0.22, c.y())); break;
    }
}

// The gradient runs from top to bottom; text is also the glyph colour, and border is the 3 px
// outline. The defaults give white text and a white outline at alpha 90.
struct ButtonLook {
    QColor top, bottom;
    QColor text = kWhite;
    QColor border = QColor(255, 255, 255, 90);
};

// Coral is for main actions, teal for alternatives and chosen options, and slate for cancel or
// neutral actions.
const ButtonLook kPrimary{kCoral, kCoralDark};
const ButtonLook kSecondary{kTeal, kTealDark};
const ButtonLook kQuiet{kSlate, kSlateDark};
// Translucent, with one colour at both gradient stops so the face is flat. Its grey text and
// fainter border mark a style or mirroring option that is not chosen.
const ButtonLook kUnselected{QColor(20, 24, 44, 170), QColor(20, 24, 44, 170), QColor(200, 204, 220),
                             QColor(255, 255, 255, 60)};

// A rounded button of w x h with a glyph on the left (or above the label when tall) and a label.
QImage button(int w, int h, const ButtonLook& look, const QString& label, Glyph glyph = Glyph::None) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // 90% of half the shorter side, so 1000 x 300 gives a radius of 135. The body is 294 high, so
    // the ends are nearly round without forming a full pill.
    const double radius = std::min(w, h) * 0.5 * 0.9;
    // The 3 px inset on every side leaves room for the 3 px outline and for the shadow, which is
    // the same shape moved 3 px down.
    const QRectF body(3, 3, w - 6, h - 6);
    // A soft shadow, then the face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is drawn first so the face covers all of it except the 3 px that shows below.
    p.drawRoundedRect(body.translated(0, 3), radius, radius);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setBrush(fill);
    p.setPen(QPen(look.border, 3));
    p.drawRoundedRect(body, radius, radius);

    // A button counts as tall when its height exceeds 45% of its width. For example, 700 x 400 and
    // 400 x 200 are tall, while 1000 x 300 and 600 x 200 are not. This matters only when a glyph
    // and a label are both present.
    const bool tall = h > w * 0.45;
    // This default is used for a label with no glyph: the body less a quarter of the height at
    // each side. For 360 x 200, that leaves a box 254 px wide.
    QRectF glyphBox, textBox = body.adjusted(h * 0.25, 0, -h * 0.25, 0);
    // Tall buttons stack the glyph above the label. Wide buttons put it on the left: for 1000 x
    // 300, the glyph is 168 px at x 96, and the text box starts at x 300 and is 610 px wide.
    if (glyph != Glyph::None && !label.isEmpty()) {
        if (tall) {
            const double g = h * 0.42;
            glyphBox = QRectF((w - g) / 2, h * 0.12, g, g);
            textBox = QRectF(body.left(), h * 0.56, body.width(), h * 0.34);
        } else {
            const double g = h * 0.56;
            glyphBox = QRectF(h * 0.32, (h - g) / 2, g, g);
            textBox = QRectF(h * 0.32 + g + h * 0.12, 0, w - (h * 0.32 + g + h * 0.12) - h * 0.3, h);
        }
    } else if (glyph != Glyph::None) {
        // A glyph with no label is centred at 62% of the shorter side.
        const double g = std::min(w, h) * 0.62;
        glyphBox = QRectF((w - g) / 2, (h - g) / 2, g, g);
    }
    if (glyph != Glyph::None) drawGlyph(p, glyph, glyphBox, look.text);
    if (!label.isEmpty()) {
        // The start size depends on the layout: 36% of the height for a label alone, 20% under a
        // glyph, and 38% beside one. A 400 x 200 tall button therefore starts at 40 px.
        double size = glyph == Glyph::None ? h * 0.36 : tall ? h * 0.2 : h * 0.38;
        QFont f = themeFont(size);
        // The size shrinks by 8% each step until the label fits the box width. Shrinking stops
        // once the size reaches 8 or less, even if the label is still too wide, so very long
        // labels can overflow the box.
        while (size > 8 && QFontMetricsF(f).horizontalAdvance(label) > textBox.width()) {
            size *= 0.92;
            f = themeFont(size);
        }
        p.setFont(f);
        p.setPen(look.text);
        p.drawText(textBox, Qt::AlignCenter, label);
    }
    return img;
}

// A round icon button.
QImage roundButton(int size, const ButtonLook& look, Glyph glyph) {
    // The same gradient face and border as button(), with no shadow and no label.
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setBrush(fill);
    p.setPen(QPen(look.border, 3));
    // It is inset 3 px so the 3 px outline stays inside the image.
    p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    // The glyph gets the middle 60% of the circle, so a 200 px button draws a 120 px glyph.
    drawGlyph(p, glyph, QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6), look.text);
    return img;
}

// A card with a glyph and one or two lines of text.
QImage card(int w, int h, const QString& title, const QString& line, Glyph glyph) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 120), 4));
    p.setBrush(QColor(10, 12, 30, 170));
    // The corner radius follows the height, 16% of it. The 4 px inset keeps the 4 px outline
    // inside the image.
    p.drawRoundedRect(QRectF(4, 4, w - 8, h - 8), h * 0.16, h * 0.16);
    const double g = h * 0.42;
    // The glyph is always coral whatever the text colour, and sits at 42% of the height, centred
    // vertically.
    drawGlyph(p, glyph, QRectF(h * 0.2, (h - g) / 2, g, g), kCoral);
    // The text area starts after the glyph and its gap and ends 0.1 of the height from the right.
    // For 1000 x 220, that is x 169.4 with a width of 797.6, running from 12% to 88% of the
    // height.
    const QRectF text(h * 0.2 + g + h * 0.15, h * 0.12, w - (h * 0.2 + g + h * 0.3), h * 0.76);
    p.setPen(kWhite);
    p.setFont(themeFont(h * 0.2));
    // With no second line, the title is centred vertically. Otherwise it is pinned to the top so
    // the smaller line can sit at the bottom of the same box.
    p.drawText(text, Qt::AlignLeft | (line.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop), title);
    if (!line.isEmpty()) {
        p.setPen(QColor(210, 214, 235));
        p.setFont(themeFont(h * 0.11, false));
        // The second line wraps within the box and grows upward from the bottom. Long text can
        // therefore run into the title.
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, line);
    }
    return img;
}

// The event background: a night gradient with soft circles of light.
QImage background(int w, int h) {
    // Opaque RGB32, because this image is saved as JPEG, which has no alpha.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient axis leans to the right (it ends at 0.3 of the width at the bottom), so the sky
    // darkens toward the top left in both orientations.
    QLinearGradient sky(0, 0, w * 0.3, h);
    sky.setColorAt(0, kNight);
    sky.setColorAt(1, kDusk);
    p.fillRect(img.rect(), sky);
    struct Light {
        double x, y, r;
        QColor c;
    };
    const Light lights[] = {{0.15, 0.2, 0.22, QColor(255, 107, 94, 70)},
                            {0.85, 0.35, 0.3, QColor(30, 190, 170, 55)},
                            {0.3, 0.85, 0.26, QColor(255, 190, 90, 45)},
                            {0.75, 0.9, 0.18, QColor(255, 107, 94, 50)},
                            {0.55, 0.55, 0.12, QColor(255, 255, 255, 25)}};
    // Light positions scale with each axis, but radii scale with the shorter side, so the circles
    // stay round. In portrait 1536 x 2048, the first light sits at (230.4, 409.6) with a radius of
    // about 338.
    const double unit = std::min(w, h);
    for (const Light& l : lights) {
        QRadialGradient glow(QPointF(l.x * w, l.y * h), l.r * unit);
        glow.setColorAt(0, l.c);
        // Each glow fades to its own colour at zero alpha rather than to transparent black, which
        // keeps the edges from darkening.
        glow.setColorAt(1, QColor(l.c.red(), l.c.green(), l.c.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(l.x * w, l.y * h), l.r * unit, l.r * unit);
    }
    return img;
}

// The panel behind the style and mirroring buttons of the menu, over the lower screen.
QImage menuPanel(int w, int h) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The whole image is dimmed first, so the screen behind the open menu darkens and the panel
    // sits on top of that.
    p.fillRect(img.rect(), QColor(0, 0, 0, 110));
    // The panel starts at 75% of the height and is 26% tall, so its bottom edge falls 1% below the
    // image.
    const QRectF panel(w * 0.02, h * 0.75, w * 0.96, h * 0.26);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.setBrush(QColor(14, 16, 36, 225));
    p.drawRoundedRect(panel, h * 0.03, h * 0.03);
    p.setPen(kWhite);
    p.setFont(themeFont(h * 0.024));
    // The heading occupies the top 5% of the height of the panel, indented 4% of the width.
    p.drawText(QRectF(panel.left() + w * 0.04, panel.top(), panel.width(), h * 0.05), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Options"));
    return img;
}

// ---- keyboards ---------------------------------------------------------------------------

struct Key {
    // lower and upper are the actions written to the XML for each case, and label is the text
    // drawn on the key. Single characters use the character itself; commands are in angle
    // brackets, such as "<delete>".
    QString lower, upper, label;
    double x, y, w, h;  // fractions of the screen
};

// Turns a screen fraction into a percentage string, so 0.1 becomes FormatG(10.0).
QString pct(double v) { return FormatG(v * 100.0); }

// The keys of the e-mail keyboard or the phone keypad in the lower part of the screen.
QList<Key> keyboardKeys(bool email, bool portrait) {
    QList<Key> keys;
    // The keys run from 56% (portrait) or 45% (landscape) of the height down to 98%, with 0.8%
    // gaps.
    const double top = portrait ? 0.56 : 0.45, bottom = 0.98, gap = 0.008;
    if (email) {
        const QStringList rows = {QStringLiteral("1234567890"), QStringLiteral("qwertyuiop"),
                                  QStringLiteral("asdfghjkl@"), QStringLiteral("zxcvbnm._-")};
        // Five rows and five gaps share the band. In portrait, that gives (0.98 - 0.56 - 0.04) / 5
        // = 0.076 of the height per row.
        const double rowH = (bottom - top - 5 * gap) / 5;
        // Eleven columns and twelve gaps share the full width: (1 - 0.096) / 11 ≈ 0.0822 per key.
        // The four character rows use columns 0-9 only.
        const double keyW = (1.0 - 12 * gap) / 11;
        for (int r = 0; r < rows.size(); ++r) {
            const double y = top + r * (rowH + gap);
            for (int i = 0; i < rows[r].size(); ++i) {
                const QString ch = rows[r].mid(i, 1);
                // QString::toUpper leaves digits, '@', '.', '_' and '-' unchanged, so only the
                // letters differ between lowercase and uppercase actions.
                keys.append({ch, ch.toUpper(), ch, gap + i * (keyW + gap), y, keyW, rowH});
            }
        }
        // Delete takes column 10 of the top row. Column 10 of the other three character rows stays
        // empty.
        keys.append({QStringLiteral("<delete>"), QStringLiteral("<delete>"), QStringLiteral("del"),
                     gap + 10 * (keyW + gap), top, keyW, rowH});
        // On the fifth row, ".com" spans columns 0-1, space 2-5, OK 6-7 and Cancel 8-10. Each
        // width adds the gaps it covers, so the row ends exactly where column 10 ends.
        const double y = top + 4 * (rowH + gap);
        keys.append(
            {QStringLiteral(".com"), QStringLiteral(".com"), QStringLiteral(".com"), gap, y, keyW * 2 + gap, rowH});
        keys.append({QStringLiteral("<space>"), QStringLiteral("<space>"), QStringLiteral("space"),
                     gap + 2 * (keyW + gap), y, keyW * 4 + 3 * gap, rowH});
        keys.append({QStringLiteral("<ok>"), QStringLiteral("<ok>"), QStringLiteral("OK"), gap + 6 * (keyW + gap), y,
                     keyW * 2 + gap, rowH});
        keys.append({QStringLiteral("<cancel>"), QStringLiteral("<cancel>"), QStringLiteral("Cancel"),
                     gap + 8 * (keyW + gap), y, keyW * 3 + 2 * gap, rowH});
    } else {
        // A 3 x 4 phone pad, filled row by row with i % 3 as the column and i / 3 as the row.
        const QStringList labels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                    QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                    QStringLiteral("+"), QStringLiteral("0"), QStringLiteral("<delete>")};
        // The pad is centred: 70% of the width in portrait and 45% in landscape. It uses the same
        // five-row height as the email keyboard, with the commands on row 4.
        const double padW = portrait ? 0.7 : 0.45, left = (1.0 - padW) / 2;
        const double rowH = (bottom - top - 5 * gap) / 5, keyW = (padW - 2 * gap) / 3;
        for (int i = 0; i < labels.size(); ++i) {
            const QString& a = labels[i];
            // Only "<delete>" gets a different label. "+" and the digits act and display as
            // themselves.
            keys.append({a, a, a == QLatin1String("<delete>") ? QStringLiteral("del") : a,
                         left + (i % 3) * (keyW + gap), top + (i / 3) * (rowH + gap), keyW, rowH});
        }
        const double y = top + 4 * (rowH + gap);
        // OK is one and a half keys wide. Cancel starts two gaps later and takes the rest of the
        // pad, so its right edge lines up with the third column's.
        keys.append({QStringLiteral("<ok>"), QStringLiteral("<ok>"), QStringLiteral("OK"), left, y, keyW * 1.5, rowH});
        keys.append({QStringLiteral("<cancel>"), QStringLiteral("<cancel>"), QStringLiteral("Cancel"),
                     left + keyW * 1.5 + 2 * gap, y, padW - keyW * 1.5 - 2 * gap, rowH});
    }
    return keys;
}

QImage keyboardImage(int W, int H, const QList<Key>& keys, const QString& prompt, const QRectF& field) {
    QImage img = blank(W, H);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(kWhite);
    p.setFont(themeFont(H * 0.03));
    // The prompt is drawn in a band 6% of the height tall, starting 8% of the height above the
    // entry field.
    p.drawText(QRectF(0, field.top() * H - H * 0.08, W, H * 0.06), Qt::AlignCenter, prompt);
    p.setPen(QPen(QColor(255, 255, 255, 160), 3));
    p.setBrush(QColor(255, 255, 255, 235));
    // The field is drawn near-white to show where typed text appears. The same rectangle goes into
    // the XML as the text input's position.
    p.drawRoundedRect(QRectF(field.left() * W, field.top() * H, field.width() * W, field.height() * H), H * 0.012,
                      H * 0.012);
    const double radius = std::min(W, H) * 0.012;
    for (const Key& k : keys) {
        const QRectF r(k.x * W, k.y * H, k.w * W, k.h * H);
        // Angle-bracket actions and multi-character ones such as ".com" count as commands. They
        // get the dark slate face with bold white text; single characters get a light face with
        // dark regular text.
        const bool command = k.lower.startsWith(QLatin1Char('<')) || k.lower.size() > 1;
        p.setPen(QPen(QColor(255, 255, 255, 70), 2));
        p.setBrush(command ? QColor(60, 66, 96, 235) : QColor(245, 246, 250, 240));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
        p.setPen(command ? kWhite : QColor(30, 30, 30));
        // The label size is capped by both the key's height and its width, so narrow keys and wide
        // keys get similar, fitting text.
        p.setFont(themeFont(std::min(r.height() * 0.42, r.width() * 0.45), command));
        p.drawText(r, Qt::AlignCenter, k.label);
    }
    return img;
}

QByteArray keyboardXml(const QString& type, const QList<Key>& keys, const QString& inputId, const QRectF& field,
                       const QString& regex, int maxChars) {
    pugi::xml_document doc;
    // A pugixml document. Each key is listed only by its actions and rectangle; the labels exist
    // only in the image. Because the image and this XML are built from the same Key list, taps
    // land on the keys that are drawn.
    pugi::xml_node root = doc.append_child("tamsel_didav");
    // When programVersion is empty, "1.0" is written instead.
    AppendAttr(root, "version", programVersion.isEmpty() ? QStringLiteral("1.0") : programVersion);
    pugi::xml_node settings = root.append_child("keyboard_settings");
    AppendAttr(settings, "type", type);
    AppendAttr(settings, "timeout", QStringLiteral("30"));
    pugi::xml_node input = settings.append_child("text_input");
    AppendAttr(input, "id", inputId);
    AppendAttr(input, "initialValue", QString());
    pugi::xml_node colour = input.append_child("color");
    // The typed text is black at full alpha.
    for (const char* c : {"red", "green", "blue"}) AppendAttr(colour, c, QStringLiteral("0"));
    AppendAttr(colour, "alpha", QStringLiteral("1"));
    // The text height is 60% of the field height in percent. The portrait field of 0.06 gives 3.6,
    // and the landscape field of 0.08 gives 4.8.
    AppendAttr(input, "font_height", FormatG(field.height() * 100.0 * 0.6));
    AppendAttr(input, "x", pct(field.x()));
    AppendAttr(input, "y", pct(field.y()));
    AppendAttr(input, "w", pct(field.width()));
    AppendAttr(input, "h", pct(field.height()));
    AppendAttr(input, "alignment", QStringLiteral("center"));
    AppendAttr(input, "regex", regex);
    AppendAttr(input, "maxChars", QString::number(maxChars));
    AppendAttr(input, "mandatory", QStringLiteral("1"));
    // Keys are written in list order, one key element each, with positions as percentages like the
    // input field's.
    for (const Key& k : keys) {
        pugi::xml_node key = settings.append_child("key");
        AppendAttr(key, "lowercase_action", k.lower);
        AppendAttr(key, "uppercase_action", k.upper);
        AppendAttr(key, "x", pct(k.x));
        AppendAttr(key, "y", pct(k.y));
        AppendAttr(key, "w", pct(k.w));
        AppendAttr(key, "h", pct(k.h));
    }
    return XmlDocumentBytes(doc);
}

// ---- animations --------------------------------------------------------------------------

QVector<QRgb> animationPalette() {
    QVector<QRgb> palette;
    // Shades between the theme's colours and white, for anti-aliased edges.
    for (const QColor& c : {kCoral, kTeal, kWhite, kNight})
        for (int i = 0; i < 8; ++i) {
            // Each of the four colours is blended in eight steps toward (40, 44, 70), giving 32
            // entries. At i = 7, t = 1 and all four colours reach exactly (40, 44, 70).
            const double t = i / 7.0;
            palette << qRgb(int(c.red() * (1 - t) + 40 * t), int(c.green() * (1 - t) + 44 * t),
                            int(c.blue() * (1 - t) + 70 * t));
        }
    return palette;
}

QByteArray spinnerGif(int size) {
    QList<QImage> frames;
    // There are twelve dots and twelve frames, so the highlight moves one dot per frame and the
    // loop closes after a full turn.
    const int count = 12;
    for (int f = 0; f < count; ++f) {
        QImage img = blank(size, size);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < count; ++i) {
            const double angle = 2 * M_PI * i / count;
            // Age is how many frames ago dot i was the head. In frame 0, dot 0 has age 0 and is
            // coral and larger; dots 11, 10 and 9 have ages 1-3 and are teal; the rest are grey.
            const int age = (f - i + count) % count;
            QColor c = age == 0 ? kCoral : age < 4 ? kTeal : QColor(200, 204, 220);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            const double r = size * (age == 0 ? 0.075 : 0.06);
            // Angle 0 is straight up, and sin/-cos moves clockwise on screen. The dots sit on a
            // ring of 36% of the size around the centre.
            p.drawEllipse(QPointF(size / 2 + std::sin(angle) * size * 0.36, size / 2 - std::cos(angle) * size * 0.36),
                          r, r);
        }
        frames << img;
    }
    // Every frame uses the delay value 8. The count and the animation palette both come from this
    // function.
    return EncodeAnimatedGif(frames, animationPalette(), 8);
}

QByteArray countdownGif(int size) {
    QList<QImage> frames;
    // Three frames counting down 3, 2, 1: a coral disc with a white rim and a white number half
    // the size tall.
    for (int n = 3; n >= 1; --n) {
        QImage img = blank(size, size);
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setPen(QPen(kWhite, size * 0.04));
        p.setBrush(kCoral);
        p.drawEllipse(QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84));
        p.setPen(kWhite);
        p.setFont(themeFont(size * 0.5));
        p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
        frames << img;
    }
    // The delay value is 100 per frame, against 8 for the spinner.
    return EncodeAnimatedGif(frames, animationPalette(), 100);
}

// ---- writing -----------------------------------------------------------------------------

struct Writer {
    // root is the theme folder. saver writes images to one or more paths. error keeps the first
    // failed byte write as "path: reason".
    QString root;
    ImageSaver saver;
    QString error;

    // The subfolder is created on every call. A failure here is not reported on its own; it shows
    // up when the write to the returned path fails.
    QString path(const QString& sub, const QString& name) {
        const QString folder = sub.isEmpty() ? root : root + QLatin1Char('/') + sub;
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name;
    }
    // One encoded image goes to all the given names. The list form lets a single drawing serve
    // several screens.
    void png(const QImage& img, const QStringList& names, const QString& sub = {}) {
        QStringList paths;
        for (const QString& n : names) paths << path(sub, n);
        saver.SavePng(img, paths);
    }
    // JPEG at quality 90, used for the opaque backgrounds.
    void jpeg(const QImage& img, const QString& name, const QString& sub) { saver.SaveJpeg(img, path(sub, name), 90); }
    void bytes(const QByteArray& data, const QString& name, const QString& sub = {}) {
        QString why;
        // Later failures do not overwrite an earlier message, so the error names the first file
        // that could not be written.
        if (!writeFileAtomically(path(sub, name), data, &why) && error.isEmpty()) error = path(sub, name) + ": " + why;
    }
};

}  // namespace

// Draws and writes the whole theme under folder. It gives up early only when the folder itself
// cannot be created; after that it writes everything it can, and reports false with the first
// error if anything failed. error may be null.
bool WriteBasicTheme(const QString& folder, QString* error) {
    Writer out;
    out.root = folder;
    // mkpath also succeeds when the folder already exists, so writing over an existing theme is
    // allowed.
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create ") + folder;
        return false;
    }

    // Backgrounds and menu panels per orientation.
    for (bool portrait : {true, false}) {
        const QString sub = portrait ? QStringLiteral("portrait") : QStringLiteral("landscape");
        // Portrait is 1536 x 2048 and landscape is the same size turned, with files going to the
        // "portrait" or "landscape" subfolder. The menu panel is drawn at half size in each.
        const int w = portrait ? 1536 : 2048, h = portrait ? 2048 : 1536;
        out.jpeg(background(w, h), QStringLiteral("background.jpg"), sub);
        out.png(menuPanel(w / 2, h / 2), {QStringLiteral("menu_background.png")}, sub);

        // Keyboards: the screen image, its controls and the messages for a wrong entry.
        const QRectF field(0.1, portrait ? 0.42 : 0.28, 0.8, portrait ? 0.06 : 0.08);
        // The entry field is 80% wide and centred. It sits at 42% of the height in portrait and
        // 28% in landscape, which keeps it above the keys that start at 56% and 45%.
        const QList<Key> emailKeys = keyboardKeys(true, portrait), phoneKeys = keyboardKeys(false, portrait);
        out.png(keyboardImage(w, h, emailKeys, QStringLiteral("Enter your email address"), field),
                {QStringLiteral("keyboard_email_lowercase.png")}, sub);
        out.bytes(keyboardXml(QStringLiteral("keyboard_email"), emailKeys, QStringLiteral("email"), field,
                              QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"), 100),
                  QStringLiteral("keyboard_email.xml"), sub);
        out.png(keyboardImage(w, h, phoneKeys, QStringLiteral("Enter your mobile number"), field),
                {QStringLiteral("keyboard_text_lowercase.png")}, sub);
        // The phone pattern accepts an optional leading '+' and then 6 to 20 digits or spaces,
        // with a maximum of 20 characters.
        out.bytes(keyboardXml(QStringLiteral("keyboard_text"), phoneKeys, QStringLiteral("phone"), field,
                              QStringLiteral("^\\+?[0-9 ]{6,20}$"), 20),
                  QStringLiteral("keyboard_text.xml"), sub);
        // A plain translucent sheet with no drawing, so a Format_ARGB32 image filled directly
        // serves.
        QImage keyboardBackground(w, h, QImage::Format_ARGB32);
        keyboardBackground.fill(QColor(14, 16, 36, 200));
        out.png(keyboardBackground, {QStringLiteral("keyboard_background.png")}, sub);
        // The warnings use a title only, so it is centred vertically next to the glyph.
        out.png(card(1000, 220, QStringLiteral("Please check your email address"), {}, Glyph::Mail),
                {QStringLiteral("invalid_email_address.png")}, sub);
        out.png(card(1000, 220, QStringLiteral("Please check your phone number"), {}, Glyph::Chat),
                {QStringLiteral("invalid_phone_number.png")}, sub);
    }

    // Standby and session screens.
    const QImage welcome = card(1400, 420, QStringLiteral("Touch to start"),
                                QStringLiteral("Photos, boomerangs and videos to take home"), Glyph::Camera);
    // The same card goes to both orientations under different brace suffixes. It is written to the
    // subfolders, while most buttons below go to the theme root.
    out.png(welcome, {QStringLiteral("welcome_{W72%}.png")}, QStringLiteral("portrait"));
    out.png(welcome, {QStringLiteral("welcome_{W50%}.png")}, QStringLiteral("landscape"));
    const QImage quietClose = roundButton(
        200,
        {QColor(255, 255, 255, 40), QColor(255, 255, 255, 40), QColor(255, 255, 255, 150), QColor(255, 255, 255, 60)},
        Glyph::Close);
    // A faint white close button, shared by the exit and session-cancel screens.
    out.png(quietClose, {QStringLiteral("exit_{H5%L4%T3%}.png"), QStringLiteral("session_cancel_{H5%L4%T3%}.png")});
    const QImage close = roundButton(200, kQuiet, Glyph::Close);
    out.png(close, {QStringLiteral("slideshow_cancel_{H5%R4%T3%}.png"),
                    QStringLiteral("gallery_cancel_{H6%R4%T3%}.png"), QStringLiteral("menu_close_{H5%R5%B21%}.png")});

    // Ready screens.
    out.png(roundButton(220, kQuiet, Glyph::Grid), {QStringLiteral("gallery_{H6%R8%T4%}.png")});
    // Round buttons of 220 px; the close buttons above are 200 px.
    out.png(roundButton(220, kQuiet, Glyph::Menu), {QStringLiteral("menu_{H6%R20%T4%}.png")});
    // A 1000 x 300 start button is not tall, so its glyph sits at the left of the label.
    out.png(button(1000, 300, kPrimary, QStringLiteral("Take photos"), Glyph::Camera),
            {QStringLiteral("photo_start_{H12%B30%}.png")});
    out.png(button(1000, 300, kPrimary, QStringLiteral("Start boomerang"), Glyph::Loop),
            {QStringLiteral("gif_start_{H12%B30%}.png")});
    out.png(button(1000, 300, kPrimary, QStringLiteral("Record video"), Glyph::Video),
            {QStringLiteral("video_start_{H12%B30%}.png")});
    // A 700 x 400 button is tall, so the glyph sits above the label.
    out.png(button(700, 400, kPrimary, QStringLiteral("Photos"), Glyph::Camera),
            {QStringLiteral("photo_start_single_ready_{H12%L28%B30%}.png")});
    out.png(button(700, 400, kSecondary, QStringLiteral("Boomerang"), Glyph::Loop),
            {QStringLiteral("gif_start_single_ready_{H12%L72%B30%}.png")});
    out.png(button(800, 200, kSecondary, QStringLiteral("Boomerang instead"), Glyph::Loop),
            {QStringLiteral("gif_{H6%T4%}.png")});
    out.png(button(800, 200, kSecondary, QStringLiteral("Photos instead"), Glyph::Camera),
            {QStringLiteral("photo_{H6%T4%}.png")});

    // Style and mirroring buttons: two rows at the bottom, chosen and not chosen.
    const char* styles[4][3] = {
        {"color", "Color", "20"}, {"bw", "B&W", "40"}, {"sepia", "Sepia", "60"}, {"comic", "Comic", "80"}};
    for (const auto& s : styles) {
        // The third column goes after "L" in the suffix, which gives "color_{H6%L20%B7%}.png" and
        // "color_unselected_{H6%L20%B7%}.png". The chosen and unchosen images differ only in their
        // look.
        const QString suffix = QStringLiteral("_{H6%L") + QLatin1String(s[2]) + QStringLiteral("%B7%}.png");
        out.png(button(360, 200, kSecondary, QLatin1String(s[1])), {QLatin1String(s[0]) + suffix});
        out.png(button(360, 200, kUnselected, QLatin1String(s[1])),
                {QLatin1String(s[0]) + QStringLiteral("_unselected") + suffix});
    }
    // The same pattern as the styles, with a different "B" value in the suffix, giving the second
    // row.
    const char* mirrors[5][3] = {{"mirrorOff", "Normal", "16"},
                                 {"mirrorLeftRight", "Mirror", "33"},
                                 {"mirrorTopBottom", "Flip", "50"},
                                 {"mirror2x2", "2 x 2", "67"},
                                 {"mirrorSwapTopHalves", "Swap", "84"}};
    for (const auto& m : mirrors) {
        const QString suffix = QStringLiteral("_{H6%L") + QLatin1String(m[2]) + QStringLiteral("%B15%}.png");
        out.png(button(360, 200, kSecondary, QLatin1String(m[1])), {QLatin1String(m[0]) + suffix});
        out.png(button(360, 200, kUnselected, QLatin1String(m[1])),
                {QLatin1String(m[0]) + QStringLiteral("_unselected") + suffix});
    }

    // Preview, print, playback and share screens.
    out.png(button(600, 200, kSecondary, QStringLiteral("Keep"), Glyph::Check),
            {QStringLiteral("preview_accept_{H9%L30%B8%}.png"), QStringLiteral("accept_{H9%L30%B8%}.png")});
    // Each of these 600 x 200 buttons is written under a preview name and a plain name.
    out.png(button(600, 200, kQuiet, QStringLiteral("Retake"), Glyph::Retake),
            {QStringLiteral("preview_reject_{H9%L70%B8%}.png"), QStringLiteral("reject_{H9%L70%B8%}.png")});
    out.png(button(600, 200, kPrimary, QStringLiteral("Print"), Glyph::Printer),
            {QStringLiteral("print_confirm_{H9%L70%B8%}.png")});
    out.png(button(600, 200, kQuiet, QStringLiteral("No thanks"), Glyph::Close),
            {QStringLiteral("print_cancel_{H9%L30%B8%}.png")});
    // The plus and minus buttons sit side by side under the same H and B values.
    out.png(roundButton(200, kSecondary, Glyph::Plus), {QStringLiteral("plus_{H7%L60%B19%}.png")});
    out.png(roundButton(200, kSecondary, Glyph::Minus), {QStringLiteral("minus_{H7%L40%B19%}.png")});
    out.png(button(400, 200, kPrimary, QStringLiteral("Email"), Glyph::Mail),
            {QStringLiteral("email_{H8%L14%B7%}.png")});
    out.png(button(400, 200, kPrimary, QStringLiteral("Text"), Glyph::Chat), {QStringLiteral("mms_{H8%L38%B7%}.png")});
    out.png(button(400, 200, kPrimary, QStringLiteral("AirDrop"), Glyph::AirDrop),
            {QStringLiteral("airdrop_{H8%L62%B7%}.png")});
    out.png(button(400, 200, kQuiet, QStringLiteral("Done"), Glyph::Check),
            {QStringLiteral("share_cancel_{H8%L86%B7%}.png")});

    // Sending screens.
    out.png(card(1200, 360, QStringLiteral("Sending your email..."), {}, Glyph::Mail),
            {QStringLiteral("sending_email_{W64%}.png")});
    out.png(card(1200, 360, QStringLiteral("Sending your text..."), {}, Glyph::Chat),
            {QStringLiteral("sending_text_{W64%}.png")});

    // Animations.
    const QByteArray spinner = spinnerGif(240);
    // One encoded spinner is written to both processing files.
    out.bytes(spinner, QStringLiteral("processing.gif"));
    out.bytes(spinner, QStringLiteral("video_processing.gif"));
    out.bytes(countdownGif(400), QStringLiteral("video_countdown.gif"));

    // The sharing texts.
    CPhotoboothSettings share;
    // Only the email subjects and bodies and the text messages are set. Every other field keeps
    // whatever a default-constructed CPhotoboothSettings holds.
    share.emailSubjectSlideshow = QStringLiteral("Your animated photos from the booth");
    share.emailMsgHtmlSlideshow = QStringLiteral("<p>Here are your animated photos. Thanks for stopping by!</p>");
    share.emailSubjectGif = QStringLiteral("Your boomerang from the booth");
    share.emailMsgHtmlGif = QStringLiteral("<p>Here is your boomerang. Thanks for stopping by!</p>");
    share.emailSubjectMp4 = QStringLiteral("Your video from the booth");
    share.emailMsgHtmlMp4 = QStringLiteral("<p>Here is your video. Thanks for stopping by!</p>");
    share.textMsgPhotos = QStringLiteral("Your photos from the booth");
    share.textMsgMp4 = QStringLiteral("Your video from the booth");
    share.textMsgGif = QStringLiteral("Your boomerang from the booth");
    share.textMsgSlideshow = QStringLiteral("Your animated photos from the booth");
    pugi::xml_document shareDoc;
    // The file is written with SettingsXmlSharing as the second argument.
    share.SaveXml(shareDoc, SettingsXmlSharing);
    out.bytes(XmlDocumentBytes(shareDoc), QStringLiteral("share.xml"));

    // A non-empty result from Finish counts as a failure and is reported as "cannot write "
    // followed by that text.
    const QString failed = out.saver.Finish();
    // A failed byte write takes precedence over a saver failure, so at most one message is
    // returned.
    if (out.error.isEmpty() && !failed.isEmpty()) out.error = QStringLiteral("cannot write ") + failed;
    if (!out.error.isEmpty()) {
        if (error) *error = out.error;
        return false;
    }
    return true;
}

}  // namespace tamsel::editor
