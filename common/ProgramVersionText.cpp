/*
 * Turns a packed 64-bit file version into dotted text and applies this to the running program's
 * own file.
 */
#include "common/ProgramVersionText.h"

#include "common/Helpers.h"

#include <QCoreApplication>

namespace tamsel {

QString FormatProgramVersion(quint64 v, VersionDigits digits) {
    const unsigned major = unsigned(v >> 48) & 0xFFFF, minor = unsigned(v >> 32) & 0xFFFF,
                   build = unsigned(v >> 16) & 0xFFFF, revision = unsigned(v) & 0xFFFF;
    if (digits == VersionDigits::UpToRevision && revision != 0)
        return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
    if (build != 0) return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString RunningProgramVersion(VersionDigits digits) {
    // The version mark of the program file stands in for its version resource.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (program.isEmpty()) return QStringLiteral("1.0");
    return FormatProgramVersion(GetFileVersion(program), digits);
}

}  // namespace tamsel
