/*
 * Builds and reads the action texts that stand for a keyboard screen's controls. The Make
 * functions turn a control's members into "S:kind:{json}" or "S:lower{|}upper", with S taken from
 * KeyboardScreenName. The Is tests tell the JSON kinds apart by their prefix alone, and the Parse
 * functions turn a text back into its control struct. GetControlDisplayText chains these to label
 * a touch area. Key sides go through escapeSide on the way in and unescapeSide on the way out, so
 * the first "{|}" in a key text is the real separator. The JSON readers take loosely typed members
 * and fall back to empty, 0 or false.
 */
#include "editor/touchscreencore/KeyboardActions.h"

#include "common/Utf8.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace tamsel::editor {

namespace {

using ojson = nlohmann::ordered_json;

const QString kSeparator = QStringLiteral("{|}");
// A "{|}" inside a key side is kept as "{", marker, "|}", and a lower-case side that begins
// like a checkbox, radio button or text input ("text:...") gets the marker in front, so that
// every key text splits back into the sides it was made of and is never taken for another
// control. The marker is a control character that neither the XML files nor the item dialogs
// can carry.
const QChar kMarker(0x1F);
const QString kEscapedSeparator = QStringLiteral("{") + kMarker + QStringLiteral("|}");

QString escapeSide(QString side, bool lower) {
    // Markers already in the side are dropped first, so every marker in the stored text is one
    // that escapeSide added and unescapeSide can remove.
    side.remove(kMarker);
    side.replace(kSeparator, kEscapedSeparator);
    if (lower && (side.startsWith(QLatin1String("chkbox:")) || side.startsWith(QLatin1String("radio:")) ||
                  side.startsWith(QLatin1String("text:"))))
        side.prepend(kMarker);
    return side;
}
QString unescapeSide(QString side) {
    // Only a leading marker is stripped, since that is the only place escapeSide prepends one; the
    // upper side never has one.
    if (side.startsWith(kMarker)) side.remove(0, 1);
    return side.replace(kEscapedSeparator, kSeparator);
}

QString prefixOf(const QString& screenPath, const char* kind) {
    // For "keyboard_email_lowercase.png" and "chkbox" this gives "keyboard_email:chkbox:".
    return KeyboardScreenName(screenPath) + QLatin1Char(':') + QLatin1String(kind) + QLatin1Char(':');
}

// The shared test of the three JSON forms: "keyboard_..." or "..<tag>.." after the first
// character, a colon after the first character, and the text from that colon on beginning with
// ":<kind>:".
bool isControl(const QString& action, const QString& tag, const QString& kind) {
    // A screen name not starting with "keyboard_" must hold the tag after its first character,
    // e.g. "survey10_keyboard:text:{...}" has "_keyboard:text" at index 8.
    if (!action.startsWith(QLatin1String("keyboard_")) && action.indexOf(tag, 1) <= 0) return false;
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    if (colon < 1) return false;
    // The JSON after the kind is not checked here, so a text of the right form with broken JSON
    // still counts as that control.
    return QStringView(action).mid(colon).startsWith(kind);
}

// The JSON object of "S:<kind>:{...}", or nothing when the text has another form or its JSON
// does not read as an object.
std::optional<ojson> controlJson(const QString& action, const char* kind) {
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    // The first colon ends the screen name; a colon at index 0 means an empty name and is refused.
    if (colon < 1) return std::nullopt;
    const QString rest = action.mid(colon + 1);
    const QString lead = QLatin1String(kind) + QLatin1Char(':');
    if (!rest.startsWith(lead)) return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing.
    ojson j = ojson::parse(utf8(rest.mid(lead.size())), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

QString text(const ojson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) return {};
    // A string is taken as it is and null reads as empty; any other value is its compact dump,
    // e.g. 5 gives "5" and true gives "true".
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_null()) return {};
    return QString::fromStdString(it->dump());
}
qint64 integer(const ojson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // A float is clamped to ±9e15 so the cast stays inside qint64, then truncated toward zero
        // (12.7 gives 12); NaN and infinity give 0.
        return std::isfinite(d) ? qint64(std::clamp(d, -9.0e15, 9.0e15)) : 0;
    }
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    // toLongLong gives 0 for a string that is not a whole number.
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).toLongLong();
    return 0;
}
bool boolean(const ojson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    // A number is true when nonzero; a string, even "true", reads as false.
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}
// Saturates instead of wrapping, e.g. 5e9 becomes INT_MAX.
int clampInt(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

}  // namespace

QString KeyboardScreenName(const QString& fileNameOrPath) {
    const QString name = QFileInfo(fileNameOrPath).completeBaseName();
    if (name.size() > 10) {
        const qsizetype cut = name.indexOf(QLatin1Char('_'), 10);
        if (cut >= 0) return name.left(cut);
    }
    return name;
}

QString MakeCheckboxAction(const QString& screenPath, bool mandatory, const QString& set, const QString& id) {
    // ordered_json keeps insertion order, which is what puts the members in the documented order.
    ojson j;
    j["id"] = utf8(id);
    j["mandatory"] = mandatory;
    j["set"] = utf8(set);
    return prefixOf(screenPath, "chkbox") + QString::fromStdString(j.dump());
}

QString MakeRadioAction(const QString& screenPath, const QString& set, const QString& group, const QString& id) {
    ojson j;
    j["id"] = utf8(id);
    j["group"] = utf8(group);
    j["set"] = utf8(set);
    return prefixOf(screenPath, "radio") + QString::fromStdString(j.dump());
}

QString MakeTextInputAction(const QString& screenPath, double fontHeightPercent, quint32 fontColor, const QString& id,
                            const QString& value, int alignment, const QString& regex, int maxChars, bool mandatory) {
    // Hundredths of a per cent, truncated; the small allowance keeps a typed 5.1 from becoming
    // 509 through the binary form of 5.1 x 100.
    const double hundredths = fontHeightPercent * 100.0;
    // The ±1e9 clamp keeps huge heights from overflowing the cast; a negative height also
    // truncates toward zero.
    const qint64 height = std::isfinite(hundredths) ? qint64(std::clamp(hundredths + 1e-7, -1.0e9, 1.0e9)) : 0;
    ojson j;
    j["id"] = utf8(id);
    j["value"] = utf8(value);
    j["fontColor"] = qint64(fontColor);
    j["fontHeight"] = height;
    j["mandatory"] = mandatory;
    j["regex"] = utf8(regex);
    j["alignment"] = alignment;
    // A negative maxChars is stored as 0.
    j["maxChars"] = std::max(maxChars, 0);
    return prefixOf(screenPath, "text") + QString::fromStdString(j.dump());
}

QString MakeKeyAction(const QString& screenPath, const QString& lower, const QString& upper) {
    // For lower "a" and upper "A" on keyboard_email this gives "keyboard_email:a{|}A".
    return KeyboardScreenName(screenPath) + QLatin1Char(':') + escapeSide(lower, true) + kSeparator +
           escapeSide(upper, false);
}

bool IsCheckboxAction(const QString& action) {
    return isControl(action, QStringLiteral("_keyboard:chkbox"), QStringLiteral(":chkbox:"));
}
bool IsRadioAction(const QString& action) {
    return isControl(action, QStringLiteral("_keyboard:radio"), QStringLiteral(":radio:"));
}
bool IsTextInputAction(const QString& action) {
    return isControl(action, QStringLiteral("_keyboard:text"), QStringLiteral(":text:"));
}

bool ParseCheckboxAction(const QString& action, CheckboxControl* out) {
    const auto j = controlJson(action, "chkbox");
    if (!j) return false;
    out->mandatory = boolean(*j, "mandatory");
    // The member order in the JSON does not matter when reading, since each member is looked up by
    // name.
    out->set = text(*j, "set");
    out->id = text(*j, "id");
    return true;
}

bool ParseRadioAction(const QString& action, RadioControl* out) {
    const auto j = controlJson(action, "radio");
    if (!j) return false;
    out->set = text(*j, "set");
    out->group = text(*j, "group");
    out->id = text(*j, "id");
    return true;
}

bool ParseTextInputAction(const QString& action, TextInputControl* out) {
    const auto j = controlJson(action, "text");
    if (!j) return false;
    out->fontColor = quint32(integer(*j, "fontColor"));
    // Undoes the ×100, e.g. 510 gives 5.1.
    out->fontHeight = double(integer(*j, "fontHeight")) / 100.0;
    out->id = text(*j, "id");
    out->value = text(*j, "value");
    out->alignment = clampInt(integer(*j, "alignment"));
    out->regex = text(*j, "regex");
    out->maxChars = clampInt(integer(*j, "maxChars"));
    out->mandatory = boolean(*j, "mandatory");
    return true;
}

bool ParseKeyAction(const QString& action, KeyControl* out) {
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    if (colon < 1) return false;
    const qsizetype bar = action.indexOf(kSeparator);
    // The colon has to come before the separator so that a screen name is present. For
    // "keyboard_email:a{|}A", colon 14 and bar 16 give screen "keyboard_email", lower "a" and
    // upper "A".
    if (bar < 0 || colon >= bar) return false;
    out->screen = action.left(colon);
    out->lower = unescapeSide(action.mid(colon + 1, bar - colon - 1));
    out->upper = unescapeSide(action.mid(bar + kSeparator.size()));
    return true;
}

QString GetControlDisplayText(const QString& screenFileName, const QString& action) {
    // The control tests run before the key split, so a control text is never shown as a key.
    if (IsCheckboxAction(action)) {
        CheckboxControl c;
        return ParseCheckboxAction(action, &c) ? QStringLiteral("chkbox id=") + c.id : action;
    }
    if (IsRadioAction(action)) {
        RadioControl r;
        return ParseRadioAction(action, &r) ? QStringLiteral("radio ") + r.group + QLatin1Char(':') + r.id : action;
    }
    if (IsTextInputAction(action)) {
        TextInputControl t;
        return ParseTextInputAction(action, &t) ? QStringLiteral("text id=") + t.id : action;
    }
    KeyControl k;
    if (!ParseKeyAction(action, &k)) return QStringLiteral("ERROR!");
    auto shown = [](const QString& side) {
        if (side.isEmpty()) return QStringLiteral("<empty>");
        if (side == QLatin1String(" ")) return QStringLiteral("<space>");
        return side;
    };
    const QString base = QFileInfo(screenFileName).completeBaseName();
    // On a lower-case screen only the lower side is shown, and on an upper-case one only the upper
    // side. Any other screen shows both, e.g. "a|A"; an empty side shows as <empty> and a single
    // blank as <space>.
    if (base.indexOf(QLatin1String("_lowercase"), 1) > 0) return shown(k.lower);
    if (base.indexOf(QLatin1String("_uppercase"), 1) > 0) return shown(k.upper);
    return shown(k.lower) + QLatin1Char('|') + shown(k.upper);
}

}  // namespace tamsel::editor
