// TamselCam's About box.
#pragma once

#include "common/ui/AboutBox.h"

namespace tamsel::cam {

class CAboutDlg : public CAboutBox {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tamsel::cam
