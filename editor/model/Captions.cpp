/*
 * Reads and writes captions and GIF captions as XML. A caption's text is the element's text, and
 * its placement, font and colour are attributes read and written through one shared table. A GIF
 * caption writes the same element and then adds its intro, body and outro flags to it; reading it
 * back makes sure at least one section is set.
 */
#include "editor/model/Captions.h"

#include "editor/model/XmlAttrTable.h"

namespace tamsel::editor {

namespace {

// The caption's attributes; its text is the element's text.
const XmlAttrTable<CCaption>& captionAttrs() {
    static const XmlAttrTable<CCaption> table(JoinXmlAttrs<CCaption>({
        {
            {"x", &CCaption::x},
            {"y", &CCaption::y},
            {"size", &CCaption::size},
            {"pointSize", &CCaption::pointSize},
            {"fontName", &CCaption::fontName},
            {"angle", &CCaption::angle},
            {"alignment", &CCaption::alignment, {.emptyReadsAs = "left"}},
        },
        XmlColorAttrs<CCaption>(),
    }));
    return table;
}

// A GIF caption's sections, after the caption's attributes.
const XmlAttrTable<CGifCaption>& gifSectionAttrs() {
    static const XmlAttrTable<CGifCaption> table({
        {"intro", &CGifCaption::intro},
        {"body", &CGifCaption::body},
        {"outro", &CGifCaption::outro},
    });
    return table;
}

void readCaptionInto(const pugi::xml_node& e, CCaption& c) {
    // Starts from an empty caption: numbers 0, strings empty.
    c.text = ElementText(e);
    // fontName and alignment are not reset here, so unless the table reads them they keep the
    // values c had before reading.
    c.x = c.y = c.size = c.pointSize = 0;
    c.angle = 0;
    c.red = c.green = c.blue = 0;
    c.alpha = 1.0;
    captionAttrs().read(e, c);
}

}  // namespace

void CCaption::Copy(const CCaption& o) {
    CCaption::operator=(o);  // the base's assignment: the caption fields only, never a GIF caption's flags
}

// Only the caption's own fields are compared; a GIF caption's section flags are not.
bool CCaption::IsEqual(const CCaption& o) const {
    return text == o.text && x == o.x && y == o.y && size == o.size && pointSize == o.pointSize &&
           fontName == o.fontName && angle == o.angle && alignment == o.alignment && red == o.red && green == o.green &&
           blue == o.blue && alpha == o.alpha;
}

void CCaption::WriteXml(pugi::xml_node parent) {
    // The colour is clamped in the caption itself before it is written.
    ClampColor(red, green, blue, alpha);
    captionAttrs().write(AppendChild(parent, "caption", text), *this);
}

void CGifCaption::WriteXml(pugi::xml_node parent) {
    CCaption::WriteXml(parent);
    // last_child is the caption element that CCaption::WriteXml has just appended.
    gifSectionAttrs().write(parent.last_child(), *this);
}

CCaption ReadXmlCaption(const pugi::xml_node& e) {
    CCaption c;
    readCaptionInto(e, c);
    return c;
}

CGifCaption ReadXmlGifCaption(const pugi::xml_node& e) {
    CGifCaption c;
    readCaptionInto(e, c);
    gifSectionAttrs().read(e, c);
    // A GIF caption with none of its three sections set is read as body only.
    if (!c.intro && !c.outro) c.body = true;
    return c;
}

}  // namespace tamsel::editor
