// TamselEditor's program-wide values. The main window fills them from its settings when it
// opens and writes them back when it closes; start-up sets lanAddress.
#pragma once

#include <QString>

namespace tamsel::editor {

extern QString qrCaption;               // caption text of the print layouts' QR codes
extern QString imageEditorCommandLine;  // open command of the image editor ("%1" = file)
extern QString QRProcessingTestValue;   // test text of the QR processing rules
extern QString lanAddress;              // the PC's LAN address, empty when there is none
extern QString lastImageFolder;         // folder of the last image chosen in an image dialog
extern bool TopLeftPhotoPos;
extern bool PrintLayoutShowEffects;
extern bool PrintLayoutShowSharingCrop;
extern int PrintLayoutUndoSteps;  // undo steps the print layout editor keeps (at least 1)

}  // namespace tamsel::editor
