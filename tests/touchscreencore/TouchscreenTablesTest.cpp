/*
 * Checks the static touchscreen tables against tab-separated fixture files row by row, and tests
 * the lookups built on them. These are exact action-name search, classification of screen names
 * into a catalogue row, bit and flags, the per-screen action filter, and the special areas with
 * their settings fields and visibility. Each table is compared field by field, so a shifted or
 * edited row is reported with its index. The classification and filter cases pin matching rules
 * such as longest prefix first and case-insensitive screen names.
 */
#include "editor/touchscreencore/TouchscreenTables.h"

#include "editor/model/PhotoboothSettings.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// The expected rows, one per line: index, name, description, mask or bit (hex), flags.
QList<QStringList> fixtureRows(const char* name) {
    QFile f(test::sourceDir() + "/tests/touchscreencore/data/" + name);
    // EXPECT is used rather than ASSERT because gtest's ASSERT needs a void function. A missing
    // file yields no rows, and the callers' size checks then fail.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    QList<QStringList> rows;
    // Empty lines are skipped, so a trailing newline adds no row. Columns are split on tabs with
    // no trimming.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) rows.append(QString::fromUtf8(line).split('\t'));
    return rows;
}

}  // namespace

TEST(TouchscreenTables, ActionTableMatchesEveryRow) {
    const auto expected = fixtureRows("touch_actions.tsv");
    const auto& table = TouchscreenActionTable();
    // Both sizes are asserted before the loop, which indexes up to 675 with no bounds check.
    ASSERT_EQ(expected.size(), 676);
    ASSERT_EQ(table.size(), 676);
    for (int i = 0; i < 676; ++i) {
        const QStringList& e = expected[i];
        ASSERT_EQ(e.size(), 5);
        EXPECT_EQ(table[i].name, e[1]) << "row " << i;
        EXPECT_EQ(table[i].description, e[2]) << "row " << i;
        // Column 3 is hex, so it is parsed with base 16. Column 0, the index, is not compared
        // because i already gives the position.
        EXPECT_EQ(table[i].screenMask, e[3].toUInt(nullptr, 16)) << "row " << i << " " << e[1].toStdString();
        EXPECT_EQ(table[i].flags, e[4].toUInt()) << "row " << i;
    }
}

TEST(TouchscreenTables, ScreenCatalogueMatchesEveryRow) {
    const auto expected = fixtureRows("screen_catalogue.tsv");
    const auto& table = ScreenCatalogue();
    ASSERT_EQ(expected.size(), 262);
    ASSERT_EQ(table.size(), 262);
    for (int i = 0; i < 262; ++i) {
        const QStringList& e = expected[i];
        ASSERT_EQ(e.size(), 5);
        EXPECT_EQ(table[i].prefix, e[1]) << "row " << i;
        EXPECT_EQ(table[i].description, e[2]) << "row " << i;
        EXPECT_EQ(table[i].screenBit, e[3].toUInt(nullptr, 16)) << "row " << i;
        EXPECT_EQ(table[i].flags, e[4].toUInt()) << "row " << i;
    }
}

// Lookup is exact: case counts, nothing is trimmed and an empty name is not found. The older
// 'Gallery share QR code' is absent from the table. IsSpecialAreaName is exact in the same way.
TEST(TouchscreenTables, FindActionIsExact) {
    EXPECT_EQ(FindTouchscreenAction("powerSavingExit"), 0);
    EXPECT_EQ(FindTouchscreenAction("PowerSavingExit"), -1);
    EXPECT_EQ(FindTouchscreenAction("Photo preview area"), 654);
    EXPECT_EQ(FindTouchscreenAction("Gallery video QR code"), 675);
    EXPECT_EQ(FindTouchscreenAction("Gallery share QR code"), -1);  // older name, never offered
    EXPECT_EQ(FindTouchscreenAction("exit "), -1);
    EXPECT_EQ(FindTouchscreenAction(""), -1);
    EXPECT_TRUE(IsSpecialAreaName("Live view area"));
    EXPECT_FALSE(IsSpecialAreaName(" exit"));
    EXPECT_FALSE(IsSpecialAreaName("exit"));
}

// Each case gives the catalogue row and screen bit a file name must classify to. The cases require
// case-insensitive matching, a leading folder to be ignored, and the longest prefix to win:
// ready_rdy10 over ready_rdy1, and 10 over 1. When two prefixes are equal the first row wins. An
// overlay_qr JPEG keeps its row but gets bit 0.
TEST(TouchscreenTables, ClassifiesScreenNames) {
    struct Case {
        const char* file;
        int row;  // -1: Unknown
        quint32 bit;
    } cases[] = {
        {"ready_normal+mirrorLeftRight.jpg", 5, 0x1},
        {"READY_NORMAL+MIRRORLEFTRIGHT.JPG", 5, 0x1},
        {"ready_normal+off.jpg", 9, 0x1},
        {"ready_normal.png", 10, 0x1},
        {"ready2.jpg", 76, 0x1},
        {"ready_overlay.png", 76, 0x1},
        {"ready_info.png", 0, 0x2},
        {"ready_rdy1.jpg", 65, 0x1},
        {"ready_rdy10.jpg", 74, 0x1},  // not ready_rdy1
        {"ready_rdy10_overlay.png", 74, 0x1},
        {"gif_ready_rdy10.jpg", 170, 0x8},
        {"video_ready_rdy10.png", 195, 0x1000000},
        {"1.jpg", 78, 0x20000000},
        {"10.jpg", 87, 0x20000000},  // not countdown 1
        {"10_overlay.png", 87, 0x20000000},
        {"gallery.jpg", 240, 0x20000},
        {"gallery_share.jpg", 241, 0x40000},
        {"gallery_share_info.jpg", 4, 0x200000},
        {"gallery_share_info_2.png", 4, 0x200000},
        {"gallery_share_overlay.png", -1, 0},
        {"Gallery_Video_Share.JPG", 244, 0x10000000},
        {"ready_overlay_qr.png", 75, 0x1},
        {"ready_overlay_qr.jpg", 75, 0},  // the JPEG form is no ready screen
        {"gif_ready_overlay_qr.jpg", 171, 0},
        {"keyboard_email_background.png", 209, 0},
        {"keyboard_email_lowercase.png", 210, 0x1000},
        {"survey10_keyboard_lowercase.png", 234, 0x1000},
        {"survey1_keyboard_background.png", 215, 0},
        {"invalid_email_address.jpg", 235, 0},  // the first of two equal prefixes
        {"after_session.jpg", 100, 0},
        {"share_slideshow.jpg", 96, 0x100},
        {"share.jpg", 97, 0x80},
        {"/some/folder/standby.jpg", 98, 0x10},
        {"thumbs.db", -1, 0},
        {"zzz.jpg", -1, 0},
    };
    const auto& table = ScreenCatalogue();
    for (const Case& c : cases) {
        const ScreenClass s = ClassifyScreen(c.file);
        EXPECT_EQ(s.row, c.row) << c.file;
        EXPECT_EQ(s.screenBit, c.bit) << c.file;
        // The expected description is the catalogue row's text, except for unknown names and
        // overlay_qr JPEGs, which report 'Unknown'.
        const bool known = c.row >= 0 && !(QString(c.file).contains("overlay_qr") && QString(c.file).endsWith(".jpg"));
        EXPECT_EQ(s.description, known ? table[c.row].description : QString("Unknown")) << c.file;
    }
    EXPECT_EQ(ClassifyScreen("after_session.jpg").flags, 1u);
}

// Action names must match with case, while the keyboard name in a keyboard action compares without
// regard to case on both sides. A keyboard screen accepts only actions prefixed by its own
// keyboard name, so plain exit and an empty prefix are refused. An unknown screen accepts nothing.
TEST(TouchscreenTables, ActionsAllowedPerScreen) {
    struct Case {
        const char* screen;
        const char* action;
        bool allowed;
    } cases[] = {
        {"ready.jpg", "menu1Open", true},
        {"ready.jpg", "menu1OpenPhoto", true},
        {"ready.jpg", "Live view area", true},
        {"ready.jpg", "menu1OpenGif", false},
        {"ready.jpg", "Menu1Open", false},
        {"gif_ready.jpg", "menu1OpenGif", true},
        {"menu2.png", "menu2Profile30", true},
        {"menu2.png", "menu1Profile30", false},
        {"after_session.jpg", "exit", true},
        {"after_session.jpg", "exitFromBeforeAfterSession", true},
        {"after_session.jpg", "sessionExtra10Mins", true},
        {"after_session.jpg", "sessionStartNow", false},
        {"after_session.jpg", "exitFromReady", false},
        {"before_session.jpg", "sessionStartNow", true},
        {"before_session.jpg", "exitFromBeforeAfterSession", true},
        {"before_session.jpg", "exit", true},
        {"before_session.jpg", "sessionExtra10Mins", false},
        {"keyboard_email_background.png", "exit", false},
        {"zzz.jpg", "exit", false},
        {"ready_rdy10.jpg", "readyString10", true},
        {"10.jpg", "cancelCountdown", true},
        {"keyboard_email_lowercase.png", R"(keyboard_email:chkbox:{"id":"a","mandatory":false,"set":"0"})", true},
        {"keyboard_email_lowercase.png", "keyboard_email:a{|}A", true},
        {"keyboard_email_lowercase.png", "keyboard_text:b{|}B", false},
        {"keyboard_email_lowercase.png", "exit", false},
        {"keyboard_email_lowercase.png", ":a{|}A", false},
        {"survey3_keyboard_uppercase.png", R"(survey3_keyboard:text:{"id":"x"})", true},
        {"survey3_keyboard_uppercase.png", R"(survey1_keyboard:text:{"id":"x"})", false},
        // Screen names are compared without regard to case on both sides.
        {"Keyboard_Email_Lowercase.png", "keyboard_email:a{|}A", true},
        {"keyboard_email_lowercase.png", "Keyboard_Email:a{|}A", true},
        {"SURVEY3_KEYBOARD_UPPERCASE.PNG", "survey3_keyboard:a{|}A", true},
    };
    for (const Case& c : cases) {
        const ScreenClass s = ClassifyScreen(c.screen);
        EXPECT_EQ(IsActionAllowedOnScreen(c.screen, c.action, s.screenBit, s.flags), c.allowed)
            << c.screen << " / " << c.action;
    }
    // Only the three session-end actions may stand on after_session.
    const ScreenClass after = ClassifyScreen("after_session.jpg");
    int count = 0;
    for (const TouchscreenActionRow& row : TouchscreenActionTable())
        count += IsActionAllowedOnScreen("after_session.jpg", row.name, after.screenBit, after.flags) ? 1 : 0;
    // Counting over the whole table, not just the listed cases, fails if any further row becomes
    // allowed on after_session.
    EXPECT_EQ(count, 3);
}

// Every area in editor order must be found in the action table at index 654 or later, and its name
// must map to its own field. SpecialAreaField also answers for older names. It returns nullptr for
// ordinary actions and for a name in the wrong case. With default settings 14 of the 22 areas are
// shown, and all 22 once the three flags below are set.
TEST(TouchscreenTables, SpecialAreasNameTheirSettingsFields) {
    const auto& areas = SpecialAreasInEditorOrder();
    ASSERT_EQ(areas.size(), 22);
    for (const SpecialArea& a : areas) {
        EXPECT_GE(FindTouchscreenAction(a.name), 654) << a.name.toStdString();
        EXPECT_EQ(SpecialAreaField(a.name), a.field);
    }
    using S = CPhotoboothSettings;
    EXPECT_EQ(SpecialAreaField("Gallery share QR code"), &S::galleryShareQRCodeRect);
    EXPECT_EQ(SpecialAreaField("Gallery GIF share QR code"), &S::galleryGifShareQRCodeRect);
    EXPECT_EQ(SpecialAreaField("Gallery video share QR code"), &S::galleryVideoShareQRCodeRect);
    EXPECT_EQ(SpecialAreaField("exit"), nullptr);
    EXPECT_EQ(SpecialAreaField("live view area"), nullptr);

    CPhotoboothSettings s;
    auto shownNames = [&] {
        QStringList names;
        for (const SpecialArea& a : areas)
            if (a.shown(s)) names << a.name;
        return names;
    };
    EXPECT_EQ(shownNames().size(), 14);
    s.sharingDisplayQRCode = true;
    s.readyDisplayQRCode = true;
    s.showLiveViewInSharingScreen = true;
    EXPECT_EQ(shownNames().size(), 22);
}
