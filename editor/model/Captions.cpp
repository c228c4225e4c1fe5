#include "editor/model/Captions.h"

#include "editor/model/XmlHelpers.h"

namespace tamsel::editor {

namespace {

void readCaptionInto(const pugi::xml_node& e, CCaption& c) {
    // Starts from an empty caption: numbers 0, strings empty.
    c.text = ElementText(e);
    c.x = c.y = c.size = c.pointSize = 0;
    c.angle = 0;
    c.red = c.green = c.blue = 0;
    c.alpha = 1.0;
    ReadXmlAttrInt(e, "x", c.x);
    ReadXmlAttrInt(e, "y", c.y);
    ReadXmlAttrInt(e, "size", c.size);
    ReadXmlAttrInt(e, "pointSize", c.pointSize);
    ReadXmlAttrDouble(e, "angle", c.angle);
    c.alignment = AttrTextOr(e, "alignment");
    if (c.alignment.isEmpty()) c.alignment = QStringLiteral("left");
    c.fontName = AttrTextOr(e, "fontName");
    ReadXmlAttrColor(e, c.red, c.green, c.blue, c.alpha);
}

bool attrIsOne(const pugi::xml_node& e, const char* name) { return qstrcmp(e.attribute(name).value(), "1") == 0; }

}  // namespace

void CCaption::Copy(const CCaption& o) {
    CCaption::operator=(o);  // the base's assignment: the caption fields only, never a GIF caption's flags
}

bool CCaption::IsEqual(const CCaption& o) const {
    return text == o.text && x == o.x && y == o.y && size == o.size && pointSize == o.pointSize &&
           fontName == o.fontName && angle == o.angle && alignment == o.alignment && red == o.red && green == o.green &&
           blue == o.blue && alpha == o.alpha;
}

void CCaption::WriteXml(pugi::xml_node parent) {
    pugi::xml_node e = AppendChild(parent, "caption", text);
    AppendAttrD(e, "x", x);
    AppendAttrD(e, "y", y);
    AppendAttrD(e, "size", size);
    AppendAttrD(e, "pointSize", pointSize);
    AppendAttr(e, "fontName", fontName);
    AppendAttrG(e, "angle", angle);
    AppendAttr(e, "alignment", alignment);
    AppendAttrColor(e, red, green, blue, alpha);
}

void CGifCaption::WriteXml(pugi::xml_node parent) {
    CCaption::WriteXml(parent);
    pugi::xml_node e = parent.last_child();
    AppendAttrFlag(e, "intro", intro);
    AppendAttrFlag(e, "body", body);
    AppendAttrFlag(e, "outro", outro);
}

CCaption ReadXmlCaption(const pugi::xml_node& e) {
    CCaption c;
    readCaptionInto(e, c);
    return c;
}

CGifCaption ReadXmlGifCaption(const pugi::xml_node& e) {
    CGifCaption c;
    readCaptionInto(e, c);
    c.intro = attrIsOne(e, "intro");
    c.body = attrIsOne(e, "body");
    c.outro = attrIsOne(e, "outro");
    if (!c.intro && !c.outro) c.body = true;
    return c;
}

}  // namespace tamsel::editor
