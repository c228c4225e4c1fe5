/*
 * Validates the four text fields of one prize and applies them, and wraps that check in an
 * add/edit dialog. checkPrizeInput parses weighting (0 to 1000000) and max awards (0 to 1000) and
 * returns an empty PrizeCheck on success; a failure names the field to focus, 1 for weighting and
 * 2 for max awards. The dialog fills its fields from the public prize on first show, and its OK
 * runs the check on a copy, so a rejected entry leaves prize unchanged.
 */
#include "editor/app/PrizeEditor.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {}  // namespace

// Runs the weighting range, the max-awards range, then the zero-weighting rule, and stops at the
// first failure. Weighting "0" with max awards "abc" reports the max-awards range; with valid max
// awards it fails the last rule unless this is the default prize, which may weigh 0. Only the two
// range failures set rangeError.
PrizeCheck checkPrizeInput(const PrizeInput& input, bool defaultPrize, CPrize* prize) {
    const auto weighting = ParseIntInRange(input.weighting, 0, 1000000);
    if (!weighting) return {IntegerRangeMessage(0, 1000000), EditorTitle(), 1, true};
    const auto maxAwards = ParseIntInRange(input.maxAwards, 0, 1000);
    if (!maxAwards) return {IntegerRangeMessage(0, 1000), EditorTitle(), 2, true};
    if (!defaultPrize && *weighting == 0)
        return {QStringLiteral("Prize weighting must be between 1 and 1000000"), QStringLiteral("Edit prize"), 1,
                false};
    // A null prize makes this a pure check, and a prize is written only after every test has
    // passed.
    if (prize) {
        prize->description = input.description;
        prize->weighting = *weighting;
        prize->maxActivations = *maxAwards;
        prize->value = input.value;
    }
    return {};
}

// The fields start empty; their values arrive in OnInitDialog on first show.
CEditPrizeDlg::CEditPrizeDlg(QWidget* parent) : QDialog(parent) {
    auto* form = new QFormLayout;
    description_ = new QLineEdit(this);
    weighting_ = new QLineEdit(this);
    maxAwards_ = new QLineEdit(this);
    value_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    weighting_->setObjectName(QStringLiteral("weighting"));
    maxAwards_->setObjectName(QStringLiteral("maxAwards"));
    value_->setObjectName(QStringLiteral("value"));
    form->addRow(QStringLiteral("Description:"), description_);
    form->addRow(QStringLiteral("Weighting:"), weighting_);
    form->addRow(QString(), new QLabel(QStringLiteral("(Controls the probability of this prize being awarded)")));
    form->addRow(QStringLiteral("Max awards:"), maxAwards_);
    form->addRow(QString(), new QLabel(QStringLiteral("(The maximum number of times this prize can be awarded)")));
    form->addRow(QStringLiteral("Value:"), value_);
    auto* note = new QLabel(QStringLiteral(
        "'Value' is the value returned by the {prize} token when this prize is awarded.\nSet 'Max awards' to "
        "the maximum number of times this prize can be awarded or set it to 0 if there is no limit."));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditPrizeDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Deferring to the first show lets the caller set prize, editing and defaultPrize after
// construction.
void CEditPrizeDlg::showEvent(QShowEvent* event) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(event);
}

void CEditPrizeDlg::OnInitDialog() {
    initialised_ = true;
    setWindowTitle(editing ? QStringLiteral("Edit Prize") : QStringLiteral("Add Prize"));
    // The default prize has a fixed description and no award limit (0, which the note calls no
    // limit); its fields are locked, so only weighting and value can change.
    if (defaultPrize) {
        description_->setEnabled(false);
        maxAwards_->setEnabled(false);
        prize.description = QStringLiteral("default prize");
        prize.maxActivations = 0;
    }
    description_->setText(prize.description);
    weighting_->setText(QString::number(prize.weighting));
    maxAwards_->setText(QString::number(prize.maxActivations));
    value_->setText(prize.value);
}

void CEditPrizeDlg::OnOK() {
    // Working on a copy keeps prize untouched if the check fails.
    CPrize edited = prize;
    const PrizeCheck check = checkPrizeInput(
        {description_->text(), weighting_->text(), maxAwards_->text(), value_->text()}, defaultPrize, &edited);
    if (!check.message.isEmpty()) {
        // Range errors show a warning and the zero-weighting rule an error; focus and selection
        // move to the offending field so the user can retype it.
        showMessage(this, check.caption, check.message, check.rangeError ? MbIcon::Warning : MbIcon::Error);
        QLineEdit* field = check.field == 2 ? maxAwards_ : weighting_;
        field->setFocus();
        field->selectAll();
        return;
    }
    prize = edited;
    accept();
}

}  // namespace tamsel::editor
