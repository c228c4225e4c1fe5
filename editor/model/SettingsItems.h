// Small list items of the settings: touch areas, video edit list clips and the insertions
// of the simple e-mail.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QString>
#include <pugixml.hpp>

namespace tamsel::editor {

// One touch area of the booth's screens (rectangle in per cent) and its action name.
class CTouchscreenAction {
public:
    CTouchscreenAction() = default;
    CTouchscreenAction(const CGRect& r, const QString& a) : rect(r), action(a) {}
    bool operator==(const CTouchscreenAction&) const = default;

    // Appends an `action` element: the name as text, attributes x, y, w, h.
    void WriteXml(pugi::xml_node parent) const;

    CGRect rect;
    QString action;
};

// One clip of the video edit list.
class CVideoEditListItem {
public:
    bool operator==(const CVideoEditListItem&) const = default;
    // Appends a `clip` element.
    void WriteXml(pugi::xml_node parent) const;

    double startTime = 0, endTime = 1.0;
    double startSpeed = 1.0, endSpeed = 1.0;
    bool startXform = false;
    double startXformX = 0, startXformY = 0, startXformSX = 1.0, startXformSY = 1.0, startXformRotation = 0;
    bool endXform = false;
    double endXformX = 0, endXformY = 0, endXformSX = 1.0, endXformSY = 1.0, endXformRotation = 0;
};

// One insertion of the simple e-mail: placeholder ("{{logo}}"), the operator's value and the
// HTML fragment standing for it.
class CSimpleEmailToken {
public:
    CSimpleEmailToken() = default;
    CSimpleEmailToken(const QString& t, const QString& v, const QString& x) : token(t), value(v), text(x) {}
    bool operator==(const CSimpleEmailToken&) const = default;
    // Appends a `text` element: attributes token, value; the fragment as text.
    void WriteXml(pugi::xml_node parent) const;

    QString token;
    QString value;
    QString text;
};

// Reads an `action` element; old names "...EmailLocal" / "...TextLocal" become "...Email" /
// "...Text".
CTouchscreenAction ReadXmlTouchscreenAction(const pugi::xml_node& element);
CVideoEditListItem ReadXmlVideoClip(const pugi::xml_node& element);
CSimpleEmailToken ReadXmlSimpleEmailToken(const pugi::xml_node& element);

}  // namespace tamsel::editor
