/*
 * Defines the program-wide editor values and the start values they hold before anything assigns
 * them; the QR caption starts at the web app address.
 */
#include "editor/shared/EditorGlobals.h"

#include "editor/model/MakerWebApp.h"

namespace tamsel::editor {

QString qrCaption = QString::fromLatin1(editor::kMakerWebAppUrl);
QString imageEditorCommandLine;
QString QRProcessingTestValue;
QString lanAddress;
QString lastImageFolder;
bool TopLeftPhotoPos = true;
bool PrintLayoutShowEffects = false;
bool PrintLayoutShowSharingCrop = false;
int PrintLayoutUndoSteps = 200;

}  // namespace tamsel::editor
