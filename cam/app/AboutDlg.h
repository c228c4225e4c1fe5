// TamselCam's About box.
#pragma once

#include <QDialog>

class QLabel;

namespace tamsel::cam {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QLabel* versionLabel;  // "{title}, Version {version}\nBuild date: {date}" filled in
    QLabel* noticeLabel;   // "{year}" filled in
};

QString aboutVersionText(const QString& versionText, const QString& buildDate);
QString aboutNoticeText(const QString& buildYear);

}  // namespace tamsel::cam
