// The names the booth app gives camera settings ("1/125", "5.6", "400", "Daylight") and the
// camera's property codes for them. Each table ends with an entry whose name is empty.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tamsel::cam {

struct SettingName {
    std::uint32_t value;
    const char* name;
};

// Property codes of the settings the tables serve.
inline constexpr std::uint32_t kPropWhiteBalance = 0x106;
inline constexpr std::uint32_t kPropIso = 0x402;
inline constexpr std::uint32_t kPropAv = 0x405;
inline constexpr std::uint32_t kPropTv = 0x406;
inline constexpr std::uint32_t kPropEvfWhiteBalance = 0x502;

extern const SettingName kShutterSpeedNames[];
extern const SettingName kApertureNames[];
extern const SettingName kIsoNames[];
extern const SettingName kWhiteBalanceNames[];

// The value of the first entry whose name equals name without regard to case; nothing when the
// table lacks it. Leading or trailing blanks are not ignored.
std::optional<std::uint32_t> FindValueByName(const SettingName* table, const QString& name);

// The first name of a value in a table (for drivers that speak in names); empty when none.
QString FindNameByValue(const SettingName* table, std::uint32_t value);

}  // namespace tamsel::cam
