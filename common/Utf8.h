// The UTF-8 bytes of a text as a std::string, for the JSON and standard library interfaces.
#pragma once

#include <QString>

#include <string>

namespace tamsel {

inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace tamsel
