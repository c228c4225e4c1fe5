/*
 * Reads and writes the XML of touch areas, video edit list clips and simple e-mail insertions.
 * Each WriteXml appends one child to the parent, and each ReadXml function builds a fresh item
 * from one element. A clip's two transforms share helpers that spell every attribute name from a
 * "start" or "end" prefix, so writing and reading use the same names.
 */
#include "editor/model/SettingsItems.h"

#include <array>
#include <string>

namespace tamsel::editor {

namespace {

// A clip's transform at one end ("start" or "end"): the flag <end>Xform and its five numbers
// <end>XformX, Y, SX, SY and Rotation, in that order.
constexpr const char* kXformParts[] = {"X", "Y", "SX", "SY", "Rotation"};

// Writes the flag as <end>Xform, then its five numbers as <end>XformX through <end>XformRotation,
// in the order of kXformParts.
void appendXform(pugi::xml_node e, const char* end, bool on, const std::array<double, 5>& numbers) {
    const std::string flag = std::string(end) + "Xform";
    AppendAttrFlag(e, flag.c_str(), on);
    for (size_t i = 0; i < numbers.size(); ++i) AppendAttrG(e, (flag + kXformParts[i]).c_str(), numbers[i]);
}

void readXform(const pugi::xml_node& e, const char* end, bool& on, const std::array<double*, 5>& numbers) {
    const std::string flag = std::string(end) + "Xform";
    int value = 0;
    // The flag is read as a whole number starting at 0, so a missing flag is off, and any non-zero
    // value such as "2" is on.
    ReadXmlAttrInt(e, flag.c_str(), value);
    on = value != 0;
    for (size_t i = 0; i < numbers.size(); ++i) ReadXmlAttrDouble(e, (flag + kXformParts[i]).c_str(), *numbers[i]);
}

}  // namespace

void CTouchscreenAction::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = AppendChild(parent, "action", action);
    AppendAttrRect(e, rect);
}

CTouchscreenAction ReadXmlTouchscreenAction(const pugi::xml_node& e) {
    CTouchscreenAction a;
    ReadXmlAttrRect(e, a.rect);
    a.action = ElementText(e);
    // The search starts at index 1 and needs a hit after the first character. So "SendEmailLocal"
    // becomes "SendEmail", while a name that begins with "EmailLocal" stays as it is. A hit
    // replaces every occurrence.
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
    // Attributes go in a fixed order: times, speeds, then the six start and six end transform
    // attributes.
    appendXform(e, "start", startXform, {startXformX, startXformY, startXformSX, startXformSY, startXformRotation});
    appendXform(e, "end", endXform, {endXformX, endXformY, endXformSX, endXformSY, endXformRotation});
}

CVideoEditListItem ReadXmlVideoClip(const pugi::xml_node& e) {
    CVideoEditListItem c;
    ReadXmlAttrDouble(e, "startTime", c.startTime);
    ReadXmlAttrDouble(e, "endTime", c.endTime);
    ReadXmlAttrDouble(e, "startSpeed", c.startSpeed);
    ReadXmlAttrDouble(e, "endSpeed", c.endSpeed);
    // Pointers let the helper fill the clip's own members in the order of kXformParts.
    readXform(e, "start", c.startXform,
              {&c.startXformX, &c.startXformY, &c.startXformSX, &c.startXformSY, &c.startXformRotation});
    readXform(e, "end", c.endXform, {&c.endXformX, &c.endXformY, &c.endXformSX, &c.endXformSY, &c.endXformRotation});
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
