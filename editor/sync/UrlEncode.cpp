/*
 * Exposes the model's UTF-8 URL encoder for QR payload parts.
 */
#include "editor/sync/UrlEncode.h"

#include "editor/model/XmlHelpers.h"

namespace tamsel {

QString QRUrlEncode(const QString& text) { return tamsel::UrlEncodeUtf8(text); }

}  // namespace tamsel
