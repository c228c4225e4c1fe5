// The small dialogs through which the touchscreen editor's commands ask for one touch area
// or one setting: choose an action from a filterable list, edit an action and its rectangle,
// enter a key, a text input, a checkbox or a radio button of a keyboard screen, and set a
// keyboard screen's timeout. Each is filled through its public members before it runs and
// read back from them after OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/model/XmlHelpers.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

namespace tamsel::editor {

// The colour of a text input as the control texts keep it (0x00BBGGRR) and back.
quint32 ToColorRef(const QColor& colour);
QColor FromColorRef(quint32 colorRef);

// Collapses every run of blanks to one blank.
QString CollapseBlanks(const QString& text);

// A colour swatch with its "..." button beside it (object names colourSwatch, chooseColour).
QHBoxLayout* MakeColourRow(QWidget* parent, QLabel** swatch, QPushButton** choose);
void PaintSwatch(QLabel* swatch, const QColor& colour);

// The dialogs with a rectangle share its four fields (per cent: x and y 0..99, w and h 1..100)
// and the two centring buttons.
class CRectItemDialog : public QDialog {
    Q_OBJECT
public:
    CGRect rect;

    // Members into the controls (done when the dialog is first shown; tests call it).
    virtual void OnInitDialog();
    void OnCenterHorizontally();
    void OnCenterVertically();
    // Opens the dialog's help article (Help button, F1).
    void OnHelp();

    QLineEdit* xEdit() const { return x_; }
    QLineEdit* yEdit() const { return y_; }
    QLineEdit* wEdit() const { return w_; }
    QLineEdit* hEdit() const { return h_; }

protected:
    CRectItemDialog(QWidget* parent, const QString& caption);
    // Adds the rectangle's fields and buttons to the form.
    void addRectBlock();
    // OK, Cancel and, with an article of the online help ("/article/..."), Help (F1 and the
    // help request open it too).
    void addButtons(const QString& helpArticle = {});
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    DialogFields fields_{this};
    QVBoxLayout* form_;
    QPushButton* ok_;
    bool initialised_ = false;

private:
    QLineEdit *x_ = nullptr, *y_ = nullptr, *w_ = nullptr, *h_ = nullptr;
    QString help_;
};

// "Add Touchscreen Action": one action out of a list that a filter narrows.
class CAddTouchscreenActionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAddTouchscreenActionDialog(QWidget* parent = nullptr);
    QStringList items;
    QString chosen;

    void OnInitDialog();
    // Brings the list to the items holding the filter text (any case), changing only the
    // entries that differ.
    void OnFilterChange();
    void OnOK();

    QListWidget* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QListWidget* list_;
    QLineEdit* filter_;
    bool initialised_ = false;
};

// "Edit Touchscreen Action": the action (from the list) and its rectangle.
class CEditTouchscreenActionDialog : public CRectItemDialog {
    Q_OBJECT
public:
    explicit CEditTouchscreenActionDialog(QWidget* parent = nullptr);
    QStringList items;
    QString action;

    void OnInitDialog() override;
    void OnOK();
    QComboBox* actionList() const { return actions_; }

private:
    QComboBox* actions_;
};

// "Add Keyboard Action": the two sides of a key.
class CKeyboardActionDialog : public CRectItemDialog {
    Q_OBJECT
public:
    explicit CKeyboardActionDialog(QWidget* parent = nullptr);
    QString lower, upper;

    void OnInitDialog() override;
    void OnOK();
    QLineEdit* lowerEdit() const { return lowerEdit_; }
    QLineEdit* upperEdit() const { return upperEdit_; }

private:
    QLineEdit *lowerEdit_, *upperEdit_;
};

// "Add Text Input" (with the caption "Edit Text Input" when editing).
class CAddTextInputDialog : public CRectItemDialog {
    Q_OBJECT
public:
    explicit CAddTextInputDialog(QWidget* parent = nullptr);
    QString id, initialValue;
    double textSize = 5.0;  // per cent of the screen height
    QColor colour = Qt::black;
    bool mandatory = false;
    int alignment = 0;  // 0 left, 1 centred, 2 right
    int maxChars = 0;
    QString regex;
    QString caption;

    void OnInitDialog() override;
    void OnChooseColour();
    void OnOK();
    QLineEdit* idEdit() const { return idEdit_; }
    QLineEdit* sizeEdit() const { return sizeEdit_; }
    QLineEdit* maxCharsEdit() const { return maxEdit_; }
    QComboBox* alignmentList() const { return alignmentList_; }
    QLabel* swatch() const { return swatch_; }

private:
    void paintSwatch();
    QLineEdit *idEdit_, *valueEdit_, *sizeEdit_, *maxEdit_, *regexEdit_;
    QCheckBox* mandatoryBox_;
    QComboBox* alignmentList_;
    QLabel* swatch_;
};

// "Keyboard Timeout".
class CKeyboardTimeoutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKeyboardTimeoutDlg(QWidget* parent = nullptr);
    int timeout = 30;
    QString label;

    void OnInitDialog();
    void OnOK();
    QLineEdit* timeoutEdit() const { return edit_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogFields fields_{this};
    QLabel* label_;
    QLineEdit* edit_;
    bool initialised_ = false;
};

// The checkbox and radio button dialogs: a control's rectangle, id and initial state ("1" set,
// "0" not set, or an expression of the booth app).
class CStateItemDialog : public CRectItemDialog {
    Q_OBJECT
public:
    QString id;
    QString stateText;
    int stateChoice = 1;  // 0 "Set", 1 "Not set", 2 "Expression"
    QString caption;

    void OnInitDialog() override;
    void OnInitialStateChange();
    QLineEdit* idEdit() const { return idEdit_; }
    QComboBox* stateList() const { return stateList_; }
    QLineEdit* expressionEdit() const { return expression_; }

protected:
    CStateItemDialog(QWidget* parent, const QString& title, const QString& idLabel);
    void addStateBlock();
    // The state text as OK keeps it.
    void settleState();
    QLineEdit* idEdit_;

private:
    QComboBox* stateList_;
    QLineEdit* expression_;
};

// "Add Checkbox".
class CAddChechboxDialog : public CStateItemDialog {
    Q_OBJECT
public:
    explicit CAddChechboxDialog(QWidget* parent = nullptr);
    bool mandatory = false;
    void OnOK();
    QCheckBox* mandatoryBox() const { return mandatoryBox_; }

private:
    QCheckBox* mandatoryBox_;
};

// "Add Radio Button".
class CAddRadioBtnDialog : public CStateItemDialog {
    Q_OBJECT
public:
    explicit CAddRadioBtnDialog(QWidget* parent = nullptr);
    QString group;
    void OnOK();
    QLineEdit* groupEdit() const { return groupEdit_; }

private:
    QLineEdit* groupEdit_;
};

}  // namespace tamsel::editor
