// TamselCam's start-up: the command line, the single-instance guard, the adapters' broadcast
// addresses, and the main window run until it closes.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QIcon;
class QLockFile;

namespace tamsel::cam {

struct CamCommandLine {
    bool simulateCamera = false;  // --simulate-camera
    bool sendTouch = false;       // --touch TEXT: hand TEXT to the running TamselCam and end
    QString touchText;
    bool help = false;  // --help
    QString error;      // an option that is not known, or one without its value
};
CamCommandLine parseCamCommandLine(const QStringList& arguments);
QString camUsageText();

// The program's icon (window, taskbar, About box).
QIcon camWindowIcon();

// The single-instance lock: held while a TamselCam runs; nothing when another holds it.
std::unique_ptr<QLockFile> acquireCamInstanceLock();

// The whole program after QApplication exists; returns the exit code.
int runTamselCam(const QStringList& arguments);

}  // namespace tamsel::cam
