// The "Photos" page.
#include "common/Cipher.h"
#include "editor/pages/ColorSwatch.h"
#include "editor/pages/PhotoSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QDialog>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

TEST(PhotosPage, ShowsAndKeepsEveryMemberItOwns) {
    // ShownSetting holds plain char pointers, so the encrypted text needs an owner that outlives
    // the table. secret lives until the end of the test.
    const std::string secret = EncryptString("p\u00e4ss word").toStdString();
    CPhotoboothSettings start;
    // The password row is stored encrypted but shown as the plain text. removeBg 2 is shown as its
    // item "Full size". A negative photoPostprocessingMaxSize round-trips because that member has
    // no range.
    expectRoundTrip<CPhotoSettingsDialog>(
        {
            {"jpegQuality", "0.85"},
            {"numberOfPhotos", "10"},
            {"numberOfPrints", "1000"},
            {"maxPrints", "100"},
            {"countdownInSecsFirstPhoto", "600"},
            {"countdownInSecsRemainingPhotos", "0"},
            {"stillsCountdownText", "{photoboothImage} of {photoboothNumImages}"},
            {"previewInSecs", "1000"},
            {"printerId", "Printer 2"},
            {"printSuffix", "_p"},
            {"printPreview", "false"},
            {"printPaymentMode", "true"},
            {"printPreviewTimeoutInSecs", "45"},
            {"printAfterPreviewTimeout", "true"},
            {"saveIndividualPhotos", "false"},
            {"saveProcessedPhotos", "true"},
            {"hideEvfInReadyScreen", "true"},
            {"photosSpinnerAutoStart", "true"},
            {"sharpenPhotos", "false"},
            {"sharpenProcessedPhotos", "false"},
            {"sharpenPhotosUnsharpMaskRadius", "4"},
            {"sharpenPhotosUnsharpMaskIntensity", "0.125"},
            {"removeBg", "2", "Full size"},
            {"photoOverlayBlendMode", "color dodge"},
            {"photoPostprocessing", "true"},
            {"photoPostprocessingURL", "https://post.example/api"},
            {"photoPostprocessingPassword", secret.c_str(), "p\u00e4ss word"},
            {"photoPostprocessingMaxSize", "-5"},
            {"photoPostprocessingTimeout", "180"},
        },
        start);
}

// Each case gives the stored text, what the edit shows, what the user types (null when untouched)
// and what is stored back. Untouched, the stored text is kept as it is: lower-cased hex and
// unreadable text alike, the latter shown as empty. Typing re-encrypts, except that an empty edit
// stores an empty text.
TEST(PhotosPage, PasswordIsShownPlainAndStoredEncrypted) {
    struct Case {
        QString stored;
        QString shown;
        QString typed;  // null: left as it is
        QString storedBack;
    };
    const QString enc = EncryptString("secret");
    const Case cases[] = {
        {enc, "secret", {}, enc},
        {enc.toLower(), "secret", {}, enc.toLower()},  // left as it is: its form is kept
        {"not hex", "", {}, "not hex"},                // unreadable: kept, not erased
        {enc, "secret", "other", EncryptString("other")},
        {enc, "secret", "", ""},
        {"", "", "new", EncryptString("new")},
    };
    for (const Case& c : cases) {
        CPhotoboothSettings working;
        working.photoPostprocessingPassword = c.stored;
        CPhotoSettingsDialog page(&working);
        page.activate();
        auto* edit = page.table().get<QLineEdit>("photoPostprocessingPassword");
        EXPECT_EQ(edit->text(), c.shown) << qPrintable(c.stored);
        // The edit masks its text, even though it holds the decrypted password.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // The non-null empty QString in the fifth case still counts as typed.
        if (!c.typed.isNull()) edit->setText(c.typed);
        EXPECT_TRUE(page.deactivate());
        EXPECT_EQ(working.photoPostprocessingPassword, c.storedBack) << qPrintable(c.stored);
    }
}

// Storing stops at the first refused control, numberOfPhotos, which comes before the password. The
// password keeps its default, EncryptString(""), until the page is left successfully.
TEST(PhotosPage, PasswordIsStoredEvenWhenAnotherValueIsRefused) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    CPhotoSettingsDialog page(&working);
    page.activate();
    page.table().get<QLineEdit>("numberOfPhotos")->setText("11");
    page.table().get<QLineEdit>("photoPostprocessingPassword")->setText("pw");
    EXPECT_FALSE(page.deactivate());
    EXPECT_EQ(working.photoPostprocessingPassword, EncryptString(""));  // its box was not reached
    // The page can be left again without another activate. The corrected edits are then stored,
    // the password among them.
    page.table().get<QLineEdit>("numberOfPhotos")->setText("2");
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.photoPostprocessingPassword, EncryptString("pw"));
}

// Limits are inclusive. photoPostprocessingMaxSize has no range, so 1.5 is refused only for not
// being an integer.
TEST(PhotosPage, RangeLimits) {
    expectRanges<CPhotoSettingsDialog>({
        {"jpegQuality", "0", "-0.01", "Enter a number between 0 and 1."},
        {"jpegQuality", "1", "1.01", "Enter a number between 0 and 1."},
        {"numberOfPhotos", "10", "11", "Enter an integer between 0 and 10."},
        {"numberOfPhotos", "0", "-1", "Enter an integer between 0 and 10."},
        {"numberOfPrints", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"maxPrints", "100", "101", "Enter an integer between 0 and 100."},
        {"countdownInSecsFirstPhoto", "600", "601", "Enter an integer between 0 and 600."},
        {"countdownInSecsRemainingPhotos", "600", "601", "Enter an integer between 0 and 600."},
        {"previewInSecs", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"printPreviewTimeoutInSecs", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"sharpenPhotosUnsharpMaskRadius", "4", "4.5", "Enter a number between 0 and 4."},
        {"sharpenPhotosUnsharpMaskIntensity", "0", "-1", "Enter a number between 0 and 4."},
        {"photoPostprocessingTimeout", "180", "181", "Enter an integer between 0 and 180."},
        {"photoPostprocessingMaxSize", "0", "1.5", "Enter an integer."},
    });
}

// The radius follows sharpenPhotos. The intensity is also enabled by sharpening processed photos,
// but only while saveProcessedPhotos is on. Turning off print preview disables its timeout,
// after-timeout printing and payment mode, but not numberOfPrints.
TEST(PhotosPage, EnableRules) {
    expectRules<CPhotoSettingsDialog>({
        {{{"sharpenPhotos", "true"}, {"saveProcessedPhotos", "false"}}, "sharpenPhotosUnsharpMaskRadius", true},
        {{{"sharpenPhotos", "false"}, {"saveProcessedPhotos", "false"}, {"sharpenProcessedPhotos", "true"}},
         "sharpenPhotosUnsharpMaskRadius",
         false},
        {{{"sharpenPhotos", "false"}, {"saveProcessedPhotos", "true"}, {"sharpenProcessedPhotos", "true"}},
         "sharpenPhotosUnsharpMaskIntensity",
         true},
        {{{"sharpenPhotos", "false"}, {"saveProcessedPhotos", "true"}, {"sharpenProcessedPhotos", "false"}},
         "sharpenPhotosUnsharpMaskIntensity",
         false},
        {{{"printPreview", "true"}}, "printPreviewTimeoutInSecs", true},
        {{{"printPreview", "false"}}, "printPreviewTimeoutInSecs", false},
        {{{"printPreview", "false"}}, "printAfterPreviewTimeout", false},
        {{{"printPreview", "false"}}, "printPaymentMode", false},
        {{{"saveProcessedPhotos", "false"}}, "sharpenProcessedPhotos", false},
        {{{"saveProcessedPhotos", "true"}}, "sharpenProcessedPhotos", true},
        {{{"photoPostprocessing", "false"}}, "photoPostprocessingURL", false},
        {{{"photoPostprocessing", "false"}}, "photoPostprocessingPassword", false},
        {{{"photoPostprocessing", "true"}}, "photoPostprocessingTimeout", true},
        {{{"photoPostprocessing", "true"}}, "photoPostprocessingMaxSize", true},
        {{{"printPreview", "false"}}, "numberOfPrints", true},
    });
}

// The remove-background list and its label are hidden, yet the page still loads and stores the
// member, so 5 comes back unchanged.
TEST(PhotosPage, RemoveBackgroundListStaysHiddenButIsExchanged) {
    CPhotoboothSettings working;
    working.removeBg = 5;
    CPhotoSettingsDialog page(&working);
    page.activate();
    EXPECT_TRUE(page.table().control("removeBg")->isHidden());
    EXPECT_TRUE(page.table().labelOf("removeBg")->isHidden());
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.removeBg, 5);
}

// The payment-timeouts button depends on printPaymentMode alone, not on whether that check box is
// enabled. The dialog factory is swapped for a plain QDialog so no real dialog is built.
TEST(PhotosPage, PaymentTimeoutsFollowPrintPaymentModeOnly) {
    SetSettingsDialogForTest(SettingsDialogKind::PaymentTimeouts,
                             [](QWidget* p, CPhotoboothSettings*) { return std::make_unique<QDialog>(p); });
    CPhotoboothSettings working;
    working.printPreview = true;
    working.printPaymentMode = true;
    {
        CPhotoSettingsDialog page(&working);
        page.activate();
        QWidget* timeouts = page.table().control("paymentTimeoutsButton");
        EXPECT_TRUE(timeouts->isEnabled());
        // The click turns printPreview off, which disables printPaymentMode while leaving it
        // ticked.
        page.table().get<QCheckBox>("printPreview")->click();
        EXPECT_FALSE(page.table().control("printPaymentMode")->isEnabled());
        EXPECT_TRUE(timeouts->isEnabled());
        // setChecked works on a disabled check box and still emits its change, which updates the
        // button.
        page.table().get<QCheckBox>("printPaymentMode")->setChecked(false);
        EXPECT_FALSE(timeouts->isEnabled());
    }
    SetSettingsDialogForTest(SettingsDialogKind::PaymentTimeouts, {});
}

// A print layout slot with a photo number and an optional file name.
CPhoto slot(int number, const QString& name = {}) {
    CPhoto p;
    p.number = number;
    p.name = name;
    return p;
}

// Photo numbers in layout order, for comparing layouts as plain lists.
QList<int> numbers(const CPhotoArray& layout) {
    QList<int> n;
    for (const CPhoto& p : layout) n << p.number;
    return n;
}

// With 2 photos, the layout 0, 3, 1, 2 and the named slot 5 is cut to 0, 1, keeping the remaining
// slots in their order. The captions are left alone. With 0 photos, the unnamed slots 0 and 1 go
// and only the named logo slot remains.
TEST(PhotosPage, TrimPrintLayoutPhotos) {
    CPhotoboothSettings s;
    s.numberOfPhotos = 2;
    s.print_layout = {slot(0), slot(3), slot(1), slot(2), slot(5, "logo.png")};
    s.print_captions.append(CCaption());
    TrimPrintLayoutPhotos(s);
    EXPECT_EQ(numbers(s.print_layout), QList<int>({0, 1}));
    EXPECT_EQ(s.print_captions.size(), 1);
    s.numberOfPhotos = 0;
    s.print_layout = {slot(0), slot(0, "logo.png"), slot(1)};
    TrimPrintLayoutPhotos(s);
    ASSERT_EQ(s.print_layout.size(), 1);
    EXPECT_EQ(s.print_layout[0].name, "logo.png");
}

// The layout button stores the page first, so numberOfPhotos becomes 2 and trims the layout to 0,
// 1 before the dialog opens. The trim stays even though the dialog is cancelled. An accepted
// processed-photos dialog reloads the page from the copy it edited, including the enable states.
TEST(PhotosPage, LayoutButtonsTrimFirstAndProcessedPhotosReloadsThePage) {
    ScriptedMessageBoxes boxes;
    int answer = QDialog::Rejected;
    SetModalHook([&](QDialog&) { return answer; });
    SetSettingsDialogForTest(SettingsDialogKind::PrintLayoutEditor,
                             [](QWidget* p, CPhotoboothSettings*) { return std::make_unique<QDialog>(p); });
    SetSettingsDialogForTest(SettingsDialogKind::ProcessedPhotos, [](QWidget* p, CPhotoboothSettings* copy) {
        copy->sharpenProcessedPhotos = true;
        copy->saveProcessedPhotos = true;
        copy->jpegQuality = 0.5;
        return std::make_unique<QDialog>(p);
    });
    CPhotoboothSettings working;
    working.print_layout = {slot(0), slot(1), slot(2), slot(3)};
    working.saveProcessedPhotos = true;
    {
        CPhotoSettingsDialog page(&working);
        page.activate();
        page.table().get<QLineEdit>("numberOfPhotos")->setText("2");
        page.table().get<QPushButton>("editPrintLayoutButton")->click();  // cancelled: the trim stays
        EXPECT_EQ(numbers(working.print_layout), QList<int>({0, 1}));
        answer = QDialog::Accepted;
        // The check box ends ticked, as loaded, after both of its change notifications have run.
        page.table().get<QCheckBox>("saveProcessedPhotos")->setChecked(false);
        page.table().get<QCheckBox>("saveProcessedPhotos")->setChecked(true);
        page.table().get<QPushButton>("processedPhotoSettingsButton")->click();
        // The reloaded edit shows the 0.5 the dialog's copy set, which proves the page was loaded
        // again.
        EXPECT_EQ(page.table().get<QLineEdit>("jpegQuality")->text(), "0.5");
        EXPECT_TRUE(page.table().get<QCheckBox>("sharpenProcessedPhotos")->isChecked());
        EXPECT_TRUE(page.table().control("sharpenPhotosUnsharpMaskRadius")->isEnabled());
    }
    SetSettingsDialogForTest(SettingsDialogKind::PrintLayoutEditor, {});
    SetSettingsDialogForTest(SettingsDialogKind::ProcessedPhotos, {});
    SetModalHook({});
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The colour button sets only its own member. The dialog's pure blue becomes components 0, 0, 1
// with alpha 1, and the other label colour keeps its default.
TEST(PhotosPage, ColourButtonsSetTheirColour) {
    CPhotoboothSettings working;
    CPhotoSettingsDialog page(&working);
    page.activate();
    SetColorDialogHook([](const QColor&) { return QColor(0, 0, 255); });
    page.table().get<QPushButton>("statusLabelColorButton")->click();
    SetColorDialogHook({});
    EXPECT_EQ(working.statusLabelColor, (CGColor{0, 0, 1, 1}));
    EXPECT_EQ(working.printCountStatusLabelColor, CPhotoboothSettings().printCountStatusLabelColor);
}

}  // namespace

namespace {

// 1500 is outside 0..1000. Re-running the enable rules and activating again both leave the loaded
// value shown without any warning.
TEST(PhotosPage, AValueOutOfRangeFromTheFileIsRefusedOnlyWhenThePageIsLeft) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.numberOfPrints = 1500;
    CPhotoSettingsDialog page(&working);
    page.activate();
    page.table().get<QCheckBox>("sharpenPhotos")->click();  // the enable rules run again
    // A second activate without a deactivate in between reloads the controls.
    page.activate();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(controlText(page.table().control("numberOfPrints")), "1500");
    // Only leaving the page checks the ranges, and it refuses with one warning.
    EXPECT_FALSE(page.deactivate());
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 0 and 1000."}));
}

}  // namespace
