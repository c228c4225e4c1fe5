// The form of "Add Survey" without its dialog: the survey fields chosen, the rules of their ids,
// the next free survey number and the screen size of a profile's screen folder, the tokens under
// which the booth app reports the answers, and the checks of OK.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace tamsel::editor {

class CPhotoboothSettings;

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

}  // namespace tamsel::editor
