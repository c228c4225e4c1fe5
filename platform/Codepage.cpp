/*
 * Converts between Qt's UTF-16 strings and Windows-1252 bytes, one code unit or one byte at a
 * time, through the cp1252 table lookups.
 */
#include "platform/Codepage.h"

#include "platform/Windows1252.h"

namespace tamsel {

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char c = cp1252::byteOf(u);
        // Without this skip, the low half of the pair would add a second byte for the same
        // character.
        if (c == '?' && QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;  // one '?' for a whole surrogate pair
        out += c;
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) out += QChar(cp1252::charOf(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace tamsel
