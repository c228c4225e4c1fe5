// The objects of a print layout that share a base: the photo slot and the QR code.
#pragma once

#include <QString>
#include <pugixml.hpp>

namespace tamsel::editor {

// Base of the print layout objects: the centre (x, y), size and rotation (degrees, about
// the centre) on the print, in pixels. Writes nothing itself.
class CPrintLayoutObject {
public:
    virtual ~CPrintLayoutObject() = default;
    virtual void WriteXml(pugi::xml_node parent) {}
    bool operator==(const CPrintLayoutObject&) const = default;

    double x = 0, y = 0, w = 0, h = 0;
    double angle = 0;

    // The placement as the attributes "x", "y", "w", "h" and "angle" of the object's element;
    // reading leaves a value whose attribute is absent or unreadable as it is.
    void ReadXmlPlacement(const pugi::xml_node& element);
    void AppendXmlPlacement(pugi::xml_node element) const;

protected:
    CPrintLayoutObject() = default;
    CPrintLayoutObject(const CPrintLayoutObject&) = default;
    CPrintLayoutObject& operator=(const CPrintLayoutObject&) = default;
};

// A photo slot: a session photo (number) or a fixed image (name) with its look.
class CPhoto : public CPrintLayoutObject {
public:
    CPhoto() = default;
    CPhoto(const CPhoto&) = default;
    CPhoto& operator=(const CPhoto&) = default;
    ~CPhoto() override = default;

    void Copy(const CPhoto& other) { *this = other; }
    // True when any field differs (colorAlpha included).
    bool IsDifferent(const CPhoto& other) const { return !(*this == other); }
    bool operator==(const CPhoto&) const = default;

    // Appends a `photo` element.
    void WriteXml(pugi::xml_node parent) override;

    int number = 0;
    QString name;
    QString suffix;
    double saturation = 1.0, contrast = 1.0, vibrance = 1.0;
    double alpha = 1.0;
    QString blendMode = QStringLiteral("normal");
    bool colorize = false;
    double red = 1.0, green = 1.0, blue = 1.0;
    double colorAlpha = 1.0;  // not stored in the file
    bool blur = false;
    double blurRadius = 10.0;
    bool motionBlur = false;
    double motionBlurRadius = 20.0;
    double motionBlurAngle = 0;
    bool mirror = false;
    int filter = 0;
    bool original = false;
    bool crop = false;
    double cropX = 0, cropY = 0, cropW = 100, cropH = 100;
};

// A square QR code on the print: w = h = the larger of w and 25 after reading and writing.
class CQRCode : public CPrintLayoutObject {
public:
    CQRCode() = default;
    CQRCode(const CQRCode&) = default;
    CQRCode& operator=(const CQRCode&) = default;
    ~CQRCode() override = default;
    bool operator==(const CQRCode&) const = default;

    // Squares the object (w = h = max(w, 25)), then appends a `QR_code` element.
    void WriteXml(pugi::xml_node parent) override;

    QString text;
};

CPhoto ReadXmlPhoto(const pugi::xml_node& element);
CQRCode ReadXmlQRCode(const pugi::xml_node& element);

}  // namespace tamsel::editor
