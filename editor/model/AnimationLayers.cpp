#include "editor/model/AnimationLayers.h"

#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/XmlHelpers.h"

#include <QStringList>

namespace tamsel::editor {

namespace {

bool attrIntIsOne(const pugi::xml_node& e, const char* name) {
    int v = 0;
    ReadXmlAttrInt(e, name, v);
    return v == 1;
}

void readIntAsDouble(const pugi::xml_node& e, const char* name, double& value) {
    int v = 0;
    ReadXmlAttrInt(e, name, v);
    value = v;
}

// True when a sorts before b: start time, then end time, then description.
bool sortsBefore(const CAnimationInstruction& a, const CAnimationInstruction& b) {
    if (a.startTime < b.startTime) return true;
    if (a.startTime == b.startTime) {
        if (a.endTime < b.endTime) return true;
        if (a.endTime == b.endTime) return a.GetDescription() < b.GetDescription();
    }
    return false;
}

}  // namespace

void CAnimationInstruction::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = parent.append_child(GetTagName());
    AppendAttrG(e, "startTime", startTime);
    AppendAttrG(e, "endTime", endTime);
    AppendAttrFlag(e, "opacity", opacity);
    AppendAttrG(e, "startOpacity", startOpacity);
    AppendAttrG(e, "endOpacity", endOpacity);
    AppendAttrFlag(e, "position", position);
    AppendAttrD(e, "startX", TruncateToInt(startX));
    AppendAttrD(e, "startY", TruncateToInt(startY));
    AppendAttrD(e, "endX", TruncateToInt(endX));
    AppendAttrD(e, "endY", TruncateToInt(endY));
    AppendAttrFlag(e, "rotation", rotation);
    AppendAttrG(e, "startAngle", startAngle);
    AppendAttrG(e, "endAngle", endAngle);
    AppendAttrFlag(e, "zoom", zoom);
    AppendAttrG(e, "startZoomX", startZoomX);
    AppendAttrG(e, "startZoomY", startZoomY);
    AppendAttrG(e, "endZoomX", endZoomX);
    AppendAttrG(e, "endZoomY", endZoomY);
    AppendAttr(e, "easing", easing);
}

QString CAnimationInstruction::GetDescription() const {
    QStringList parts;
    if (opacity) {
        QString s = QStringLiteral("opacity: ") + FormatG(startOpacity);
        if (endOpacity != startOpacity) s += QStringLiteral(" -> ") + FormatG(endOpacity);
        parts << s;
    }
    if (position) {
        QString s = QStringLiteral("position: (%1,%2)").arg(TruncateToInt(startX)).arg(TruncateToInt(startY));
        if (endX != startX || endY != startY)
            s += QStringLiteral(" -> (%1,%2)").arg(TruncateToInt(endX)).arg(TruncateToInt(endY));
        parts << s;
    }
    if (zoom) {
        QString s =
            QStringLiteral("zoom: (") + FormatG(startZoomX) + QLatin1Char(',') + FormatG(startZoomY) + QLatin1Char(')');
        if (endZoomX != startZoomX || endZoomY != startZoomY)
            s += QStringLiteral(" -> (") + FormatG(endZoomX) + QLatin1Char(',') + FormatG(endZoomY) + QLatin1Char(')');
        parts << s;
    }
    if (rotation) {
        QString s = QStringLiteral("rotation: ") + FormatG(startAngle);
        if (endAngle != startAngle) s += QStringLiteral(" -> ") + FormatG(endAngle);
        parts << s;
    }
    if (parts.isEmpty()) return QStringLiteral("No animation defined");
    return QStringLiteral("Animate ") + parts.join(QStringLiteral(", "));
}

CAnimationInstruction ReadXmlAnimation(const pugi::xml_node& e) {
    CAnimationInstruction a;
    a.startTime = 0;
    a.endTime = 0;
    ReadXmlAttrDouble(e, "startTime", a.startTime);
    ReadXmlAttrDouble(e, "endTime", a.endTime);
    a.opacity = attrIntIsOne(e, "opacity");
    ReadXmlAttrDouble(e, "startOpacity", a.startOpacity);
    ReadXmlAttrDouble(e, "endOpacity", a.endOpacity);
    a.position = attrIntIsOne(e, "position");
    readIntAsDouble(e, "startX", a.startX);
    readIntAsDouble(e, "startY", a.startY);
    readIntAsDouble(e, "endX", a.endX);
    readIntAsDouble(e, "endY", a.endY);
    a.rotation = attrIntIsOne(e, "rotation");
    ReadXmlAttrDouble(e, "startAngle", a.startAngle);
    ReadXmlAttrDouble(e, "endAngle", a.endAngle);
    a.zoom = attrIntIsOne(e, "zoom");
    ReadXmlAttrDouble(e, "startZoomX", a.startZoomX);
    ReadXmlAttrDouble(e, "startZoomY", a.startZoomY);
    ReadXmlAttrDouble(e, "endZoomX", a.endZoomX);
    ReadXmlAttrDouble(e, "endZoomY", a.endZoomY);
    a.easing = AttrTextOr(e, "easing");
    if (a.easing.isEmpty()) a.easing = QStringLiteral("easeInEaseOut");
    return a;
}

bool CAnimationLayer::IsEqual(const CAnimationLayer& o) const {
    if (animations.size() != o.animations.size()) return false;
    for (qsizetype i = 0; i < animations.size(); ++i)
        if (animations[i].IsDifferent(o.animations[i])) return false;
    return photo == o.photo && filename == o.filename && useProcessedPhoto == o.useProcessedPhoto && text == o.text &&
           pointSize == o.pointSize && fontName == o.fontName && alignment == o.alignment && red == o.red &&
           green == o.green && blue == o.blue && alpha == o.alpha && blendMode == o.blendMode;
}

void CAnimationLayer::WriteXml(pugi::xml_node parent) {
    pugi::xml_node e = parent.append_child(GetTagName());
    AppendAttr(e, "blendMode", blendMode);
    if (IsPhotoLayer()) {
        AppendAttrD(e, "photo", photo);
        if (photo > 0)
            AppendAttrFlag(e, "useProcessedPhoto", useProcessedPhoto);
        else
            AppendAttr(e, "filename", filename);
    } else {
        AppendAttr(e, "text", text);
        AppendAttr(e, "fontName", fontName);
        AppendAttr(e, "alignment", alignment);
        AppendAttrD(e, "pointSize", pointSize);
        AppendAttrColor(e, red, green, blue, alpha);
    }
    pugi::xml_node list = e.append_child("animations");
    for (const CAnimationInstruction& a : animations) a.WriteXml(list);
}

void CAnimationLayer::SortAnimations() {
    // Selection sort that keeps the earlier of two equal animations first.
    QList<CAnimationInstruction> sorted;
    sorted.reserve(animations.size());
    while (!animations.isEmpty()) {
        qsizetype least = 0;
        for (qsizetype i = 1; i < animations.size(); ++i)
            if (sortsBefore(animations[i], animations[least])) least = i;
        sorted.append(animations[least]);
        animations.removeAt(least);
    }
    animations = sorted;
}

CAnimationLayer ReadXmlAnimationLayer(const pugi::xml_node& e) {
    CAnimationLayer l;
    l.photo = 0;
    l.useProcessedPhoto = false;
    l.pointSize = 0;
    l.fontName.clear();
    l.alignment.clear();
    l.blendMode.clear();
    l.red = l.green = l.blue = 0;
    l.alpha = 1.0;
    ReadXmlAttrInt(e, "photo", l.photo);
    l.filename = AttrTextOr(e, "filename");
    l.useProcessedPhoto = qstrcmp(e.attribute("useProcessedPhoto").value(), "1") == 0;
    l.text = AttrTextOr(e, "text");
    l.fontName = AttrTextOr(e, "fontName");
    l.alignment = AttrTextOr(e, "alignment");
    ReadXmlAttrInt(e, "pointSize", l.pointSize);
    ReadXmlAttrColor(e, l.red, l.green, l.blue, l.alpha);
    l.blendMode = AttrTextOr(e, "blendMode");
    l.animations.clear();
    if (pugi::xml_node list = e.child("animations")) {
        for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || qstrcmp(c.name(), CAnimationInstruction::GetTagName()) != 0) continue;
            l.animations.append(ReadXmlAnimation(c));
        }
    }
    return l;
}

}  // namespace tamsel::editor
