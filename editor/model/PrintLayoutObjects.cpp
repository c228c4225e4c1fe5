/*
 * Reads and writes the XML elements of the print layout's photo slots and QR codes. Attribute
 * tables are built once on first use. The placement table serves the base's ReadXmlPlacement and
 * AppendXmlPlacement, and its entries are joined into the photo table between suffix and the look
 * attributes. A photo element's text holds either an image name or a session photo number. A QR
 * code's text is its content, and both reading and writing force the code square.
 */
#include "editor/model/PrintLayoutObjects.h"

#include "editor/model/XmlAttrTable.h"

#include <algorithm>

namespace tamsel::editor {

namespace {

// True when the last four characters are ".png" or ".jpg" in any case: "logo.PNG" passes,
// "shot.jpeg" fails because its tail is "jpeg", and texts under four characters never pass.
bool hasImageExtension(const QString& text) {
    if (text.size() < 4) return false;
    const QString tail = text.right(4);
    return tail.compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
}

// The placement's attributes, for the base and each object that carries them.
template <class S>
std::vector<XmlAttr<S>> placementAttrs() {
    using O = CPrintLayoutObject;
    // Each base-member pointer is cast to the same member of S, so one list feeds both the base
    // table and the photo table.
    return {{"x", static_cast<double S::*>(&O::x)},
            {"y", static_cast<double S::*>(&O::y)},
            {"w", static_cast<double S::*>(&O::w)},
            {"h", static_cast<double S::*>(&O::h)},
            {"angle", static_cast<double S::*>(&O::angle)}};
}

const XmlAttrTable<CPrintLayoutObject>& placementTable() {
    static const XmlAttrTable<CPrintLayoutObject> table(placementAttrs<CPrintLayoutObject>());
    return table;
}

// A photo slot's attributes; its number or image name is the element's text. The suffix belongs
// to a named image only. Flags read as "1" or "true".
const XmlAttrTable<CPhoto>& photoAttrs() {
    constexpr XmlAttrRule<CPhoto> kFlag{.flag = XmlFlagRead::OneOrTrue};
    static const XmlAttrTable<CPhoto> table(JoinXmlAttrs<CPhoto>({
        {{"suffix",
          &CPhoto::suffix,
          {.writeIf = [](const CPhoto& p) { return !p.name.isEmpty(); }, .omitWhenEmpty = true}}},
        placementAttrs<CPhoto>(),
        {
            {"saturation", &CPhoto::saturation},
            {"contrast", &CPhoto::contrast},
            {"vibrance", &CPhoto::vibrance},
            {"alpha", &CPhoto::alpha},
            {"blendMode", &CPhoto::blendMode, {.emptyReadsAs = "normal"}},
            {"colorize", &CPhoto::colorize, kFlag},
            {"red", &CPhoto::red},
            {"green", &CPhoto::green},
            {"blue", &CPhoto::blue},
            {"blur", &CPhoto::blur, kFlag},
            {"blurRadius", &CPhoto::blurRadius},
            {"motionBlur", &CPhoto::motionBlur, kFlag},
            {"motionBlurRadius", &CPhoto::motionBlurRadius},
            {"motionBlurAngle", &CPhoto::motionBlurAngle},
            {"mirror", &CPhoto::mirror, kFlag},
            {"filter", &CPhoto::filter},
            {"original", &CPhoto::original, kFlag},
            {"crop", &CPhoto::crop, kFlag},
            {"cropX", &CPhoto::cropX},
            {"cropY", &CPhoto::cropY},
            {"cropW", &CPhoto::cropW},
            {"cropH", &CPhoto::cropH},
        },
    }));
    return table;
}

// Side of a QR code: 10 becomes 25, and 40 stays 40.
double squareSide(double w) {
    // NaN is not larger than 25, so it becomes 25 too.
    return w > 25 ? w : 25;
}

}  // namespace

void CPrintLayoutObject::ReadXmlPlacement(const pugi::xml_node& e) { placementTable().read(e, *this); }

void CPrintLayoutObject::AppendXmlPlacement(pugi::xml_node e) const { placementTable().write(e, *this); }

void CPhoto::WriteXml(pugi::xml_node parent) {
    // The text is the name when set, else the number, so a named slot's number is never written.
    photoAttrs().write(AppendChild(parent, "photo", name.isEmpty() ? FormatD(number) : name), *this);
}

CPhoto ReadXmlPhoto(const pugi::xml_node& e) {
    CPhoto p;
    // The colour channels start at 0 rather than their member defaults of 1.0 before the table
    // read.
    p.red = p.green = p.blue = 0;
    photoAttrs().read(e, p);
    p.number = 0;
    p.name.clear();
    const QString text = ElementText(e);
    // The text picks the kind: "frame.png" becomes the name, "7" becomes number 7, and an empty
    // text leaves number 0 and no name.
    if (hasImageExtension(text))
        p.name = text;
    else if (!text.isEmpty())
        p.number = ParseAtoi(text);
    // The table reads suffix whatever the name is, so a numbered slot drops any suffix it read, as
    // writing does.
    if (p.name.isEmpty()) p.suffix.clear();
    return p;
}

void CQRCode::WriteXml(pugi::xml_node parent) {
    // Squares this object itself before writing, so w = 10 and h = 40 both become 25.
    w = h = squareSide(w);
    pugi::xml_node e = AppendChild(parent, "QR_code", text);
    AppendXmlPlacement(e);
}

CQRCode ReadXmlQRCode(const pugi::xml_node& e) {
    CQRCode q;
    q.ReadXmlPlacement(e);
    q.text = ElementText(e);
    // The read h is discarded, so w = 30 and h = 50 read as a 30 by 30 square.
    q.w = q.h = squareSide(q.w);
    return q;
}

}  // namespace tamsel::editor
