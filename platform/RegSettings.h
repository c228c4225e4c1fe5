// One table per program of the settings it keeps in the typed store: each entry names a stored
// value, the member it is read into and written from, and the rule it is read by. One read loop
// and one write loop serve every table.
//
// A member's type gives the stored type:
//   bool          DWORD; any non-zero value is on, written as 0 or 1
//   int           DWORD, read as a signed 32-bit number
//   std::int64_t  QWORD
//   QString       String (REG_SZ); read up to the table's longest text
// A value that is missing, of another type or too long leaves its member as it is; the member's
// initialiser in the settings struct is its default. Values that are not one member (a window
// rectangle stored in four parts, say) are read and written by an accessor pair.
#pragma once

#include "platform/RegStore.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tamsel {

// How one value is read and written beyond what its type gives.
struct RegSettingRule {
    // Read when stored, never written (values an operator sets by hand).
    bool readOnly = false;
    // Set to its default before reading, so that a value not stored leaves the default rather
    // than what the member held.
    bool resetFirst = false;
    // Numbers: the range a number must lie in after reading (checked also when nothing was
    // stored). Outside it, the number becomes its default, or the nearer limit when
    // clampToRange is set.
    int low = INT_MIN;
    int high = INT_MAX;
    bool clampToRange = false;
    // Texts: what a stored text becomes (nullopt: the member keeps its value), and what a member
    // is stored as. Null: taken and stored as they are.
    std::optional<QString> (*fromStore)(const QString& stored) = nullptr;
    QString (*toStore)(const QString& value) = nullptr;
};

// Rules several tables share; a number outside its range becomes its default.
inline constexpr RegSettingRule kReadOnlySetting{.readOnly = true};
inline constexpr RegSettingRule kNotNegativeSetting{.low = 0};
inline constexpr RegSettingRule kAtLeastOneSetting{.low = 1};
inline constexpr RegSettingRule kPortSetting{.low = 1, .high = 65535};

// A text without the blanks around it; nothing (the member keeps its value) when it is blank.
std::optional<QString> trimmedUnlessBlank(const QString& stored);
// Read when stored, never written, taken trimmed unless blank (hosts and files an operator sets
// by hand).
inline constexpr RegSettingRule kReadOnlyTrimmedText{.readOnly = true, .fromStore = trimmedUnlessBlank};

// Reading and writing of a value that is not a single member.
template <class S>
struct RegSettingAccessor {
    void (*read)(const RegKey& key, S& settings) = nullptr;
    void (*write)(const S& settings, RegValueMap& values) = nullptr;
};

template <class S>
struct RegSetting {
    using Target = std::variant<bool S::*, int S::*, std::int64_t S::*, QString S::*, RegSettingAccessor<S>>;
    // The stored name; for an accessor, a description of the names it covers.
    const char* name;
    Target target;
    RegSettingRule rule = {};
};

// How a table reads its texts.
struct RegSettingTexts {
    qsizetype longest = 102400;  // longer texts leave the member as it is
    bool expandStrings = false;  // also take expandable strings (REG_EXPAND_SZ), unexpanded
    // Leave the member when the stored text is not whole (RegValue::terminated: a hex form of odd
    // length or without its zero character, as other software may store it).
    bool wholeOnly = false;
};

// Texts of any length, expandable ones unexpanded (values only read, set by hand).
inline constexpr RegSettingTexts kAnyLengthTexts{.longest = std::numeric_limits<qsizetype>::max(),
                                                 .expandStrings = true};

// The per-value steps of the loops (one copy for every table).
std::optional<int> readRegSettingNumber(const RegKey& key, const QString& name);
std::optional<QString> readRegSettingText(const RegKey& key, const QString& name, const RegSettingTexts& texts,
                                          const RegSettingRule& rule);
RegValue regSettingTextValue(const QString& value, const RegSettingRule& rule);

template <class S>
class RegSettingsTable {
public:
    explicit RegSettingsTable(std::vector<RegSetting<S>> entries, RegSettingTexts texts = {})
        : entries_(std::move(entries)), texts_(texts) {}

    // Reads every value of the table from key into settings.
    void read(const RegKey& key, S& settings) const {
        std::optional<S> defaults;  // built only when a rule needs one
        auto defaultOf = [&](auto member) {
            if (!defaults) defaults.emplace();
            return (*defaults).*member;
        };
        for (const RegSetting<S>& e : entries_) {
            const QString name = QString::fromLatin1(e.name);
            std::visit(
                [&](auto target) {
                    using T = decltype(target);
                    if constexpr (std::is_same_v<T, RegSettingAccessor<S>>) {
                        target.read(key, settings);
                    } else {
                        if (e.rule.resetFirst) settings.*target = defaultOf(target);
                        if constexpr (std::is_same_v<T, bool S::*>) {
                            if (std::optional<int> v = readRegSettingNumber(key, name)) settings.*target = *v != 0;
                        } else if constexpr (std::is_same_v<T, int S::*>) {
                            int& value = settings.*target;
                            if (std::optional<int> v = readRegSettingNumber(key, name)) value = *v;
                            if (value < e.rule.low || value > e.rule.high)
                                value = e.rule.clampToRange ? std::clamp(value, e.rule.low, e.rule.high)
                                                            : defaultOf(target);
                        } else if constexpr (std::is_same_v<T, std::int64_t S::*>) {
                            if (std::optional<std::uint64_t> v = key.qword(name))
                                settings.*target = static_cast<std::int64_t>(*v);
                        } else {
                            if (std::optional<QString> v = readRegSettingText(key, name, texts_, e.rule))
                                settings.*target = *v;
                        }
                    }
                },
                e.target);
        }
    }

    // Every value the table writes (all but the read-only ones).
    RegValueMap values(const S& settings) const {
        RegValueMap out;
        for (const RegSetting<S>& e : entries_) {
            if (e.rule.readOnly) continue;
            const QString name = QString::fromLatin1(e.name);
            std::visit(
                [&](auto target) {
                    using T = decltype(target);
                    if constexpr (std::is_same_v<T, RegSettingAccessor<S>>)
                        target.write(settings, out);
                    else if constexpr (std::is_same_v<T, bool S::*>)
                        out[name] = RegValue::fromDword(settings.*target ? 1u : 0u);
                    else if constexpr (std::is_same_v<T, int S::*>)
                        out[name] = RegValue::fromDword(static_cast<std::uint32_t>(settings.*target));
                    else if constexpr (std::is_same_v<T, std::int64_t S::*>)
                        out[name] = RegValue::fromQword(static_cast<std::uint64_t>(settings.*target));
                    else
                        out[name] = regSettingTextValue(settings.*target, e.rule);
                },
                e.target);
        }
        return out;
    }

    // Writes every value in one store write; false when the store could not be written.
    bool write(RegKey& key, const S& settings) const { return key.setValues(values(settings)); }

    // read and write on the key at keyPath; false when it cannot be opened (or written).
    bool readKey(const QString& keyPath, S& settings) const {
        const RegKey key = RegKey::open(keyPath);
        if (!key.isValid()) return false;
        read(key, settings);
        return true;
    }
    bool writeKey(const QString& keyPath, const S& settings) const {
        RegKey key = RegKey::open(keyPath);
        return key.isValid() && write(key, settings);
    }

private:
    std::vector<RegSetting<S>> entries_;
    RegSettingTexts texts_;
};

}  // namespace tamsel
