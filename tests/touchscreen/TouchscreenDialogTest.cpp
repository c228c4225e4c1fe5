#include "editor/touchscreen/TouchscreenDialog.h"

#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/AddSurveyDialog.h"
#include "editor/touchscreen/KeyboardActions.h"
#include "editor/touchscreen/KeyboardScreenFile.h"
#include "editor/touchscreen/TouchscreenItemDialogs.h"
#include "platform/MessageBox.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreen/TouchscreenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace tamsel;

namespace {

class TouchscreenEditor : public test::TouchscreenProfile {
protected:
    void SetUp() override {
        TouchscreenProfile::SetUp();
        image("ready.jpg", Qt::darkBlue);
        image("ready_overlay.png", Qt::transparent);
        image("share.jpg", Qt::darkGreen);
        image("default_background.jpg", Qt::darkGray);
        image("keyboard_email_lowercase.png", QColor(255, 255, 255, 40));
        settings.touch_screen_settings = {{CGRect(20, 20, 10, 10), "reprint"}, {CGRect(40, 40, 10, 10), "stillsShareEmail"}};
    }
    void TearDown() override {
        SetModalHook({});
        TouchscreenProfile::TearDown();
    }
    // Opens the editor as a window of a fixed size.
    std::unique_ptr<CTouchscreenDialog> open() {
        auto dlg = std::make_unique<CTouchscreenDialog>(nullptr, &settings);
        dlg->menuHook = [](const QList<MenuEntry>&) {
            ADD_FAILURE() << "unexpected menu";
            return 0;
        };
        dlg->OnInitDialog();
        dlg->setWindowState(Qt::WindowNoState);
        dlg->resize(1300, 800);
        dlg->show();
        QApplication::processEvents();
        dlg->canvasResized();
        return dlg;
    }
    // The window point (of the canvas view) at a per-cent position.
    static QPoint at(CTouchscreenDialog& dlg, double x, double y) {
        const QRect d = dlg.canvas().Display();
        return QPoint(d.x() + int(d.width() * x / 100) + 1, d.y() + int(d.height() * y / 100) + 1);
    }
    static void select(CTouchscreenDialog& dlg, const QString& screen) {
        dlg.screenList()->setCurrentRow(int(dlg.document().screens.indexOf(screen)));
    }
    // Answers every modal dialog with fill(dialog) and OK.
    template <class D>
    void answer(std::function<void(D&)> fill) {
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
    EXPECT_EQ(dlg->screenList()->count(), 5);
    ASSERT_TRUE(dlg->screenList()->currentItem());
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "ready_overlay.png");
    EXPECT_EQ(dlg->screenLabel()->text(), "ready.jpg + ready_overlay.png: default ready screen displayed in photo mode");
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");

    // A click selects the action under it; the keys move it.
    dlg->canvasPressed(at(*dlg, 25, 25));
    dlg->canvasReleased();
    EXPECT_EQ(dlg->canvas().selected, 0);
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: Touchscreen action 'reprint' - Reprint photos from last session");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(dlg->screenList(), &up);
    EXPECT_DOUBLE_EQ(dlg->document().areas()[0].rect.y, 18);
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "ready_overlay.png");  // the list did not move

    // Space toggles the captions.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(dlg->screenList(), &space);
    EXPECT_FALSE(dlg->showCaptionsBox()->isChecked());

    // Another screen: the share action is drawn there, the selection goes.
    select(*dlg, "share.jpg");
    EXPECT_EQ(dlg->selectionLabel()->text(), "Selected: none");
    EXPECT_EQ(dlg->canvas().selected, -1);
}

TEST_F(TouchscreenEditor, AddsEditsAndDeletesActions) {
    auto dlg = open();
    // Right click on empty canvas: nothing selected, "Add action..." chosen.
    QList<MenuEntry> shown;
    dlg->menuHook = [&](const QList<MenuEntry>& entries) {
        shown = entries;
        return touchcmd::AddAction;
    };
    answer<CAddTouchscreenActionDialog>([](CAddTouchscreenActionDialog& d) {
        d.filter()->setText("qr code");
        d.list()->setCurrentRow(0);
    });
    dlg->OnRButtonUp(at(*dlg, 60, 70));
    EXPECT_EQ(shown.first().text, "Add action...");
    ASSERT_EQ(dlg->document().areas().size(), 2 + 14 + 1);  // two actions, 14 special areas, the new one
    const CTouchscreenAction added = dlg->document().areas().last();
    EXPECT_EQ(added.action, "qrRepeat");
    EXPECT_NEAR(added.rect.x, 60, 0.2);
    EXPECT_NEAR(added.rect.y, 70, 0.2);
    EXPECT_EQ(added.rect.w, 10);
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
    EXPECT_EQ(dlg->document().areas().last().rect.x, 45);
    dlg->OnCommand(touchcmd::DeleteAction);
    EXPECT_EQ(dlg->document().areas().size(), 16);
    EXPECT_EQ(dlg->canvas().selected, -1);

    // Save (past the warning about the e-mail keyboard): special areas go back to their
    // fields, the actions stay.
    boxes.answer(MbAnswer::No);
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->settings().touch_screen_settings.size(), 2);
    EXPECT_EQ(dlg->settings().touch_screen_settings[0].rect, CGRect(20, 20, 10, 10));
}

TEST_F(TouchscreenEditor, KeyboardScreenControlsAndSave) {
    auto dlg = open();
    select(*dlg, "keyboard_email_lowercase.png");
    EXPECT_TRUE(dlg->document().IsKeyboardScreen());
    EXPECT_TRUE(dlg->screenLabel()->text().endsWith(". Timeout: 30 secs"));

    // Save without an 'email' text input: warned; Yes keeps the editor open on that keyboard.
    select(*dlg, "ready_overlay.png");
    boxes.answer(MbAnswer::Yes);
    dlg->OnOK();
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "WARNING: keyboard_email does not have an 'email' text input\n\nDo you want edit it?");
    EXPECT_EQ(dlg->screenList()->currentItem()->text(), "keyboard_email_lowercase.png");

    // Add the input and a key, set the timeout, then Save.
    dlg->menuHook = [](const QList<MenuEntry>&) { return 0; };
    dlg->OnRButtonUp(at(*dlg, 10, 10));  // the menu closed without a choice; its point is kept
    answer<CAddTextInputDialog>([](CAddTextInputDialog& d) { d.idEdit()->setText("email"); });
    dlg->OnCommand(touchcmd::AddTextInput);
    answer<CKeyboardActionDialog>([](CKeyboardActionDialog& d) {
        d.lowerEdit()->setText("a");
        d.upperEdit()->setText("A");
    });
    dlg->OnCommand(touchcmd::AddKey);
    const CTouchscreenAction key = dlg->document().areas().last();
    EXPECT_EQ(key.action, "keyboard_email:a{|}A");
    EXPECT_EQ(key.rect, CGRect(10, 10, 6, 8));  // whole per cent, the key's default size
    answer<CKeyboardTimeoutDlg>([](CKeyboardTimeoutDlg& d) { d.timeoutEdit()->setText("45"); });
    dlg->OnCommand(touchcmd::EditTimeout);
    EXPECT_TRUE(dlg->screenLabel()->text().endsWith(". Timeout: 45 secs"));

    // Edit the key: the key dialog opens on its sides.
    answer<CKeyboardActionDialog>([](CKeyboardActionDialog& d) {
        EXPECT_EQ(d.lowerEdit()->text(), "a");
        d.upperEdit()->setText("B");
    });
    dlg->OnCommand(touchcmd::EditAction);
    EXPECT_EQ(dlg->document().areas().last().action, "keyboard_email:a{|}B");

    boxes.clear();
    dlg->OnOK();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const auto written = ReadKeyboardScreenFile(folder + "/keyboard_email.xml");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->timeout, 45);
    ASSERT_EQ(written->areas.size(), 2);
    EXPECT_TRUE(IsTextInputAction(written->areas[0].action));
    EXPECT_EQ(written->areas[1].action, "keyboard_email:a{|}B");
    for (const CTouchscreenAction& a : dlg->settings().touch_screen_settings) EXPECT_FALSE(a.action.startsWith("keyboard_"));
}

TEST_F(TouchscreenEditor, SurveyScreensImageEditorAndReload) {
    auto dlg = open();
    answer<CAddSurveyDialog>([](CAddSurveyDialog& d) {
        d.checkboxBox()->setChecked(true);
        d.radioBox()->setChecked(true);
    });
    dlg->OnCommand(touchcmd::AddSurvey);
    EXPECT_TRUE(dlg->document().screens.contains("survey1_keyboard_lowercase.png"));
    select(*dlg, "survey1_keyboard_lowercase.png");
    EXPECT_TRUE(dlg->document().IsKeyboardScreen());
    int controls = 0;
    for (const CTouchscreenAction& a : dlg->document().areas()) controls += a.action.startsWith("survey1_keyboard:") ? 1 : 0;
    EXPECT_EQ(controls, 2 + 1 + 3);  // OK and Cancel, the checkbox, three radio buttons

    QStringList started;
    dlg->startProcess = [&](const QStringList& c) { started = c; };
    const QString saved = imageEditorCommandLine;
    imageEditorCommandLine = "editor --open \"%1\"";
    dlg->OnCommand(touchcmd::EditInImageEditor);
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
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    CPhotoboothSettings expected = original;
    expected.touch_screen_settings[0].rect = CGRect(1, 1, 1, 1);
    EXPECT_TRUE(copy == expected);
}
