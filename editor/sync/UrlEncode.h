// URL encoding of QR payload parts: the model's UrlEncodeUtf8 (letters and digits unchanged,
// other characters as %XX of their UTF-8 bytes; hex text passes unchanged).
#pragma once

#include <QString>

namespace tamsel {

QString QRUrlEncode(const QString& text);

}  // namespace tamsel
