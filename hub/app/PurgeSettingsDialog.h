// "File Purge Settings": edits the three purge settings. The main dialog's menu command fills
// the members, runs it modally and copies them back on Accepted:
//   CPurgeSettingsDialog dlg(this); dlg.purgeFiles = ...; dlg.purgeAgeInHours = ...;
//   dlg.purgeBaseDir = ...; if (dlg.exec() == QDialog::Accepted) { lock; copy back; }
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>
#include <QString>

namespace tamsel::hub {

class CPurgeSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPurgeSettingsDialog(QWidget* parent = nullptr);

    bool purgeFiles = false;
    int purgeAgeInHours = 24;
    QString purgeBaseDir;

    int exec() override;     // shows the members
    void accept() override;  // reads and checks the controls; an age outside 1..1000 keeps it open

    // Controls (tests).
    QCheckBox* purgeCheck() const { return check_; }
    QLineEdit* ageEdit() const { return age_; }
    QLineEdit* baseDirEdit() const { return baseDir_; }
    QPushButton* defaultsButton() const { return defaults_; }

    void showMembers();   // members -> controls
    bool readControls();  // controls -> members; false (with a message) when the age is invalid
    void setDefaults();   // "Set defaults"

private:
    QCheckBox* check_;
    QLineEdit* age_;
    QLineEdit* baseDir_;
    QPushButton* defaults_;
};

}  // namespace tamsel::hub
