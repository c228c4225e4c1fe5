#include "editor/sync/UrlEncode.h"

#include "editor/model/XmlHelpers.h"

QString QRUrlEncode(const QString& text) { return tamsel::UrlEncodeUtf8(text); }
