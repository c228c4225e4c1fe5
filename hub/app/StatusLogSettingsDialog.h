// The Status Log Settings dialog: whether every log line also goes to a file, and which file.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/DialogButtons.h"

#include <QDialog>
#include <QString>

namespace tamsel::hub {

// The path rule of the dialog's OK: the message to show (and stay open), or empty with path
// amended (".log" appended unless it ends in ".log" or ".txt" in any case).
QString checkStatusLogPath(bool logStatusMsgs, QString& statusLogPath);

class CStatusLogSettingsDialog : public QDialog, public DialogButtons {
    Q_OBJECT
public:
    explicit CStatusLogSettingsDialog(QWidget* parent = nullptr);

    bool logStatusMsgs = false;
    QString statusLogPath;

    void showMembers();
    void readControls();
    int exec() override;
    // Calls f(control, member) for each control that shows a member (ControlFields.h).
    template <class F>
    void controlFields(F f);

    QCheckBox* logCheck;
    QLineEdit* pathEdit;
    QPushButton* defaultPathButton;

public slots:
    void accept() override;
    void onDefaultPath();
};

}  // namespace tamsel::hub
