// The version text every suite program shows (window titles, About boxes, the `version`
// attributes the editor writes, the cam's answer to the booth app).
//
// Public API (free functions, namespace tamsel; nothing throws):
//   QString FormatProgramVersion(quint64 fileVersion, VersionDigits digits = VersionDigits::UpToBuild)
//             of major<<48|minor<<32|build<<16|revision (GetFileVersion): "major.minor",
//             "major.minor.build" when build is not 0 and, with UpToRevision,
//             "major.minor.build.revision" when revision is not 0; 0 gives "0.0"
//   QString RunningProgramVersion(VersionDigits digits = VersionDigits::UpToBuild)
//             FormatProgramVersion of the running program's file ("1.0" when there is no
//             application object)
#pragma once

#include <QString>

namespace tamsel {

enum class VersionDigits { UpToBuild, UpToRevision };

QString FormatProgramVersion(quint64 fileVersion, VersionDigits digits = VersionDigits::UpToBuild);
QString RunningProgramVersion(VersionDigits digits = VersionDigits::UpToBuild);

}  // namespace tamsel
