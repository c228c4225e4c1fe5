/*
 * Turns the Add Survey choices into two or four images of the screen's size and an XML keyboard
 * screen document. Key positions come from SurveyKeyboardLayout as fractions of the screen, on a
 * shared Geometry that puts five key rows at the bottom, and one fitted font is used for every
 * label. BuildSurvey drives SurveyBuild in a fixed order: start, keys, an optional text field,
 * checkbox, radios. Each step draws on every image through onEvery and appends its XML element,
 * and the checkbox moves down the line the radios use. GenerateSurvey saves the results.
 */
#include "editor/touchscreencore/SurveyGenerator.h"

#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamsel::editor {

namespace {

// Fractions of the screen width: a key is 0.0748 wide and keys repeat every 0.0798, leaving a gap
// of 0.005 between neighbours.
constexpr double kKeyWidth = 0.0748;
constexpr double kPitch = 0.0798;

struct Geometry {
    double g, k;  // gap and key height, fractions of the screen height
    bool landscape;
    // Row 0 starts at 1 - 5(k+g) and row 4 at 1 - (k+g), so the last row ends one gap above the
    // bottom edge.
    double rowY(int r) const { return 1 - 5 * (k + g) + r * (k + g); }
};

Geometry geometryFor(int width, int height) {
    Geometry geo;
    geo.landscape = width > height;
    // g is 0.005 of the width expressed as a fraction of the height, so vertical and horizontal
    // gaps match in pixels; k makes 5(k+g) equal the band. E.g. 2048x1536: g = 0.00667, band 0.5,
    // k = 0.0933, so row 0 starts at 0.5.
    geo.g = 0.005 * width / height;
    const double band = geo.landscape ? 0.5 : 0.4;
    geo.k = (band - 5 * geo.g) / 5;
    return geo;
}

QString one(QChar c) { return QString(c); }

QFont surveyFont(int points) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    return f;
}

QSizeF measure(const QFont& font, const QString& text, QPaintDevice* device) {
    return QFontMetricsF(font, device).size(Qt::TextSingleLine, text);
}

QPainterPath roundedPath(const QRect& r, int radius) {
    // The radius is clamped to 0..255 and d is the corner diameter; each arc lies in a d by d
    // square at its corner, arcTo joins it to the current point with a straight line, and radius 0
    // gives a plain rectangle.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double rho = std::clamp(radius, 0, 255), d = 2 * rho;
    QPainterPath path;
    // Clockwise from the top edge; Qt counts angles counter-clockwise, so the arcs turn negative.
    path.moveTo(x + rho, y);
    path.lineTo(x + w - d, y);
    path.arcTo(QRectF(x + w - d, y, d, d), 90, -90);
    path.lineTo(x + w, y + rho);
    path.lineTo(x + w, y + h - d);
    path.arcTo(QRectF(x + w - d, y + h - d, d, d), 0, -90);
    path.lineTo(x + w - d, y + h);
    path.lineTo(x + rho, y + h);
    path.arcTo(QRectF(x, y + h - d, d, d), -90, -90);
    path.lineTo(x, y + h - d);
    path.lineTo(x, y + rho);
    path.arcTo(QRectF(x, y, d, d), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace

QColor SurveyCaptionColour(const QColor& background, double opacity) {
    // Integer mean of the three components; e.g. (32, 32, 32) gives white captions and (200, 200,
    // 200) black; a fully transparent background always gives white.
    const bool white = opacity == 0 || (background.red() + background.green() + background.blue()) / 3 < 100;
    return white ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QList<CKey> SurveyKeyboardLayout(const QString& kind, int width, int height) {
    const Geometry geo = geometryFor(width, height);
    const double k = geo.k, u = kKeyWidth;
    QList<CKey> keys;
    // same repeats one text as both labels and both actions, pair types its own label in each
    // case, and command shows a label but sends an action token such as <delete>.
    auto same = [&](const QString& text, double x, double y, double w) {
        keys.append(CKey(text, text, text, text, x, y, w, k));
    };
    auto pair = [&](const QString& lower, const QString& upper, double x, double y) {
        keys.append(CKey(lower, upper, lower, upper, x, y, u, k));
    };
    auto command = [&](const char* label, const char* action, double x, double y, double w) {
        keys.append(CKey(QString::fromUtf8(label), QString::fromUtf8(label), QString::fromUtf8(action),
                         QString::fromUtf8(action), x, y, w, k));
    };
    if (kind == QLatin1String("normal")) {
        const QString lower[] = {QStringLiteral("1234567890-"), QStringLiteral("qwertyuiop[]"),
                                 QStringLiteral("asdfghjkl;'"), QStringLiteral("zxcvbnm,./")};
        const QString upper[] = {QStringLiteral("!@#$%^&*()_"), QStringLiteral("QWERTYUIOP{}"),
                                 QStringLiteral("ASDFGHJKL:\""), QStringLiteral("ZXCVBNM<>?")};
        // Rows 1 and 2 are staggered by a third and two thirds of a key; row 3 starts one pitch
        // in, after the left shift key at 0.005.
        const double start[] = {0.005, 0.005 + u / 3, 0.005 + 2 * u / 3, 0.0848};
        for (int r = 0; r < 4; ++r) {
            const double y = geo.rowY(r);
            // Shift shows an up arrow on the lower-case images and a down arrow on the upper-case
            // ones, and sends <shift> in both cases.
            if (r == 3)
                keys.append(CKey(one(QChar(0x2191)), one(QChar(0x2193)), QStringLiteral("<shift>"),
                                 QStringLiteral("<shift>"), 0.005, y, u, k));
            for (int i = 0; i < lower[r].size(); ++i)
                pair(one(lower[r][i]), one(upper[r][i]), start[r] + kPitch * i, y);
            // del fills the rest of row 0: the eleventh key ends at 0.005 + 10 x 0.0798 + 0.0748 =
            // 0.8778, and del runs from 0.8828 to 0.995.
            if (r == 0) command("del", "<delete>", 0.8828, y, 0.1122);
            if (r == 3)
                keys.append(CKey(one(QChar(0x2191)), one(QChar(0x2193)), QStringLiteral("<shift>"),
                                 QStringLiteral("<shift>"), 0.8828, y, 0.1122, k));
        }
        const double y = geo.rowY(4);
        const double b = geo.landscape ? 0.0875 : 0.125;
        command("space", "<space>", 0.2244, y, 0.5512);
        // Landscape puts OK just left of Cancel (0.815 to 0.9025, with Cancel from 0.9075);
        // portrait puts OK at the left edge and Cancel at the right, each 0.125 wide.
        command("OK", "<ok>", geo.landscape ? 1 - 2 * (b + 0.005) : 0.005, y, b);
        command("Cancel", "<cancel>", 0.995 - b, y, b);
    } else if (kind == QLatin1String("email") || kind == QLatin1String("autoemail")) {
        // Letters type their capital in the upper case; every other key keeps its text.
        auto letters = [&](const QString& text, double first, double y) {
            for (int i = 0; i < text.size(); ++i) {
                const QString c = one(text[i]);
                // toUpper leaves digits and symbols unchanged, so "1" and "@" type the same in
                // both cases.
                pair(c, c.toUpper(), first + kPitch * i, y);
            }
        };
        double y = geo.rowY(0);
        letters(QStringLiteral("1234567890"), 0.005, y);
        same(QStringLiteral("_"), 0.803, y, u);
        command("del", "<delete>", 0.8828, y, 0.1122);
        y = geo.rowY(1);
        letters(QStringLiteral("qwertyuiop"), 0.029933, y);
        same(QStringLiteral("-"), 0.827933, y, u);
        same(QStringLiteral("~"), 0.907733, y, u);
        y = geo.rowY(2);
        letters(QStringLiteral("asdfghjkl"), 0.054867, y);
        same(QStringLiteral(".com"), 0.773067, y, 0.1496);
        y = geo.rowY(3);
        letters(QStringLiteral("zxcvbnm.+@"), kPitch, y);
        y = geo.rowY(4);
        // OK and Cancel, each 0.1496 wide with a 0.005 gap, are centred on 0.5: 0.3479 to 0.4975
        // and 0.5025 to 0.6521.
        command("OK", "<ok>", 0.3479, y, 0.1496);
        command("Cancel", "<cancel>", 0.5025, y, 0.1496);
    } else {
        // Any other kind, including none, gets only OK and Cancel, centred on the last key row;
        // e.g. landscape b = 0.1 puts OK at 0.3975 and Cancel at 0.5025.
        const double b = geo.landscape ? 0.1 : 0.15;
        const double y = 1 - geo.g - k;
        const double ok = (0.995 - 2 * b) / 2;
        command("OK", "<ok>", ok, y, b);
        command("Cancel", "<cancel>", ok + b + 0.005, y, b);
    }
    return keys;
}

int FitSurveyFontSize(const QString& kind, int width, int height) {
    const Geometry geo = geometryFor(width, height);
    // The key height in pixels, e.g. 0.0933 x 1536 = 143 at 2048x1536; each test label must also
    // stay below its width limit.
    const double keyHeight = geo.k * height;
    QList<QPair<QString, double>> tests;
    if (kind == QLatin1String("normal")) {
        tests = {{QStringLiteral("del"), 0.05 * width},
                 {QStringLiteral("Cancel"), (geo.landscape ? 0.0875 : 0.125) * width}};
    } else if (kind == QLatin1String("email") || kind == QLatin1String("autoemail")) {
        tests = {{QStringLiteral("del"), 0.075 * width}, {QStringLiteral("Cancel"), 0.1 * width}};
    } else {
        tests = {{QStringLiteral("Cancel"), (geo.landscape ? 0.1 : 0.15) * width}};
    }
    QImage device(1, 1, QImage::Format_ARGB32);  // measured at the images' resolution
    int points = 10;
    // Counts up from 10 until any test label reaches a limit and returns the size before it; if 10
    // already reaches one the result is 9, and if none ever does it is 1999.
    for (; points < 2000; ++points) {
        const QFont font = surveyFont(points);
        bool reached = false;
        for (const auto& [text, limit] : tests) {
            const QSizeF s = measure(font, text, &device);
            if (s.width() >= limit || s.height() >= keyHeight) reached = true;
        }
        if (reached) break;
    }
    return points - 1;
}

// All three drawing helpers ignore a null painter.
void FillRoundedRect(QPainter* g, const QBrush& brush, const QRect& rect, int radius) {
    if (!g) return;
    g->fillPath(roundedPath(rect, radius), brush);
}

void DrawRoundedRect(QPainter* g, const QPen& pen, const QRect& rect, int radius) {
    if (!g) return;
    g->strokePath(roundedPath(rect, radius), pen);
}

void DrawKeyButton(QPainter* g, const QRect& rect, int radius, const QBrush& face, const QPen& pen, const QFont& font,
                   const QBrush& labelBrush, const QString& label) {
    if (!g) return;
    FillRoundedRect(g, face, rect, radius);
    DrawRoundedRect(g, pen, rect, radius);
    // The label's measured box is centred on the key in floating point, and the text is drawn
    // top-left inside it with a one-pixel pen of the label brush.
    const QSizeF size = measure(font, label, g->device());
    g->setFont(font);
    g->setPen(QPen(labelBrush, 1));
    const QPointF topLeft((rect.width() - size.width()) / 2 + rect.x(), (rect.height() - size.height()) / 2 + rect.y());
    g->drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
}

namespace {

// A survey under construction: its images (lower-case and pressed, upper-case too for a normal
// keyboard) and the keyboard screen file, with the tools every step draws with.
class SurveyBuild {
public:
    // geo_ and font_ are derived from W and H, which are declared before them; the corner radius
    // is 1% of the width (20 px at 2048), and the first control line starts at a twentieth of the
    // height (76 px at 1536).
    SurveyBuild(const SurveyInputs& in, SurveyResult& out)
        : in_(in),
          out_(out),
          W(in.width),
          H(in.height),
          geo_(geometryFor(W, H)),
          captionColour_(SurveyCaptionColour(in.background, in.opacity)),
          rho_(std::clamp(int(0.01 * W), 0, 255)),
          font_(surveyFont(FitSurveyFontSize(in.textKind, W, H))),
          y0_(H / 20) {}

    // The blank images in the background colour and the file's root.
    void start(pugi::xml_node root) {
        out_.baseName = QStringLiteral("survey%1_keyboard").arg(in_.number);
        out_.imageSuffixes = {QStringLiteral("_lowercase.png"), QStringLiteral("_lowercase_pressed.png")};
        if (in_.textKind == QLatin1String("normal"))
            out_.imageSuffixes << QStringLiteral("_uppercase.png") << QStringLiteral("_uppercase_pressed.png");
        // Opacity is clamped to 0..1 and scaled to alpha, e.g. 0.5 gives 127; the background
        // colour's own alpha is not used.
        const int alpha = int(std::clamp(in_.opacity, 0.0, 1.0) * 255);
        const QColor background(in_.background.red(), in_.background.green(), in_.background.blue(), alpha);
        for (int i = 0; i < out_.imageSuffixes.size(); ++i) {
            QImage img(W, H, QImage::Format_ARGB32);
            // An image that could not be made stays in the list unfilled, so indices keep matching
            // imageSuffixes; onEvery and GenerateSurvey skip null images.
            if (!img.isNull()) img.fill(background);
            out_.images << img;
        }
        AppendAttr(root, "version", programVersion);
        settings_ = root.append_child("keyboard_settings");
        AppendAttr(settings_, "type", out_.baseName);
        // The timeout is always written as 30 here.
        AppendAttrD(settings_, "timeout", 30);
    }

    // Keys, one at a time on every image, in layout order.
    QList<CKey> addKeys() {
        const QList<CKey> keys = SurveyKeyboardLayout(in_.textKind, W, H);
        for (const CKey& key : keys) {
            // Fractions are truncated to whole pixels; every key is drawn on every image,
            // grey-faced on the pressed ones and with its upper-case label on the upper-case ones.
            const QRect r(int(key.x * W), int(key.y * H), int(key.w * W), int(key.h * H));
            onEvery([&](QPainter& p, bool pressed, bool upper) {
                DrawKeyButton(&p, r, rho_, pressed ? grey_ : white_, outline_, font_, labelBrush_,
                              upper ? key.uppercaseLabel : key.lowercaseLabel);
            });
            pugi::xml_node e = settings_.append_child("key");
            AppendAttr(e, "lowercase_action", key.lowercaseAction);
            AppendAttr(e, "uppercase_action", key.uppercaseAction);
            // The touch area extends 0.00125 of the width and a quarter gap of the height beyond
            // each side of the drawn key; e.g. a key at x 0.005 and width 0.0748 gets x 0.375 and
            // w 7.73 per cent.
            AppendAttrG(e, "x", (key.x - 0.00125) * 100);
            AppendAttrG(e, "y", (key.y - geo_.g / 4) * 100);
            AppendAttrG(e, "w", (key.w + 0.0025) * 100);
            AppendAttrG(e, "h", (key.h + geo_.g / 2) * 100);
        }
        return keys;
    }

    // The text field above the keys (as high as a key), its caption above it.
    void addTextInput(double keyHeight) {
        const double kp = 100 * keyHeight;
        // As fractions the field top is 1 - 6.5k - 6g, which is 1.5k + g above the first key row;
        // at 2048x1536 this gives y = 35.33 per cent, with the keys starting at 50.
        const double yp = 100 - 6.5 * kp - 600 * geo_.g;
        pugi::xml_node e = settings_.append_child("text_input");
        AppendAttr(e, "id", in_.textId);
        AppendAttr(e, "initialValue", QString());
        AppendAttrG(e, "font_height", 0.8 * kp);
        AppendAttrG(e, "x", 5);
        AppendAttrG(e, "y", yp);
        AppendAttrG(e, "w", 90);
        AppendAttrG(e, "h", kp);
        AppendAttr(e, "alignment", QStringLiteral("center"));
        AppendAttr(e, "regex", QString());
        AppendAttr(e, "maxChars", QStringLiteral("0"));
        AppendAttrFlag(e, "mandatory", in_.textMandatory);
        pugi::xml_node c = e.append_child("color");
        AppendAttr(c, "r", QStringLiteral("0"));
        AppendAttr(c, "g", QStringLiteral("0"));
        AppendAttr(c, "b", QStringLiteral("0"));
        AppendAttr(c, "alpha", QStringLiteral("1"));

        // The field is as high as a key and drawn on every image; a caption, if any, sits above it
        // at 1.2 times its own text height.
        const QRect field(int(0.05 * W), int(H * yp / 100), int(0.9 * W), int(geo_.k * H));
        const QString caption = in_.textCaption.trimmed();
        onEvery([&](QPainter& p, bool, bool) {
            FillRoundedRect(&p, white_, field, rho_);
            DrawRoundedRect(&p, outline_, field, rho_);
            if (caption.isEmpty()) return;
            const QSizeF s = measure(font_, caption, p.device());
            p.setFont(font_);
            p.setPen(captionColour_);
            p.drawText(QRectF(QPointF(field.x(), field.y() - 1.2 * s.height()), s),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        });
    }

    // The check box at the top left, ticked on the pressed images; the next line below it.
    void addCheckbox() {
        // The square's side is the caption's text height and its corner radius a quarter of that;
        // the caption starts 1.2 heights right of the square's left edge.
        const int c0 = W / 20;
        const double y0 = y0_;
        const QSizeF cs = measure(font_, in_.checkboxCaption, &measuring_);
        const double cw = cs.width(), ch = cs.height();
        const int s = int(ch);
        const int radius = int(0.25 * ch);
        const QRect square(c0, int(y0), s, s);
        onEvery([&](QPainter& p, bool pressed, bool) {
            FillRoundedRect(&p, white_, square, radius);
            DrawRoundedRect(&p, outline_, square, radius);
            p.setFont(font_);
            p.setPen(captionColour_);
            p.drawText(QRectF(QPointF(c0 + 1.2 * ch, y0), cs), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       in_.checkboxCaption);
            if (!pressed) return;
            const int half = s / 2;
            // The tick appears on pressed images only: with v a tenth of the side, it runs from
            // (cx-2v, cy) down to (cx, cy+2v) and up to (cx+5v, cy-5v) in whole pixels, in red.
            const double cx = c0 + half, cy = y0 + half, v = 0.1 * s;
            QPen mark(QColor(255, 0, 0), 0.225 * ch, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(mark);
            const QPointF points[] = {{double(int(cx - 2 * v)), double(int(cy))},
                                      {double(int(cx)), double(int(cy + 2 * v))},
                                      {double(int(cx + 5 * v)), double(int(cy - 5 * v))}};
            p.drawPolyline(points, 3);
        });
        pugi::xml_node e = settings_.append_child("chkbox");
        AppendAttrFlag(e, "mandatory", in_.checkboxMandatory);
        AppendAttr(e, "set", QStringLiteral("0"));
        AppendAttr(e, "id", in_.checkboxId);
        // The touch area is 1.5 squares plus the caption width across and 1.7 squares down, in per
        // cent of the screen.
        AppendAttrG(e, "x", (100 * c0) / W);
        AppendAttrG(e, "y", int(100 * int(y0)) / H);
        AppendAttrG(e, "w", (1.5 * s + cw) * 100 / W);
        AppendAttrG(e, "h", (170 * s) / H);
        // Moves the next line two squares down, which places radio buttons below the checkbox only
        // because addRadios runs after this.
        y0_ += 2 * s;
    }

    // Up to three radio buttons in a row (those with a caption), the first set; the pressed
    // images show each chosen.
    void addRadios() {
        const double y0 = y0_;
        for (int i = 0; i < 3 && i < in_.radioCaptions.size(); ++i) {
            const QString& caption = in_.radioCaptions[i];
            if (caption.isEmpty()) continue;
            // Slot i stays at 5%, 35% or 65% of the width even when an earlier caption is empty,
            // and the ids btn1 to btn3 follow the slot.
            const double xi = (0.05 + 0.3 * i) * W;
            const QSizeF cs = measure(font_, caption, &measuring_);
            const double cw = cs.width(), ch = cs.height();
            const int s = int(ch);
            const QRect circle(int(xi), int(y0), s, s);
            // The inner dot is inset a tenth of the text height and is 0.8 of it across; it is
            // filled blue on the pressed images only.
            const QRect dot(int(xi + 0.1 * ch), int(y0 + 0.1 * ch), int(0.8 * ch), int(0.8 * ch));
            onEvery([&](QPainter& p, bool pressed, bool) {
                QPainterPath round;
                round.addEllipse(QRectF(circle));
                p.fillPath(round, white_);
                if (pressed) {
                    QPainterPath inner;
                    inner.addEllipse(QRectF(dot));
                    p.fillPath(inner, QColor(0, 0, 200));
                }
                p.strokePath(round, outline_);
                p.setFont(font_);
                p.setPen(captionColour_);
                p.drawText(QRectF(QPointF(xi + 1.2 * ch, y0), cs), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                           caption);
            });
            pugi::xml_node e = settings_.append_child("radio_btn");
            AppendAttr(e, "group", in_.groupName);
            AppendAttr(e, "set", i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            AppendAttr(e, "id", QStringLiteral("btn%1").arg(i + 1));
            AppendAttrG(e, "x", (100 * int(xi)) / W);
            AppendAttrG(e, "y", (100 * int(y0)) / H);
            AppendAttrG(e, "w", (1.5 * s + cw) * 100 / W);
            AppendAttrG(e, "h", (170 * s) / H);
        }
    }

private:
    // draw(painter, pressed, upper case) on every image that could be made.
    template <class Draw>
    void onEvery(Draw&& draw) {
        for (int i = 0; i < out_.images.size(); ++i) {
            if (out_.images[i].isNull()) continue;
            QPainter p(&out_.images[i]);
            // Index order fixes the flags: 0 lower case, 1 lower case pressed, 2 upper case, 3
            // upper case pressed.
            draw(p, i % 2 == 1, i >= 2);
        }
    }

    const SurveyInputs& in_;
    SurveyResult& out_;
    const int W, H;
    const Geometry geo_;
    pugi::xml_node settings_;
    const QColor captionColour_;
    const QPen outline_{Qt::black, 1};
    const QBrush white_{Qt::white}, grey_{QColor(90, 90, 90)}, labelBrush_{QColor(30, 30, 30)};
    const int rho_;
    const QFont font_;
    QImage measuring_{1, 1, QImage::Format_ARGB32};
    double y0_;  // the top of the next line of check box or radio buttons
};

}  // namespace

SurveyResult BuildSurvey(const SurveyInputs& in) {
    SurveyResult out;
    SurveyBuild build(in, out);
    pugi::xml_document doc;
    build.start(doc.append_child("tamsel_didav"));
    const QList<CKey> keys = build.addKeys();
    // The text field takes its height from the first key; every layout yields at least OK and
    // Cancel, and all keys are k high.
    if (in.textKind != QLatin1String("none") && !keys.isEmpty()) build.addTextInput(keys.first().h);
    if (in.addCheckbox) build.addCheckbox();
    if (in.addRadio) build.addRadios();
    out.document = XmlDocumentBytes(doc);
    return out;
}

bool GenerateSurvey(const SurveyInputs& inputs, QString* error) {
    const SurveyResult survey = BuildSurvey(inputs);
    // Plain concatenation, so screenFolder must end with a separator; e.g. folder/ gives
    // folder/survey3_keyboard_lowercase.png.
    const QString stem = inputs.screenFolder + survey.baseName;
    for (int i = 0; i < survey.images.size(); ++i) {
        if (survey.images[i].isNull()) continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Each image is encoded to PNG in memory first; a failed encoding or image write is
        // skipped and does not change the result.
        if (survey.images[i].save(&buffer, "PNG")) writeFileAtomically(stem + survey.imageSuffixes[i], png);
    }
    if (writeFileAtomically(stem + QStringLiteral(".xml"), survey.document)) return true;
    if (error) *error = QStringLiteral("Error saving keyboard settings for ") + survey.baseName;
    return false;
}

}  // namespace tamsel::editor
