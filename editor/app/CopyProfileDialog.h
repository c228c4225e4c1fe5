// Copy profile: the dialog CCopyProfileDlg that copies a profile's folder into a new subfolder
// of an event folder in a worker thread (the rules and the job: editor/appcore/CopyProfile.h).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/app/CopyWorkerDialog.h"
#include "editor/appcore/CopyProfile.h"

#include <QString>

namespace tamsel::editor {

class CCopyProfileDlg : public CopyWorkerDialog {
    Q_OBJECT
public:
    explicit CCopyProfileDlg(QWidget* parent = nullptr);

    QString sourceSettingsPath;  // set by the caller
    QString eventFolder;         // set by the caller, no trailing separator
    QString sourceFolder;
    QString destinationFolder;
    QString newSettingsPath;  // after OK: the copied settings file (OK only after success)

    void OnInitDialog();
    void OnCopy();

    QLineEdit* subfolderEdit() const { return subfolder_; }
    QLabel* informationLabel() const { return information_; }
    QPushButton* copyButton() const { return copy_; }

protected:
    void showEvent(QShowEvent* e) override;
    QString abortQuestion() const override { return QStringLiteral("Abort the copying of this profile?"); }
    void onJobFinished() override;

private:
    QLabel* information_;
    QLineEdit* subfolder_;
    QPushButton* copy_;
    bool initialised_ = false;
    QString pendingSettingsPath_;
};

}  // namespace tamsel::editor
