/*
 * Tests reading and writing a keyboard screen's XML file, a tamsel_didav root whose
 * keyboard_settings element holds a timeout and one element per control. Reading yields the
 * timeout and a list of rectangles with the action texts of KeyboardActions. Writing keeps only
 * the controls of the screen named by the file, puts checkboxes, radio buttons and text inputs
 * before keys, and must reproduce a file already in that order byte for byte. Each test works in a
 * freshly emptied folder under the test home with the global program version set to a fixed value.
 */
#include "editor/touchscreencore/KeyboardScreenFile.h"

#include "editor/model/ProgramVersion.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

class KeyboardScreenFileTest : public ::testing::Test {
protected:
    // Runs before each test: the global version is saved for TearDown, and the folder is wiped and
    // recreated so files left by an earlier test cannot change what is read.
    void SetUp() override {
        savedVersion_ = programVersion;
        programVersion = "2.5";
        folder_ = test::testHome() + "/keyboards";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }
    void TearDown() override { programVersion = savedVersion_; }
    QString fixture(const char* name) { return test::sourceDir() + "/tests/touchscreencore/data/" + name; }
    // A fixture copied into the work folder under another name.
    QString copy(const char* name, const QString& as) {
        const QString to = folder_ + "/" + as;
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(fixture(name), to));
        return to;
    }
    QString folder_;
    QString savedVersion_;
};

}  // namespace

TEST_F(KeyboardScreenFileTest, ReadsEveryControlOfAWrittenFile) {
    // The fixture is read in place; only tests that write copy it into the work folder.
    const auto contents = ReadKeyboardScreenFile(fixture("keyboard_email.xml"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->timeout, 45);
    ASSERT_EQ(contents->areas.size(), 7);
    EXPECT_EQ(contents->areas[0].action, R"(keyboard_email:chkbox:{"id":"news","mandatory":true,"set":"0"})");
    EXPECT_EQ(contents->areas[0].rect, CGRect(5, 10, 20, 5));
    EXPECT_EQ(contents->areas[1].action, R"(keyboard_email:radio:{"id":"young","group":"age","set":"1"})");
    TextInputControl t;
    ASSERT_TRUE(ParseTextInputAction(contents->areas[2].action, &t));
    EXPECT_EQ(t.fontColor, 0x0080FFu);  // 0.501961 x 255 + 0.5 = 128
    EXPECT_DOUBLE_EQ(t.fontHeight, 5.25);
    EXPECT_EQ(t.alignment, 1);
    EXPECT_EQ(t.maxChars, 100);
    EXPECT_TRUE(t.mandatory);
    EXPECT_EQ(t.value, "you@example.com");
    EXPECT_EQ(contents->areas[2].rect, CGRect(12.5, 33.3333, 75, 8));
    KeyControl k;
    ASSERT_TRUE(ParseKeyAction(contents->areas[6].action, &k));
    EXPECT_EQ(k.lower, "");
    // The last key has an empty lowercase side and a literal {|} as its uppercase side.
    EXPECT_EQ(k.upper, "{|}");
}

TEST_F(KeyboardScreenFileTest, WritesBackByteForByte) {
    // A file in the writer's order (checkboxes, radio buttons and text inputs, then keys).
    const QString path = copy("keyboard_email.xml", "keyboard_email.xml");
    const auto contents = ReadKeyboardScreenFile(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(QString(KeyboardScreenFileBytes(path, contents->timeout, contents->areas)),
              QString(test::readFile(fixture("keyboard_email.xml"))));

    // A hand-made file with every oddity the reader accepts or drops.
    const QString messy = copy("keyboard_messy.xml", "keyboard_messy.xml");
    const auto read = ReadKeyboardScreenFile(messy);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->timeout, 30);
    // The messy file is not expected to come back as it was, only as the stored result of
    // rewriting it.
    ASSERT_TRUE(WriteKeyboardScreenFile(messy, read->timeout, read->areas));
    EXPECT_EQ(QString(test::readFile(messy)), QString(test::readFile(fixture("keyboard_messy_written.xml"))));
}

// A control is mandatory only for an attribute of exactly "1".
TEST_F(KeyboardScreenFileTest, MandatoryIsReadOnlyFromAnExactOne) {
    const struct {
        const char* value;
        bool mandatory;
    } cases[] = {{"1", true}, {" 1", false}, {"01", false}, {"1.0", false}, {"true", false}, {"", false}};
    // Both attributes get the same value through the @ placeholder, so checkbox and text input are
    // held to one rule. The cases 01 and 1.0 show that the value is not read as a number.
    for (const auto& c : cases) {
        const QString path = folder_ + "/keyboard_email.xml";
        const QByteArray file = QByteArray(
                                    "<tamsel_didav><keyboard_settings>"
                                    "<chkbox mandatory=\"@\" set=\"0\" id=\"c\" x=\"1\" y=\"1\" w=\"1\" h=\"1\"/>"
                                    "<text_input id=\"t\" font_height=\"4\" x=\"1\" y=\"1\" w=\"1\" h=\"1\" "
                                    "mandatory=\"@\"/>"
                                    "</keyboard_settings></tamsel_didav>")
                                    .replace("@", c.value);
        ASSERT_TRUE(test::writeFile(path, file));
        const auto read = ReadKeyboardScreenFile(path);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->areas.size(), 2);
        CheckboxControl box;
        TextInputControl text;
        ASSERT_TRUE(ParseCheckboxAction(read->areas[0].action, &box));
        ASSERT_TRUE(ParseTextInputAction(read->areas[1].action, &text));
        EXPECT_EQ(box.mandatory, c.mandatory) << '"' << c.value << '"';
        EXPECT_EQ(text.mandatory, c.mandatory) << '"' << c.value << '"';
    }
}

TEST_F(KeyboardScreenFileTest, WriterKeepsOnlyTheScreensControls) {
    const QString path = folder_ + "/survey3_keyboard.xml";
    // The path names survey3_keyboard, so the survey1 key, the plain exit action and the checkbox
    // with broken JSON must all be dropped, leaving indices 0, 2, 5 and 6.
    const QString screen = "survey3_keyboard_lowercase.png";
    const QList<CTouchscreenAction> areas = {
        {CGRect(1, 1, 6, 8), MakeKeyAction(screen, "a", "A")},
        {CGRect(0, 0, 10, 10), "exit"},
        {CGRect(2, 2, 20, 5), MakeCheckboxAction(screen, false, "0", "likes")},
        {CGRect(3, 3, 6, 8), MakeKeyAction("survey1_keyboard.png", "b", "B")},
        {CGRect(4, 4, 20, 5), "survey3_keyboard:chkbox:broken-json"},
        {CGRect(5, 5, 6, 8), MakeKeyAction(screen, "text:", "x")},
        {CGRect(6, 6, 30, 8), MakeTextInputAction(screen, 4, 0xFF, "name", "", 2, "", 0, false)},
    };
    ASSERT_TRUE(WriteKeyboardScreenFile(path, 0, areas));
    const QString written = QString::fromUtf8(test::readFile(path));
    EXPECT_TRUE(written.contains(R"(type="survey3_keyboard" timeout="0")"));
    const qsizetype chk = written.indexOf("<chkbox"), text = written.indexOf("<text_input"),
                    keyA = written.indexOf(R"(lowercase_action="a")"),
                    keyText = written.indexOf(R"(lowercase_action="text:")");
    // In the file the checkbox comes first, then the text input, then the keys in list order,
    // although the list starts with a key.
    EXPECT_TRUE(chk > 0 && text > chk && keyA > text && keyText > keyA) << written.toStdString();
    EXPECT_EQ(written.count("<chkbox"), 1);  // the unreadable one is not written with empty values
    EXPECT_FALSE(written.contains(R"("b")"));
    EXPECT_FALSE(written.contains("exit"));
    // Alignment 2 is written as right, and colour 0xFF comes out as full red with no green or
    // blue.
    EXPECT_TRUE(written.contains(R"(alignment="right")"));
    EXPECT_TRUE(written.contains(R"(<color red="1" green="0" blue="0" alpha="1" />)"));

    // Read back, each control comes back as it was (order aside).
    const auto back = ReadKeyboardScreenFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->timeout, 0);
    EXPECT_EQ(back->areas.size(), 4);
    // contains is used because the writer reorders the controls.
    for (const int i : {0, 2, 5, 6}) EXPECT_TRUE(back->areas.contains(areas[i])) << areas[i].action.toStdString();
}

// Text that is not XML, a foreign root and a missing keyboard_settings all make the file
// unreadable, as does a missing file. A settings element with no controls is readable and yields
// no areas.
TEST_F(KeyboardScreenFileTest, UnreadableFilesAreSkipped) {
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"not_xml.xml", "keyboard"},
        {"other_root.xml", "<other><keyboard_settings timeout=\"5\"/></other>"},
        {"no_settings.xml", "<tamsel_didav version=\"1\"><other/></tamsel_didav>"},
    };
    for (const auto& c : cases) {
        const QString path = folder_ + "/" + c.name;
        ASSERT_TRUE(test::writeFile(path, c.data));
        EXPECT_FALSE(ReadKeyboardScreenFile(path)) << c.name;
    }
    EXPECT_FALSE(ReadKeyboardScreenFile(folder_ + "/missing.xml"));
    ASSERT_TRUE(
        test::writeFile(folder_ + "/empty.xml", "<tamsel_didav><keyboard_settings timeout=\"-3\"/></tamsel_didav>"));
    const auto empty = ReadKeyboardScreenFile(folder_ + "/empty.xml");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->timeout, -3);  // the editor's timeout store turns negatives into 30
    EXPECT_TRUE(empty->areas.isEmpty());
}

TEST_F(KeyboardScreenFileTest, WriteFailureIsReported) {
    QString error;
    // The folder is not created for the write, so it fails and leaves a message in error.
    EXPECT_FALSE(WriteKeyboardScreenFile(folder_ + "/missing_folder/keyboard_email.xml", 30, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}
