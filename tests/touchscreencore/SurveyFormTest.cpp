// The form of "Add Survey" without its dialog: survey ids, the help text and the checks of OK,
// the next survey number and the screen size.
#include "editor/touchscreencore/SurveyForm.h"

#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using test::TouchscreenProfile;

// Validity only asks for a non-empty id made of letters (non-ASCII included), digits and
// underscores, so a leading underscore passes here and is rejected by the form checks instead.
// Normalising trims spaces, collapses runs of underscores and strips edge underscores, so ___
// becomes empty.
TEST(SurveyIds, ValidAndNormalised) {
    const std::pair<const char*, bool> valid[] = {{"likes", true}, {"a_b1", true}, {"grüße", true}, {"", false},
                                                  {"a b", false},  {"a-b", false}, {"_a", true}};
    for (const auto& [id, ok] : valid) EXPECT_EQ(IsValidSurveyId(id), ok) << id;
    const std::pair<const char*, const char*> normal[] = {
        {"__a__b", "a_b"}, {"___", ""}, {"  a_ ", "a"}, {"x", "x"}, {"_a__", "a"}};
    for (const auto& [in, out] : normal) EXPECT_EQ(NormalizeSurveyId(in), QString(out)) << in;
}

TEST(SurveyIds, HelpTextFollowsTheFields) {
    struct Case {
        SurveyForm form;
        const char* text;
    };
    // Builds a form from the defaults with one change applied, so each case names only the fields
    // it sets.
    auto form = [](auto&& change) {
        SurveyForm f;
        change(f);
        return f;
    };
    // Untouched defaults give the ids chkbox1, choices and text1. An autoemail text kind with an
    // empty id uses the kind in its token, and the tokens of several fields are joined by newlines
    // in checkbox, radio, text order.
    const Case cases[] = {
        {SurveyForm(), "Please select a survey field"},
        {form([](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = " likes ";
         }),
         "Token to access checkbox survey data: {survey2_chbox_likes}"},
        {form([](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "";
         }),
         "Please enter an id for the checkbox"},
        {form([](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "a b";
         }),
         "Checkbox id must only contain letters, numbers and underscores"},
        {form([](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "a_";
         }),
         "Checkbox id must not start or end with an underscore"},
        {form([](SurveyForm& f) {
             f.addRadio = true;
             f.groupName = "_q";
         }),
         "Radio button group name must not start or end with an underscore"},
        {form([](SurveyForm& f) { f.addRadio = true; }),
         "Token to access radio button survey data: {survey2_radio_choices}"},
        {form([](SurveyForm& f) {
             f.textKind = "autoemail";
             f.textId = "";
         }),
         "Token to access text survey data: {survey2_text_autoemail}"},
        {form([](SurveyForm& f) {
             f.textKind = "email";
             f.textId = "_x";
         }),
         "Text entry must not start or end with an underscore"},
        {form([](SurveyForm& f) {
             f.addCheckbox = true;
             f.addRadio = true;
             f.textKind = "normal";
         }),
         "Token to access checkbox survey data: {survey2_chbox_chkbox1}\nToken to access radio button survey data: "
         "{survey2_radio_choices}\nToken to access text survey data: {survey2_text_text1}"},
    };
    for (const Case& c : cases) EXPECT_EQ(SurveyHelpText(c.form, "survey2"), QString(c.text)) << c.text;
}

// The checks normalise before judging, so ___ counts as empty. An autoemail text with no id fails
// here, although its help text showed a token.
TEST(SurveyIds, ChecksAtOk) {
    struct Case {
        std::function<void(SurveyForm&)> change;
        const char* message;
    } cases[] = {
        {[](SurveyForm&) {}, "Please select a checkbox and/or prompt"},
        {[](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "___";
         },
         "Please enter an id for the checkbox"},
        {[](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "a b";
         },
         "Checkbox id must only contain letters, numbers and underscores and must start and end with a letter or "
         "number"},
        {[](SurveyForm& f) {
             f.addRadio = true;
             f.groupName = "";
         },
         "Please enter a group name for the radio buttons"},
        {[](SurveyForm& f) {
             f.addRadio = true;
             f.groupName = "_q";
         },
         "Radio button group name must not start or end with an underscore"},
        {[](SurveyForm& f) {
             f.addRadio = true;
             f.groupName = "a:b";
         },
         "Radio button group name must only contain letters, numbers and underscores and must start and end with a "
         "letter or number"},
        {[](SurveyForm& f) {
             f.textKind = "autoemail";
             f.textId = "";
         },
         "Please enter an id for the text entry"},
        {[](SurveyForm& f) {
             f.textKind = "normal";
             f.textId = "a.b";
         },
         "Text entry id must only contain letters, numbers and underscores and must start and end with a letter or "
         "number"},
        {[](SurveyForm& f) {
             // Blank captions do not count, leaving one of the two needed.
             f.addRadio = true;
             f.radioCaptions = {"One", "  ", ""};
         },
         "Please enter at least two radio button captions"},
        {[](SurveyForm& f) {
             f.addCheckbox = true;
             f.checkboxId = "__a__b";
         },
         ""},
    };
    for (const Case& c : cases) {
        SurveyForm f;
        c.change(f);
        EXPECT_EQ(CheckSurveyForm(f), QString(c.message)) << c.message;
    }
    // A passing check writes its normalised values back: __a__b becomes a_b, and the captions are
    // trimmed with blanks moved to the end, keeping three entries.
    SurveyForm f;
    f.addCheckbox = true;
    f.checkboxId = "__a__b";
    f.addRadio = true;
    f.radioCaptions = {" One ", " ", "Three"};
    EXPECT_EQ(CheckSurveyForm(f), "");
    EXPECT_EQ(f.checkboxId, "a_b");
    EXPECT_EQ(f.radioCaptions, QStringList({"One", "Three", ""}));
}

// Survey numbers come from the names of files and images in the folder, matched without regard to
// case. survey1 and Survey4 give 5, while survey05 is not counted, since read as 5 it would give
// 6.
TEST_F(TouchscreenProfile, SurveyNumberAndSize) {
    EXPECT_EQ(NextSurveyNumber(folder + "/"), 1);
    file("survey1_keyboard.xml", "<x/>");
    file("Survey4_Keyboard.xml", "<x/>");
    file("survey05_keyboard.xml", "<x/>");
    EXPECT_EQ(NextSurveyNumber(folder + "/"), 5);
    image("survey7_keyboard_lowercase.png");  // images of a survey without its file count too
    EXPECT_EQ(NextSurveyNumber(folder + "/"), 8);
    file("survey120_keyboard.xml", "<x/>");
    EXPECT_EQ(NextSurveyNumber(folder + "/"), 121);

    settings.screenAspectRatio = 1;
    settings.landscape = false;
    // With no ready image the size comes from the settings alone.
    EXPECT_EQ(SurveyScreenSize(settings, folder + "/"), QSize(1668, 2388));
    image("ready.jpg", Qt::gray, QSize(300, 200));
    image("READY_overlay.png", Qt::gray, QSize(320, 240));  // listed after ready.jpg: decides
    // share.jpg is not a ready image, so its size is ignored.
    image("share.jpg", Qt::gray, QSize(100, 100));
    EXPECT_EQ(SurveyScreenSize(settings, folder + "/"), QSize(320, 240));
}
