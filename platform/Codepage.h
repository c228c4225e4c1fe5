// Windows-1252, the code page the booth product's "ANSI" conversions use.
#pragma once

#include <QByteArray>
#include <QString>

namespace tamsel {

// Characters without a Windows-1252 form become '?'.
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

}  // namespace tamsel
