/*
 * Shared XML plumbing for the editor's files, built on pugixml. Numbers are written with
 * std::to_chars and read with strtod_l in a cached C locale, so "." is the decimal point whatever
 * the process locale. The readers only touch the caller's value when the element or attribute is
 * present, and the writers append children and attributes. A document is parsed from bytes with
 * fixed options, then serialized through a QByteArray writer and scrubbed of characters XML 1.0
 * forbids. Only after that is it handed to the atomic file writer.
 */
#include "editor/model/XmlHelpers.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QPainter>

#include <locale.h>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace tamsel::editor {

namespace {

// Created once on first use and never freed. Every strtod_l call in this file passes it, so
// parsing ignores the process locale.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The same six characters isspace accepts in the C locale.
bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

double clamp01(double v) {
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;  // NaN stays as it is: it compares false both ways
}

// The integer at the start of s (after the skipped prefix), saturating at the int range.
int parseIntFrom(const char* p) {
    // The caller has already skipped any leading white space; a sign with no digits after it gives
    // 0.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits stop accumulating once v passes INT_MAX + 1, so v stays far inside long long. For
        // example, "99999999999" stops growing at 9999999999 and saturates to INT_MAX, while
        // "-2147483648" reaches exactly 2147483648 and negates to INT_MIN.
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A pugi output sink that appends every chunk the serializer produces to the caller's QByteArray;
// XmlDocumentBytes uses it.
struct ByteArrayWriter : pugi::xml_writer {
    QByteArray* out;
    explicit ByteArrayWriter(QByteArray* o) : out(o) {}
    void write(const void* data, size_t size) override {
        out->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

}  // namespace

// Both a null pointer and "" give a null QString.
QString toQ(const char* utf8) { return utf8 && *utf8 ? QString::fromUtf8(utf8) : QString(); }

QByteArray toU8(const QString& text) { return text.toUtf8(); }

// Writing stops at buf + 31, so the terminating NUL at *res.ptr always lands inside the 32-byte
// buffer.
void FormatG(double value, char* buf) {
    // "%g" has at most 6 significant digits: "-1.23457e+308" fits easily in 32 bytes.
    auto res = std::to_chars(buf, buf + 31, value, std::chars_format::general, 6);
    *res.ptr = 0;
}

// The long long extremes need at most 20 characters, well within the 31 allowed.
void FormatD(long long value, char* buf) {
    auto res = std::to_chars(buf, buf + 31, value);
    *res.ptr = 0;
}

QString FormatG(double value) {
    char buf[32];
    FormatG(value, buf);
    return QString::fromLatin1(buf);
}

QString FormatD(long long value) {
    char buf[32];
    FormatD(value, buf);
    return QString::fromLatin1(buf);
}

// Text with no leading number gives 0.
double ParseAtof(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return strtod_l(bytes.constData(), nullptr, cLocale());
}

int ParseAtoi(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    while (isCSpace(*p)) ++p;
    return parseIntFrom(p);
}

int ParseChildInt(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    while (*p == ' ' || *p == '\t') ++p;
    return parseIntFrom(p);
}

int TruncateToInt(double value) {
    // Comparisons are used before the cast because converting an out-of-range double to int is
    // undefined. INT_MAX is exact as a double, so 2147483647.5 clamps to INT_MAX, while -2.7
    // truncates to -2.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

QString SanitizeXmlText(const QString& text) {
    QString out = text;
    // Works on UTF-16 code units of a copy; for example, "a\x01b" becomes "a?b".
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13) c = QLatin1Char('?');
    }
    return out;
}

QImage CloneBitmap(const QImage& bitmap) {
    if (bitmap.isNull()) return {};
    QImage copy(bitmap.size(), bitmap.format() == QImage::Format_Invalid ? QImage::Format_ARGB32 : bitmap.format());
    // If the new image cannot be allocated, QImage::copy is used instead.
    if (copy.isNull()) return bitmap.copy();
    if (bitmap.format() == QImage::Format_Indexed8 || bitmap.format() == QImage::Format_Mono ||
        bitmap.format() == QImage::Format_MonoLSB) {
        return bitmap.copy();  // QPainter cannot draw into palette images
    }
    copy.fill(Qt::transparent);
    copy.setDotsPerMeterX(bitmap.dotsPerMeterX());
    copy.setDotsPerMeterY(bitmap.dotsPerMeterY());
    QPainter p(&copy);
    // Source composition writes the pixels, alpha included, as they are instead of blending them
    // over the transparent fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, bitmap);
    p.end();
    return copy;
}

QString ElementText(const pugi::xml_node& element) {
    pugi::xml_node first = element.first_child();
    if (!first) return {};
    // Fast path: a single text or CDATA child is converted directly without building a buffer.
    if ((first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) && !first.next_sibling())
        return toQ(first.value());
    QByteArray all;
    // Only direct text and CDATA children are joined, so nested elements and comments are skipped.
    // For example, <a>x<b>y</b>z</a> gives "xz".
    for (pugi::xml_node c = first; c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) all += c.value();
    return QString::fromUtf8(all);
}

QString ElementTag(const pugi::xml_node& element) { return toQ(element.name()); }

bool AttrText(const pugi::xml_node& element, const char* name, QString* value) {
    pugi::xml_attribute a = element.attribute(name);
    // An attribute that is present but empty still returns true and sets *value to an empty
    // string.
    if (!a) return false;
    *value = toQ(a.value());
    return true;
}

QString AttrTextOr(const pugi::xml_node& element, const char* name, const QString& fallback) {
    QString v;
    return AttrText(element, name, &v) ? v : fallback;
}

pugi::xml_node AppendChild(pugi::xml_node parent, const char* tag, const QString& text) {
    pugi::xml_node n = parent.append_child(tag);
    // With empty text no text node is added, so the element is saved as an empty element.
    // set_value takes its own copy of the temporary UTF-8 bytes.
    if (!text.isEmpty()) n.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
    return n;
}

pugi::xml_node AppendChildUtf8(pugi::xml_node parent, const char* tag, const char* text) {
    pugi::xml_node n = parent.append_child(tag);
    if (text && *text) n.append_child(pugi::node_pcdata).set_value(text);
    return n;
}

void AppendAttr(pugi::xml_node element, const char* name, const QString& value) {
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

void AppendAttrG(pugi::xml_node element, const char* name, double value) {
    char buf[32];
    FormatG(value, buf);
    element.append_attribute(name).set_value(buf);
}

void AppendAttrD(pugi::xml_node element, const char* name, long long value) {
    char buf[32];
    FormatD(value, buf);
    element.append_attribute(name).set_value(buf);
}

void AppendAttrFlag(pugi::xml_node element, const char* name, bool value) {
    element.append_attribute(name).set_value(value ? "1" : "0");
}

void ReadXmlAttrDouble(const pugi::xml_node& element, const char* name, double& value) {
    pugi::xml_attribute a = element.attribute(name);
    // Only a missing or empty attribute leaves value untouched. Any other text goes through
    // strtod_l, which gives 0 when no number starts the text.
    if (!a || !*a.value()) return;
    value = strtod_l(a.value(), nullptr, cLocale());
}

void ReadXmlAttrInt(const pugi::xml_node& element, const char* name, int& value) {
    pugi::xml_attribute a = element.attribute(name);
    if (!a || !*a.value()) return;
    const char* p = a.value();
    while (isCSpace(*p)) ++p;
    // An attribute holding only white space reaches here and sets value to 0.
    value = parseIntFrom(p);
}

bool ReadXmlAttrFlag(const pugi::xml_node& element, const char* name, XmlFlagRead rule) {
    switch (rule) {
    // A missing attribute gives pugi's empty value, which compares unequal to "1".
    case XmlFlagRead::One: return qstrcmp(element.attribute(name).value(), "1") == 0;
    case XmlFlagRead::NumberOne: {
        // v starts at 0, so a missing attribute reads as off. Parsing stops at the first
        // non-digit, so " 01" and "1x" both read as 1 and turn the flag on.
        int v = 0;
        ReadXmlAttrInt(element, name, v);
        return v == 1;
    }
    case XmlFlagRead::OneOrTrue: {
        QString v;
        if (!AttrText(element, name, &v)) return false;
        // The text is not trimmed, so " 1" is off while "TRUE" is on.
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    }
    // Reached only for a rule value outside the three enumerators.
    return false;
}

void ReadXmlChildInt(const pugi::xml_node& element, const char* tag, int& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    // Unlike the double reader, a present element with empty text still overwrites value, with 0.
    value = ParseChildInt(ElementText(c));
}

void ReadXmlChildDouble(const pugi::xml_node& element, const char* tag, double& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    const QByteArray t = ElementText(c).toUtf8();
    // An empty text leaves value untouched, as the attribute readers do.
    if (t.isEmpty()) return;
    value = strtod_l(t.constData(), nullptr, cLocale());
}

void ReadXmlChildString(const pugi::xml_node& element, const char* tag, QString& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    value = ElementText(c);
}

void ReadXmlChildBool(const pugi::xml_node& element, const char* tag, bool& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    // Exactly "true" after trimming, case-sensitive; "1" or "True" read as false.
    value = ElementText(c).trimmed() == QLatin1String("true");
}

void ReadXmlRect(const pugi::xml_node& element, const char* tag, CGRect& value) {
    // Each of the four attributes is read independently, so a partial element updates only the
    // fields it carries.
    if (pugi::xml_node c = element.child(tag)) ReadXmlAttrRect(c, value);
}

void ReadXmlAttrRect(const pugi::xml_node& element, CGRect& value) {
    ReadXmlAttrDouble(element, "x", value.x);
    ReadXmlAttrDouble(element, "y", value.y);
    ReadXmlAttrDouble(element, "w", value.w);
    ReadXmlAttrDouble(element, "h", value.h);
}

void ReadXmlSize(const pugi::xml_node& element, const char* tag, CGSize& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    ReadXmlAttrDouble(c, "w", value.w);
    ReadXmlAttrDouble(c, "h", value.h);
}

void ReadXmlPoint(const pugi::xml_node& element, const char* tag, CGPoint& value) {
    pugi::xml_node c = element.child(tag);
    if (!c) return;
    ReadXmlAttrDouble(c, "x", value.x);
    ReadXmlAttrDouble(c, "y", value.y);
}

void ReadXmlColor(const pugi::xml_node& element, const char* tag, double& red, double& green, double& blue,
                  double& alpha) {
    if (pugi::xml_node c = element.child(tag)) ReadXmlAttrColor(c, red, green, blue, alpha);
}

void ReadXmlAttrColor(const pugi::xml_node& element, double& red, double& green, double& blue, double& alpha) {
    ReadXmlAttrDouble(element, "red", red);
    ReadXmlAttrDouble(element, "green", green);
    ReadXmlAttrDouble(element, "blue", blue);
    ReadXmlAttrDouble(element, "alpha", alpha);
}

void ReadXmlColor(const pugi::xml_node& element, const char* tag, CGColor& value) {
    ReadXmlColor(element, tag, value.red, value.green, value.blue, value.alpha);
}

void ReadXmlStringMap(const pugi::xml_node& element, CStringMap& map) {
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        // Comments, text and processing instructions among the children are skipped.
        if (c.type() != pugi::node_element || !*c.name()) continue;
        QString key = toQ(c.name());
        // For example, <a_b>cmd</a_b> gives the key "a b". When tags repeat, the last one read
        // wins because insert replaces.
        key.replace(QLatin1Char('_'), QLatin1Char(' '));
        map.insert(key, ElementText(c));
    }
}

void WriteXmlRect(pugi::xml_node parent, const char* tag, const CGRect& value) {
    AppendAttrRect(parent.append_child(tag), value);
}

void AppendAttrRect(pugi::xml_node element, const CGRect& value) {
    AppendAttrG(element, "x", value.x);
    AppendAttrG(element, "y", value.y);
    AppendAttrG(element, "w", value.w);
    AppendAttrG(element, "h", value.h);
}

void WriteXmlSize(pugi::xml_node parent, const char* tag, const CGSize& value) {
    pugi::xml_node n = parent.append_child(tag);
    AppendAttrG(n, "w", value.w);
    AppendAttrG(n, "h", value.h);
}

void WriteXmlPoint(pugi::xml_node parent, const char* tag, const CGPoint& value) {
    pugi::xml_node n = parent.append_child(tag);
    AppendAttrG(n, "x", value.x);
    AppendAttrG(n, "y", value.y);
}

void WriteXmlColor(pugi::xml_node parent, const char* tag, double& red, double& green, double& blue, double& alpha) {
    AppendAttrColor(parent.append_child(tag), red, green, blue, alpha);
}

void ClampColor(double& red, double& green, double& blue, double& alpha) {
    red = clamp01(red);
    green = clamp01(green);
    blue = clamp01(blue);
    alpha = clamp01(alpha);
}

void AppendAttrColor(pugi::xml_node element, double& red, double& green, double& blue, double& alpha) {
    // The clamp writes back through the references, so the caller's colour is changed as well. For
    // example, a red of 1.2 is both written and left as 1. NaN passes through and is formatted by
    // to_chars.
    ClampColor(red, green, blue, alpha);
    AppendAttrG(element, "red", red);
    AppendAttrG(element, "green", green);
    AppendAttrG(element, "blue", blue);
    AppendAttrG(element, "alpha", alpha);
}

void WriteXmlColor(pugi::xml_node parent, const char* tag, CGColor& value) {
    WriteXmlColor(parent, tag, value.red, value.green, value.blue, value.alpha);
}

QByteArray XmlElementName(const QString& key) {
    if (key.isEmpty()) return {};
    QString name;
    name.reserve(key.size() + 1);
    for (QChar c : key) {
        const char16_t u = c.unicode();
        const bool ascii = u < 128;
        // Only ASCII letters, digits, "_", "-" and "." are kept; any non-ASCII letter, number or
        // combining mark is kept as well.
        const bool ok = ascii ? ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                 u == '_' || u == '-' || u == '.')
                              : (c.isLetterOrNumber() || c.isMark());
        name += ok ? c : QLatin1Char('_');
    }
    const QChar first = name.at(0);
    const bool startOk = first == QLatin1Char('_') || (first.unicode() < 128 ? first.isLetter() : first.isLetter());
    // A name must start with a letter or "_". For example, "3 Shots" becomes "3_Shots" and then
    // "_3_Shots".
    if (!startOk) name.prepend(QLatin1Char('_'));
    return name.toUtf8();
}

pugi::xml_node RootElement(const pugi::xml_node& node) {
    if (node.type() != pugi::node_document) return node;
    // Skips the declaration, comments and processing instructions ahead of the document element; a
    // document without one gives a null node.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

unsigned XmlParseOptions() {
    // Line ends are kept as written, so a text holding "\r\n" reads back unchanged.
    return (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
}

bool ParseXmlDocument(const QByteArray& data, pugi::xml_document& doc, QString* error) {
    // load_buffer works from its own copy of the bytes. encoding_auto picks the encoding from a
    // byte order mark or the declaration.
    pugi::xml_parse_result r =
        doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), XmlParseOptions(), pugi::encoding_auto);
    if (!r) {
        if (error) *error = QString::fromLatin1(r.description()) + QStringLiteral(" at offset %1").arg(r.offset);
        // Resetting means a failed parse leaves an empty document rather than a partial tree.
        doc.reset();
        return false;
    }
    return true;
}

bool LoadXmlDocument(const QString& path, pugi::xml_document& doc, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // An open failure returns before parsing, so doc keeps whatever it held before.
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    return ParseXmlDocument(data, doc, error);
}

QByteArray XmlDocumentBytes(const pugi::xml_document& doc) {
    QByteArray out("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    ByteArrayWriter w(&out);
    // format_no_declaration stops pugi from adding a second declaration after the one written by
    // hand above.
    doc.save(w, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    DropNonXmlCharacters(out);
    return out;
}

void DropNonXmlCharacters(QByteArray& text) {
    // The writer gives each control character in a text or attribute as a reference of two
    // decimal digits ("&#07;"; a "&" of the text itself becomes "&amp;"). XML 1.0 allows none
    // of them but tab, line feed and carriage return, not even as a reference: they go, as do
    // U+FFFE and U+FFFF (EF BF BE and EF BF BF, bytes no other UTF-8 sequence holds).
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // In-place compaction: the write cursor `to` never passes the read cursor i, so copying
    // forward is safe, and truncate drops the leftover tail.
    qsizetype to = 0;
    const qsizetype n = text.size();
    char* d = text.data();
    for (qsizetype i = 0; i < n;) {
        // Matches only "&#" plus exactly two digits and ";"; i + 4 < n keeps every index in range.
        // For example, "a&#07;b" becomes "ab", while "&#09;" (tab) is kept.
        if (d[i] == '&' && i + 4 < n && d[i + 1] == '#' && isDigit(d[i + 2]) && isDigit(d[i + 3]) && d[i + 4] == ';') {
            const int c = (d[i + 2] - '0') * 10 + (d[i + 3] - '0');
            if (c < 32 && c != 9 && c != 10 && c != 13) {
                i += 5;
                continue;
            }
        }
        if (d[i] == '\xEF' && i + 2 < n && d[i + 1] == '\xBF' && (d[i + 2] == '\xBE' || d[i + 2] == '\xBF')) {
            i += 3;
            continue;
        }
        d[to++] = d[i++];
    }
    text.truncate(to);
}

bool SaveXmlDocument(const QString& path, const pugi::xml_document& doc, QString* error) {
    // The whole text is built and cleaned before the file writer is called, so a failure during
    // serialization never touches the file on disk.
    return writeFileAtomically(path, XmlDocumentBytes(doc), error);
}

}  // namespace tamsel::editor
