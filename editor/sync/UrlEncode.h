// URL encoding of QR payload parts: forwards to the model's UrlEncodeUtf8 (letters and digits
// unchanged, everything else outside the unreserved set as %XX of its UTF-8 bytes).
#pragma once

#include <QString>

QString QRUrlEncode(const QString& text);
