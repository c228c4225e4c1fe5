// TamselHub: start-up.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselHub"));
    QDialog main;
    main.setWindowTitle(QStringLiteral("Tamsel Hub"));
    main.show();
    return app.exec();
}
