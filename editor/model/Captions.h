// Text captions of prints (CCaption) and of burst and slideshow GIFs (CGifCaption).
#pragma once

#include <QString>
#include <pugixml.hpp>

namespace tamsel::editor {

class CCaption {
public:
    CCaption() = default;
    CCaption(const CCaption&) = default;
    CCaption& operator=(const CCaption&) = default;
    virtual ~CCaption() = default;

    // The twelve caption fields (a GIF caption's flags are not touched).
    virtual void Copy(const CCaption& other);
    virtual bool IsEqual(const CCaption& other) const;
    virtual bool IsDifferent(const CCaption& other) const { return !IsEqual(other); }
    // Clamps the colour of this object into 0..1, then appends a `caption` element.
    virtual void WriteXml(pugi::xml_node parent);

    bool operator==(const CCaption& other) const { return IsEqual(other); }

    QString text;
    int x = 0, y = 0;
    int size = 30;  // height of "M" in pixels as last measured by the editors
    int pointSize = 18;
    QString fontName = QStringLiteral("Arial");
    double angle = 0;
    QString alignment = QStringLiteral("left");
    double red = 0, green = 0, blue = 0;
    double alpha = 1.0;
};

class CGifCaption : public CCaption {
public:
    CGifCaption() = default;
    CGifCaption(const CGifCaption&) = default;
    // Copies the caption fields and the three flags.
    CGifCaption& operator=(const CGifCaption&) = default;
    ~CGifCaption() override = default;

    // The caption fields and the three flags.
    bool operator==(const CGifCaption& other) const {
        return CCaption::IsEqual(other) && intro == other.intro && body == other.body && outro == other.outro;
    }
    // The caption element with `intro`, `body`, `outro` ("1"/"0") added.
    void WriteXml(pugi::xml_node parent) override;

    bool intro = false;
    bool body = true;
    bool outro = false;
};

CCaption ReadXmlCaption(const pugi::xml_node& element);
CGifCaption ReadXmlGifCaption(const pugi::xml_node& element);

}  // namespace tamsel::editor
