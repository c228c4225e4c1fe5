/*
 * Reads and writes slideshow animation instructions and layers as XML through two attribute
 * tables, and builds readable summaries and a sort order for a layer's animations. Each table is
 * built once, on first use. Writing appends the element and lets the table write the attributes
 * onto it. Before the table reads an element, the read functions reset fields to zero or empty, so
 * an attribute that is missing keeps that value rather than the class default. A layer's
 * animations are written as child elements inside an "animations" element, in list order, and read
 * back in document order.
 */
#include "editor/model/AnimationLayers.h"

#include "editor/model/XmlAttrTable.h"
#include "editor/model/XmlHelpers.h"

#include <QStringList>

namespace tamsel::editor {

namespace {

// The animation's attributes: switches read as the number 1, positions as whole numbers.
const XmlAttrTable<CAnimationInstruction>& animationAttrs() {
    using A = CAnimationInstruction;
    constexpr XmlAttrRule<A> kSwitch{.flag = XmlFlagRead::NumberOne};
    constexpr XmlAttrRule<A> kWhole{.wholeNumber = true};
    // A function-local static, built on the first call and shared after that.
    static const XmlAttrTable<A> table({
        {"startTime", &A::startTime},
        {"endTime", &A::endTime},
        {"opacity", &A::opacity, kSwitch},
        {"startOpacity", &A::startOpacity},
        {"endOpacity", &A::endOpacity},
        {"position", &A::position, kSwitch},
        {"startX", &A::startX, kWhole},
        {"startY", &A::startY, kWhole},
        {"endX", &A::endX, kWhole},
        {"endY", &A::endY, kWhole},
        {"rotation", &A::rotation, kSwitch},
        {"startAngle", &A::startAngle},
        {"endAngle", &A::endAngle},
        {"zoom", &A::zoom, kSwitch},
        {"startZoomX", &A::startZoomX},
        {"startZoomY", &A::startZoomY},
        {"endZoomX", &A::endZoomX},
        {"endZoomY", &A::endZoomY},
        {"easing", &A::easing, {.emptyReadsAs = "easeInEaseOut"}},
    });
    return table;
}

// The layer's attributes: a session photo's number and whether the processed photo is used, a
// fixed image's number (0) and file, or a text layer's text, font and colour.
const XmlAttrTable<CAnimationLayer>& layerAttrs() {
    using L = CAnimationLayer;
    // These rules write an attribute only for a layer of the matching kind, as decided by
    // IsPhotoLayer.
    constexpr XmlAttrRule<L> kPhotoLayer{.writeIf = [](const L& l) { return l.IsPhotoLayer(); }};
    constexpr XmlAttrRule<L> kTextLayer{.writeIf = [](const L& l) { return !l.IsPhotoLayer(); }};
    // useProcessedPhoto is written only for a session photo (photo > 0), and filename only for a
    // fixed image. For example, photo=0 with filename "a.png" writes photo and filename but no
    // text, font or colour attributes.
    static const XmlAttrTable<L> table(JoinXmlAttrs<L>({
        {
            {"blendMode", &L::blendMode},
            {"photo", &L::photo, kPhotoLayer},
            {"useProcessedPhoto", &L::useProcessedPhoto, {.writeIf = [](const L& l) { return l.photo > 0; }}},
            {"filename", &L::filename, {.writeIf = [](const L& l) { return l.photo <= 0 && l.IsPhotoLayer(); }}},
            {"text", &L::text, kTextLayer},
            {"fontName", &L::fontName, kTextLayer},
            {"alignment", &L::alignment, kTextLayer},
            {"pointSize", &L::pointSize, kTextLayer},
        },
        XmlColorAttrs<L>(kTextLayer),
    }));
    return table;
}

// True when a sorts before b: start time, then end time, then description.
bool sortsBefore(const CAnimationInstruction& a, const CAnimationInstruction& b) {
    // Times are compared exactly. When both times tie, the descriptions are compared as strings.
    if (a.startTime < b.startTime) return true;
    if (a.startTime == b.startTime) {
        if (a.endTime < b.endTime) return true;
        if (a.endTime == b.endTime) return a.GetDescription() < b.GetDescription();
    }
    return false;
}

}  // namespace

void CAnimationInstruction::WriteXml(pugi::xml_node parent) const {
    animationAttrs().write(parent.append_child(GetTagName()), *this);
}

QString CAnimationInstruction::GetDescription() const {
    QStringList parts;
    if (opacity) {
        QString s = QStringLiteral("opacity: ") + FormatG(startOpacity);
        if (endOpacity != startOpacity) s += QStringLiteral(" -> ") + FormatG(endOpacity);
        parts << s;
    }
    if (position) {
        // Positions are truncated toward zero, so 12.9 is shown as 12.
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
    // The parts always come in the same order: opacity, position, zoom, rotation.
    if (parts.isEmpty()) return QStringLiteral("No animation defined");
    return QStringLiteral("Animate ") + parts.join(QStringLiteral(", "));
}

CAnimationInstruction ReadXmlAnimation(const pugi::xml_node& e) {
    CAnimationInstruction a;
    a.startTime = 0;
    // End time is reset to 0, not to the class default of 5, so an element without endTime reads
    // as 0.
    a.endTime = 0;
    animationAttrs().read(e, a);
    return a;
}

bool CAnimationLayer::IsEqual(const CAnimationLayer& o) const {
    // Animations are compared pair by pair in list order, so the same animations in a different
    // order make the layers unequal.
    if (animations.size() != o.animations.size()) return false;
    for (qsizetype i = 0; i < animations.size(); ++i)
        if (animations[i].IsDifferent(o.animations[i])) return false;
    return photo == o.photo && filename == o.filename && useProcessedPhoto == o.useProcessedPhoto && text == o.text &&
           pointSize == o.pointSize && fontName == o.fontName && alignment == o.alignment && red == o.red &&
           green == o.green && blue == o.blue && alpha == o.alpha && blendMode == o.blendMode;
}

void CAnimationLayer::WriteXml(pugi::xml_node parent) {
    // The clamp changes the layer itself, which is why this method is not const. Photo layers are
    // written with their colour unchanged.
    if (!IsPhotoLayer()) ClampColor(red, green, blue, alpha);
    pugi::xml_node e = parent.append_child(GetTagName());
    layerAttrs().write(e, *this);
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
    // With photo reset to 0, an element with neither a photo nor a filename attribute reads as a
    // text layer.
    l.photo = 0;
    l.useProcessedPhoto = false;
    l.pointSize = 0;
    l.fontName.clear();
    l.alignment.clear();
    l.blendMode.clear();
    l.red = l.green = l.blue = 0;
    l.alpha = 1.0;
    layerAttrs().read(e, l);
    l.animations.clear();
    if (pugi::xml_node list = e.child("animations")) {
        for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
            // Nodes that are not elements, and elements with other tags, are skipped.
            if (c.type() != pugi::node_element || qstrcmp(c.name(), CAnimationInstruction::GetTagName()) != 0) continue;
            l.animations.append(ReadXmlAnimation(c));
        }
    }
    return l;
}

}  // namespace tamsel::editor
