#include "editor/model/SettingsItems.h"

namespace tamsel::editor {

void CTouchscreenAction::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = AppendChild(parent, "action", action);
    AppendAttrRect(e, rect);
}

CTouchscreenAction ReadXmlTouchscreenAction(const pugi::xml_node& e) {
    CTouchscreenAction a;
    ReadXmlAttrRect(e, a.rect);
    a.action = ElementText(e);
    if (a.action.indexOf(QLatin1String("EmailLocal"), 1) > 0)
        a.action.replace(QLatin1String("EmailLocal"), QLatin1String("Email"));
    if (a.action.indexOf(QLatin1String("TextLocal"), 1) > 0)
        a.action.replace(QLatin1String("TextLocal"), QLatin1String("Text"));
    return a;
}

void CVideoEditListItem::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = parent.append_child("clip");
    AppendAttrG(e, "startTime", startTime);
    AppendAttrG(e, "endTime", endTime);
    AppendAttrG(e, "startSpeed", startSpeed);
    AppendAttrG(e, "endSpeed", endSpeed);
    AppendAttrFlag(e, "startXform", startXform);
    AppendAttrG(e, "startXformX", startXformX);
    AppendAttrG(e, "startXformY", startXformY);
    AppendAttrG(e, "startXformSX", startXformSX);
    AppendAttrG(e, "startXformSY", startXformSY);
    AppendAttrG(e, "startXformRotation", startXformRotation);
    AppendAttrFlag(e, "endXform", endXform);
    AppendAttrG(e, "endXformX", endXformX);
    AppendAttrG(e, "endXformY", endXformY);
    AppendAttrG(e, "endXformSX", endXformSX);
    AppendAttrG(e, "endXformSY", endXformSY);
    AppendAttrG(e, "endXformRotation", endXformRotation);
}

CVideoEditListItem ReadXmlVideoClip(const pugi::xml_node& e) {
    CVideoEditListItem c;
    ReadXmlAttrDouble(e, "startTime", c.startTime);
    ReadXmlAttrDouble(e, "endTime", c.endTime);
    ReadXmlAttrDouble(e, "startSpeed", c.startSpeed);
    ReadXmlAttrDouble(e, "endSpeed", c.endSpeed);
    int flag = 0;
    ReadXmlAttrInt(e, "startXform", flag);
    c.startXform = flag != 0;
    ReadXmlAttrDouble(e, "startXformX", c.startXformX);
    ReadXmlAttrDouble(e, "startXformY", c.startXformY);
    ReadXmlAttrDouble(e, "startXformSX", c.startXformSX);
    ReadXmlAttrDouble(e, "startXformSY", c.startXformSY);
    ReadXmlAttrDouble(e, "startXformRotation", c.startXformRotation);
    flag = 0;
    ReadXmlAttrInt(e, "endXform", flag);
    c.endXform = flag != 0;
    ReadXmlAttrDouble(e, "endXformX", c.endXformX);
    ReadXmlAttrDouble(e, "endXformY", c.endXformY);
    ReadXmlAttrDouble(e, "endXformSX", c.endXformSX);
    ReadXmlAttrDouble(e, "endXformSY", c.endXformSY);
    ReadXmlAttrDouble(e, "endXformRotation", c.endXformRotation);
    return c;
}

void CSimpleEmailToken::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = AppendChild(parent, "text", text);
    AppendAttr(e, "token", token);
    AppendAttr(e, "value", value);
}

CSimpleEmailToken ReadXmlSimpleEmailToken(const pugi::xml_node& e) {
    CSimpleEmailToken t;
    t.token = AttrTextOr(e, "token");
    t.value = AttrTextOr(e, "value");
    t.text = ElementText(e);
    return t;
}

}  // namespace tamsel::editor
