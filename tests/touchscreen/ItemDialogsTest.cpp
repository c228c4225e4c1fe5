/*
 * Exercises the touchscreen item dialogs on their own. Each one is built, given OnInitDialog, has
 * its widgets filled and then gets OnOK. The checks read result(), the public fields and the
 * message boxes captured by ScriptedMessageBoxes. Table-driven tests build a fresh dialog for
 * every row, so no field or widget state carries from one row to the next.
 */
#include "editor/touchscreen/TouchscreenItemDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Collects the visible row texts of a list widget in order, so a filtered list can be compared
// with a QStringList in one expectation.
QStringList listTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

TEST(TouchscreenItemDialogs, AddActionFilterNarrowsTheList) {
    CAddTouchscreenActionDialog dlg;
    dlg.items = {"Reprint photos from last session (reprint)", "Stills share print (stillsSharePrint)",
                 "Repeat last QR code (qrRepeat)"};
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.list()->currentRow(), 0);
    // The filter ignores case: "PRINT" matches "Reprint" and "print" in the first two items but
    // not the QR code entry.
    dlg.filter()->setText("PRINT");
    EXPECT_EQ(listTexts(dlg.list()), QStringList({dlg.items[0], dlg.items[1]}));
    dlg.filter()->setText("share");
    EXPECT_EQ(listTexts(dlg.list()), QStringList({dlg.items[1]}));
    dlg.filter()->setText("nothing like it");
    EXPECT_EQ(dlg.list()->count(), 0);
    dlg.OnOK();
    // With every row filtered away there is no current row, so OnOK leaves the dialog unaccepted
    // and chosen empty.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);  // nothing selected: stays open
    EXPECT_TRUE(dlg.chosen.isEmpty());
    dlg.filter()->clear();
    // Clearing the filter brings back every item in its original order.
    EXPECT_EQ(listTexts(dlg.list()), dlg.items);
    dlg.list()->setCurrentRow(2);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen, dlg.items[2]);
}

TEST(TouchscreenItemDialogs, EditActionDialog) {
    CEditTouchscreenActionDialog special;
    // "Live view area" is a special area: the dialog disables the action list, titles itself from
    // the name and keeps the name on OK.
    special.action = "Live view area";
    special.items = {"Reprint photos from last session (reprint)"};
    special.rect = CGRect(5, 5, 50, 50);
    special.OnInitDialog();
    EXPECT_EQ(special.actionList()->count(), 1);
    EXPECT_FALSE(special.actionList()->isEnabled());
    EXPECT_EQ(special.windowTitle(), "Edit Live view area");
    special.OnOK();
    EXPECT_EQ(special.action, "Live view area");

    CEditTouchscreenActionDialog dlg;
    dlg.items = {"Reprint photos from last session (reprint)", "Show (a) gallery (showGallery)"};
    // The action is given by its short name; init selects the item whose parenthesised name is
    // "reprint", index 0.
    dlg.action = "reprint";
    dlg.rect = CGRect(10, 10, 10, 10);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.actionList()->currentIndex(), 0);
    EXPECT_EQ(dlg.xEdit()->text(), "10");
    dlg.actionList()->setCurrentIndex(1);
    dlg.wEdit()->setText("30");
    dlg.OnCenterHorizontally();
    // Centring uses the width typed in the edit, not the stored rect: (100 - 30) / 2 = 35.
    EXPECT_EQ(dlg.xEdit()->text(), "35");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // OnOK stores the last parenthesised part of the chosen item, "showGallery", although the text
    // also contains "(a)".
    EXPECT_EQ(dlg.action, "showGallery");
    // The rect gathers all four edits: x 35 from centring, w 30 typed, y and h kept from init.
    EXPECT_EQ(dlg.rect, CGRect(35, 10, 30, 10));
}

TEST(TouchscreenItemDialogs, RectangleRangesAndCentring) {
    ScriptedMessageBoxes boxes;
    // Each row gives the four rectangle edits, whether OK should accept, and the joined warning
    // text, which is empty when accepted. The rows show the ranges x, y 0 to 99 and w, h 1 to 100:
    // 99.5 and -1 fall outside the first, and a width of 0 falls outside the second.
    struct Case {
        const char *x, *y, *w, *h;
        bool accepted;
        const char* message;
    } cases[] = {
        {"0", "0", "1", "1", true, ""},
        {"99", "99", "100", "100", true, ""},
        {"99.5", "0", "10", "10", false, "Please enter a number between 0 and 99."},
        {"0", "0", "0", "10", false, "Please enter a number between 1 and 100."},
        {"0", "-1", "10", "10", false, "Please enter a number between 0 and 99."},
        {"0", "0", "10", "abc", false, "Please enter a number."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CKeyboardActionDialog dlg;
        dlg.OnInitDialog();
        // A key text is filled, so the action check passes and only the rectangle decides
        // acceptance.
        dlg.lowerEdit()->setText("a");
        dlg.xEdit()->setText(c.x);
        dlg.yEdit()->setText(c.y);
        dlg.wEdit()->setText(c.w);
        dlg.hEdit()->setText(c.h);
        dlg.OnOK();
        // Streaming x and w names the failing row in the output.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.x << " " << c.w;
        EXPECT_EQ(boxes.texts().join(""), QString(c.message));
    }
    CKeyboardActionDialog dlg;
    dlg.rect = CGRect(0, 0, 100, 5);
    dlg.OnInitDialog();
    dlg.OnCenterHorizontally();
    dlg.OnCenterVertically();
    // A full-width rect stays at x 0, and vertical centring gives (100 - 5) / 2 = 47.5.
    EXPECT_EQ(dlg.rect, CGRect(0, 47.5, 100, 5));
    // The y edit shows the fractional value unrounded.
    EXPECT_EQ(dlg.yEdit()->text(), "47.5");
}

TEST(TouchscreenItemDialogs, KeyActions) {
    ScriptedMessageBoxes boxes;
    // Rows show that runs of spaces collapse to one ("a  b" to "a b", "   " to " "). A key is
    // refused only when both sides are empty.
    struct Case {
        const char *lower, *upper;
        bool accepted;
        const char *storedLower, *storedUpper;
    } cases[] = {
        {"a  b", "A   B", true, "a b", "A B"},
        {"", "", false, "", ""},
        {"", "Q", true, "", "Q"},
        {" ", " ", true, " ", " "},
        {"   ", "", true, " ", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CKeyboardActionDialog dlg;
        dlg.rect = CGRect(1, 1, 6, 8);
        dlg.OnInitDialog();
        dlg.lowerEdit()->setText(c.lower);
        dlg.upperEdit()->setText(c.upper);
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.lower;
        if (!c.accepted) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, "Please enter an action");
            // Key errors use the application caption rather than a dialog-specific one.
            EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Didav Event Editor");
            continue;
        }
        EXPECT_EQ(dlg.lower, c.storedLower);
        EXPECT_EQ(dlg.upper, c.storedUpper);
        // The collapsed text is also written back into the lower edit.
        EXPECT_EQ(dlg.lowerEdit()->text(), c.storedLower);
    }
}

TEST(TouchscreenItemDialogs, TextInputs) {
    ScriptedMessageBoxes boxes;
    // The colour hook answers every colour request with orange (255, 128, 0), so OnChooseColour
    // needs no real dialog.
    SetColorDialogHook([](const QColor&) { return std::optional<QColor>(QColor(255, 128, 0)); });
    CAddTextInputDialog dlg;
    dlg.rect = CGRect(10, 10, 30, 8);
    dlg.caption = "Edit Text Input";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Edit Text Input");
    // A text input opens with a text size of 5 when none was set.
    EXPECT_EQ(dlg.sizeEdit()->text(), "5");
    // An id of only spaces counts as empty after trimming.
    dlg.idEdit()->setText("   ");
    dlg.OnOK();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Text Input Error");
    EXPECT_EQ(boxes.shown()[0].text, "Please enter an id to identify this text input");
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    boxes.clear();
    dlg.idEdit()->setText("  email ");
    dlg.maxCharsEdit()->setText("1001");
    dlg.OnOK();
    // The maximum number of characters must be an integer from 0 to 1000.
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 0 and 1000."}));
    dlg.maxCharsEdit()->setText("20");
    dlg.sizeEdit()->setText("0.05");
    boxes.clear();
    dlg.OnOK();
    // The text size must lie between 0.1 and 100.
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter a number between 0.1 and 100."}));
    dlg.sizeEdit()->setText("7.5");
    dlg.alignmentList()->setCurrentIndex(1);
    dlg.OnChooseColour();
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The id is trimmed both in the field and in the edit.
    EXPECT_EQ(dlg.id, "email");
    EXPECT_EQ(dlg.idEdit()->text(), "email");
    EXPECT_EQ(dlg.maxChars, 20);
    EXPECT_DOUBLE_EQ(dlg.textSize, 7.5);
    EXPECT_EQ(dlg.alignment, 1);
    // ToColorRef puts red in the low byte, so (255, 128, 0) packs to 0x0080FF.
    EXPECT_EQ(ToColorRef(dlg.colour), 0x0080FFu);
    // The swatch pixmap is repainted with the chosen colour.
    EXPECT_EQ(dlg.swatch()->pixmap().toImage().pixelColor(2, 2), QColor(255, 128, 0));
    // Resetting the hook keeps later tests from getting orange.
    SetColorDialogHook({});
}

TEST(TouchscreenItemDialogs, KeyboardTimeout) {
    ScriptedMessageBoxes boxes;
    CKeyboardTimeoutDlg dlg;
    dlg.timeout = 45;
    dlg.label = "Timeout for keyboard_email";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.timeoutEdit()->text(), "45");
    EXPECT_EQ(dlg.findChild<QLabel*>("label")->text(), "Timeout for keyboard_email");
    dlg.timeoutEdit()->setText("10001");
    dlg.OnOK();
    // The timeout must be an integer from 0 to 10000; the lower bound 0 is then accepted.
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 0 and 10000."}));
    dlg.timeoutEdit()->setText("0");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.timeout, 0);
}

TEST(TouchscreenItemDialogs, CheckboxStates) {
    ScriptedMessageBoxes boxes;
    // The state list indexes are 0 for "Set", 1 for "Not set" and 2 for an expression. The rows
    // show several rules. " 1 " is trimmed to "1", and an empty state opens as "Not set" and
    // stores "0". Choosing the expression with empty text stores "0", an expression is trimmed,
    // and switching from an expression to "Set" stores "1".
    struct Case {
        const char* stateIn;
        int choiceShown;
        int choiceChosen;
        const char* expression;  // typed before OK, when not null
        const char* stateOut;
    } cases[] = {
        {" 1 ", 0, 0, nullptr, "1"}, {"0", 1, 1, nullptr, "0"},
        {"", 1, 1, nullptr, "0"},    {"{survey1_chkbox_a}", 2, 2, nullptr, "{survey1_chkbox_a}"},
        {"0", 1, 2, "", "0"},  // an empty expression is "not set"
        {"0", 1, 2, " {x} ", "{x}"}, {"{x}", 2, 0, nullptr, "1"},
    };
    for (const Case& c : cases) {
        CAddChechboxDialog dlg;
        dlg.stateText = c.stateIn;
        dlg.id = "news";
        dlg.rect = CGRect(10, 10, 20, 5);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.stateList()->currentIndex(), c.choiceShown) << c.stateIn;
        // The expression edit is visible only while index 2 is chosen, both after init and after
        // each change.
        EXPECT_EQ(dlg.expressionEdit()->isHidden(), c.choiceShown != 2) << c.stateIn;
        dlg.stateList()->setCurrentIndex(c.choiceChosen);
        EXPECT_EQ(dlg.expressionEdit()->isHidden(), c.choiceChosen != 2);
        if (c.expression) dlg.expressionEdit()->setText(c.expression);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.stateIn;
        EXPECT_EQ(dlg.stateText, c.stateOut) << c.stateIn;
    }
    CAddChechboxDialog dlg;
    dlg.rect = CGRect(0, 0, 20, 5);
    dlg.caption = "Edit Checkbox";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Edit Checkbox");
    dlg.OnCenterHorizontally();
    // A 20-wide box centres at (100 - 20) / 2 = 40.
    EXPECT_EQ(dlg.rect.x, 40);
    // A whitespace-only id is refused under the "Checkbox Error" caption.
    dlg.idEdit()->setText("  ");
    dlg.OnOK();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Checkbox Error");
    EXPECT_EQ(boxes.shown()[0].text, "Please enter an id to identify this checkbox input");
    dlg.idEdit()->setText(" terms ");
    dlg.mandatoryBox()->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.id, "terms");
    EXPECT_TRUE(dlg.mandatory);
}

TEST(TouchscreenItemDialogs, RadioButtonChecks) {
    ScriptedMessageBoxes boxes;
    // The rows are checked in order: blank group, colon in group, blank id, and a valid row whose
    // values are trimmed on OK.
    struct Case {
        const char *group, *id;
        const char* message;
    } cases[] = {
        {"   ", "a", "Please enter a group name to identify the radio button group this button belongs to"},
        {"a:b", "a", "ERROR: the group name may not contain : characters (colon)"},
        {"age", " ", "Please enter button id to identify this button within the group"},
        {" age ", " young ", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CAddRadioBtnDialog dlg;
        dlg.rect = CGRect(1, 1, 20, 5);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.stateList()->currentIndex(), 1);  // an empty state opens as "Not set"
        dlg.groupEdit()->setText(c.group);
        dlg.idEdit()->setText(c.id);
        dlg.OnOK();
        EXPECT_EQ(boxes.texts().join(""), QString(c.message)) << c.group;
        if (*c.message) {
            EXPECT_EQ(boxes.shown()[0].caption, "Radio Button Error");
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.group, "age");
            EXPECT_EQ(dlg.id, "young");
            // An untouched "Not set" state is stored as "0".
            EXPECT_EQ(dlg.stateText, "0");
        }
    }
}

TEST(TouchscreenItemDialogs, HelpPages) {
    QStringList opened;
    // The URL hook records URLs instead of opening a browser, and it is cleared before the
    // assertions.
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    CAddChechboxDialog checkbox;
    checkbox.OnHelp();
    CAddTextInputDialog text;
    text.OnHelp();
    SetOpenUrlHook({});
    ASSERT_EQ(opened.size(), 2);
    // Only the endings are compared: the section anchors for checkboxes and text inputs.
    EXPECT_TRUE(opened[0].endsWith("article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Checkboxes--J3-2"));
    EXPECT_TRUE(opened[1].endsWith("article/173-touchscreen-editor-keyboards-surveys#AddingEditing-Text-Inputs-0SFPn"));
}
