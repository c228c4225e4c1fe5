/*
 * Builds TamselCam's About box from the program title, the version text and the build date.
 */
#include "cam/app/AboutDlg.h"

#include "cam/log/CamLog.h"
#include "common/Helpers.h"

namespace tamsel::cam {

CAboutDlg::CAboutDlg(QWidget* parent) : CAboutBox(kCamTitle, programVersionText(), GetBuildDate(), parent) {}

}  // namespace tamsel::cam
