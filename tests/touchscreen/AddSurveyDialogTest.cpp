/*
 * Checks the add-survey dialog against the touchscreen fixture's folder. Because a survey1
 * keyboard file already exists, the dialog offers survey 2, sized to ready.jpg. OnOK is then
 * driven through each refusal: nothing chosen, a missing text id and an opacity out of range. A
 * valid form finally writes survey2's keyboard XML and images. ScriptedMessageBoxes captures every
 * warning, so the texts and icons can be checked without showing anything.
 */
#include "editor/touchscreen/AddSurveyDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace tamsel;
using namespace tamsel::editor;
using test::TouchscreenProfile;

TEST_F(TouchscreenProfile, AddSurveyDialogGeneratesTheScreen) {
    ScriptedMessageBoxes boxes;
    file("survey1_keyboard.xml", "<x/>");
    image("ready.jpg", Qt::gray, QSize(400, 300));
    CAddSurveyDialog dlg(nullptr, settings);
    dlg.OnInitDialog();
    // survey1_keyboard.xml is already in the folder, so the next free survey number is 2.
    EXPECT_EQ(dlg.windowTitle(), "Add Survey 2");
    // The screen size comes from the 400x300 ready.jpg created above.
    EXPECT_EQ(dlg.screenSize(), QSize(400, 300));
    EXPECT_EQ(dlg.helpText()->text(), "Please select a survey field");
    EXPECT_FALSE(dlg.checkboxIdEdit()->isEnabled());

    // Nothing chosen: refused.
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), QStringList({"Please select a checkbox and/or prompt"}));
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);

    // autoemail: the id box is disabled but its id is still checked.
    dlg.textKindList()->setCurrentIndex(dlg.textKindList()->findText("autoemail"));
    dlg.UpdateControls();
    EXPECT_FALSE(dlg.textIdEdit()->isEnabled());
    // The id edit is disabled for autoemail, yet OnOK still requires an id, so an empty one is
    // refused.
    dlg.textIdEdit()->setText("");
    boxes.clear();
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an id for the text entry"}));

    dlg.textIdEdit()->setText("mail");
    dlg.checkboxBox()->setChecked(true);
    dlg.checkboxIdEdit()->setText("__agree__");
    dlg.UpdateControls();
    EXPECT_TRUE(dlg.checkboxIdEdit()->isEnabled());
    dlg.opacityEdit()->setText("1.5");
    boxes.clear();
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter a number between 0 and 1."}));
    // A refused OnOK writes no file for survey 2.
    EXPECT_FALSE(QFile::exists(folder + "/survey2_keyboard.xml"));

    dlg.opacityEdit()->setText("0.8");
    boxes.clear();
    dlg.OnOK();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.checkboxIdEdit()->text(), "__agree__");
    // The form strips the surrounding underscores from the checkbox id while the edit keeps the
    // typed text; the written XML uses the stripped "agree".
    EXPECT_EQ(dlg.form.checkboxId, "agree");
    const QByteArray written = test::readFile(folder + "/survey2_keyboard.xml");
    EXPECT_TRUE(written.contains(R"(id="agree")"));
    EXPECT_TRUE(written.contains(R"(id="mail")"));
    EXPECT_EQ(QImage(folder + "/survey2_keyboard_lowercase.png").size(), QSize(400, 300));
    EXPECT_TRUE(QFile::exists(folder + "/survey2_keyboard_lowercase_pressed.png"));
    // Only lowercase images are expected here, so no uppercase image may appear.
    EXPECT_FALSE(QFile::exists(folder + "/survey2_keyboard_uppercase.png"));
}
