// The About box of TamselHub.
#pragma once

#include <QDialog>

class QLabel;

namespace tamsel::hub {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QString& programVersion, QWidget* parent = nullptr);
    QLabel* versionLabel;  // "{title}, Version {version}\nBuild date: {date}" filled in
    QLabel* noticeLabel;   // "{year}" filled in
};

// The two label texts with their tokens replaced.
QString aboutVersionText(const QString& programVersion, const QString& buildDate);
QString aboutNoticeText(const QString& buildYear);

}  // namespace tamsel::hub
