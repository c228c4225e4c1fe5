// The "Gallery/Slideshow" page.
#include "editor/pages/ColorSwatch.h"
#include "editor/pages/GallerySettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// expectRoundTrip puts each row into default settings and checks that the control shows it. The
// table must name exactly the page's bound controls. Two activate/deactivate cycles must then
// leave every member unchanged and show no message box. Several values sit on a limit that
// RangeLimits checks, such as galleryCellRadius 0 and slideshowOldestCreationDateInHours 100000,
// so the edges count as valid.
TEST(GalleryPage, ShowsAndKeepsEveryMemberItOwns) {
    expectRoundTrip<CGallerySettingsDialog>({
        {"galleryOldestCreationDateInHours", "48"},
        {"galleryItemsPerRow", "7"},
        {"galleryCellSpacing", "11"},
        {"galleryCellRadius", "0"},
        {"galleryHighlightBorderWidth", "50"},
        {"galleryTimeout", "1000"},
        {"galleryShareTimeout", "0"},
        {"gallerySendingPrintingDuration", "100"},
        {"standbySlideshow", "true"},
        {"slideshowOldestCreationDateInHours", "100000"},
        {"standbySlideshowInterval", "9"},
        {"standbySlideshowInTransition", "leftUp"},
        {"standbySlideshowOutTransition", "down"},
        {"standbySlideshowSortMethod", "random"},
    });
}

// A list finds its item by the stored text as a prefix of an item's text, ignoring case, and then
// stores that item's own text. A stored value that is a prefix of no item is shown as no selection
// and is written back untouched.
TEST(GalleryPage, ListsStoreTheirItemAndKeepAValueNoItemBeginsWith) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.standbySlideshowInTransition = "spiral";  // no item begins with it
    working.standbySlideshowOutTransition = "Left";   // "left" begins with it
    working.standbySlideshowSortMethod = "";          // every item begins with ""
    CGallerySettingsDialog page(&working);
    page.activate();
    // With no item selected the combo's current index is below 0, so controlText reports an empty
    // string.
    EXPECT_EQ(controlText(page.table().control("standbySlideshowInTransition")), "");
    // A list left with no selection does not make the page refuse to close.
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.standbySlideshowInTransition, "spiral");
    // The stored "Left" is replaced by the item it matched, so the case now follows the item.
    EXPECT_EQ(working.standbySlideshowOutTransition, "left");
    // The empty text matches every item, and the member comes back as newestFirst.
    EXPECT_EQ(working.standbySlideshowSortMethod, "newestFirst");
}

// For each row the accepted text must be stored and the refused one must keep the page open, with
// one warning naming the range and the refused control remembered. Text that is not a number at
// all gets the shorter message without a range.
TEST(GalleryPage, RangeLimits) {
    expectRanges<CGallerySettingsDialog>({
        {"galleryOldestCreationDateInHours", "1", "0", "Enter an integer between 1 and 10000."},
        {"galleryOldestCreationDateInHours", "10000", "10001", "Enter an integer between 1 and 10000."},
        {"galleryItemsPerRow", "1", "0", "Enter an integer between 1 and 10."},
        {"galleryItemsPerRow", "10", "11", "Enter an integer between 1 and 10."},
        {"galleryCellSpacing", "5", "4", "Enter an integer between 5 and 100."},
        {"galleryCellSpacing", "100", "101", "Enter an integer between 5 and 100."},
        {"galleryCellRadius", "0", "-1", "Enter an integer between 0 and 50."},
        {"galleryCellRadius", "50", "51", "Enter an integer between 0 and 50."},
        {"galleryHighlightBorderWidth", "50", "51", "Enter an integer between 0 and 50."},
        {"galleryTimeout", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"galleryShareTimeout", "0", "-1", "Enter an integer between 0 and 1000."},
        {"gallerySendingPrintingDuration", "100", "101", "Enter an integer between 0 and 100."},
        {"slideshowOldestCreationDateInHours", "100000", "100001", "Enter an integer between 1 and 100000."},
        {"slideshowOldestCreationDateInHours", "1", "0", "Enter an integer between 1 and 100000."},
        {"standbySlideshowInterval", "1", "0", "Enter an integer between 1 and 100."},
        {"standbySlideshowInterval", "100", "101", "Enter an integer between 1 and 100."},
        {"galleryItemsPerRow", "3", "three", "Enter an integer."},
    });
}

// expectRules starts from the defaults and changes only the listed members. With the slideshow
// off, its interval and sort method still stay enabled.
TEST(GalleryPage, SlideshowControlsStayEnabledWithoutTheSlideshow) {
    expectRules<CGallerySettingsDialog>({
        {{{"standbySlideshow", "false"}}, "standbySlideshowInterval", true},
        {{{"standbySlideshow", "false"}}, "standbySlideshowSortMethod", true},
    });
}

// A value read from the file outside 1..10 is loaded into the edit as it is. No warning appears on
// activate; the refusal comes only when the page is left.
TEST(GalleryPage, AValueOutOfRangeFromTheFileIsShownAndRefusedOnlyWhenLeft) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.galleryItemsPerRow = 20;
    CGallerySettingsDialog page(&working);
    page.activate();
    EXPECT_EQ(controlText(page.table().control("galleryItemsPerRow")), "20");
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Leaving fails on the stored 20, and exactly one warning is shown.
    EXPECT_FALSE(page.deactivate());
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 1 and 10."}));
}

// Each colour component is turned into a byte for the swatch: 0.2, 0.4 and 0.6 times 255 give 51,
// 102 and 153. The swatch colour compares equal to an opaque QColor, even though the stored alpha
// is 0.5.
TEST(GalleryPage, HighlightColourFromTheColourDialog) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.galleryHighlightColor = {0.2, 0.4, 0.6, 0.5};
    CGallerySettingsDialog page(&working);
    page.activate();
    auto* swatch = qobject_cast<ColorSwatch*>(page.table().control("galleryHighlightColor"));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->shownColor(), QColor(51, 102, 153));
    QColor offered;
    std::optional<QColor> answer;  // Cancel first
    // The hook stands in for the colour dialog. It records the colour the page offers and returns
    // answer, where an empty optional means the dialog was cancelled.
    SetColorDialogHook([&](const QColor& initial) {
        offered = initial;
        return answer;
    });
    // get<QPushButton> returns nullptr when no control of that name and type exists, hence the
    // assert.
    auto* button = page.table().get<QPushButton>("galleryHighlightColorButton");
    ASSERT_NE(button, nullptr);
    // 99 is out of range for this member. The colour button does not run the page's
    // store-and-check step, so no warning appears and the member stays at its default.
    page.table().get<QLineEdit>("galleryItemsPerRow")->setText("99");  // not stored first
    button->click();
    // The dialog is offered the colour currently shown in the swatch.
    EXPECT_EQ(offered, QColor(51, 102, 153));
    // A cancelled dialog leaves the stored colour untouched, including its alpha of 0.5.
    EXPECT_EQ(working.galleryHighlightColor, (CGColor{0.2, 0.4, 0.6, 0.5}));
    answer = QColor(255, 0, 51);
    button->click();
    // The hook captures this test's locals by reference, so it is cleared before they go out of
    // scope.
    SetColorDialogHook({});
    // QColor(255, 0, 51) is stored as 255/255, 0/255 and 51/255, which gives 1.0, 0.0 and 0.2. The
    // alpha becomes 1.0 because the chosen QColor is opaque.
    EXPECT_EQ(working.galleryHighlightColor, (CGColor{1.0, 0.0, 0.2, 1.0}));
    EXPECT_EQ(swatch->shownColor(), QColor(255, 0, 51));
    EXPECT_EQ(working.galleryItemsPerRow, CPhotoboothSettings().galleryItemsPerRow);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // This page has no help article, so helpUrl is empty.
    EXPECT_TRUE(page.helpUrl().isEmpty());
}

// ColorComponentByte scales 0..1 to 0..255 and rounds, so 0.5 gives 127.5 and then 128. Values
// outside the range are clamped, so 1.5 gives 255 and -0.2 gives 0. NaN also gives 0.
TEST(ColorSwatches, ComponentsBecomeBytes) {
    EXPECT_EQ(ColorComponentByte(0), 0);
    EXPECT_EQ(ColorComponentByte(1), 255);
    EXPECT_EQ(ColorComponentByte(0.5), 128);
    EXPECT_EQ(ColorComponentByte(1.5), 255);
    EXPECT_EQ(ColorComponentByte(-0.2), 0);
    EXPECT_EQ(ColorComponentByte(std::nan("")), 0);
}

}  // namespace
