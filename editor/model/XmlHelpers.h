// The small vocabulary every editor XML file shares: geometry value types, the readers and
// writers of numbers, flags, texts, rectangles, sizes, points and colours, text clean-up,
// document loading and atomic saving, URL encoding and a bitmap copy.
//
// Numbers are written with "%g" ("." as decimal point, whatever the process locale) and
// read with the C library's atof/atoi rules in the C locale. Readers never fail: a missing
// element or attribute leaves the caller's value as it was.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

#include <pugixml.hpp>

namespace tamsel::editor {

// Rectangle: x, y (top-left or centre, as the owner says), width, height.
struct CGRect {
    double x = 0, y = 0, w = 0, h = 0;
    CGRect() = default;
    CGRect(double x_, double y_, double w_, double h_) : x(x_), y(y_), w(w_), h(h_) {}
    bool operator==(const CGRect&) const = default;
};

struct CGSize {
    double w = 0, h = 0;
    CGSize() = default;
    CGSize(double w_, double h_) : w(w_), h(h_) {}
    bool operator==(const CGSize&) const = default;
};

struct CGPoint {
    double x = 0, y = 0;
    bool operator==(const CGPoint&) const = default;
};

// A colour, each component meant to lie in 0..1 (alpha 1 = opaque).
struct CGColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const CGColor&) const = default;
};

using CStringMap = QMap<QString, QString>;

// ---- Text and number forms -------------------------------------------------------------

QString toQ(const char* utf8);
QByteArray toU8(const QString& text);

// "%g" with "." as decimal point (six significant digits, exponent form when needed).
QString FormatG(double value);
// "%d".
QString FormatD(long long value);
// The same forms into a caller's buffer (at least 32 bytes), NUL-terminated.
void FormatG(double value, char* buf);
void FormatD(long long value, char* buf);
// atof in the C locale: leading white space, sign, digits, fraction, exponent (also hex,
// inf, nan); stops at the first character that does not fit; no number gives 0.
double ParseAtof(const QString& text);
// atoi: leading white space, optional sign, decimal digits; no digits give 0. Values
// beyond the int range saturate.
int ParseAtoi(const QString& text);
// The integer form of element texts: only blanks and tabs are skipped before the number.
int ParseChildInt(const QString& text);
// Truncates toward zero into the int range (NaN gives 0).
int TruncateToInt(double value);

// Every character 0..31 except TAB, LF and CR becomes "?".
QString SanitizeXmlText(const QString& text);

// A deep copy of an image (same size, format and pixels) so no file stays bound to it.
QImage CloneBitmap(const QImage& bitmap);

// ---- Element access -----------------------------------------------------------------

// The element's text (empty when it has none).
QString ElementText(const pugi::xml_node& element);
QString ElementTag(const pugi::xml_node& element);
// The attribute's text into *value; false (value untouched) when the attribute is absent.
bool AttrText(const pugi::xml_node& element, const char* name, QString* value);
QString AttrTextOr(const pugi::xml_node& element, const char* name, const QString& fallback = {});

// Appends a child with a text (no sanitizing) and returns it.
pugi::xml_node AppendChild(pugi::xml_node parent, const char* tag, const QString& text = {});
// Appends a child whose text is already UTF-8.
pugi::xml_node AppendChildUtf8(pugi::xml_node parent, const char* tag, const char* text);
void AppendAttr(pugi::xml_node element, const char* name, const QString& value);
void AppendAttrG(pugi::xml_node element, const char* name, double value);
void AppendAttrD(pugi::xml_node element, const char* name, long long value);
void AppendAttrFlag(pugi::xml_node element, const char* name, bool value);  // "1"/"0"

// ---- Readers ---------------------------------------------------------------------------

void ReadXmlAttrDouble(const pugi::xml_node& element, const char* name, double& value);
void ReadXmlAttrInt(const pugi::xml_node& element, const char* name, int& value);
// How a flag attribute reads as on.
enum class XmlFlagRead {
    One,        // exactly "1"
    NumberOne,  // a whole number that reads as 1 (" 1", "01")
    OneOrTrue,  // "1", or "true" in any case
};
// Whether the flag attribute is on (absent: off).
bool ReadXmlAttrFlag(const pugi::xml_node& element, const char* name, XmlFlagRead rule);
void ReadXmlChildInt(const pugi::xml_node& element, const char* tag, int& value);
void ReadXmlChildDouble(const pugi::xml_node& element, const char* tag, double& value);
void ReadXmlChildString(const pugi::xml_node& element, const char* tag, QString& value);
void ReadXmlChildBool(const pugi::xml_node& element, const char* tag, bool& value);
void ReadXmlRect(const pugi::xml_node& element, const char* tag, CGRect& value);
// The same "x", "y", "w", "h" as attributes of the element itself.
void ReadXmlAttrRect(const pugi::xml_node& element, CGRect& value);
void ReadXmlSize(const pugi::xml_node& element, const char* tag, CGSize& value);
void ReadXmlPoint(const pugi::xml_node& element, const char* tag, CGPoint& value);
void ReadXmlColor(const pugi::xml_node& element, const char* tag, CGColor& value);
void ReadXmlColor(const pugi::xml_node& element, const char* tag, double& red, double& green, double& blue,
                  double& alpha);
// The same four values ("red", "green", "blue", "alpha") as attributes of the element itself;
// an absent or unreadable one leaves its value as it is.
void ReadXmlAttrColor(const pugi::xml_node& element, double& red, double& green, double& blue, double& alpha);
// Every child with a non-empty tag: key = tag with "_" turned into " ", value = its text.
// Existing entries with the same key are replaced; the map is not emptied first.
void ReadXmlStringMap(const pugi::xml_node& element, CStringMap& map);

// ---- Writers ---------------------------------------------------------------------------

void WriteXmlRect(pugi::xml_node parent, const char* tag, const CGRect& value);
// Appends "x", "y", "w", "h" as attributes of the element.
void AppendAttrRect(pugi::xml_node element, const CGRect& value);
void WriteXmlSize(pugi::xml_node parent, const char* tag, const CGSize& value);
void WriteXmlPoint(pugi::xml_node parent, const char* tag, const CGPoint& value);
// Clamps the caller's four values into 0..1, then writes them.
void WriteXmlColor(pugi::xml_node parent, const char* tag, CGColor& value);
void WriteXmlColor(pugi::xml_node parent, const char* tag, double& red, double& green, double& blue, double& alpha);
// Clamps the caller's four values into 0..1, then appends them as attributes of the element.
void AppendAttrColor(pugi::xml_node element, double& red, double& green, double& blue, double& alpha);
// Clamps the four values into 0..1 (NaN stays).
void ClampColor(double& red, double& green, double& blue, double& alpha);
// An element name the XML writer can hold: spaces and other characters not allowed in a
// name become "_", and a name that cannot start an element gets a leading "_". Empty stays
// empty.
QByteArray XmlElementName(const QString& key);

// The document element when given a whole document, else the node itself.
pugi::xml_node RootElement(const pugi::xml_node& node);

// ---- Documents -------------------------------------------------------------------------

// The parse options of every editor XML reader (whitespace-only text kept when it is the
// element's only content; line ends kept as they are).
unsigned XmlParseOptions();
// Loads and parses an XML file. On failure returns false and sets *error to a short reason.
bool LoadXmlDocument(const QString& path, pugi::xml_document& doc, QString* error = nullptr);
bool ParseXmlDocument(const QByteArray& data, pugi::xml_document& doc, QString* error = nullptr);
// The document as UTF-8 text with an XML declaration, tab-indented. Characters XML 1.0 does
// not allow (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF) are left out.
QByteArray XmlDocumentBytes(const pugi::xml_document& doc);
// Removes from a written XML text what XML 1.0 does not allow: the writer's references to
// control characters other than tab, line feed and carriage return, and U+FFFE and U+FFFF.
void DropNonXmlCharacters(QByteArray& text);
// Writes the document to a temporary file beside path and renames it into place.
bool SaveXmlDocument(const QString& path, const pugi::xml_document& doc, QString* error = nullptr);

}  // namespace tamsel::editor
