#include "editor/model/PrintLayoutObjects.h"

#include "editor/model/XmlHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tamsel::editor {

namespace {

// "1" or "true" in any case.
bool readFlag(const pugi::xml_node& e, const char* name) {
    QString v;
    if (!AttrText(e, name, &v)) return false;
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool hasImageExtension(const QString& text) {
    if (text.size() < 4) return false;
    const QString tail = text.right(4);
    return tail.compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
}

double squareSide(double w) {
    // NaN is not larger than 25, so it becomes 25 too.
    return w > 25 ? w : 25;
}

}  // namespace

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

void CPrintLayoutObject::ReadXmlPlacement(const pugi::xml_node& e) {
    ReadXmlAttrDouble(e, "x", x);
    ReadXmlAttrDouble(e, "y", y);
    ReadXmlAttrDouble(e, "w", w);
    ReadXmlAttrDouble(e, "h", h);
    ReadXmlAttrDouble(e, "angle", angle);
}

void CPrintLayoutObject::AppendXmlPlacement(pugi::xml_node e) const {
    AppendAttrG(e, "x", x);
    AppendAttrG(e, "y", y);
    AppendAttrG(e, "w", w);
    AppendAttrG(e, "h", h);
    AppendAttrG(e, "angle", angle);
}

void CPhoto::WriteXml(pugi::xml_node parent) {
    pugi::xml_node e = AppendChild(parent, "photo", name.isEmpty() ? FormatD(number) : name);
    if (!name.isEmpty() && !suffix.isEmpty()) AppendAttr(e, "suffix", suffix);
    AppendXmlPlacement(e);
    AppendAttrG(e, "saturation", saturation);
    AppendAttrG(e, "contrast", contrast);
    AppendAttrG(e, "vibrance", vibrance);
    AppendAttrG(e, "alpha", alpha);
    AppendAttr(e, "blendMode", blendMode);
    AppendAttrFlag(e, "colorize", colorize);
    AppendAttrG(e, "red", red);
    AppendAttrG(e, "green", green);
    AppendAttrG(e, "blue", blue);
    AppendAttrFlag(e, "blur", blur);
    AppendAttrG(e, "blurRadius", blurRadius);
    AppendAttrFlag(e, "motionBlur", motionBlur);
    AppendAttrG(e, "motionBlurRadius", motionBlurRadius);
    AppendAttrG(e, "motionBlurAngle", motionBlurAngle);
    AppendAttrFlag(e, "mirror", mirror);
    AppendAttrD(e, "filter", filter);
    AppendAttrFlag(e, "original", original);
    AppendAttrFlag(e, "crop", crop);
    AppendAttrG(e, "cropX", cropX);
    AppendAttrG(e, "cropY", cropY);
    AppendAttrG(e, "cropW", cropW);
    AppendAttrG(e, "cropH", cropH);
}

CPhoto ReadXmlPhoto(const pugi::xml_node& e) {
    CPhoto p;
    p.ReadXmlPlacement(e);
    p.number = 0;
    const QString text = ElementText(e);
    if (!text.isEmpty()) {
        if (hasImageExtension(text)) {
            p.name = text;
            p.suffix = AttrTextOr(e, "suffix");
        } else {
            p.number = ParseAtoi(text);
        }
    }
    ReadXmlAttrDouble(e, "saturation", p.saturation);
    ReadXmlAttrDouble(e, "contrast", p.contrast);
    ReadXmlAttrDouble(e, "vibrance", p.vibrance);
    ReadXmlAttrDouble(e, "alpha", p.alpha);
    p.blendMode = AttrTextOr(e, "blendMode");
    if (p.blendMode.isEmpty()) p.blendMode = QStringLiteral("normal");
    p.colorize = readFlag(e, "colorize");
    p.red = p.green = p.blue = 0;
    p.colorAlpha = 1.0;
    ReadXmlAttrDouble(e, "red", p.red);
    ReadXmlAttrDouble(e, "green", p.green);
    ReadXmlAttrDouble(e, "blue", p.blue);
    p.blur = readFlag(e, "blur");
    ReadXmlAttrDouble(e, "blurRadius", p.blurRadius);
    p.motionBlur = readFlag(e, "motionBlur");
    ReadXmlAttrDouble(e, "motionBlurRadius", p.motionBlurRadius);
    ReadXmlAttrDouble(e, "motionBlurAngle", p.motionBlurAngle);
    p.mirror = readFlag(e, "mirror");
    ReadXmlAttrInt(e, "filter", p.filter);
    p.original = readFlag(e, "original");
    p.crop = readFlag(e, "crop");
    ReadXmlAttrDouble(e, "cropX", p.cropX);
    ReadXmlAttrDouble(e, "cropY", p.cropY);
    ReadXmlAttrDouble(e, "cropW", p.cropW);
    ReadXmlAttrDouble(e, "cropH", p.cropH);
    return p;
}

void CQRCode::WriteXml(pugi::xml_node parent) {
    w = h = squareSide(w);
    pugi::xml_node e = AppendChild(parent, "QR_code", text);
    AppendXmlPlacement(e);
}

CQRCode ReadXmlQRCode(const pugi::xml_node& e) {
    CQRCode q;
    q.ReadXmlPlacement(e);
    q.text = ElementText(e);
    q.w = q.h = squareSide(q.w);
    return q;
}

}  // namespace tamsel::editor
