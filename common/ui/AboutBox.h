// The About box of the suite's programs: the program's icon, "{title}, Version {version}" with
// the build date, and the copyright line with the build year.
#pragma once

#include <QDialog>

class QLabel;

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    // buildDate: the calling program's GetBuildDate(), so that each program shows its own.
    CAboutBox(const QString& title, const QString& versionText, const QString& buildDate, QWidget* parent = nullptr);
    QLabel* versionLabel;  // "{title}, Version {version}\nBuild date: {date}" filled in
    QLabel* noticeLabel;   // "{year}" filled in
};

QString AboutBoxVersionText(const QString& title, const QString& versionText, const QString& buildDate);
QString AboutBoxNoticeText(const QString& buildYear);
