/*
 * Dialogs that edit one touch area or setting each: a shared rectangle base with position and size
 * in percent, plus dialogs for keyboard actions, text inputs, checkboxes, radio buttons, a
 * keyboard timeout and choosing or editing an action from a list. The caller fills the public
 * members, then shows the dialog. The first show runs OnInitDialog, which pushes those members
 * into the widgets through fields_. Each OK handler stores the widgets back, validates and
 * normalises the values, loads them again so the fields show the result, and only then calls
 * accept(). After that the caller reads the members.
 */
#include "editor/touchscreen/TouchscreenItemDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreencore/TouchscreenCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {

// Returns the same pointer so a new edit can be created and named in one expression; the object
// name lets findChild locate the edit.
QLineEdit* named(QLineEdit* e, const char* name) {
    e->setObjectName(QLatin1String(name));
    return e;
}

// Only rejected is connected, so Ok never closes a dialog by itself. Each dialog connects *ok to
// its own OnOK, which validates before calling accept().
QDialogButtonBox* okCancel(QDialog* d, QPushButton** ok) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    *ok = box->button(QDialogButtonBox::Ok);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

}  // namespace

// Packs red into the low byte, green into the next and blue into the third; alpha is dropped. For
// example, QColor(255,128,0) gives 255 | 128<<8 = 0x80FF = 33023.
quint32 ToColorRef(const QColor& c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }
// Inverse of ToColorRef; the top byte is ignored. For example, 0x80FF gives red 255, green 128,
// blue 0.
QColor FromColorRef(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Only runs of two or more spaces shrink to one, so "a   b  c" becomes "a b c". Tabs and a single
// leading or trailing space stay. The static pattern is built once and reused.
QString CollapseBlanks(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString s = text;
    return s.replace(blanks, QStringLiteral(" "));
}

// The caller gets the swatch and button through the out parameters and adds the returned layout to
// its own form. autoDefault is off so Enter in the dialog does not open the colour chooser.
QHBoxLayout* MakeColourRow(QWidget* parent, QLabel** swatch, QPushButton** choose) {
    *swatch = new QLabel(parent);
    (*swatch)->setObjectName(QStringLiteral("colourSwatch"));
    (*swatch)->setFixedSize(48, 20);
    (*swatch)->setFrameShape(QFrame::Box);
    *choose = new QPushButton(QStringLiteral("..."), parent);
    (*choose)->setObjectName(QStringLiteral("chooseColour"));
    (*choose)->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(*swatch);
    row->addWidget(*choose);
    row->addStretch();
    return row;
}

void PaintSwatch(QLabel* swatch, const QColor& colour) {
    // The pixmap takes the label's current size, which is the fixed 48x20 set by MakeColourRow.
    QPixmap pixmap(swatch->size());
    pixmap.fill(colour);
    swatch->setPixmap(pixmap);
}

// ---- the rectangle block -----------------------------------------------------------------

CRectItemDialog::CRectItemDialog(QWidget* parent, const QString& caption) : QDialog(parent) {
    setWindowTitle(caption);
    // Subclasses append their blocks to this vertical layout, so the order of calls in their
    // constructors sets the order on screen.
    form_ = new QVBoxLayout(this);
}

void CRectItemDialog::addRectBlock() {
    auto* grid = new QFormLayout;
    x_ = named(new QLineEdit(this), "x");
    y_ = named(new QLineEdit(this), "y");
    w_ = named(new QLineEdit(this), "w");
    h_ = named(new QLineEdit(this), "h");
    grid->addRow(QStringLiteral("Horizontal offset (% of screen width):"), x_);
    grid->addRow(QStringLiteral("Vertical offset (% of screen height):"), y_);
    grid->addRow(QStringLiteral("Width (% of screen width):"), w_);
    grid->addRow(QStringLiteral("Height (% of screen height):"), h_);
    form_->addLayout(grid);
    auto* centre = new QHBoxLayout;
    auto* horizontal = new QPushButton(QStringLiteral("Center horizontally"), this);
    auto* vertical = new QPushButton(QStringLiteral("Center vertically"), this);
    horizontal->setObjectName(QStringLiteral("centerHorizontally"));
    vertical->setObjectName(QStringLiteral("centerVertically"));
    horizontal->setAutoDefault(false);
    vertical->setAutoDefault(false);
    centre->addWidget(horizontal);
    centre->addWidget(vertical);
    centre->addStretch();
    form_->addLayout(centre);
    connect(horizontal, &QPushButton::clicked, this, &CRectItemDialog::OnCenterHorizontally);
    connect(vertical, &QPushButton::clicked, this, &CRectItemDialog::OnCenterVertically);
    fields_.addDouble(x_, &rect.x, 0, 99);
    fields_.addDouble(y_, &rect.y, 0, 99);
    fields_.addDouble(w_, &rect.w, 1, 100);
    fields_.addDouble(h_, &rect.h, 1, 100);
}

// Sets ok_ for the subclass to connect to its own OnOK. The Help button appears only when an
// article is given, and help_ also gates F1 and What's This.
void CRectItemDialog::addButtons(const QString& helpArticle) {
    auto* buttons = okCancel(this, &ok_);
    help_ = helpArticle;
    if (!help_.isEmpty()) {
        auto* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
        help->setObjectName(QStringLiteral("help"));
        connect(help, &QPushButton::clicked, this, &CRectItemDialog::OnHelp);
    }
    form_->addWidget(buttons);
}

void CRectItemDialog::OnHelp() { openHelpPage(editorHelpUrl(help_)); }

// Sets initialised_ so showEvent runs the setup only on the first show; showing the dialog again
// keeps the operator's edits.
void CRectItemDialog::OnInitDialog() {
    initialised_ = true;
    fields_.load();
}

// Stores first so the width just typed is used; if storing fails, nothing changes. For example, w
// = 30 gives x = (100 - 30) * 0.5 = 35. load() then shows the new offset.
void CRectItemDialog::OnCenterHorizontally() {
    if (!fields_.store()) return;
    rect.x = (100 - rect.w) * 0.5;
    fields_.load();
}

// Same as horizontal centring for height: for example, h = 40 gives y = 30.
void CRectItemDialog::OnCenterVertically() {
    if (!fields_.store()) return;
    rect.y = (100 - rect.h) * 0.5;
    fields_.load();
}

void CRectItemDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

// A What's This request (the title-bar help button or Shift+F1) opens the help article when one is
// set; otherwise Qt handles it normally.
bool CRectItemDialog::event(QEvent* e) {
    if (e->type() == QEvent::WhatsThis && !help_.isEmpty()) {
        OnHelp();
        return true;
    }
    return QDialog::event(e);
}

// F1 opens the help article only when one is set; other keys, and F1 without an article, go to
// QDialog.
void CRectItemDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && !help_.isEmpty()) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Add Touchscreen Action ------------------------------------------------------------------

CAddTouchscreenActionDialog::CAddTouchscreenActionDialog(QWidget* parent) : QDialog(parent) {
    // The list is filled from items on the first show and narrowed by the filter. Both Ok and a
    // double-click go through OnOK.
    setWindowTitle(QStringLiteral("Add Touchscreen Action"));
    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filter_ = named(new QLineEdit(this), "filter");
    filterRow->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    filterRow->addWidget(filter_);
    layout->addLayout(filterRow);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("actions"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumSize(560, 360);
    layout->addWidget(list_);
    QPushButton* ok = nullptr;
    layout->addWidget(okCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CAddTouchscreenActionDialog::OnOK);
    connect(filter_, &QLineEdit::textChanged, this, &CAddTouchscreenActionDialog::OnFilterChange);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CAddTouchscreenActionDialog::OnOK);
}

void CAddTouchscreenActionDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

// Rebuilds the list from items, which the caller sets before showing, and selects the first row so
// Ok works without a click.
void CAddTouchscreenActionDialog::OnInitDialog() {
    initialised_ = true;
    list_->clear();
    list_->addItems(items);
    if (list_->count() > 0) list_->setCurrentRow(0);
}

// A case-insensitive substring match; an empty filter keeps every item. The list is edited in
// place rather than cleared. First, rows beyond the new count are removed. Then each position is
// appended if missing or replaced if its text differs. For example, items [A,B,C] with matches
// [A,C]: the tail trim gives [A,B], then row 1 (B) is replaced by C.
void CAddTouchscreenActionDialog::OnFilterChange() {
    const QString filter = filter_->text().toLower();
    QStringList wanted;
    for (const QString& item : items)
        if (item.toLower().contains(filter)) wanted << item;
    while (list_->count() > wanted.size()) delete list_->takeItem(list_->count() - 1);
    for (int i = 0; i < wanted.size(); ++i) {
        if (i >= list_->count()) {
            list_->addItem(wanted[i]);
        } else if (list_->item(i)->text() != wanted[i]) {
            delete list_->takeItem(i);
            list_->insertItem(i, wanted[i]);
        }
    }
}

// Nothing happens without a selection. chosen receives the full item text, not a parsed action
// name.
void CAddTouchscreenActionDialog::OnOK() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    chosen = selected.first()->text();
    accept();
}

// ---- Edit Touchscreen Action -----------------------------------------------------------------

CEditTouchscreenActionDialog::CEditTouchscreenActionDialog(QWidget* parent)
    : CRectItemDialog(parent, QStringLiteral("Edit Touchscreen Action")) {
    // The action combo comes first, then the rectangle block.
    actions_ = new QComboBox(this);
    actions_->setObjectName(QStringLiteral("action"));
    actions_->setMinimumWidth(520);
    auto* row = new QFormLayout;
    row->addRow(QStringLiteral("Action:"), actions_);
    form_->addLayout(row);
    addRectBlock();
    // No article is passed, so this dialog has no Help button, F1 or What's This help.
    addButtons();
    connect(ok_, &QPushButton::clicked, this, &CEditTouchscreenActionDialog::OnOK);
}

// An action with a space after its first character is shown alone in a disabled combo and named in
// the title. Otherwise every item is listed, and the last one whose text contains the action in
// parentheses is selected. For example, action X matches an item containing "(X)". If nothing
// matches, the index is -1 and the combo shows no selection.
void CEditTouchscreenActionDialog::OnInitDialog() {
    actions_->clear();
    if (action.indexOf(QLatin1Char(' '), 1) > 0) {
        actions_->addItem(action);
        actions_->setCurrentIndex(0);
        actions_->setEnabled(false);
        setWindowTitle(QStringLiteral("Edit ") + action);
    } else {
        int selected = -1;
        for (int i = 0; i < items.size(); ++i) {
            actions_->addItem(items[i]);
            if (items[i].contains(QLatin1Char('(') + action + QLatin1Char(')'))) selected = i;
        }
        actions_->setCurrentIndex(selected);
    }
    // The base call loads the rectangle fields and sets initialised_, which this override does not
    // do itself.
    CRectItemDialog::OnInitDialog();
}

void CEditTouchscreenActionDialog::OnOK() {
    // action is replaced only when a combo entry is selected; ActionNameFromItem takes the name
    // out of the shown item text.
    if (actions_->currentIndex() >= 0) action = ActionNameFromItem(actions_->currentText());
    if (!fields_.store()) return;
    accept();
}

// ---- Add Keyboard Action ---------------------------------------------------------------------

CKeyboardActionDialog::CKeyboardActionDialog(QWidget* parent)
    : CRectItemDialog(parent, QStringLiteral("Add Keyboard Action")) {
    // The two action texts sit above the rectangle block and are bound after it, so fields_ holds
    // the rectangle fields first.
    auto* grid = new QFormLayout;
    lowerEdit_ = named(new QLineEdit(this), "lower");
    upperEdit_ = named(new QLineEdit(this), "upper");
    grid->addRow(QStringLiteral("Lower case action:"), lowerEdit_);
    grid->addRow(QStringLiteral("Upper case action:"), upperEdit_);
    form_->addLayout(grid);
    addRectBlock();
    addButtons(
        QStringLiteral("/article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Keyboard-Actions-JTKCA"));
    connect(ok_, &QPushButton::clicked, this, &CKeyboardActionDialog::OnOK);
    fields_.addText(lowerEdit_, &lower);
    fields_.addText(upperEdit_, &upper);
}

void CKeyboardActionDialog::OnInitDialog() { CRectItemDialog::OnInitDialog(); }

// After the blanks collapse, at least one of the two texts must be non-empty, and the other may
// stay empty. load() then shows the collapsed text before the dialog closes.
void CKeyboardActionDialog::OnOK() {
    if (!fields_.store()) return;
    lower = CollapseBlanks(lower);
    upper = CollapseBlanks(upper);
    if (lower.isEmpty() && upper.isEmpty()) {
        showMessage(this, EditorTitle(), QStringLiteral("Please enter an action"), MbIcon::Error);
        return;
    }
    fields_.load();
    accept();
}

// ---- Add Text Input --------------------------------------------------------------------------

CAddTextInputDialog::CAddTextInputDialog(QWidget* parent) : CRectItemDialog(parent, QStringLiteral("Add Text Input")) {
    // The alignment combo index is stored as is: 0 left, 1 centred, 2 right. Text size must be
    // within 0.1..100 percent of screen height, and the maximum characters within 0..1000, where 0
    // means no limit.
    auto* grid = new QFormLayout;
    idEdit_ = named(new QLineEdit(this), "id");
    valueEdit_ = named(new QLineEdit(this), "initialValue");
    sizeEdit_ = named(new QLineEdit(this), "textSize");
    maxEdit_ = named(new QLineEdit(this), "maxChars");
    regexEdit_ = named(new QLineEdit(this), "regex");
    mandatoryBox_ = new QCheckBox(QStringLiteral("Mandatory input"), this);
    mandatoryBox_->setObjectName(QStringLiteral("mandatory"));
    alignmentList_ = new QComboBox(this);
    alignmentList_->setObjectName(QStringLiteral("alignment"));
    alignmentList_->addItems(
        {QStringLiteral("left justified"), QStringLiteral("centered"), QStringLiteral("right justified")});
    QPushButton* choose = nullptr;
    QHBoxLayout* colourRow = MakeColourRow(this, &swatch_, &choose);
    grid->addRow(QStringLiteral("Id:"), idEdit_);
    grid->addRow(QStringLiteral("Initial value:"), valueEdit_);
    grid->addRow(QStringLiteral("Text size (% of screen height):"), sizeEdit_);
    grid->addRow(QStringLiteral("Text colour:"), colourRow);
    grid->addRow(QString(), mandatoryBox_);
    grid->addRow(QStringLiteral("Alignment:"), alignmentList_);
    grid->addRow(QStringLiteral("Maximum characters (0=no limit):"), maxEdit_);
    grid->addRow(QStringLiteral("Validation regular expression:"), regexEdit_);
    form_->addLayout(grid);
    addRectBlock();
    addButtons(QStringLiteral("/article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Text-Inputs-0SFPn"));
    connect(choose, &QPushButton::clicked, this, &CAddTextInputDialog::OnChooseColour);
    connect(ok_, &QPushButton::clicked, this, &CAddTextInputDialog::OnOK);
    fields_.addText(idEdit_, &id);
    fields_.addText(valueEdit_, &initialValue);
    fields_.addDouble(sizeEdit_, &textSize, 0.1, 100);
    fields_.addCheck(mandatoryBox_, &mandatory);
    fields_.addComboIndex(alignmentList_, &alignment);
    fields_.addInt(maxEdit_, &maxChars, 0, 1000);
    fields_.addText(regexEdit_, &regex);
}

void CAddTextInputDialog::paintSwatch() { PaintSwatch(swatch_, colour); }

// Paints the colour set by the caller, and uses caption as the title when the caller gave one.
void CAddTextInputDialog::OnInitDialog() {
    paintSwatch();
    if (!caption.isEmpty()) setWindowTitle(caption);
    CRectItemDialog::OnInitDialog();
}

// A cancelled chooser leaves colour unchanged. Alpha is forced to 255, matching ToColorRef, which
// keeps only red, green and blue.
void CAddTextInputDialog::OnChooseColour() {
    if (const auto chosen = ChooseColor(this, colour)) {
        colour = *chosen;
        colour.setAlpha(255);
        paintSwatch();
    }
}

// The id is trimmed before the check, so an id of spaces only counts as empty and keeps the dialog
// open with a warning.
void CAddTextInputDialog::OnOK() {
    if (!fields_.store()) return;
    id = id.trimmed();
    if (id.isEmpty()) {
        showMessage(this, QStringLiteral("Text Input Error"),
                    QStringLiteral("Please enter an id to identify this text input"), MbIcon::Warning);
        return;
    }
    fields_.load();
    accept();
}

// ---- Keyboard Timeout ------------------------------------------------------------------------

CKeyboardTimeoutDlg::CKeyboardTimeoutDlg(QWidget* parent) : QDialog(parent) {
    // Timeout in seconds within 0..10000, where 0 disables it. The caller sets the explanatory
    // text in label before showing.
    setWindowTitle(QStringLiteral("Keyboard Timeout"));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("label"));
    layout->addWidget(label_);
    auto* row = new QFormLayout;
    edit_ = named(new QLineEdit(this), "timeout");
    row->addRow(QStringLiteral("Timeout in secs (0=disabled):"), edit_);
    layout->addLayout(row);
    QPushButton* ok = nullptr;
    layout->addWidget(okCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CKeyboardTimeoutDlg::OnOK);
    fields_.addInt(edit_, &timeout, 0, 10000);
}

void CKeyboardTimeoutDlg::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

void CKeyboardTimeoutDlg::OnInitDialog() {
    initialised_ = true;
    label_->setText(label);
    fields_.load();
}

// Closes only when fields_.store() succeeds.
void CKeyboardTimeoutDlg::OnOK() {
    if (fields_.store()) accept();
}

// ---- checkbox and radio button ---------------------------------------------------------------

CStateItemDialog::CStateItemDialog(QWidget* parent, const QString& title, const QString& idLabel)
    : CRectItemDialog(parent, title) {
    // Base for checkbox and radio button. The combo's order Set, Not set, Expression gives
    // stateChoice 0, 1 and 2. The expression edit is shown only for 2 and holds stateText.
    // Subclasses place the state block with addStateBlock, so each chooses where it sits.
    idEdit_ = named(new QLineEdit(this), "id");
    auto* grid = new QFormLayout;
    grid->addRow(idLabel, idEdit_);
    form_->addLayout(grid);
    stateList_ = new QComboBox(this);
    stateList_->setObjectName(QStringLiteral("initialState"));
    stateList_->addItems({QStringLiteral("Set"), QStringLiteral("Not set"), QStringLiteral("Expression")});
    expression_ = named(new QLineEdit(this), "expression");
    connect(stateList_, &QComboBox::currentIndexChanged, this, &CStateItemDialog::OnInitialStateChange);
    fields_.addText(idEdit_, &id);
}

void CStateItemDialog::addStateBlock() {
    auto* grid = new QFormLayout;
    grid->addRow(QStringLiteral("Initial state:"), stateList_);
    grid->addRow(QString(), expression_);
    form_->addLayout(grid);
    fields_.addComboIndex(stateList_, &stateChoice);
    fields_.addText(expression_, &stateText);
}

// Maps the stored text to a combo choice: "1" becomes Set, "0" or empty becomes Not set, and
// anything else is an expression kept as typed. For example, " 1 " trims to "1" and selects Set.
void CStateItemDialog::OnInitDialog() {
    stateText = stateText.trimmed();
    if (stateText == QLatin1String("1"))
        stateChoice = 0;
    else if (stateText == QLatin1String("0") || stateText.isEmpty())
        stateChoice = 1;
    else
        stateChoice = 2;
    CRectItemDialog::OnInitDialog();
    // Runs after the base load so the expression edit's visibility matches the choice just loaded.
    expression_->setVisible(stateChoice == 2);
    if (!caption.isEmpty()) setWindowTitle(caption);
}

void CStateItemDialog::OnInitialStateChange() {
    stateChoice = stateList_->currentIndex();
    expression_->setVisible(stateChoice == 2);
}

// The inverse of the mapping in OnInitDialog: Set writes "1" and Not set writes "0". An expression
// keeps its trimmed text, but a blank one falls back to "0". For example, choice 2 with "   " ends
// as "0".
void CStateItemDialog::settleState() {
    stateText = stateText.trimmed();
    if (stateChoice == 0)
        stateText = QStringLiteral("1");
    else if (stateChoice == 1 || stateText.isEmpty())
        stateText = QStringLiteral("0");
}

// A new checkbox starts as Not set, with text "0". Its layout order is id, mandatory box, state,
// rectangle.
CAddChechboxDialog::CAddChechboxDialog(QWidget* parent)
    : CStateItemDialog(parent, QStringLiteral("Add Checkbox"), QStringLiteral("Checkbox id:")) {
    stateText = QStringLiteral("0");
    stateChoice = 1;
    mandatoryBox_ = new QCheckBox(QStringLiteral("Mandatory (user must set the checkbox to continue)"), this);
    mandatoryBox_->setObjectName(QStringLiteral("mandatory"));
    form_->addWidget(mandatoryBox_);
    fields_.addCheck(mandatoryBox_, &mandatory);
    addStateBlock();
    addRectBlock();
    addButtons(QStringLiteral("/article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Checkboxes--J3-2"));
    connect(ok_, &QPushButton::clicked, this, &CAddChechboxDialog::OnOK);
}

// The state is settled before the id check, so stateText is already normalised even if the dialog
// stays open for a missing id.
void CAddChechboxDialog::OnOK() {
    if (!fields_.store()) return;
    settleState();
    id = id.trimmed();
    if (id.isEmpty()) {
        showMessage(this, QStringLiteral("Checkbox Error"),
                    QStringLiteral("Please enter an id to identify this checkbox input"), MbIcon::Warning);
        return;
    }
    fields_.load();
    accept();
}

// Layout order is id, group, state, rectangle; the group is bound to fields_ before the state
// fields.
CAddRadioBtnDialog::CAddRadioBtnDialog(QWidget* parent)
    : CStateItemDialog(parent, QStringLiteral("Add Radio Button"), QStringLiteral("Button id:")) {
    stateChoice = 0;
    groupEdit_ = named(new QLineEdit(this), "group");
    auto* grid = new QFormLayout;
    grid->addRow(QStringLiteral("Radio button group:"), groupEdit_);
    form_->addLayout(grid);
    fields_.addText(groupEdit_, &group);
    addStateBlock();
    addRectBlock();
    addButtons(QStringLiteral("/article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Radio-Buttons-VLxJv"));
    connect(ok_, &QPushButton::clicked, this, &CAddRadioBtnDialog::OnOK);
}

// The checks run in order and the first failure shows a warning and keeps the dialog open: group
// non-empty, group without a colon, then id non-empty, each after trimming. The state is settled
// only when all three pass.
void CAddRadioBtnDialog::OnOK() {
    if (!fields_.store()) return;
    const QString caption = QStringLiteral("Radio Button Error");
    group = group.trimmed();
    if (group.isEmpty()) {
        showMessage(
            this, caption,
            QStringLiteral("Please enter a group name to identify the radio button group this button belongs to"),
            MbIcon::Warning);
        return;
    }
    if (group.contains(QLatin1Char(':'))) {
        showMessage(this, caption, QStringLiteral("ERROR: the group name may not contain : characters (colon)"),
                    MbIcon::Warning);
        return;
    }
    id = id.trimmed();
    if (id.isEmpty()) {
        showMessage(this, caption, QStringLiteral("Please enter button id to identify this button within the group"),
                    MbIcon::Warning);
        return;
    }
    settleState();
    fields_.load();
    accept();
}

}  // namespace tamsel::editor
