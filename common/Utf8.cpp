/*
 * Reads a string member of a JSON object as a QString from its UTF-8 bytes; anything else gives an
 * empty text.
 */
#include "common/Utf8.h"

#include <nlohmann/json.hpp>

namespace tamsel {

QString jsonString(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return {};
    const std::string& s = it->get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace tamsel
