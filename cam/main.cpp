// TamselCam: start-up.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselCam"));
    QDialog main;
    main.setWindowTitle(QStringLiteral("Tamsel Cam"));
    main.show();
    return app.exec();
}
