/*
 * Checks how touchscreen keyboard actions are written as text. Each action starts with a screen
 * name taken from an image or XML path. Checkboxes, radio buttons and text inputs then add a kind
 * word and a JSON object, while keys add a lowercase and an uppercase side joined by {|}. Builders
 * and parsers are tested as round trips, and recognisers are tested against near misses such as a
 * capitalised kind. The tests also cover the display texts shown for each action, and expect
 * parsers to leave their output untouched on failure and to reset members the JSON omits.
 */
#include "editor/touchscreencore/KeyboardActions.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

// The directory and extension are dropped and the rest is cut at the first underscore from index
// 10 on. In keyboard_email_lowercase the first ten characters are keyboard_e and the next
// underscore ends keyboard_email, while keyboard_x has no later underscore and stays whole.
TEST(KeyboardActions, ScreenNameIsCutAfterTheTenthCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"keyboard_email_lowercase.png", "keyboard_email"},
        {"/screens/keyboard_email.xml", "keyboard_email"},
        {"survey3_keyboard_uppercase_pressed.png", "survey3_keyboard"},
        {"survey10_keyboard_lowercase.png", "survey10_keyboard"},
        {"keyboard_sync.png", "keyboard_sync"},
        {"survey1_keyboard.png", "survey1_keyboard"},
        {"keyboard_x.png", "keyboard_x"},
        {"abcdefghij_k.png", "abcdefghij"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(KeyboardScreenName(file), QString(name)) << file;
}

// The text input case traces the number rules: colour 0x0080FF is written as 33023, a height of
// 5.257 as 525 hundredths (cut, not rounded to 526), and a maxChars of -5 as 0. The quote inside
// the value is escaped as in JSON.
TEST(KeyboardActions, BuildsTheControlTexts) {
    EXPECT_EQ(MakeCheckboxAction("keyboard_email_lowercase.png", true, "1", "news"),
              R"(keyboard_email:chkbox:{"id":"news","mandatory":true,"set":"1"})");
    EXPECT_EQ(MakeRadioAction("survey2_keyboard_lowercase.png", "0", "choices", "btn1"),
              R"(survey2_keyboard:radio:{"id":"btn1","group":"choices","set":"0"})");
    EXPECT_EQ(
        MakeTextInputAction("keyboard_email.png", 5.257, 0x0080FF, "email", "a\"b", 1, "^.+$", -5, true),
        R"(keyboard_email:text:{"id":"email","value":"a\"b","fontColor":33023,"fontHeight":525,"mandatory":true,"regex":"^.+$","alignment":1,"maxChars":0})");
    EXPECT_EQ(MakeKeyAction("keyboard_x.png", "a", "A"), "keyboard_x:a{|}A");
    EXPECT_EQ(MakeKeyAction("keyboard_email_lowercase.png", "", " "), "keyboard_email:{|} ");
}

// Recognition looks at the screen prefix and the kind word only. The kind is case-sensitive, a
// broken JSON body still counts as a checkbox, the prefix other is rejected, and text{|} without
// its colon is not a text input.
TEST(KeyboardActions, RecognisesEachKind) {
    struct Case {
        const char* text;
        bool checkbox, radio, textInput;
    } cases[] = {
        {R"(keyboard_email:chkbox:{"id":"news"})", true, false, false},
        {R"(survey2_keyboard:radio:{"id":"a"})", false, true, false},
        {R"(survey2_keyboard:Radio:{"id":"a"})", false, false, false},
        {R"(survey2_keyboard:text:{})", false, false, true},
        {"survey2_keyboard:chkbox:broken-json", true, false, false},
        {"other:chkbox:{}", false, false, false},
        {"keyboard_email:a{|}A", false, false, false},
        {"keyboard_email:text{|}TEXT", false, false, false},
        {"keyboard_email:text:{|}x", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCheckboxAction(c.text), c.checkbox) << c.text;
        EXPECT_EQ(IsRadioAction(c.text), c.radio) << c.text;
        EXPECT_EQ(IsTextInputAction(c.text), c.textInput) << c.text;
    }
}

// Each parser must return exactly what its builder wrote, including braces inside a value and a
// non-ASCII group name.
TEST(KeyboardActions, ReadsBackWhatWasBuilt) {
    CheckboxControl c;
    ASSERT_TRUE(ParseCheckboxAction(MakeCheckboxAction("keyboard_email.png", true, "{x}", "news"), &c));
    EXPECT_TRUE(c.mandatory);
    EXPECT_EQ(c.set, "{x}");
    EXPECT_EQ(c.id, "news");

    RadioControl r;
    ASSERT_TRUE(ParseRadioAction(MakeRadioAction("survey1_keyboard.png", "1", "grüße", "b"), &r));
    EXPECT_EQ(r.set, "1");
    EXPECT_EQ(r.group, "grüße");
    EXPECT_EQ(r.id, "b");

    // Heights are stored as whole hundredths, so 5.257 reads back as 5.25, while 5.1 and 0.29 must
    // come back without float drift.
    const struct { double typed, read; } heights[] = {{5.257, 5.25}, {5.1, 5.1}, {0.29, 0.29}, {12, 12}, {0, 0}};
    for (const auto& h : heights) {
        TextInputControl t;
        ASSERT_TRUE(ParseTextInputAction(
            MakeTextInputAction("keyboard_text.png", h.typed, 0x00C08040, "phone", "v", 2, "r", 12, false), &t));
        EXPECT_DOUBLE_EQ(t.fontHeight, h.read) << h.typed;
        EXPECT_EQ(t.fontColor, 0x00C08040u);
        EXPECT_EQ(t.id, "phone");
        EXPECT_EQ(t.value, "v");
        EXPECT_EQ(t.alignment, 2);
        EXPECT_EQ(t.regex, "r");
        EXPECT_EQ(t.maxChars, 12);
        EXPECT_FALSE(t.mandatory);
    }
    // Missing members read as empty, 0 and false.
    TextInputControl t;
    // The stale id shows that parsing resets members absent from the JSON instead of keeping old
    // values; 250 hundredths read as 2.5.
    t.id = "old";
    ASSERT_TRUE(ParseTextInputAction(R"(keyboard_text:text:{"fontHeight":250})", &t));
    EXPECT_EQ(t.id, "");
    EXPECT_DOUBLE_EQ(t.fontHeight, 2.5);
}

TEST(KeyboardActions, BrokenJsonIsUnreadableAndChangesNothing) {
    // The control starts with non-default values so that an untouched result can be told apart
    // from a reset one.
    CheckboxControl c{true, "keep", "keep"};
    EXPECT_FALSE(ParseCheckboxAction("survey2_keyboard:chkbox:broken-json", &c));
    EXPECT_TRUE(c.mandatory);
    EXPECT_EQ(c.id, "keep");
    RadioControl r{"keep", "keep", "keep"};
    EXPECT_FALSE(ParseRadioAction(R"(keyboard_text:radio:{"id":)", &r));
    // Valid JSON that is not an object is rejected as well.
    EXPECT_FALSE(ParseRadioAction(R"(keyboard_text:radio:["id"])", &r));
    EXPECT_EQ(r.group, "keep");
    TextInputControl t;
    // An empty body fails, and so does a body under another kind word.
    EXPECT_FALSE(ParseTextInputAction("keyboard_text:text:", &t));
    EXPECT_FALSE(ParseTextInputAction(R"(keyboard_text:chkbox:{})", &t));
    // Shown as the whole text instead of an empty id.
    EXPECT_EQ(GetControlDisplayText("survey2_keyboard.png", "survey2_keyboard:chkbox:broken-json"),
              "survey2_keyboard:chkbox:broken-json");
}

// Each pair holds text that looks like the separator, a colon or another kind's prefix. Splitting
// always at the first {|} would break the {|}/x pair, and always at the last would break x/{|},
// yet every pair must come back as built.
TEST(KeyboardActions, KeysSplitIntoTheirSides) {
    struct Case {
        QString lower, upper;
    } cases[] = {{"a", "A"},
                 {"", "A"},
                 {"a", ""},
                 {" ", " "},
                 {"<delete>", "<delete>"},
                 {"{|}", "x"},
                 {"x", "{|}"},
                 {"a{|}b", "{|}{|}"},
                 {":", "::"},
                 {"{", "|}"},
                 {"text:", "x"},
                 {R"(chkbox:{"id":")", R"("})"},
                 {"radio:", ""}};
    for (const Case& c : cases) {
        const QString text = MakeKeyAction("keyboard_email_lowercase.png", c.lower, c.upper);
        KeyControl k;
        ASSERT_TRUE(ParseKeyAction(text, &k)) << text.toStdString();
        EXPECT_EQ(k.screen, "keyboard_email");
        EXPECT_EQ(k.lower, c.lower) << text.toStdString();
        EXPECT_EQ(k.upper, c.upper) << text.toStdString();
        EXPECT_FALSE(IsCheckboxAction(text) || IsRadioAction(text) || IsTextInputAction(text)) << text.toStdString();
    }
    // A key text needs a screen prefix before a colon and a separator after it; a separator ahead
    // of the prefix or an empty prefix fails.
    KeyControl k;
    EXPECT_FALSE(ParseKeyAction("keyboard_email:aA", &k));
    EXPECT_FALSE(ParseKeyAction("{|}keyboard_email:a", &k));
    EXPECT_FALSE(ParseKeyAction(":a{|}A", &k));
    EXPECT_FALSE(ParseKeyAction("", &k));
}

// The screen image decides which side of a key is shown. A neutral screen joins both sides with |,
// while an uppercase or lowercase screen shows one side. Blank sides read as <empty> or <space>,
// and unreadable keys show ERROR!.
TEST(KeyboardActions, DisplayTexts) {
    struct Case {
        const char* screen;
        QString action;
        const char* shown;
    } cases[] = {
        {"keyboard_email.png", "keyboard_email:{|}A", "<empty>|A"},
        {"keyboard_email_uppercase.png", "keyboard_email:{|}A", "A"},
        {"keyboard_email_lowercase.png", "keyboard_email:{|}A", "<empty>"},
        {"keyboard_email.png", "keyboard_email: {|} ", "<space>|<space>"},
        {"keyboard_email.png", "keyboard_email:a", "ERROR!"},
        {"keyboard_email.png", "{|}keyboard_email:a", "ERROR!"},
        {"keyboard_email.png", MakeKeyAction("keyboard_email.png", "{|}", "B"), "{|}|B"},
        {"keyboard_email.png", MakeCheckboxAction("keyboard_email.png", false, "0", "news"), "chkbox id=news"},
        {"keyboard_email.png", MakeRadioAction("keyboard_email.png", "0", "g", "b2"), "radio g:b2"},
        {"keyboard_email.png", MakeTextInputAction("keyboard_email.png", 5, 0, "email", "", 0, "", 0, true),
         "text id=email"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetControlDisplayText(c.screen, c.action), QString(c.shown)) << c.action.toStdString();
}
