// Texts to and from the JSON and standard library interfaces, which keep them as UTF-8 bytes.
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tamsel {

// The UTF-8 bytes of a text as a std::string.
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The text of a string member of a JSON object; "" when json is no object, has no such member
// or the member is not a string.
QString jsonString(const nlohmann::ordered_json& json, const char* key);

}  // namespace tamsel
