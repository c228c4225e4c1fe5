// "Add Survey": the operator picks the survey fields (a checkbox, two or three radio buttons,
// a text entry with an on-screen keyboard), their ids and captions and the background; the
// dialog finds the screen folder, the screen size and the next free survey number, shows the
// tokens under which the booth app reports the answers, checks the input and has the survey
// screen generated. The profile's settings are only read. (The form's rules without the dialog:
// editor/touchscreencore/SurveyForm.h.)
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/touchscreencore/SurveyForm.h"
#include "editor/touchscreencore/SurveyGenerator.h"

#include <QDialog>
#include <QSize>

namespace tamsel::editor {

class CAddSurveyDialog : public QDialog {
    Q_OBJECT
public:
    CAddSurveyDialog(QWidget* parent, const CPhotoboothSettings& settings);

    SurveyForm form;
    QColor background = QColor(32, 32, 32);
    double opacity = 1.0;

    // Folder, size, survey number, caption and the controls (done when first shown; tests call it).
    void OnInitDialog();
    void UpdateControls();
    void OnChooseColor();
    void OnOK();

    int surveyNumber() const { return number_; }
    QSize screenSize() const { return size_; }
    QString screenFolder() const { return folder_; }

    QCheckBox* checkboxBox() const { return addCheckbox_; }
    QLineEdit* checkboxIdEdit() const { return checkboxId_; }
    QComboBox* textKindList() const { return textKind_; }
    QLineEdit* textIdEdit() const { return textId_; }
    QCheckBox* radioBox() const { return addRadio_; }
    QLineEdit* groupEdit() const { return group_; }
    QLineEdit* radioCaptionEdit(int i) const { return radioCaptions_[i]; }
    QLineEdit* opacityEdit() const { return opacity_; }
    QLabel* helpText() const { return help_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void readControls();
    void writeControls();
    void paintSwatch();

    CPhotoboothSettings settings_;
    QString folder_;
    QSize size_;
    int number_ = 1;
    bool initialised_ = false;

    QCheckBox *addCheckbox_, *checkboxMandatory_, *textMandatory_, *addRadio_;
    QLineEdit *checkboxId_, *checkboxCaption_, *textId_, *textCaption_, *group_, *opacity_;
    QLineEdit* radioCaptions_[3];
    QComboBox* textKind_;
    QLabel *swatch_, *help_;
};

}  // namespace tamsel::editor
