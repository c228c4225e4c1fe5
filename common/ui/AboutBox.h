// The About box of the suite's programs: the program's icon, "{title}, Version {version}" with
// the build date (or the program's own first line), and the copyright line with the build year.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>

namespace tamsel {

// The first line most programs show; {title}, {version} and {date} are filled in.
inline const QString kAboutBoxVersionLine = QStringLiteral("{title}, Version {version}\nBuild date: {date}");

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    // buildDate: the calling program's GetBuildDate(), so that each program shows its own.
    // versionLine: the pattern of the first line (see kAboutBoxVersionLine).
    CAboutBox(const QString& title, const QString& versionText, const QString& buildDate, QWidget* parent = nullptr,
              const QString& versionLine = kAboutBoxVersionLine);
    QLabel* versionLabel;  // versionLine filled in
    QLabel* noticeLabel;   // "{year}" filled in
};

QString AboutBoxVersionText(const QString& title, const QString& versionText, const QString& buildDate,
                            const QString& versionLine = kAboutBoxVersionLine);
QString AboutBoxNoticeText(const QString& buildYear);

}  // namespace tamsel
