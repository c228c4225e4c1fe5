// The QString form of the percent-encoding (UrlEncoding.cpp holds the one without Qt).
#include "common/UrlEncoding.h"

#include <QString>

namespace tamsel {

QString urlEncodeUtf8(const QString& text, UrlComma comma) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromLatin1(urlEncodeUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), comma));
}

}  // namespace tamsel
