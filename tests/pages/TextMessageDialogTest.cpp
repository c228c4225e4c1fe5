// The "Text Message" dialog.
#include "editor/pages/TextMsgSettingsDialog.h"
#include "tests/pages/PageTestSupport.h"

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Holds what one press of OK produced: whether the dialog was accepted, and the texts of the
// message boxes shown, in order.
struct OkOutcome {
    bool accepted;
    QStringList messages;
};

// Opens the dialog with title and text, presses OK once with the given answers queued.
OkOutcome pressOk(const QString& title, const QString& text, std::vector<MbAnswer> answers = {},
                  const char* width = nullptr) {
    // The boxes are created before the dialog and outlive OnOK, so every box it shows is recorded
    // and answered from the queue in order.
    ScriptedMessageBoxes boxes;
    for (MbAnswer a : answers) boxes.answer(a);
    CTextMsgSettingsDialog dlg;
    dlg.title = title;
    dlg.text = text;
    dlg.OnInitDialog();
    // When no width is given, the value the dialog loaded is left alone.
    if (width) setControlText(dlg.table().control("maxPhotoWidth"), width);
    dlg.OnOK();
    return {dlg.result() == QDialog::Accepted, boxes.texts()};
}

TEST(TextMessageDialog, LongTextsAreConfirmedAndEmptyOnesRefused) {
    const QString q151 =
        "Warning SMS messages are limited to 160 characters. The message text is 151 characters long and may "
        "increase if a URL is added or tokens are used.\nDo you wish to save this message?";
    const QString empty = "Please enter a text message. Tamsel Didav will not attempt to send an empty text message.";
    struct Case {
        QString text;
        std::vector<MbAnswer> answers;
        bool accepted;
        QStringList messages;
    };
    // 150 characters pass silently, while 151 asks first and the answer decides. An empty text is
    // refused with a warning, but three spaces count as text and pass.
    const Case cases[] = {
        {QString(150, 'a'), {}, true, {}},
        {QString(151, 'a'), {MbAnswer::Yes}, true, {q151}},
        {QString(151, 'a'), {MbAnswer::No}, false, {q151}},
        {"", {}, false, {empty}},
        {"   ", {}, true, {}},
    };
    for (const Case& c : cases) {
        const OkOutcome run = pressOk("Text Settings for GIFs", c.text, c.answers);
        EXPECT_EQ(run.accepted, c.accepted) << c.text.size();
        EXPECT_EQ(run.messages, c.messages) << c.text.size();
    }
}

TEST(TextMessageDialog, QuestionAndWarningCarryTheDialogsCaption) {
    ScriptedMessageBoxes boxes;
    CTextMsgSettingsDialog dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Text Message");
    // The text is typed into the control rather than set on dlg.text, so OnOK reads it from the
    // control. The 200 characters bring the question, answered No, and the cleared text then
    // brings the warning.
    dlg.table().get<QPlainTextEdit>("text")->setPlainText(QString(200, 'x'));
    boxes.answer(MbAnswer::No);
    dlg.OnOK();
    dlg.table().get<QPlainTextEdit>("text")->clear();
    dlg.OnOK();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, "Text Message");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, MbButtons::YesNo);
    EXPECT_EQ(boxes.shown()[1].caption, "Text Message");
    EXPECT_EQ(boxes.shown()[1].icon, MbIcon::Warning);
    EXPECT_EQ(dlg.text, "");  // stored, though the dialog stays open
}

TEST(TextMessageDialog, PhotoSizeOnlyForPhotoTitles) {
    // The size controls appear when the title holds Photos anywhere past its first character. An
    // empty title leaves the window title at Text Message.
    const std::pair<const char*, bool> cases[] = {
        {"Text Settings for Photos and GIFs", true},
        {"Text Settings for Photos", true},
        {"Text Settings for GIFs", false},
        {"Photos", false},  // only after the first character
        {"", false},
    };
    for (const auto& [title, shown] : cases) {
        CTextMsgSettingsDialog dlg;
        dlg.title = title;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.windowTitle(), *title ? title : "Text Message");
        for (const char* name : {"maxPhotoWidth", "maxPhotoHeight", "sizeSeparator"})
            EXPECT_EQ(dlg.table().control(name)->isHidden(), !shown) << title << " " << name;
        EXPECT_EQ(dlg.table().labelOf("maxPhotoWidth")->isHidden(), !shown) << title;
    }
}

TEST(TextMessageDialog, SizeRangeAppliesAlsoWhenHidden) {
    // 40 is below the lower bound of 50 and is refused; 10000, the upper bound, passes.
    OkOutcome run = pressOk("Text Settings for Photos", "Hi", {}, "40");
    EXPECT_FALSE(run.accepted);
    EXPECT_EQ(run.messages, QStringList({"Enter an integer between 50 and 10000."}));
    run = pressOk("Text Settings for Photos", "Hi", {}, "10000");
    EXPECT_TRUE(run.accepted);
    ScriptedMessageBoxes boxes;
    CTextMsgSettingsDialog hidden;
    hidden.title = "Text Settings for GIFs";
    // With a GIF title the size controls are hidden, yet a stored height of 10001 still fails the
    // range check with the same message.
    hidden.maxPhotoHeight = 10001;
    hidden.text = "Hi";
    hidden.OnInitDialog();
    hidden.OnOK();
    EXPECT_NE(hidden.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 50 and 10000."}));
}

TEST(TextMessageDialog, FieldsComeBackAfterOk) {
    ScriptedMessageBoxes boxes;
    CTextMsgSettingsDialog dlg;
    dlg.title = "Text Settings for Photos";
    // A CRLF text, a loaded width of 640 and a typed height of 480 must all come back from OK.
    dlg.text = "line one\r\nline two";
    dlg.maxPhotoWidth = 640;
    dlg.OnInitDialog();
    EXPECT_EQ(controlText(dlg.table().control("maxPhotoWidth")), "640");
    setControlText(dlg.table().control("maxPhotoHeight"), "480");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.text, "line one\r\nline two");  // untouched: exactly as given
    EXPECT_EQ(dlg.maxPhotoWidth, 640);
    EXPECT_EQ(dlg.maxPhotoHeight, 480);
}

}  // namespace
