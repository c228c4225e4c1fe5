/*
 * Drives the whole touchscreen editor window in the fixture's profile folder. The fixture writes
 * five screen images and two ordinary actions. open() shows the dialog at a fixed size, so the
 * canvas display rect maps per-cent points to window pixels. Hooks stand in for menus, modal
 * dialogs, message boxes, file dialogs, URL opening and process start. The tests press, drag,
 * right-click and issue touchcmd commands, then check the document's areas, the selection, the
 * labels, and what OnOK writes back to the settings and keyboard files.
 */
#include "editor/touchscreen/TouchscreenDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/AddSurveyDialog.h"
#include "editor/touchscreen/TouchscreenItemDialogs.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/KeyboardScreenFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QUrl>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

class TouchscreenEditor : public test::TouchscreenProfile {
protected:
    // Adds the five screens the editor lists and two ordinary actions: "reprint" at 20,20 and
    // "stillsShareEmail" at 40,40, each 10 per cent square.
    void SetUp() override {
        TouchscreenProfile::SetUp();
        image("ready.jpg", Qt::darkBlue);
        image("ready_overlay.png", Qt::transparent);
        image("share.jpg", Qt::darkGreen);
        image("default_background.jpg", Qt::darkGray);
        // This keyboard starts with no 'email' text input, so OnOK warns about it in the tests
        // below.
        image("keyboard_email_lowercase.png", QColor(255, 255, 255, 40));
        settings.touch_screen_settings = {{CGRect(20, 20, 10, 10), "reprint"},
                                          {CGRect(40, 40, 10, 10), "stillsShareEmail"}};
    }
    void TearDown() override {
        // Clearing the modal hook before the base teardown keeps an answer() from one test from
        // answering dialogs in the next.
        SetModalHook({});
        TouchscreenProfile::TearDown();
    }
    // Opens the editor as a window of a fixed size.
    std::unique_ptr<CTouchscreenDialog> open() {
        // By default any context menu fails the test; tests that expect a menu replace menuHook.
        auto dlg = std::make_unique<CTouchscreenDialog>(nullptr, &settings);
        dlg->menuHook = [](const QList<MenuEntry>&) {
            ADD_FAILURE() << "unexpected menu";
            return 0;
        };
        dlg->OnInitDialog();
        // The window is shown at 1300x800 and events are processed, so it has real geometry;
        // canvasResized then sets the display rect that at() reads.
        dlg->setWindowState(Qt::WindowNoState);
        dlg->resize(1300, 800);
        dlg->show();
        QApplication::processEvents();
        dlg->canvasResized();
        return dlg;
    }
    // The window point (of the canvas view) at a per-cent position.
    static QPoint at(CTouchscreenDialog& dlg, double x, double y) {
        // Maps per cent to window pixels, one pixel inside so the point lands within an area
        // starting there. With a display 1000 wide at x 25, the point is d.x() + 251.
        const QRect d = dlg.canvas().Display();
        return QPoint(d.x() + int(d.width() * x / 100) + 1, d.y() + int(d.height() * y / 100) + 1);
    }
    static void select(CTouchscreenDialog& dlg, const QString& screen) {
        // Relies on the list rows following the order of document().screens.
        dlg.screenList()->setCurrentRow(int(dlg.document().screens.indexOf(screen)));
    }
    // Answers every modal dialog with fill(dialog) and OK.
    template <class D>
    void answer(std::function<void(D&)> fill) {
        // Every modal dialog goes through this hook. Dialogs of another type are rejected, so only
        // the expected kind is answered. The hook runs OnInitDialog, fill and OnOK itself and
        // returns result(), so a refused OnOK reads as not accepted.
        SetModalHook([fill](QDialog& d) {
            auto* dialog = dynamic_cast<D*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            dialog->OnInitDialog();
            fill(*dialog);
            dialog->OnOK();
            return dialog->result();
        });
    }
    ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(TouchscreenEditor, OpensOnTheReadyScreen) {
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), "Touchscreen Settings: " + folder);
    // One list row for each of the five images written in SetUp.
    EXPECT_EQ(dlg->screenList()->count(), 5);
    ASSERT_TRUE(dlg->screenList()->currentItem());
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "ready_overlay.png");
    EXPECT_EQ(dlg->screenLabel()->text(),
              "ready.jpg + ready_overlay.png: default ready screen displayed in photo mode");
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");

    // A click selects the action under it; the keys move it.
    dlg->canvasPressed(at(*dlg, 25, 25));
    dlg->canvasReleased();
    EXPECT_EQ(dlg->canvas().selected, 0);
    EXPECT_EQ(dlg->selectionLabel()->text(),
              "Selected: Touchscreen action 'reprint' - Reprint photos from last session");
    // The key goes to the screen list, but the editor moves the selected area: Shift+Up takes y
    // from 20 to 18.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(dlg->screenList(), &up);
    EXPECT_DOUBLE_EQ(dlg->document().areas()[0].rect.y, 18);
    // The key was used by the editor, so the list selection does not move.
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "ready_overlay.png");  // the list did not move

    // Space toggles the captions.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // Space unchecks the captions box, which starts checked.
    QApplication::sendEvent(dlg->screenList(), &space);
    EXPECT_FALSE(dlg->showCaptionsBox()->isChecked());

    // Another screen: the share action is drawn there, the selection goes.
    select(*dlg, "share.jpg");
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");
    // Changing screen clears the selection to -1.
    EXPECT_EQ(dlg->canvas().selected, -1);
}

TEST_F(TouchscreenEditor, AddsEditsAndDeletesActions) {
    auto dlg = open();
    // Right click on empty canvas: nothing selected, "Add action..." chosen.
    QList<MenuEntry> shown;
    // The hook keeps the entries and returns AddAction, as if that item was chosen.
    dlg->menuHook = [&](const QList<MenuEntry>& entries) {
        shown = entries;
        return touchcmd::AddAction;
    };
    answer<CAddTouchscreenActionDialog>([](CAddTouchscreenActionDialog& d) {
        // The first match of "qr code" is the qrRepeat item.
        d.filter()->setText("qr code");
        d.list()->setCurrentRow(0);
    });
    dlg->OnRButtonUp(at(*dlg, 60, 70));
    EXPECT_EQ(shown.first().text, "Add action...");
    // areas() holds the screen's two actions, 14 special areas and the new action, 17 in all.
    ASSERT_EQ(dlg->document().areas().size(), 2 + 14 + 1);  // two actions, 14 special areas, the new one
    const CTouchscreenAction added = dlg->document().areas().last();
    EXPECT_EQ(added.action, "qrRepeat");
    // The new action sits at the right-clicked point, within 0.2 because at() adds a pixel, and
    // has the default width of 10.
    EXPECT_NEAR(added.rect.x, 60, 0.2);
    EXPECT_NEAR(added.rect.y, 70, 0.2);
    EXPECT_EQ(added.rect.w, 10);
    // The new area becomes the selection, so the following commands act on it.
    EXPECT_EQ(dlg->canvas().selected, int(dlg->document().areas().size()) - 1);

    // Edit it into another action and rectangle.
    answer<CEditTouchscreenActionDialog>([](CEditTouchscreenActionDialog& d) {
        d.actionList()->setCurrentIndex(d.actionList()->findText("Switch to standby (standBy)"));
        d.xEdit()->setText("5");
    });
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(dlg->document().areas().last().action, "standBy");
    EXPECT_EQ(dlg->document().areas().last().rect.x, 5);

    dlg->OnCommand(touchcmd::CenterHorizontally);
    // A 10-wide action centres at (100 - 10) / 2 = 45.
    EXPECT_EQ(dlg->document().areas().last().rect.x, 45);
    dlg->OnCommand(touchcmd::DeleteAction);
    // After the delete 2 + 14 areas remain and nothing is selected.
    EXPECT_EQ(dlg->document().areas().size(), 16);
    EXPECT_EQ(dlg->canvas().selected, -1);

    // Save (past the warning about the e-mail keyboard): special areas go back to their
    // fields, the actions stay.
    boxes.answer(MbAnswer::No);
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Only the two ordinary actions return to touch_screen_settings; the special areas go back to
    // their own fields.
    EXPECT_EQ(dlg->settings().touch_screen_settings.size(), 2);
    EXPECT_EQ(dlg->settings().touch_screen_settings[0].rect, CGRect(20, 20, 10, 10));
}

TEST_F(TouchscreenEditor, KeyboardScreenControlsAndSave) {
    auto dlg = open();
    select(*dlg, "keyboard_email_lowercase.png");
    EXPECT_TRUE(dlg->document().IsKeyboardScreen());
    // A keyboard screen's label ends with its timeout, 30 seconds here.
    EXPECT_TRUE(dlg->screenLabel()->text().endsWith(". Timeout: 30 secs"));

    // Save without an 'email' text input: warned; Yes keeps the editor open on that keyboard.
    select(*dlg, "ready_overlay.png");
    boxes.answer(MbAnswer::Yes);
    dlg->OnOK();
    // Yes cancels the save and selects the keyboard that lacks the input.
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "WARNING: keyboard_email does not have an 'email' text input\n\nDo you want edit it?");
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "keyboard_email_lowercase.png");

    // Add the input and a key, set the timeout, then Save.
    dlg->menuHook = [](const QList<MenuEntry>&) { return 0; };
    // The menu returns 0, but its point 10,10 is kept as the position for AddTextInput and AddKey
    // below.
    dlg->OnRButtonUp(at(*dlg, 10, 10));  // the menu closed without a choice; its point is kept
    answer<CAddTextInputDialog>([](CAddTextInputDialog& d) { d.idEdit()->setText("email"); });
    dlg->OnCommand(touchcmd::AddTextInput);
    answer<CKeyboardActionDialog>([](CKeyboardActionDialog& d) {
        d.lowerEdit()->setText("a");
        d.upperEdit()->setText("A");
    });
    dlg->OnCommand(touchcmd::AddKey);
    const CTouchscreenAction key = dlg->document().areas().last();
    // A key's action is the screen name, a colon, the lower side, "{|}" and the upper side.
    EXPECT_EQ(key.action, "keyboard_email:a{|}A");
    // The key goes to the kept menu point, snapped to whole per cent, at the key's default 6x8
    // size.
    EXPECT_EQ(key.rect, CGRect(10, 10, 6, 8));  // whole per cent, the key's default size
    answer<CKeyboardTimeoutDlg>([](CKeyboardTimeoutDlg& d) { d.timeoutEdit()->setText("45"); });
    dlg->OnCommand(touchcmd::EditTimeout);
    EXPECT_TRUE(dlg->screenLabel()->text().endsWith(". Timeout: 45 secs"));

    // Edit the key: the key dialog opens on its sides.
    answer<CKeyboardActionDialog>([](CKeyboardActionDialog& d) {
        EXPECT_EQ(d.lowerEdit()->text(), "a");
        d.upperEdit()->setText("B");
    });
    // EditAction acts on the selected area, which is the key just added.
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(dlg->document().areas().last().action, "keyboard_email:a{|}B");

    boxes.clear();
    dlg->OnOK();
    // With the 'email' input present no warning appears and the save is accepted.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // The keyboard's XML holds the timeout and both controls in the order they were added. No
    // keyboard_ action ends up in touch_screen_settings.
    const auto written = ReadKeyboardScreenFile(folder + "/keyboard_email.xml");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->timeout, 45);
    ASSERT_EQ(written->areas.size(), 2);
    EXPECT_TRUE(IsTextInputAction(written->areas[0].action));
    EXPECT_EQ(written->areas[1].action, "keyboard_email:a{|}B");
    for (const CTouchscreenAction& a : dlg->settings().touch_screen_settings)
        EXPECT_FALSE(a.action.startsWith("keyboard_"));
}

TEST_F(TouchscreenEditor, SurveyScreensImageEditorAndReload) {
    auto dlg = open();
    // Answering the survey dialog with a checkbox and radio buttons makes AddSurvey add survey1
    // screens to the document.
    answer<CAddSurveyDialog>([](CAddSurveyDialog& d) {
        d.checkboxBox()->setChecked(true);
        d.radioBox()->setChecked(true);
    });
    dlg->OnCommand(touchcmd::AddSurvey);
    EXPECT_TRUE(dlg->document().screens.contains("survey1_keyboard_lowercase.png"));
    select(*dlg, "survey1_keyboard_lowercase.png");
    EXPECT_TRUE(dlg->document().IsKeyboardScreen());
    int controls = 0;
    for (const CTouchscreenAction& a : dlg->document().areas())
        controls += a.action.startsWith("survey1_keyboard:") ? 1 : 0;
    // Six controls: OK and Cancel, the checkbox and three radio buttons.
    EXPECT_EQ(controls, 2 + 1 + 3);  // OK and Cancel, the checkbox, three radio buttons

    QStringList started;
    // The process hook records the command line instead of starting a program.
    dlg->startProcess = [&](const QStringList& c) { started = c; };
    const QString saved = imageEditorCommandLine;
    // %1 is replaced by the screen file's path, and the line is split into arguments with the
    // quotes removed.
    imageEditorCommandLine = "editor --open \"%1\"";
    dlg->OnCommand(touchcmd::EditInImageEditor);
    // Restoring the global right away keeps other tests on their own command line.
    imageEditorCommandLine = saved;
    EXPECT_EQ(started, QStringList({"editor", "--open", folder + "/survey1_keyboard_lowercase.png"}));

    // The screen file changes on disk: the timer reloads it.
    const FileState before = dlg->document().current.screenState;
    image("survey1_keyboard_lowercase.png", Qt::red, QSize(80, 60));
    dlg->OnTimer();
    EXPECT_NE(dlg->document().current.screenState, before);
    EXPECT_EQ(dlg->document().current.screenImage.size(), QSize(80, 60));
}

TEST_F(TouchscreenEditor, CallersCopyChangesOnlyOnSave) {
    const CPhotoboothSettings original = settings;
    CPhotoboothSettings copy = settings;
    {
        // Rejecting the dialog leaves the caller's settings untouched, because edits live in the
        // dialog's document until OnOK.
        CTouchscreenDialog dlg(nullptr, &copy);
        dlg.OnInitDialog();
        dlg.document().areas()[0].rect = CGRect(1, 1, 1, 1);
        dlg.reject();
    }
    EXPECT_TRUE(copy == original);
    CTouchscreenDialog dlg(nullptr, &copy);
    dlg.OnInitDialog();
    dlg.document().areas()[0].rect = CGRect(1, 1, 1, 1);
    boxes.answer(MbAnswer::No);  // the warning about the e-mail keyboard
    // OnOK copies the edited rect into the caller's settings and changes nothing else.
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    CPhotoboothSettings expected = original;
    expected.touch_screen_settings[0].rect = CGRect(1, 1, 1, 1);
    EXPECT_TRUE(copy == expected);
}

namespace {

// Returns the index of the first area with exactly this action, or -1.
int indexOf(CTouchscreenDialog& dlg, const QString& action) {
    const auto& areas = dlg.document().areas();
    for (int i = 0; i < areas.size(); ++i)
        if (areas[i].action == action) return i;
    return -1;
}

}  // namespace

TEST_F(TouchscreenEditor, RightClickSelectsWhatTheMenuActsOn) {
    // The live view area covers 0 to 50, so reprint's square lies inside it.
    settings.evfRect = CGRect(0, 0, 50, 50);
    auto dlg = open();
    QStringList items;
    dlg->menuHook = [&](const QList<MenuEntry>& entries) {
        items.clear();
        for (const MenuEntry& e : entries)
            if (e.id != touchcmd::Separator) items << e.text;
        return 0;
    };
    // The action lies inside the live view area: the action wins.
    dlg->OnRButtonUp(at(*dlg, 25, 25));
    EXPECT_EQ(dlg->canvas().selected, 0);
    EXPECT_TRUE(items.contains("Delete action: reprint"));
    // Beside it only the live view area lies: a special area's items, no delete.
    dlg->OnRButtonUp(at(*dlg, 5, 45));
    EXPECT_EQ(dlg->canvas().selected, indexOf(*dlg, "Live view area"));
    EXPECT_TRUE(items.contains("Fill screen"));
    // Special areas offer no Delete item.
    EXPECT_FALSE(items.join('|').contains("Delete"));
    // Empty canvas: nothing selected, nothing to edit.
    dlg->OnRButtonUp(at(*dlg, 80, 80));
    EXPECT_EQ(dlg->canvas().selected, -1);
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");
    // On empty canvas only adding is offered.
    EXPECT_EQ(items, QStringList({"Add action...", "Add survey screen..."}));
}

TEST_F(TouchscreenEditor, CommandsKeepToTheirScreenAndSelection) {
    settings.evfRect = CGRect(10, 10, 40, 30);
    auto dlg = open();
    // Any dialog here fails the test, because each command below must do nothing.
    SetModalHook([](QDialog& d) {
        ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    const QList<CTouchscreenAction> before = dlg->document().areas();
    // Keyboard commands on a screen that is no keyboard, and the timeout of no keyboard.
    for (const int id : {touchcmd::AddKey, touchcmd::AddTextInput, touchcmd::AddCheckbox, touchcmd::AddRadioButton,
                         touchcmd::EditTimeout})
        dlg->OnCommand(id);
    // Area commands without a selection.
    dlg->canvas().selected = -1;
    for (const int id : {touchcmd::EditAction, touchcmd::DeleteAction, touchcmd::CenterHorizontally,
                         touchcmd::CenterVertically, touchcmd::FillScreen})
        dlg->OnCommand(id);
    EXPECT_EQ(dlg->document().areas(), before);

    // On the live view area: centring, filling, unselecting.
    const int live = indexOf(*dlg, "Live view area");
    dlg->canvas().selected = live;
    dlg->OnCommand(touchcmd::CenterVertically);
    // Vertical centring keeps x and the size: (100 - 30) / 2 = 35.
    EXPECT_EQ(dlg->document().areas()[live].rect, CGRect(10, 35, 40, 30));
    dlg->OnCommand(touchcmd::FillScreen);
    EXPECT_EQ(dlg->document().areas()[live].rect, CGRect(0, 0, 100, 100));
    dlg->OnCommand(touchcmd::Unselect);
    EXPECT_EQ(dlg->canvas().selected, -1);
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");

    // Editing a special area changes its rectangle, never its name.
    dlg->canvas().selected = live;
    // The special area opens with its name in the title and the action list disabled; OK keeps the
    // name and applies the new size at the 0,0 left by the fill.
    answer<CEditTouchscreenActionDialog>([](CEditTouchscreenActionDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Live view area");
        EXPECT_FALSE(d.actionList()->isEnabled());
        d.wEdit()->setText("50");
        d.hEdit()->setText("40");
    });
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(dlg->document().areas()[live].action, "Live view area");
    EXPECT_EQ(dlg->document().areas()[live].rect, CGRect(0, 0, 50, 40));

    // A dialog cancelled changes nothing.
    dlg->canvas().selected = 0;
    // A rejected dialog leaves area 0 as it was.
    SetModalHook([](QDialog&) { return int(QDialog::Rejected); });
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(dlg->document().areas()[0], before[0]);
}

TEST_F(TouchscreenEditor, KeyboardControlsAreEditedInTheirOwnDialogs) {
    auto dlg = open();
    select(*dlg, "keyboard_email_lowercase.png");
    const QString screen = "keyboard_email_lowercase.png";
    auto& areas = dlg->document().areas();
    // Index of the first of four controls that are appended straight onto the keyboard screen's
    // areas through the reference.
    const int box = int(areas.size());
    areas.append({CGRect(5, 10, 20, 5), MakeCheckboxAction(screen, true, "1", "news")});
    areas.append({CGRect(5, 20, 20, 5), MakeRadioAction(screen, "{age} > 40", "age", "old")});
    areas.append(
        {CGRect(5, 30, 90, 8), MakeTextInputAction(screen, 5.25, 0x0080FF, "email", "you@", 1, "^.+$", 100, true)});
    areas.append({CGRect(5, 40, 20, 5), "keyboard_email:chkbox:broken-json"});

    dlg->canvas().selected = box;
    answer<CAddChechboxDialog>([](CAddChechboxDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Checkbox");
        EXPECT_EQ(d.idEdit()->text(), "news");
        EXPECT_TRUE(d.mandatoryBox()->isChecked());
        EXPECT_EQ(d.stateList()->currentIndex(), 0);  // "Set"
        d.idEdit()->setText(" offers ");
        d.stateList()->setCurrentIndex(2);
        d.expressionEdit()->setText("{age} > 18");
    });
    dlg->OnCommand(touchcmd::EditAction);
    // The action is rebuilt with the trimmed id and the expression as its state; mandatory and the
    // rect are kept.
    EXPECT_EQ(areas[box].action, MakeCheckboxAction(screen, true, "{age} > 18", "offers"));
    EXPECT_EQ(areas[box].rect, CGRect(5, 10, 20, 5));

    dlg->canvas().selected = box + 1;
    answer<CAddRadioBtnDialog>([](CAddRadioBtnDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Radio Btn");
        EXPECT_EQ(d.groupEdit()->text(), "age");
        EXPECT_EQ(d.stateList()->currentIndex(), 2);  // an expression
        EXPECT_EQ(d.expressionEdit()->text(), "{age} > 40");
        d.stateList()->setCurrentIndex(1);
        d.yEdit()->setText("25");
    });
    dlg->OnCommand(touchcmd::EditAction);
    // Choosing "Not set" stores "0", and the y edit moves the rect to 25.
    EXPECT_EQ(areas[box + 1].action, MakeRadioAction(screen, "0", "age", "old"));
    EXPECT_EQ(areas[box + 1].rect, CGRect(5, 25, 20, 5));

    dlg->canvas().selected = box + 2;
    answer<CAddTextInputDialog>([](CAddTextInputDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Text Input");
        EXPECT_EQ(d.idEdit()->text(), "email");
        EXPECT_EQ(d.sizeEdit()->text(), "5.25");
        EXPECT_EQ(d.alignmentList()->currentIndex(), 1);
        // The stored 0x0080FF reads back as (255, 128, 0), since red is the low byte.
        EXPECT_EQ(d.colour, QColor(255, 128, 0));
        d.maxCharsEdit()->setText("20");
    });
    dlg->OnCommand(touchcmd::EditAction);
    // Only the maximum number of characters changes in the rebuilt action.
    EXPECT_EQ(areas[box + 2].action, MakeTextInputAction(screen, 5.25, 0x0080FF, "email", "you@", 1, "^.+$", 20, true));

    // A control whose text cannot be read opens no dialog and stays as it is.
    dlg->canvas().selected = box + 3;
    SetModalHook([](QDialog& d) {
        ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    // An unreadable control opens no dialog and keeps its action text.
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(areas[box + 3].action, "keyboard_email:chkbox:broken-json");

    // Checkboxes and radio buttons are added where the menu was opened, in whole per cent.
    dlg->menuHook = [](const QList<MenuEntry>&) { return 0; };
    // The point 62.5,71.5 (plus the pixel from at()) is truncated to 62,71. New controls take the
    // default 20x5 size, and a new checkbox is not mandatory with state "0".
    dlg->OnRButtonUp(at(*dlg, 62.5, 71.5));
    answer<CAddChechboxDialog>([](CAddChechboxDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add Checkbox");
        d.idEdit()->setText("terms");
    });
    dlg->OnCommand(touchcmd::AddCheckbox);
    EXPECT_EQ(areas.last(), CTouchscreenAction(CGRect(62, 71, 20, 5), MakeCheckboxAction(screen, false, "0", "terms")));
    answer<CAddRadioBtnDialog>([](CAddRadioBtnDialog& d) {
        d.groupEdit()->setText("size");
        d.idEdit()->setText("small");
    });
    dlg->OnCommand(touchcmd::AddRadioButton);
    EXPECT_EQ(areas.last(), CTouchscreenAction(CGRect(62, 71, 20, 5), MakeRadioAction(screen, "0", "size", "small")));
    // The newest control is selected, and the label gives its access token {radio_size}.
    EXPECT_EQ(dlg->canvas().selected, int(areas.size()) - 1);
    EXPECT_EQ(dlg->selectionLabel()->text(),
              "Selected: Radio button - token to access:\n{radio_size}\nreturns id of selected button: small");
}

TEST_F(TouchscreenEditor, ReplacingTheDefaultBackgroundFromTheMenu) {
    auto dlg = open();
    select(*dlg, "default_background.jpg");
    // Each fixture folder gets its own pictures folder under the test home, named by the folder's
    // hash and emptied first.
    const QString pictures = test::testHome() + "/pictures_" + QString::number(qHash(folder));
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    QImage photo(400, 150, QImage::Format_RGB32);
    photo.fill(Qt::green);
    ASSERT_TRUE(photo.save(pictures + "/wide.jpg"));
    // lastImageFolder is saved, set to a known value and restored at the end.
    const QString savedFolder = lastImageFolder;
    lastImageFolder = "/start/here";
    FileDialogRequest asked;
    SetFileDialogHook([&](const FileDialogRequest& r) {
        asked = r;
        return pictures + "/wide.jpg";
    });
    boxes.answer(MbAnswer::No);
    // The file dialog opens at lastImageFolder with a fixed title, and the chosen file's folder
    // becomes the new lastImageFolder.
    dlg->OnCommand(touchcmd::ReplaceBackground);
    EXPECT_EQ(asked.title, "Select JPEG background image");
    EXPECT_EQ(asked.folder, "/start/here");
    EXPECT_EQ(lastImageFolder, pictures);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // An image that is not 2048x1536 prompts to resize and crop.
    EXPECT_EQ(boxes.shown()[0].text,
              "Image size (400 x 150) does not match iPad screen size (2048 x 1536)\n\nDo you want to resize and crop "
              "it to fit?");
    // Declining keeps the previous 64x48 background file.
    EXPECT_EQ(QImage(folder + "/default_background.jpg").size(), QSize(64, 48));  // declined: unchanged

    boxes.clear();
    boxes.answer(MbAnswer::Yes);
    dlg->OnCommand(touchcmd::ReplaceBackground);
    // Yes writes the image resized and cropped to 2048x1536 and updates the shown background
    // without a reload.
    EXPECT_EQ(QImage(folder + "/default_background.jpg").size(), QSize(2048, 1536));
    EXPECT_EQ(dlg->document().current.defaultBackground.size(), QSize(2048, 1536));  // shown at once

    // Cancelled file dialog: nothing is asked or written.
    boxes.clear();
    // An empty path means the file dialog was cancelled, so no message box appears.
    SetFileDialogHook([](const FileDialogRequest&) { return QString(); });
    dlg->OnCommand(touchcmd::ReplaceBackground);
    EXPECT_TRUE(boxes.shown().empty());
    SetFileDialogHook({});
    lastImageFolder = savedFolder;
}

TEST_F(TouchscreenEditor, ScreenFolderButtonAndReloadOfTheBackground) {
    auto dlg = open();
    QStringList opened;
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    dlg->OnScreenFolder();
    SetOpenUrlHook({});
    // The screen folder button opens the folder as a file URL.
    EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(folder).toString()}));

    // ready_overlay.png is shown over ready.jpg: a new ready.jpg is noticed by the timer.
    ASSERT_EQ(dlg->document().current.backgroundName, "ready.jpg");
    // The timer also checks the background file of an overlay screen, not only the overlay itself.
    image("ready.jpg", Qt::red, QSize(80, 60));
    dlg->OnTimer();
    EXPECT_EQ(dlg->document().current.defaultBackground.size(), QSize(80, 60));
}

TEST_F(TouchscreenEditor, SavedSettingsFileDiffersOnlyInTheDraggedAreas) {
    settings.readyDisplayQRCode = true;
    // An action under an older name of a special area is saved with the settings, so the bytes can
    // be compared after the editor saves.
    settings.touch_screen_settings.append({CGRect(60, 60, 10, 10), "Gallery share QR code"});  // an older name
    saveSettings();
    const QByteArray before = test::readFile(settings.settingsPath);
    CPhotoboothSettings loaded;
    loaded.LoadFile(settings.settingsPath);
    loaded.settingsPath = settings.settingsPath;
    loaded.landscape = true;

    CTouchscreenDialog dlg(nullptr, &loaded);
    dlg.OnInitDialog();
    dlg.setWindowState(Qt::WindowNoState);
    dlg.resize(1300, 800);
    dlg.show();
    QApplication::processEvents();
    dlg.canvasResized();
    // Drag "reprint" by a tenth of the display to the right.
    const QPoint from = at(dlg, 25, 25);
    // One tenth of the display width, in pixels.
    const int dx = dlg.canvas().Display().width() / 10;
    dlg.canvasPressed(from);
    dlg.canvasMoved(from + QPoint(dx, 0));
    dlg.canvasReleased();
    // The pixel move is converted back to per cent: with a display 1000 wide, dx is 100 and x
    // becomes 20 + 100 * 100 / 1000 = 30.
    const double x = 20 + dx * 100.0 / dlg.canvas().Display().width();
    EXPECT_DOUBLE_EQ(dlg.document().areas()[0].rect.x, x);
    boxes.answer(MbAnswer::No);  // the e-mail keyboard has no 'email' input
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(loaded.SaveFile(settings.settingsPath));

    // A line diff: lines in only one of the two files.
    const QList<QByteArray> a = before.split('\n'), b = test::readFile(settings.settingsPath).split('\n');
    QStringList removed, added;
    for (const QByteArray& line : a)
        if (!b.contains(line)) removed << QString::fromUtf8(line.trimmed());
    for (const QByteArray& line : b)
        if (!a.contains(line)) added << QString::fromUtf8(line.trimmed());
    removed.sort();
    added.sort();
    // The dragged action, and the area of the older name, which now stands in its field.
    EXPECT_EQ(removed, QStringList({R"(<action x="20" y="20" w="10" h="10">reprint</action>)",
                                    R"(<action x="60" y="60" w="10" h="10">Gallery share QR code</action>)",
                                    R"(<galleryShareQRCodeRect x="10" y="82" w="10" h="10" />)"}));
    // x is formatted with 'g' and six significant digits to match the saved text.
    EXPECT_EQ(added, QStringList({QString(R"(<action x="%1" y="20" w="10" h="10">reprint</action>)").arg(x, 0, 'g', 6),
                                  R"(<galleryShareQRCodeRect x="60" y="60" w="10" h="10" />)"}));
    // One line fewer, from the dropped older-named action line; the other changes replace lines
    // one for one.
    EXPECT_EQ(a.size(), b.size() + 1);
}
