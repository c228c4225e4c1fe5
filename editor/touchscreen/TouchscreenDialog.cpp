/*
 * Edits the touch areas of a profile's screens on a copy: doc_ is built from the settings, canvas_
 * draws and hit-tests doc_'s areas, and the settings pointer is written back only in OnOK.
 * CanvasView paints canvas_.Render() into canvas_.Display() and forwards mouse gestures, and the
 * dialog redraws only when canvas_ reports a change. Choosing a list row loads that screen through
 * OnSelChangeScreenList, and a three-second timer repeats that when screen files change. A right
 * click builds a menu whose id goes to OnCommand, and an event filter passes keys from the
 * children to handleKey.
 */
#include "editor/touchscreen/TouchscreenDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/AddSurveyDialog.h"
#include "editor/touchscreen/TouchscreenItemDialogs.h"
#include "editor/touchscreencore/KeyboardActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {

// The canvas shown scaled in its display rectangle; mouse gestures go to the dialog.
class CanvasView : public QWidget {
public:
    // Mouse tracking makes mouseMoveEvent fire without a button held, so the cursor can follow
    // areas under the pointer. ClickFocus lets the canvas take keyboard focus when clicked.
    CanvasView(CTouchscreenDialog* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
        setObjectName(QStringLiteral("canvas"));
        setMouseTracking(true);
        setMinimumSize(320, 240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setFocusPolicy(Qt::ClickFocus);
    }
    QImage image;

protected:
    // The image is scaled into the canvas's display rectangle, not the whole widget, and the rest
    // is filled with the window colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (image.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(dialog_->canvas().Display(), image);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dialog_->canvasPressed(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { dialog_->canvasMoved(e->position().toPoint()); }
    // The right button acts on release, opening the context menu at the release point; a left
    // release ends a drag.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            dialog_->canvasReleased();
        else if (e->button() == Qt::RightButton)
            dialog_->OnRButtonUp(e->position().toPoint());
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        dialog_->canvasResized();
    }

private:
    CTouchscreenDialog* dialog_;
};

// view_ is created as a CanvasView in the constructor, and this cast relies on that.
CanvasView* viewOf(QWidget* w) { return static_cast<CanvasView*>(w); }

}  // namespace

CTouchscreenDialog::CTouchscreenDialog(QWidget* parent, CPhotoboothSettings* settings)
    : QDialog(parent), target_(settings), doc_(*settings), canvas_(doc_) {
    setWindowTitle(QStringLiteral("Touchscreen Actions"));
    setObjectName(QStringLiteral("touchscreenEditor"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    screenLabel_ = new QLabel(this);
    screenLabel_->setObjectName(QStringLiteral("screenLabel"));
    selectionLabel_ = new QLabel(QStringLiteral("Selected: none"), this);
    selectionLabel_->setObjectName(QStringLiteral("selectionLabel"));
    for (QLabel* l : {screenLabel_, selectionLabel_}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    screenLabel_->setMinimumHeight(48);
    selectionLabel_->setMinimumHeight(64);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("screens"));
    showCaptions_ = new QCheckBox(QStringLiteral("Show captions"), this);
    showCaptions_->setObjectName(QStringLiteral("showCaptions"));
    showCaptions_->setChecked(true);
    showBackground_ = new QCheckBox(QStringLiteral("Show background"), this);
    showBackground_->setObjectName(QStringLiteral("showBackground"));
    showBackground_->setChecked(true);
    auto* folder = new QPushButton(QStringLiteral("Screen folder..."), this);
    folder->setObjectName(QStringLiteral("screenFolder"));
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("help"));
    left->addWidget(screenLabel_);
    left->addWidget(selectionLabel_);
    left->addWidget(new QLabel(QStringLiteral("Screen:"), this));
    left->addWidget(list_, 1);
    auto* toggles = new QHBoxLayout;
    toggles->addWidget(showCaptions_);
    toggles->addWidget(showBackground_);
    left->addLayout(toggles);
    left->addWidget(folder, 0, Qt::AlignLeft);
    left->addWidget(buttons);
    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    leftPanel->setFixedWidth(300);
    outer->addWidget(leftPanel);
    view_ = new CanvasView(this, this);
    outer->addWidget(view_, 1);

    timer_ = new QTimer(this);
    timer_->setInterval(3000);
    connect(timer_, &QTimer::timeout, this, &CTouchscreenDialog::OnTimer);
    // currentRowChanged also fires for setCurrentRow called from code, which DrawCanvas and OnOK
    // use to load a screen.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelChangeScreenList(); });
    connect(save, &QPushButton::clicked, this, &CTouchscreenDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CTouchscreenDialog::OnHelp);
    connect(folder, &QPushButton::clicked, this, &CTouchscreenDialog::OnScreenFolder);
    // Captions only change the drawing, so a redraw is enough. The background flag is passed to
    // SelectScreen, so toggling it reloads the screen.
    connect(showCaptions_, &QCheckBox::clicked, this, [this](bool on) {
        canvas_.showCaptions = on;
        DrawCanvas();
    });
    connect(showBackground_, &QCheckBox::clicked, this, [this](bool on) {
        canvas_.showBackground = on;
        OnSelChangeScreenList();
    });
    // Only the children that exist at this point get the filter. Their keys go to handleKey first,
    // so F1, Space and the arrows work whichever of these controls has focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // The default launcher treats the first element as the program and the rest as its arguments;
    // an empty command starts nothing.
    startProcess = [](const QStringList& command) {
        if (!command.isEmpty()) QProcess::startDetached(command.first(), command.mid(1));
    };
}

CTouchscreenDialog::~CTouchscreenDialog() = default;

// OnInitDialog runs on the first show only.
void CTouchscreenDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

void CTouchscreenDialog::OnInitDialog() {
    initialised_ = true;
    setWindowState(windowState() | Qt::WindowMaximized);
    // Trailing slashes are dropped for the title only; doc_.screenFolder keeps them.
    QString folder = doc_.screenFolder;
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    setWindowTitle(QStringLiteral("Touchscreen Settings: ") + folder);
    doc_.Open();
    fillList();
    canvas_.selected = -1;
    // The display rectangle has to be set before the first draw, because painting and hit tests
    // use it.
    canvasResized();
    timer_->start();
    // With no current row, DrawCanvas selects the default screen, and that row change loads and
    // draws it.
    DrawCanvas();
}

// Rebuilds the list and keeps the current screen by its name. Signals are blocked so the rebuild
// loads no screen, which leaves reloading to the callers. When the name is gone, the row becomes
// -1 and nothing is selected.
void CTouchscreenDialog::fillList() {
    const QString current = list_->currentItem() ? list_->currentItem()->text() : QString();
    const QSignalBlocker block(list_);
    list_->clear();
    list_->addItems(doc_.screens);
    const int row = int(doc_.screens.indexOf(current));
    list_->setCurrentRow(row);
    if (row < 0) list_->clearSelection();
}

void CTouchscreenDialog::LoadScreens() {
    doc_.LoadScreens();
    fillList();
}

// The background is marked dirty before the null check, so it is rendered again whenever a screen
// is next loaded.
void CTouchscreenDialog::OnSelChangeScreenList() {
    canvas_.MarkBackgroundDirty();
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    doc_.SelectScreen(item->text(), canvas_.showBackground);
    screenLabel_->setText(doc_.ScreenLabel());
    DrawCanvas();
}

void CTouchscreenDialog::DrawCanvas() {
    selectionLabel_->setText(canvas_.SelectionLabel());
    // Without a current row nothing is rendered; the default screen's row is set instead, and its
    // change signal comes back here. If that screen is not in the list, indexOf gives -1 and
    // nothing is selected.
    if (!list_->currentItem()) {
        if (doc_.screens.isEmpty()) return;
        list_->setCurrentRow(int(doc_.screens.indexOf(doc_.DefaultScreen())));  // loads it and redraws
        return;
    }
    viewOf(view_)->image = canvas_.Render();
    view_->update();
}

void CTouchscreenDialog::canvasResized() {
    // Recomputed from the widget size and doc_'s screen size on each resize, so drawing and mouse
    // positions follow the new size.
    canvas_.SetDisplay(DisplayRectFor(0, view_->size(), doc_.screenSize));
    view_->update();
}

void CTouchscreenDialog::canvasPressed(const QPoint& point) {
    // Redraws only when MouseDown reports a change, while the cursor is updated on every press.
    if (canvas_.MouseDown(point)) DrawCanvas();
    updateCursor();
}

void CTouchscreenDialog::canvasMoved(const QPoint& point) {
    if (canvas_.MouseMove(point)) DrawCanvas();
    updateCursor();
}

void CTouchscreenDialog::canvasReleased() {
    canvas_.MouseUp();
    updateCursor();
}

void CTouchscreenDialog::updateCursor() {
    // menuOpen_ is true while the context menu runs, so canvas_ can pick a different cursor then.
    // Arrow and Default both fall back to the inherited cursor.
    switch (canvas_.Cursor(menuOpen_)) {
    case CanvasCursor::OpenHand: view_->setCursor(Qt::OpenHandCursor); break;
    case CanvasCursor::SizeAll: view_->setCursor(Qt::SizeAllCursor); break;
    case CanvasCursor::Arrow:
    case CanvasCursor::Default: view_->unsetCursor(); break;
    }
}

bool CTouchscreenDialog::eventFilter(QObject* watched, QEvent* e) {
    // Keys that handleKey handles are consumed, and all other events go on to their target.
    if (e->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(e))) return true;
    return QDialog::eventFilter(watched, e);
}

bool CTouchscreenDialog::handleKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        OnHelp();
        return true;
    }
    // Only a bare Space toggles captions, and the check box is kept in step with it; Space with a
    // modifier reaches the focused control.
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
        canvas_.showCaptions = !canvas_.showCaptions;
        showCaptions_->setChecked(canvas_.showCaptions);
        DrawCanvas();
        return true;
    }
    // Ctrl wins over Shift, so Ctrl+Shift+Left gives CtrlLeft.
    const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    NudgeKey key;
    switch (e->key()) {
    case Qt::Key_Up: key = ctrl ? NudgeKey::CtrlUp : shift ? NudgeKey::ShiftUp : NudgeKey::Up; break;
    case Qt::Key_Down: key = ctrl ? NudgeKey::CtrlDown : shift ? NudgeKey::ShiftDown : NudgeKey::Down; break;
    case Qt::Key_Left: key = ctrl ? NudgeKey::CtrlLeft : shift ? NudgeKey::ShiftLeft : NudgeKey::Left; break;
    case Qt::Key_Right: key = ctrl ? NudgeKey::CtrlRight : shift ? NudgeKey::ShiftRight : NudgeKey::Right; break;
    default: return false;
    }
    // Without a selected area the keys keep their usual meaning (moving in the screen list).
    if (!canvas_.Nudge(key)) return false;
    DrawCanvas();
    return true;
}

void CTouchscreenDialog::OnTimer() {
    // Reloads the current screen only when doc_ reports that its files changed, for example after
    // editing in the image editor.
    if (doc_.ScreenFilesChanged()) OnSelChangeScreenList();
}

void CTouchscreenDialog::OnHelp() {
    openHelpPage(editorHelpUrl(QStringLiteral("/article/54-touchscreen-editor-screens")));
}

void CTouchscreenDialog::OnScreenFolder() {
    // Opens the profile folder, not doc_.screenFolder. Trailing slashes are dropped, and an empty
    // folder opens nothing.
    QString folder = doc_.settings.ProfileFolder();
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!folder.isEmpty()) OpenFolder(folder);
}

void CTouchscreenDialog::OnOK() {
    // Each missing keyboard input is asked about in turn. No moves on to the next one; Yes shows
    // the first screen of that keyboard and returns without saving. The document is saved only
    // when every question is answered No.
    for (const TouchscreenDocument::MissingInput& m : doc_.MissingKeyboardInputs()) {
        if (showMessage(this, EditorTitle(), m.message, MbIcon::Error, MbButtons::YesNo) != MbAnswer::Yes) continue;
        const int row = int(doc_.screens.indexOf(doc_.FirstScreenOf(m.screenName)));
        // setCurrentRow emits no change when the row is already current, so the screen is loaded
        // explicitly.
        if (row == list_->currentRow())
            OnSelChangeScreenList();
        else
            list_->setCurrentRow(row);
        return;
    }
    // Each path that failed to save gets its own message, but the dialog still closes and the
    // settings are still copied back.
    for (const QString& path : doc_.Save())
        showMessage(this, EditorTitle(), QStringLiteral("Error saving keyboard settings to:\n") + path, MbIcon::Error);
    timer_->stop();
    *target_ = doc_.settings;
    accept();
}

void CTouchscreenDialog::OnRButtonUp(const QPoint& point) {
    // The right-clicked area, or -1 for empty space, becomes the selection before the menu is
    // built, so the entries match it.
    canvas_.selected = canvas_.HitTest(point);
    DrawCanvas();
    // rightClick_ is kept as the placement point for areas added from this menu.
    rightClick_ = point;
    menuOpen_ = true;
    const QList<MenuEntry> entries = BuildTouchscreenMenu(doc_, canvas_.selected, imageEditorCommandLine);
    int chosen = 0;
    // When menuHook is set, it picks the entry instead of a real menu, and 0 means nothing was
    // chosen.
    if (menuHook) {
        chosen = menuHook(entries);
    } else {
        QMenu menu(this);
        for (const MenuEntry& e : entries) {
            if (e.id == touchcmd::Separator)
                menu.addSeparator();
            else
                menu.addAction(e.text)->setData(e.id);
        }
        // Each action carries its command id as data, and closing the menu without a choice leaves
        // chosen at 0.
        if (QAction* a = menu.exec(QCursor::pos())) chosen = a->data().toInt();
    }
    menuOpen_ = false;
    updateCursor();
    if (chosen != 0) OnCommand(chosen);
}

void CTouchscreenDialog::addArea(const CTouchscreenAction& area) {
    doc_.areas().append(area);
    // The new area is last, so it is selected by size minus one; for example, a fourth area gets
    // index 3.
    canvas_.selected = int(doc_.areas().size()) - 1;
    DrawCanvas();
}

void CTouchscreenDialog::OnCommand(int id) {
    using namespace touchcmd;
    auto& areas = doc_.areas();
    // canvas_.selected can be -1 or beyond the current areas, so commands that act on the
    // selection check both bounds.
    const bool hasSelection = canvas_.selected >= 0 && canvas_.selected < areas.size();
    switch (id) {
    case AddAction: {
        CAddTouchscreenActionDialog dlg(this);
        dlg.items = ActionChoices(doc_);
        if (RunModal(dlg) != QDialog::Accepted) return;
        const QString name = ActionOfChoice(doc_, dlg.chosen);
        if (name.isEmpty()) return;
        // An action area starts as a 10 by 10 rectangle placed from the right-click point and the
        // display rectangle.
        const QPointF at = InitialPlacement(rightClick_, canvas_.Display(), false);
        addArea({CGRect(at.x(), at.y(), 10, 10), name});
        return;
    }
    case AddKey: addControl(NewAreaKind::Key); return;
    case AddTextInput: addControl(NewAreaKind::TextInput); return;
    case AddCheckbox: addControl(NewAreaKind::Checkbox); return;
    case AddRadioButton: addControl(NewAreaKind::RadioButton); return;
    case EditAction:
        if (hasSelection) editSelected();
        return;
    case DeleteAction:
        if (!hasSelection) return;
        // Removal shifts the later areas down, so the selection is cleared rather than kept as an
        // index.
        areas.removeAt(canvas_.selected);
        canvas_.selected = -1;
        view_->unsetCursor();
        DrawCanvas();
        return;
    case CenterHorizontally:
    case CenterVertically:
    case FillScreen:
        if (!hasSelection) return;
        if (id == CenterHorizontally)
            CenterAreaHorizontally(areas[canvas_.selected].rect);
        else if (id == CenterVertically)
            CenterAreaVertically(areas[canvas_.selected].rect);
        else
            areas[canvas_.selected].rect = CGRect(0, 0, 100, 100);
        DrawCanvas();
        return;
    case Unselect:
        canvas_.selected = -1;
        DrawCanvas();
        return;
    case ReplaceBackground: replaceBackground(); return;
    case EditInImageEditor:
        if (imageEditorCommandLine.isEmpty() || doc_.current.name.isEmpty()) return;
        // The path is the screen folder and the screen name joined with no separator added.
        startProcess(ImageEditorCommand(imageEditorCommandLine, doc_.screenFolder + doc_.current.name));
        return;
    case AddSurvey: {
        CAddSurveyDialog dlg(this, doc_.settings);
        if (RunModal(dlg) != QDialog::Accepted) return;
        // The survey adds screen files, so the list is rebuilt and the current screen is reloaded.
        LoadScreens();
        OnSelChangeScreenList();
        return;
    }
    case EditTimeout: editTimeout(); return;
    default: return;
    }
}

void CTouchscreenDialog::addControl(NewAreaKind kind) {
    // Keys, text inputs, checkboxes and radio buttons are added only on keyboard screens;
    // elsewhere the command does nothing.
    if (!doc_.IsKeyboardScreen()) return;
    // The start rectangle comes from the right-click point and the current display rectangle, and
    // each dialog may change it before it is stored.
    const QPointF at = InitialPlacement(rightClick_, canvas_.Display(), true);
    const QSizeF size = DefaultAreaSize(kind, canvas_.Display());
    const CGRect start(at.x(), at.y(), size.width(), size.height());
    const QString& screen = doc_.current.name;
    switch (kind) {
    case NewAreaKind::Key: {
        CKeyboardActionDialog dlg(this);
        dlg.rect = start;
        // Each action text is built from the current screen's name and the dialog's values, and a
        // cancelled dialog adds nothing.
        if (RunModal(dlg) == QDialog::Accepted) addArea({dlg.rect, MakeKeyAction(screen, dlg.lower, dlg.upper)});
        return;
    }
    case NewAreaKind::TextInput: {
        CAddTextInputDialog dlg(this);
        dlg.rect = start;
        if (RunModal(dlg) == QDialog::Accepted)
            addArea(
                {dlg.rect, MakeTextInputAction(screen, dlg.textSize, ToColorRef(dlg.colour), dlg.id, dlg.initialValue,
                                               dlg.alignment, dlg.regex, dlg.maxChars, dlg.mandatory)});
        return;
    }
    case NewAreaKind::Checkbox: {
        CAddChechboxDialog dlg(this);
        dlg.rect = start;
        if (RunModal(dlg) == QDialog::Accepted)
            addArea({dlg.rect, MakeCheckboxAction(screen, dlg.mandatory, dlg.stateText, dlg.id)});
        return;
    }
    case NewAreaKind::RadioButton: {
        CAddRadioBtnDialog dlg(this);
        dlg.rect = start;
        if (RunModal(dlg) == QDialog::Accepted)
            addArea({dlg.rect, MakeRadioAction(screen, dlg.stateText, dlg.group, dlg.id)});
        return;
    }
    case NewAreaKind::Action: return;
    }
}

// Needs a valid canvas_.selected, which OnCommand checks before calling.
void CTouchscreenDialog::editSelected() {
    CTouchscreenAction& area = doc_.areas()[canvas_.selected];
    const QString& screen = doc_.current.name;
    // Screens that are not keyboards use the generic action editor. On keyboard screens the kind
    // is tested in the order checkbox, radio, text input, and anything else is treated as a key.
    // An action that fails to parse is left unchanged and nothing is redrawn.
    if (!doc_.IsKeyboardScreen()) {
        CEditTouchscreenActionDialog dlg(this);
        dlg.items = ActionChoices(doc_);
        dlg.action = area.action;
        dlg.rect = area.rect;
        if (RunModal(dlg) != QDialog::Accepted) return;
        area.action = dlg.action;
        area.rect = dlg.rect;
    } else if (IsCheckboxAction(area.action)) {
        CheckboxControl c;
        if (!ParseCheckboxAction(area.action, &c)) return;
        CAddChechboxDialog dlg(this);
        dlg.rect = area.rect;
        dlg.mandatory = c.mandatory;
        dlg.stateText = c.set;
        dlg.id = c.id;
        dlg.caption = QStringLiteral("Edit Checkbox");
        if (RunModal(dlg) != QDialog::Accepted) return;
        area = {dlg.rect, MakeCheckboxAction(screen, dlg.mandatory, dlg.stateText, dlg.id)};
    } else if (IsRadioAction(area.action)) {
        RadioControl r;
        if (!ParseRadioAction(area.action, &r)) return;
        CAddRadioBtnDialog dlg(this);
        dlg.rect = area.rect;
        dlg.stateText = r.set;
        dlg.group = r.group;
        dlg.id = r.id;
        dlg.caption = QStringLiteral("Edit Radio Btn");
        if (RunModal(dlg) != QDialog::Accepted) return;
        area = {dlg.rect, MakeRadioAction(screen, dlg.stateText, dlg.group, dlg.id)};
    } else if (IsTextInputAction(area.action)) {
        TextInputControl t;
        if (!ParseTextInputAction(area.action, &t)) return;
        CAddTextInputDialog dlg(this);
        dlg.rect = area.rect;
        dlg.textSize = t.fontHeight;
        dlg.colour = FromColorRef(t.fontColor);
        dlg.id = t.id;
        dlg.initialValue = t.value;
        // Stored values outside the dialog's ranges are clamped before editing; for example,
        // alignment 5 becomes 2 and maxChars -3 becomes 0.
        dlg.alignment = std::clamp(t.alignment, 0, 2);
        dlg.regex = t.regex;
        dlg.maxChars = std::clamp(t.maxChars, 0, 1000);
        dlg.mandatory = t.mandatory;
        dlg.caption = QStringLiteral("Edit Text Input");
        if (RunModal(dlg) != QDialog::Accepted) return;
        area = {dlg.rect, MakeTextInputAction(screen, dlg.textSize, ToColorRef(dlg.colour), dlg.id, dlg.initialValue,
                                              dlg.alignment, dlg.regex, dlg.maxChars, dlg.mandatory)};
    } else {
        KeyControl k;
        if (!ParseKeyAction(area.action, &k)) return;
        CKeyboardActionDialog dlg(this);
        dlg.rect = area.rect;
        dlg.lower = k.lower;
        dlg.upper = k.upper;
        if (RunModal(dlg) != QDialog::Accepted) return;
        area = {dlg.rect, MakeKeyAction(screen, dlg.lower, dlg.upper)};
    }
    DrawCanvas();
}

void CTouchscreenDialog::replaceBackground() {
    FileDialogRequest request;
    request.title = QStringLiteral("Select JPEG background image");
    request.filter = QStringLiteral("JPEG files (*.jpg)");
    request.folder = lastImageFolder;
    const QString path = ChooseFile(this, request);
    if (path.isEmpty()) return;
    // The chosen file's folder is remembered as the starting folder for the next choice.
    lastImageFolder = QFileInfo(path).absolutePath();
    const BackgroundReplacement r =
        ReplaceDefaultBackground(doc_.screenFolder, doc_.screenSize, path, [this](const QString& question) {
            return showMessage(this, EditorTitle(), question, MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes;
        });
    if (!r.error.isEmpty()) showMessage(this, EditorTitle(), r.error);
    if (r.replaced) OnSelChangeScreenList();
}

void CTouchscreenDialog::editTimeout() {
    QListWidgetItem* item = list_->currentItem();
    // Only keyboard screen entries have a timeout, and it is read and written under the name that
    // KeyboardScreenName derives from the entry.
    if (!item || !IsKeyboardScreenEntry(item->text())) return;
    const QString key = KeyboardScreenName(item->text());
    CKeyboardTimeoutDlg dlg(this);
    dlg.timeout = doc_.GetScreenTimeout(key);
    dlg.label = QStringLiteral("Timeout for ") + key;
    if (RunModal(dlg) != QDialog::Accepted) return;
    doc_.SetScreenTimeout(key, dlg.timeout, true);
    // The screen is reloaded after the new timeout is stored.
    OnSelChangeScreenList();
}

}  // namespace tamsel::editor
