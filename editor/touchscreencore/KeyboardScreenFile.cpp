/*
 * Reads and writes a keyboard screen's XML file, converting between its elements and the
 * touch-area action texts of KeyboardActions. Each element kind has one static attribute table,
 * holding its control's members and then the x, y, w, h of its area, and that table serves both
 * reading and writing. Reading keeps only the elements that their table finds complete and turns
 * each into an area plus a rebuilt action text. Writing keeps only the areas allowed on the
 * keyboard screen. It writes checkboxes, radio buttons and text inputs in list order, then every
 * key. KeyboardScreenFileBytes and WriteKeyboardScreenFile build the same document and differ only
 * in where it goes.
 */
#include "editor/touchscreencore/KeyboardScreenFile.h"

#include "editor/layoutcore/LayoutCommon.h"
#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlAttrTable.h"
#include "editor/model/XmlHelpers.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenTables.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tamsel::editor {

namespace {

// A control as its element carries it: the control's members and its touch area.
template <class Control>
struct ControlElement : Control, CGRect {};

// The touch area's four attributes; an element that lacks one, or has it empty, is left out.
template <class E>
std::vector<XmlAttr<E>> areaAttrs() {
    constexpr XmlAttrRule<E> kRequired{.required = true};
    // The casts give each pointer to a CGRect member the type double E::*, so one table addresses
    // both the control's members and its area.
    return {{"x", static_cast<double E::*>(&CGRect::x), kRequired},
            {"y", static_cast<double E::*>(&CGRect::y), kRequired},
            {"w", static_cast<double E::*>(&CGRect::w), kRequired},
            {"h", static_cast<double E::*>(&CGRect::h), kRequired}};
}

// The attributes of each element, one table each, in the order they are written.
using CheckboxElement = ControlElement<CheckboxControl>;
using RadioElement = ControlElement<RadioControl>;
using TextInputElement = ControlElement<TextInputControl>;
using KeyElement = ControlElement<KeyControl>;

const XmlAttrTable<CheckboxElement>& checkboxAttrs() {
    using E = CheckboxElement;
    // Built once on first use and reused; the control's attributes come first, then the area.
    static const XmlAttrTable<E> table(JoinXmlAttrs<E>({
        {{"mandatory", &E::mandatory}, {"set", &E::set}, {"id", &E::id}},
        areaAttrs<E>(),
    }));
    return table;
}

const XmlAttrTable<RadioElement>& radioAttrs() {
    using E = RadioElement;
    // Group, id, set is the XML order, which differs from the id, group, set order of the radio
    // JSON; each form keeps its own order.
    static const XmlAttrTable<E> table(JoinXmlAttrs<E>({
        {{"group", &E::group}, {"id", &E::id}, {"set", &E::set}},
        areaAttrs<E>(),
    }));
    return table;
}

// The words for alignment indices 0, 1 and 2, in the same order as TextInputControl's alignment.
constexpr const char* kAlignments[] = {"left", "center", "right"};

const XmlAttrTable<TextInputElement>& textInputAttrs() {
    using E = TextInputElement;
    // Apart from the area, font_height is the only required attribute; the control's value is kept
    // under initialValue.
    static const XmlAttrTable<E> table(JoinXmlAttrs<E>({
        {{"id", &E::id}, {"initialValue", &E::value}, {"font_height", &E::fontHeight, {.required = true}}},
        areaAttrs<E>(),
        {{"alignment", &E::alignment, {.choices = kAlignments}},
         {"regex", &E::regex},
         {"maxChars", &E::maxChars},
         {"mandatory", &E::mandatory}},
    }));
    return table;
}

const XmlAttrTable<KeyElement>& keyAttrs() {
    using E = KeyElement;
    static const XmlAttrTable<E> table(JoinXmlAttrs<E>({
        {{"lowercase_action", &E::lower}, {"uppercase_action", &E::upper}},
        areaAttrs<E>(),
    }));
    return table;
}

// The text's colour, a child of the text input.
const XmlAttrTable<CGColor>& colourAttrs() {
    static const XmlAttrTable<CGColor> table(XmlColorAttrs<CGColor>());
    return table;
}

// Appends the element of a control of the list, made from the control and its touch area.
template <class E>
pugi::xml_node appendElement(pugi::xml_node settings, const char* tag, const XmlAttrTable<E>& table, E element,
                             const CGRect& area) {
    // The element is a copy, and the given area overwrites its CGRect part, so the written x, y,
    // w, h always come from the touch area.
    static_cast<CGRect&>(element) = area;
    pugi::xml_node e = settings.append_child(tag);
    table.write(e, element);
    return e;
}

void buildDocument(pugi::xml_document& doc, const QString& path, int timeout, const QList<CTouchscreenAction>& areas) {
    pugi::xml_node root = doc.append_child("tamsel_didav");
    AppendAttr(root, "version", programVersion);
    pugi::xml_node settings = root.append_child("keyboard_settings");
    // The type is the whole file base name, e.g. "keyboard_email_lowercase", not the shortened
    // screen name.
    AppendAttr(settings, "type", QFileInfo(path).completeBaseName());
    AppendAttrD(settings, "timeout", timeout);

    QList<const CTouchscreenAction*> mine;
    for (const CTouchscreenAction& a : areas)
        if (IsActionAllowedOnScreen(path, a.action, screen::Keyboard, 0)) mine.append(&a);

    for (const CTouchscreenAction* a : mine) {
        CheckboxElement c;
        RadioElement r;
        TextInputElement t;
        if (IsCheckboxAction(a->action)) {
            // A control text whose JSON does not read is skipped silently, and it is never tried
            // as a key.
            if (ParseCheckboxAction(a->action, &c)) appendElement(settings, "chkbox", checkboxAttrs(), c, a->rect);
        } else if (IsRadioAction(a->action)) {
            if (ParseRadioAction(a->action, &r)) appendElement(settings, "radio_btn", radioAttrs(), r, a->rect);
        } else if (IsTextInputAction(a->action)) {
            if (!ParseTextInputAction(a->action, &t)) continue;
            // For example, 5000 is written as 1000 and −3 as 0.
            t.maxChars = std::clamp(t.maxChars, 0, 1000);
            pugi::xml_node e = appendElement(settings, "text_input", textInputAttrs(), t, a->rect);
            CGColor colour;
            // Unpacks 0x00BBGGRR with red in the low byte, e.g. 0x0000FF00 gives green 1.0 and red
            // and blue 0.
            colour.red = double(t.fontColor & 0xFF) / 255.0;
            colour.green = double((t.fontColor >> 8) & 0xFF) / 255.0;
            colour.blue = double((t.fontColor >> 16) & 0xFF) / 255.0;
            colourAttrs().write(e.append_child("color"), colour);
        }
    }
    // The second pass puts all keys after the other controls. The control tests are repeated so
    // that no control text, even one whose JSON did not read, is written as a key.
    for (const CTouchscreenAction* a : mine) {
        if (IsCheckboxAction(a->action) || IsRadioAction(a->action) || IsTextInputAction(a->action)) continue;
        KeyElement k;
        if (ParseKeyAction(a->action, &k)) appendElement(settings, "key", keyAttrs(), k, a->rect);
    }
}

// The element's control when it has every attribute it needs.
template <class E>
std::optional<E> readElement(const pugi::xml_node& e, const XmlAttrTable<E>& table) {
    if (!table.complete(e)) return std::nullopt;
    E element;
    table.read(e, element);
    return element;
}

}  // namespace

std::optional<KeyboardScreenFileContents> ReadKeyboardScreenFile(const QString& path) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    // A wrong root or a missing keyboard_settings is treated like an unreadable file.
    if (QLatin1String(root.name()) != QLatin1String("tamsel_didav")) return std::nullopt;
    const pugi::xml_node settings = root.child("keyboard_settings");
    if (!settings) return std::nullopt;

    KeyboardScreenFileContents out;
    QString timeout;
    // Without a timeout attribute, out.timeout keeps its default.
    if (AttrText(settings, "timeout", &timeout)) out.timeout = ParseAtoi(timeout);

    for (const pugi::xml_node& e : settings.children()) {
        // Comments and text nodes are skipped, and elements with other tags fall through every
        // branch and are ignored.
        if (e.type() != pugi::node_element) continue;
        const QLatin1String tag(e.name());
        if (tag == QLatin1String("key")) {
            if (const auto k = readElement(e, keyAttrs()))
                out.areas.append({*k, MakeKeyAction(path, k->lower, k->upper)});
        } else if (tag == QLatin1String("chkbox")) {
            if (const auto c = readElement(e, checkboxAttrs()))
                out.areas.append({*c, MakeCheckboxAction(path, c->mandatory, c->set, c->id)});
        } else if (tag == QLatin1String("radio_btn")) {
            if (const auto r = readElement(e, radioAttrs()))
                out.areas.append({*r, MakeRadioAction(path, r->set, r->group, r->id)});
        } else if (tag == QLatin1String("text_input")) {
            const auto t = readElement(e, textInputAttrs());
            if (!t) continue;
            // Without a color child the text is opaque black.
            CGColor colour{0, 0, 0, 1};
            if (const pugi::xml_node c = e.child("color")) colourAttrs().read(c, colour);
            // Packs the bytes back into 0x00BBGGRR with red lowest, the inverse of the split made
            // when writing.
            const quint32 rgb = quint32(ColorByte(colour.red)) | quint32(ColorByte(colour.green)) << 8 |
                                quint32(ColorByte(colour.blue)) << 16;
            out.areas.append({*t, MakeTextInputAction(path, t->fontHeight, rgb, t->id, t->value, t->alignment, t->regex,
                                                      std::max(t->maxChars, 0), t->mandatory)});
        }
    }
    return out;
}

QByteArray KeyboardScreenFileBytes(const QString& path, int timeout, const QList<CTouchscreenAction>& areas) {
    pugi::xml_document doc;
    buildDocument(doc, path, timeout, areas);
    return XmlDocumentBytes(doc);
}

bool WriteKeyboardScreenFile(const QString& path, int timeout, const QList<CTouchscreenAction>& areas, QString* error) {
    pugi::xml_document doc;
    buildDocument(doc, path, timeout, areas);
    return SaveXmlDocument(path, doc, error);
}

}  // namespace tamsel::editor
