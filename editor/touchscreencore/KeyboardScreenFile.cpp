#include "editor/touchscreencore/KeyboardScreenFile.h"

#include "editor/layoutcore/LayoutCommon.h"
#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenTables.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tamsel::editor {

namespace {

// The four rectangle attributes, or nothing when one of them is missing or empty.
std::optional<CGRect> rectOf(const pugi::xml_node& e) {
    CGRect r;
    double* values[] = {&r.x, &r.y, &r.w, &r.h};
    const char* names[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        const QString t = AttrTextOr(e, names[i]);
        if (t.isEmpty()) return std::nullopt;
        *values[i] = ParseAtof(t);
    }
    return r;
}

void appendRect(pugi::xml_node e, const CGRect& r) {
    AppendAttrG(e, "x", r.x);
    AppendAttrG(e, "y", r.y);
    AppendAttrG(e, "w", r.w);
    AppendAttrG(e, "h", r.h);
}

void buildDocument(pugi::xml_document& doc, const QString& path, int timeout, const QList<CTouchscreenAction>& areas) {
    pugi::xml_node root = doc.append_child("tamsel_didav");
    AppendAttr(root, "version", programVersion);
    pugi::xml_node settings = root.append_child("keyboard_settings");
    AppendAttr(settings, "type", QFileInfo(path).completeBaseName());
    AppendAttrD(settings, "timeout", timeout);

    QList<const CTouchscreenAction*> mine;
    for (const CTouchscreenAction& a : areas)
        if (IsActionAllowedOnScreen(path, a.action, screen::Keyboard, 0)) mine.append(&a);

    for (const CTouchscreenAction* a : mine) {
        CheckboxControl c;
        RadioControl r;
        TextInputControl t;
        if (IsCheckboxAction(a->action)) {
            if (!ParseCheckboxAction(a->action, &c)) continue;
            pugi::xml_node e = settings.append_child("chkbox");
            AppendAttrFlag(e, "mandatory", c.mandatory);
            AppendAttr(e, "set", c.set);
            AppendAttr(e, "id", c.id);
            appendRect(e, a->rect);
        } else if (IsRadioAction(a->action)) {
            if (!ParseRadioAction(a->action, &r)) continue;
            pugi::xml_node e = settings.append_child("radio_btn");
            AppendAttr(e, "group", r.group);
            AppendAttr(e, "id", r.id);
            AppendAttr(e, "set", r.set);
            appendRect(e, a->rect);
        } else if (IsTextInputAction(a->action)) {
            if (!ParseTextInputAction(a->action, &t)) continue;
            pugi::xml_node e = settings.append_child("text_input");
            AppendAttr(e, "id", t.id);
            AppendAttr(e, "initialValue", t.value);
            pugi::xml_node colour = e.append_child("color");
            AppendAttrG(colour, "red", double(t.fontColor & 0xFF) / 255.0);
            AppendAttrG(colour, "green", double((t.fontColor >> 8) & 0xFF) / 255.0);
            AppendAttrG(colour, "blue", double((t.fontColor >> 16) & 0xFF) / 255.0);
            AppendAttrG(colour, "alpha", 1.0);
            AppendAttrG(e, "font_height", t.fontHeight);
            appendRect(e, a->rect);
            AppendAttr(e, "alignment",
                       t.alignment == 1   ? QStringLiteral("center")
                       : t.alignment == 2 ? QStringLiteral("right")
                                          : QStringLiteral("left"));
            AppendAttr(e, "regex", t.regex);
            AppendAttrD(e, "maxChars", std::clamp(t.maxChars, 0, 1000));
            AppendAttrFlag(e, "mandatory", t.mandatory);
        }
    }
    for (const CTouchscreenAction* a : mine) {
        if (IsCheckboxAction(a->action) || IsRadioAction(a->action) || IsTextInputAction(a->action)) continue;
        KeyControl k;
        if (!ParseKeyAction(a->action, &k)) continue;
        pugi::xml_node e = settings.append_child("key");
        AppendAttr(e, "lowercase_action", k.lower);
        AppendAttr(e, "uppercase_action", k.upper);
        appendRect(e, a->rect);
    }
}

}  // namespace

std::optional<KeyboardScreenFileContents> ReadKeyboardScreenFile(const QString& path) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (QLatin1String(root.name()) != QLatin1String("tamsel_didav")) return std::nullopt;
    const pugi::xml_node settings = root.child("keyboard_settings");
    if (!settings) return std::nullopt;

    KeyboardScreenFileContents out;
    QString timeout;
    if (AttrText(settings, "timeout", &timeout)) out.timeout = ParseAtoi(timeout);

    for (const pugi::xml_node& e : settings.children()) {
        if (e.type() != pugi::node_element) continue;
        const QLatin1String tag(e.name());
        const std::optional<CGRect> rect = rectOf(e);
        if (tag == QLatin1String("key")) {
            if (!rect) continue;
            out.areas.append(
                {*rect, MakeKeyAction(path, AttrTextOr(e, "lowercase_action"), AttrTextOr(e, "uppercase_action"))});
        } else if (tag == QLatin1String("chkbox")) {
            if (!rect) continue;
            out.areas.append({*rect, MakeCheckboxAction(path, AttrTextOr(e, "mandatory") == QLatin1String("1"),
                                                        AttrTextOr(e, "set"), AttrTextOr(e, "id"))});
        } else if (tag == QLatin1String("radio_btn")) {
            if (!rect) continue;
            out.areas.append(
                {*rect, MakeRadioAction(path, AttrTextOr(e, "set"), AttrTextOr(e, "group"), AttrTextOr(e, "id"))});
        } else if (tag == QLatin1String("text_input")) {
            const QString height = AttrTextOr(e, "font_height");
            if (!rect || height.isEmpty()) continue;
            const pugi::xml_node c = e.child("color");
            auto component = [&](const char* name) { return c ? ParseAtof(AttrTextOr(c, name)) : 0.0; };
            const quint32 colour = quint32(ColorByte(component("red"))) | quint32(ColorByte(component("green"))) << 8 |
                                   quint32(ColorByte(component("blue"))) << 16;
            const QString align = AttrTextOr(e, "alignment");
            const int alignment = align == QLatin1String("center") ? 1 : align == QLatin1String("right") ? 2 : 0;
            out.areas.append(
                {*rect, MakeTextInputAction(path, ParseAtof(height), colour, AttrTextOr(e, "id"),
                                            AttrTextOr(e, "initialValue"), alignment, AttrTextOr(e, "regex"),
                                            std::max(ParseAtoi(AttrTextOr(e, "maxChars")), 0),
                                            AttrTextOr(e, "mandatory") == QLatin1String("1"))});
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
