// Layers of the custom slideshow layout and their timed animations.
#pragma once

#include <QList>
#include <QString>
#include <pugixml.hpp>

namespace tamsel::editor {

class CAnimationInstruction {
public:
    CAnimationInstruction() = default;
    CAnimationInstruction(const CAnimationInstruction&) = default;
    CAnimationInstruction& operator=(const CAnimationInstruction&) = default;
    virtual ~CAnimationInstruction() = default;

    virtual void Copy(const CAnimationInstruction& other) { *this = other; }
    virtual bool IsEqual(const CAnimationInstruction& other) const { return *this == other; }
    virtual bool IsDifferent(const CAnimationInstruction& other) const { return !IsEqual(other); }
    // Appends an `animation` element (positions truncated to whole numbers).
    virtual void WriteXml(pugi::xml_node parent) const;
    bool operator==(const CAnimationInstruction&) const = default;

    static const char* GetTagName() { return "animation"; }
    // One-line summary, e.g. "Animate opacity: 0 -> 1, zoom: (1,1) -> (2,2)".
    QString GetDescription() const;

    double startTime = 0, endTime = 5.0;
    bool opacity = false;
    double startOpacity = 1.0, endOpacity = 1.0;
    bool position = false;
    double startX = 0, startY = 0, endX = 0, endY = 0;
    bool rotation = false;
    double startAngle = 0, endAngle = 0;
    bool zoom = false;
    double startZoomX = 1.0, startZoomY = 1.0, endZoomX = 1.0, endZoomY = 1.0;
    QString easing = QStringLiteral("easeInEaseOut");
};

class CAnimationLayer {
public:
    CAnimationLayer() = default;
    CAnimationLayer(const CAnimationLayer&) = default;
    CAnimationLayer& operator=(const CAnimationLayer&) = default;
    virtual ~CAnimationLayer() = default;

    virtual void Copy(const CAnimationLayer& other) { *this = other; }
    // Every field and the animations, in order.
    virtual bool IsEqual(const CAnimationLayer& other) const;
    virtual bool IsDifferent(const CAnimationLayer& other) const { return !IsEqual(other); }
    // Appends an `animationLayer` element; a text layer's colour is clamped into 0..1 first.
    virtual void WriteXml(pugi::xml_node parent);
    bool operator==(const CAnimationLayer& other) const { return IsEqual(other); }

    static const char* GetTagName() { return "animationLayer"; }
    // A session photo or fixed image layer (else a text layer).
    bool IsPhotoLayer() const { return photo > 0 || !filename.isEmpty(); }
    // Orders the animations by start time, end time, then description; ties keep their order.
    void SortAnimations();

    int photo = 1;
    QString filename;
    bool useProcessedPhoto = true;
    QString text;
    int pointSize = 18;
    QString fontName = QStringLiteral("Arial");
    QString alignment = QStringLiteral("left");
    double red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0;
    QString blendMode = QStringLiteral("normal");
    QList<CAnimationInstruction> animations;
};

CAnimationInstruction ReadXmlAnimation(const pugi::xml_node& element);
CAnimationLayer ReadXmlAnimationLayer(const pugi::xml_node& element);

}  // namespace tamsel::editor
