// "Edit Prize" / "Add Prize": edits one prize of an event.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/EventInfo.h"

#include <QDialog>

#include <optional>

namespace tamsel::editor {

// The checks of the prize editor's OK, in their order, on the texts of its fields.
struct PrizeInput {
    QString description;
    QString weighting;
    QString maxAwards;
    QString value;
};
struct PrizeCheck {
    QString message;  // empty when the input is accepted
    QString caption;
    int field = -1;           // 1 weighting, 2 max awards: the field that keeps the focus
    bool rangeError = false;  // the field is no number in its range (a warning, not an error)
};
// Parses and checks input; on success fills *prize (description, value, weighting and max
// awards) and returns an empty message.
PrizeCheck checkPrizeInput(const PrizeInput& input, bool defaultPrize, CPrize* prize);

class CEditPrizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditPrizeDlg(QWidget* parent = nullptr);

    CPrize prize;
    bool defaultPrize = false;
    bool editing = false;

    // Caption, locked fields of the default prize, members into the fields. Runs when the
    // dialog is first shown (tests call it directly).
    void OnInitDialog();
    // Reads and checks the fields; ends the dialog with OK when they pass.
    void OnOK();

    QLineEdit* descriptionEdit() const { return description_; }
    QLineEdit* weightingEdit() const { return weighting_; }
    QLineEdit* maxAwardsEdit() const { return maxAwards_; }
    QLineEdit* valueEdit() const { return value_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* description_;
    QLineEdit* weighting_;
    QLineEdit* maxAwards_;
    QLineEdit* value_;
    bool initialised_ = false;
};

}  // namespace tamsel::editor
