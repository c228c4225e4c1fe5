// The About box of TamselHub.
#pragma once

#include "common/ui/AboutBox.h"

namespace tamsel::hub {

class CAboutDlg : public CAboutBox {
    Q_OBJECT
public:
    CAboutDlg(const QString& programVersion, QWidget* parent = nullptr);
};

// The two label texts with their tokens replaced.
QString aboutVersionText(const QString& programVersion, const QString& buildDate);
QString aboutNoticeText(const QString& buildYear);

}  // namespace tamsel::hub
