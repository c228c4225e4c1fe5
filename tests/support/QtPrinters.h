// Readable gtest output for Qt strings and rectangles.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Bytes as text, a NUL written as \0.
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << QString::fromUtf8(b).replace(QChar(0), QStringLiteral("\\0")).toStdString() << '"';
}
// x,y widthxheight
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
