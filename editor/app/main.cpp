// TamselEditor: start-up.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselEditor"));
    QDialog main;
    main.setWindowTitle(QStringLiteral("Tamsel Didav Event Editor"));
    main.show();
    return app.exec();
}
