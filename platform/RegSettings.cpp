/*
 * The per-value read and write steps shared by every RegSettingsTable, kept out of the template so
 * that one copy serves all tables.
 */
#include "platform/RegSettings.h"

namespace tamsel {

std::optional<int> readRegSettingNumber(const RegKey& key, const QString& name) {
    // The stored 32 bits are taken as signed: 0xFFFFFFFF reads as -1.
    if (std::optional<std::uint32_t> v = key.dword(name)) return static_cast<std::int32_t>(*v);
    return std::nullopt;
}

std::optional<QString> readRegSettingText(const RegKey& key, const QString& name, const RegSettingTexts& texts,
                                          const RegSettingRule& rule) {
    const std::optional<RegValue> v = key.value(name);
    if (!v || (v->type != RegType::String && !(texts.expandStrings && v->type == RegType::ExpandString)))
        return std::nullopt;
    // A hex text stored without its final zero is refused only when the table asks for whole
    // texts.
    if ((texts.wholeOnly && !v->terminated) || v->text.size() > texts.longest) return std::nullopt;
    return rule.fromStore ? rule.fromStore(v->text) : std::optional<QString>(v->text);
}

std::optional<QString> trimmedUnlessBlank(const QString& stored) {
    QString t = stored.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

RegValue regSettingTextValue(const QString& value, const RegSettingRule& rule) {
    return RegValue::fromString(rule.toStore ? rule.toStore(value) : value);
}

}  // namespace tamsel
