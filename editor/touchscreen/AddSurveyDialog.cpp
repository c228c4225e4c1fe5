/*
 * Runs the Add Survey dialog. Its widgets are built in the constructor, but the screen folder,
 * screen size and survey number are looked up only on first show, through OnInitDialog. The public
 * form, background and opacity members hold the values. writeControls copies form into the widgets
 * and readControls copies them back. UpdateControls re-reads the widgets on each relevant edit to
 * enable the matching fields and refresh the help text. OnOK checks the opacity and the form,
 * fills SurveyInputs from them and from the looked-up folder, size and number, and then calls
 * GenerateSurvey.
 */
#include "editor/touchscreen/AddSurveyDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/layout/DialogFields.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/TouchscreenItemDialogs.h"
#include "editor/touchscreencore/TouchscreenDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

CAddSurveyDialog::CAddSurveyDialog(QWidget* parent, const CPhotoboothSettings& settings)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(QStringLiteral("Add Survey"));
    auto* layout = new QVBoxLayout(this);
    // Gives an edit an object name and refreshes the controls on each user keystroke. textEdited
    // fires only for typing, not for setText, so writeControls does not trigger it. Only the
    // checkbox id, checkbox caption, group and text id edits pass through here, so typing in a
    // radio caption, the text caption or the opacity does not refresh the help text.
    auto named = [this](QLineEdit* e, const char* name) {
        e->setObjectName(QLatin1String(name));
        connect(e, &QLineEdit::textEdited, this, &CAddSurveyDialog::UpdateControls);
        return e;
    };

    auto* checkGroup = new QGroupBox(QStringLiteral("Checkbox"), this);
    auto* checkLayout = new QGridLayout(checkGroup);
    addCheckbox_ = new QCheckBox(QStringLiteral("Add checkbox, id:"), this);
    addCheckbox_->setObjectName(QStringLiteral("addCheckbox"));
    checkboxId_ = named(new QLineEdit(this), "checkboxId");
    checkboxMandatory_ = new QCheckBox(QStringLiteral("Mandatory (checkbox must be selected)"), this);
    checkboxMandatory_->setObjectName(QStringLiteral("checkboxMandatory"));
    checkboxCaption_ = named(new QLineEdit(this), "checkboxCaption");
    checkLayout->addWidget(addCheckbox_, 0, 0);
    checkLayout->addWidget(checkboxId_, 0, 1);
    checkLayout->addWidget(checkboxMandatory_, 1, 0, 1, 2);
    checkLayout->addWidget(new QLabel(QStringLiteral("Caption:"), this), 2, 0);
    checkLayout->addWidget(checkboxCaption_, 2, 1);
    layout->addWidget(checkGroup);

    auto* radioGroup = new QGroupBox(QStringLiteral("Radio buttons"), this);
    auto* radioLayout = new QGridLayout(radioGroup);
    addRadio_ = new QCheckBox(QStringLiteral("Add radio buttons, group name:"), this);
    addRadio_->setObjectName(QStringLiteral("addRadio"));
    group_ = named(new QLineEdit(this), "group");
    radioLayout->addWidget(addRadio_, 0, 0);
    radioLayout->addWidget(group_, 0, 1);
    // Three radio caption rows, labelled 1: to 3:, sit in grid rows 1 to 3 under the group row.
    // readControls, writeControls and UpdateControls use the same fixed count of three.
    for (int i = 0; i < 3; ++i) {
        radioCaptions_[i] = new QLineEdit(this);
        radioCaptions_[i]->setObjectName(QStringLiteral("radioCaption%1").arg(i + 1));
        radioLayout->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), this), i + 1, 0, Qt::AlignRight);
        radioLayout->addWidget(radioCaptions_[i], i + 1, 1);
    }
    layout->addWidget(radioGroup);

    auto* textGroup = new QGroupBox(QStringLiteral("Text entry"), this);
    auto* textLayout = new QFormLayout(textGroup);
    textKind_ = new QComboBox(this);
    textKind_->setObjectName(QStringLiteral("textKind"));
    // These item texts are the values stored in form.textKind. writeControls finds the item by
    // this text and UpdateControls compares against none and autoemail, so renaming an item
    // changes those checks.
    textKind_->addItems(
        {QStringLiteral("none"), QStringLiteral("normal"), QStringLiteral("autoemail"), QStringLiteral("email")});
    textId_ = named(new QLineEdit(this), "textId");
    textMandatory_ = new QCheckBox(QStringLiteral("Mandatory (text field must not be empty)"), this);
    textMandatory_->setObjectName(QStringLiteral("textMandatory"));
    textCaption_ = new QLineEdit(this);
    textCaption_->setObjectName(QStringLiteral("textCaption"));
    textLayout->addRow(QStringLiteral("Keyboard:"), textKind_);
    textLayout->addRow(QStringLiteral("Id:"), textId_);
    textLayout->addRow(QString(), textMandatory_);
    textLayout->addRow(QStringLiteral("Caption:"), textCaption_);
    layout->addWidget(textGroup);

    auto* look = new QFormLayout;
    QPushButton* choose = nullptr;
    QHBoxLayout* colourRow = MakeColourRow(this, &swatch_, &choose);
    opacity_ = new QLineEdit(this);
    opacity_->setObjectName(QStringLiteral("opacity"));
    look->addRow(QStringLiteral("Background colour:"), colourRow);
    look->addRow(QStringLiteral("Opacity (0 to 1):"), opacity_);
    layout->addLayout(look);

    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("helpText"));
    help_->setWordWrap(true);
    help_->setMinimumHeight(60);
    help_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(help_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &CAddSurveyDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // choose is filled in by MakeColourRow above, so this connection has to come after that call.
    connect(choose, &QPushButton::clicked, this, &CAddSurveyDialog::OnChooseColor);
    connect(addCheckbox_, &QCheckBox::clicked, this, &CAddSurveyDialog::UpdateControls);
    connect(addRadio_, &QCheckBox::clicked, this, &CAddSurveyDialog::UpdateControls);
    connect(textKind_, &QComboBox::activated, this, &CAddSurveyDialog::UpdateControls);
    setMinimumWidth(520);
}

// initialised_ limits the lookup to the first show, so hiding and re-showing the dialog keeps the
// same survey number and the current edits.
void CAddSurveyDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

void CAddSurveyDialog::OnInitDialog() {
    initialised_ = true;
    // The size depends on the folder and the number is the next free one in that folder, so the
    // folder has to be found first.
    folder_ = TouchscreenScreenFolder(settings_);
    size_ = SurveyScreenSize(settings_, folder_);
    number_ = NextSurveyNumber(folder_);
    setWindowTitle(QStringLiteral("Add Survey %1").arg(number_));
    paintSwatch();
    // writeControls has to come before UpdateControls, because UpdateControls begins with
    // readControls, which would otherwise overwrite form with the widgets' empty defaults.
    writeControls();
    UpdateControls();
}

void CAddSurveyDialog::readControls() {
    form.addCheckbox = addCheckbox_->isChecked();
    form.checkboxMandatory = checkboxMandatory_->isChecked();
    form.checkboxId = checkboxId_->text();
    form.checkboxCaption = checkboxCaption_->text();
    form.textKind = textKind_->currentText();
    form.textId = textId_->text();
    form.textMandatory = textMandatory_->isChecked();
    form.textCaption = textCaption_->text();
    form.addRadio = addRadio_->isChecked();
    form.groupName = group_->text();
    for (int i = 0; i < 3; ++i) form.radioCaptions[i] = radioCaptions_[i]->text();
}

void CAddSurveyDialog::writeControls() {
    addCheckbox_->setChecked(form.addCheckbox);
    checkboxMandatory_->setChecked(form.checkboxMandatory);
    checkboxId_->setText(form.checkboxId);
    checkboxCaption_->setText(form.checkboxCaption);
    // findText gives -1 when form.textKind is not one of the four items, which leaves no current
    // item. readControls then reads an empty kind, which counts as neither none nor autoemail, so
    // all the text fields are enabled.
    textKind_->setCurrentIndex(textKind_->findText(form.textKind));
    textId_->setText(form.textId);
    textMandatory_->setChecked(form.textMandatory);
    textCaption_->setText(form.textCaption);
    addRadio_->setChecked(form.addRadio);
    group_->setText(form.groupName);
    // value(i) yields an empty string when form.radioCaptions holds fewer than i+1 entries.
    for (int i = 0; i < 3; ++i) radioCaptions_[i]->setText(form.radioCaptions.value(i));
    // Formats with up to 15 significant digits, so 1.0 shows as 1 and 0.5 as 0.5.
    opacity_->setText(QString::number(opacity, 'g', 15));
}

// Reads the widgets into form first, so the enabling and the help text always follow what is on
// screen.
void CAddSurveyDialog::UpdateControls() {
    readControls();
    for (QWidget* w : std::initializer_list<QWidget*>{checkboxMandatory_, checkboxId_, checkboxCaption_})
        w->setEnabled(form.addCheckbox);
    group_->setEnabled(form.addRadio);
    for (QLineEdit* e : radioCaptions_) e->setEnabled(form.addRadio);
    // none disables the id, the caption and the mandatory box. autoemail disables only the id, so
    // with autoemail the caption and the mandatory box stay enabled.
    const bool none = form.textKind == QLatin1String("none");
    textId_->setEnabled(!none && form.textKind != QLatin1String("autoemail"));
    textCaption_->setEnabled(!none);
    textMandatory_->setEnabled(!none);
    // The help text is built from form and the token prefix survey<number>, for example survey3
    // for survey number 3.
    help_->setText(SurveyHelpText(form, QStringLiteral("survey%1").arg(number_)));
}

void CAddSurveyDialog::paintSwatch() { PaintSwatch(swatch_, background); }

void CAddSurveyDialog::OnChooseColor() {
    // A cancelled choice leaves background unchanged. An accepted one is forced opaque, because
    // the see-through amount is passed separately as opacity.
    if (const auto chosen = ChooseColor(this, background)) {
        background = *chosen;
        background.setAlpha(255);
        paintSwatch();
    }
}

void CAddSurveyDialog::OnOK() {
    readControls();
    // Opacity has to parse and lie between 0 and 1 before it is written to opacity; if not, the
    // dialog stays open.
    DialogFields opacityField(this);
    opacityField.addDouble(opacity_, &opacity, 0, 1);
    if (!opacityField.store()) return;
    // A non-empty refusal keeps the dialog open. The id edits are refreshed from form before the
    // warning, so they show what form holds.
    const QString refusal = CheckSurveyForm(form);
    if (!refusal.isEmpty()) {
        checkboxId_->setText(form.checkboxId);
        textId_->setText(form.textId);
        showMessage(this, EditorTitle(), refusal, MbIcon::Warning);
        return;
    }
    SurveyInputs in;
    in.number = number_;
    in.width = size_.width();
    in.height = size_.height();
    in.screenFolder = folder_;
    in.textKind = form.textKind;
    in.textId = form.textId;
    in.textCaption = form.textCaption;
    in.textMandatory = form.textMandatory;
    in.addCheckbox = form.addCheckbox;
    in.checkboxId = form.checkboxId;
    in.checkboxCaption = form.checkboxCaption;
    in.checkboxMandatory = form.checkboxMandatory;
    in.addRadio = form.addRadio;
    in.groupName = form.groupName;
    in.radioCaptions = form.radioCaptions;
    in.background = background;
    in.opacity = opacity;
    QString error;
    // With an empty folder no survey is generated, and the error text names the survey's keyboard,
    // for example survey2_keyboard.
    if (folder_.isEmpty())
        error =
            QStringLiteral("Error saving keyboard settings for ") + QStringLiteral("survey%1_keyboard").arg(number_);
    else
        GenerateSurvey(in, &error);
    if (!error.isEmpty()) showMessage(this, EditorTitle(), error, MbIcon::Error);
    // The dialog is accepted even after an error message, so the touchscreen editor reloads its
    // screen list in both cases.
    accept();
}

}  // namespace tamsel::editor
