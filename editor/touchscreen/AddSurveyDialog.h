// "Add Survey": the operator picks the survey fields (a checkbox, two or three radio buttons,
// a text entry with an on-screen keyboard), their ids and captions and the background; the
// dialog finds the screen folder, the screen size and the next free survey number, shows the
// tokens under which the booth app reports the answers, checks the input and has the survey
// screen generated. The profile's settings are only read.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/touchscreencore/SurveyGenerator.h"

#include <QDialog>
#include <QSize>

namespace tamsel::editor {

// Letters, digits (any script) and "_" only, and not empty.
bool IsValidSurveyId(const QString& id);
// Runs of "_" collapsed, white space trimmed, then "_" stripped from both ends.
QString NormalizeSurveyId(const QString& id);

// The next survey number of a screen folder: one more than the highest N of the
// surveyN_keyboard.xml files and surveyN_keyboard_*.png images there (1 when none), so that
// a new survey never replaces the files of another.
int NextSurveyNumber(const QString& screenFolder);
// The screen size for the survey: the profile's device screen in its orientation, or the size
// of the last ready image of the folder (names beginning "ready", any case) when there is one.
QSize SurveyScreenSize(const CPhotoboothSettings& settings, const QString& screenFolder);

// What the dialog edits, as its controls hold it.
struct SurveyForm {
    bool addCheckbox = false;
    bool checkboxMandatory = false;
    QString checkboxId = QStringLiteral("chkbox1");
    QString checkboxCaption = QStringLiteral("Checkbox caption");
    QString textKind = QStringLiteral("none");
    QString textId = QStringLiteral("text1");
    bool textMandatory = false;
    QString textCaption = QStringLiteral("Text caption");
    bool addRadio = false;
    QString groupName = QStringLiteral("choices");
    QStringList radioCaptions = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
};

// The help text under the fields: the tokens of the survey's answers, or what is wrong.
QString SurveyHelpText(const SurveyForm& form, const QString& surveyName);
// The checks of OK in their order; normalises the two ids and compacts the radio captions in
// form. Returns the refusal message, empty when the survey can be generated.
QString CheckSurveyForm(SurveyForm& form);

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
