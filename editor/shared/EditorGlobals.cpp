#include "editor/shared/EditorGlobals.h"

#include "editor/shared/MakerWebApp.h"

namespace tamsel {

QString qrCaption = QString::fromLatin1(editor::kMakerWebAppUrl);
QString imageEditorCommandLine;
QString QRProcessingTestValue;
QString lanAddress;
QString lastImageFolder;
bool TopLeftPhotoPos = true;
bool PrintLayoutShowEffects = false;
bool PrintLayoutShowSharingCrop = false;
int PrintLayoutUndoSteps = 200;

QString FormatProgramVersion(quint64 v) {
    const unsigned major = unsigned(v >> 48) & 0xFFFF, minor = unsigned(v >> 32) & 0xFFFF,
                   build = unsigned(v >> 16) & 0xFFFF;
    if (build != 0) return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

}  // namespace tamsel
