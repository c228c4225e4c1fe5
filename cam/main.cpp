// TamselCam: the camera bridge between a tethered camera and one booth iPad.
#include "cam/app/CamApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselCam"));
    QApplication::setOrganizationName(QStringLiteral("TamselSystems"));
    return tamsel::cam::runTamselCam(QApplication::arguments());
}
