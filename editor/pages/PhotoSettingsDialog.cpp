/*
 * Builds the Photos page and handles its one encrypted field. The constructor registers each
 * photo, print and post-processing setting, a custom password edit, two colour rows and three
 * dialog buttons, then sets the enable rules and layout. While the page is open, the password
 * lives in password_. OnInitDialog decrypts it before the base loads the controls, and the custom
 * control moves it between the edit and password_. OnKillActive encrypts it back only when it
 * differs from the loaded text. TrimPrintLayoutPhotos is handed to the print layout and processed
 * photo buttons.
 */
#include "editor/pages/PhotoSettingsDialog.h"

#include "common/Cipher.h"
#include "editor/pagescore/PageTexts.h"

namespace tamsel::editor {

void TrimPrintLayoutPhotos(CPhotoboothSettings& settings) {
    // Walks backwards so that removeAt(i) shifts only entries already visited.
    for (qsizetype i = settings.print_layout.size() - 1; i >= 0; --i) {
        const CPhoto& photo = settings.print_layout[i];
        // Without this skip, a named slot numbered 0 would be removed whenever numberOfPhotos is
        // 0, since 0 >= 0.
        if (photo.number == 0 && !photo.name.isEmpty()) continue;
        // With numberOfPhotos 3, slots numbered 3, 4 and up are removed, while 0 to 2 stay.
        if (photo.number >= settings.numberOfPhotos) settings.print_layout.removeAt(i);
    }
}

namespace {
using S = CPhotoboothSettings;
}  // namespace

CPhotoSettingsDialog::CPhotoSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kPhotoSettingsArticle) {
    auto& t = table_;
    t.number(TAMSEL_SETTING(jpegQuality), "JPEG quality (0 to 1):", 0, 1);
    t.integer(TAMSEL_SETTING(numberOfPhotos), "Number of photos (0 to 10):", 0, 10);
    t.integer(TAMSEL_SETTING(numberOfPrints), "Number of prints (0 to 100):", 0, 1000);
    t.integer(TAMSEL_SETTING(maxPrints), "Max number of prints (0 to 100):", 0, 100);
    t.integer(TAMSEL_SETTING(countdownInSecsFirstPhoto), "Countdown first photo (secs):", 0, 600);
    t.integer(TAMSEL_SETTING(countdownInSecsRemainingPhotos), "Countdown remaining photos (secs):", 0, 600);
    t.text(TAMSEL_SETTING(stillsCountdownText), "Countdown text:");
    t.integer(TAMSEL_SETTING(previewInSecs), "Photo preview time (secs):", 0, 1000);
    t.text(TAMSEL_SETTING(printerId), "Printer Id:");
    t.text(TAMSEL_SETTING(printSuffix), "Overlay/background filename suffix:");
    t.check(TAMSEL_SETTING(printPreview), "Display print preview, timeout (secs):");
    t.check(TAMSEL_SETTING(printPaymentMode), "Print payment mode");
    // Unlabelled; sits in the same row as printPreview, whose text ends in "timeout (secs):".
    t.integer(TAMSEL_SETTING(printPreviewTimeoutInSecs), {}, 0, 1000);
    t.check(TAMSEL_SETTING(printAfterPreviewTimeout), "Accept prints after timeout");
    t.check(TAMSEL_SETTING(saveIndividualPhotos), "Save individual photos");
    t.check(TAMSEL_SETTING(saveProcessedPhotos), "Save copy of processed photos");
    t.check(TAMSEL_SETTING(hideEvfInReadyScreen), "Hide live view in ready screen");
    t.check(TAMSEL_SETTING(photosSpinnerAutoStart), "Spinner auto start mode");
    t.check(TAMSEL_SETTING(sharpenPhotos), "Sharpen photos in print layout");
    t.check(TAMSEL_SETTING(sharpenProcessedPhotos), "Sharpen processed photos");
    t.number(TAMSEL_SETTING(sharpenPhotosUnsharpMaskRadius), "Unsharp mask radius:", 0, 4);
    t.number(TAMSEL_SETTING(sharpenPhotosUnsharpMaskIntensity), "Unsharp mask intensity:", 0, 4);
    // Hidden, as on the booth's form, but still exchanged.
    t.listByIndex(TAMSEL_SETTING(removeBg), "Remove background:",
                  {QStringLiteral("Off"), QStringLiteral("Preview (<0.25M pixels)"), QStringLiteral("Full size")});
    t.listByText(TAMSEL_SETTING(photoOverlayBlendMode), "Overlay blend mode:", BlendModeItems());
    t.check(TAMSEL_SETTING(photoPostprocessing), "Enable post processing, URL:");
    t.text(TAMSEL_SETTING(photoPostprocessingURL), {});

    // The password edit shows the plain text; the settings hold it encrypted (OnKillActive).
    auto* password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    t.custom(
        "photoPostprocessingPassword", password, new QLabel(QStringLiteral("Password:"), this),
        [this, password](const S&) { password->setText(password_); },
        [this, password](S&) -> std::optional<QString> {
            // Only password_ is updated here; the setting itself is written in OnKillActive.
            password_ = password->text();
            return {};
        });

    t.integer(TAMSEL_SETTING(photoPostprocessingMaxSize), "Max image size (pixels):");
    t.integer(TAMSEL_SETTING(photoPostprocessingTimeout), "Timeout:", 0, 180);

    // The layout refers to these rows as "printCountStatusLabelColorRow" and
    // "statusLabelColorRow".
    colorRow("printCountStatusLabelColor", &S::printCountStatusLabelColor, "# Prints font color:");
    colorRow("statusLabelColor", &S::statusLabelColor, "Countdown text color:");

    // Shared by the print layout editor and the processed photo buttons, which pass it as their
    // last argument.
    const auto trim = [this] { TrimPrintLayoutPhotos(*this->settings()); };
    dialogButton("editPrintLayoutButton", "Edit print layout...", SettingsDialogKind::PrintLayoutEditor,
                 AfterOk::Assign, trim);
    dialogButton("processedPhotoSettingsButton", "Settings...", SettingsDialogKind::ProcessedPhotos,
                 AfterOk::AssignLoadAndUpdate, trim);
    dialogButton("paymentTimeoutsButton", "Timeouts...", SettingsDialogKind::PaymentTimeouts, AfterOk::Assign);

    // Hidden but still registered and laid out, so its value is still loaded and stored.
    t.setShown(QStringLiteral("removeBg"), false);
    // Enabled by either sharpening path: with sharpenPhotos off but both saveProcessedPhotos and
    // sharpenProcessedPhotos on, radius and intensity are still editable.
    t.enableWhen({"sharpenPhotosUnsharpMaskRadius", "sharpenPhotosUnsharpMaskIntensity"},
                 [](const S& v) { return v.sharpenPhotos || (v.saveProcessedPhotos && v.sharpenProcessedPhotos); });
    t.enableWhen({"printPreviewTimeoutInSecs", "printAfterPreviewTimeout", "printPaymentMode"},
                 [](const S& v) { return v.printPreview; });
    t.enableWhen({"sharpenProcessedPhotos", "processedPhotoSettingsButton"},
                 [](const S& v) { return v.saveProcessedPhotos; });
    t.enableWhen({"photoPostprocessingURL", "photoPostprocessingPassword", "photoPostprocessingMaxSize",
                  "photoPostprocessingTimeout"},
                 [](const S& v) { return v.photoPostprocessing; });
    // Depends only on printPaymentMode; the payment mode check is in turn disabled when
    // printPreview is off.
    t.enableWhen({"paymentTimeoutsButton"}, [](const S& v) { return v.printPaymentMode; });

    layOutPage({
        {0,
         "Photo session",
         {{"numberOfPhotos"},
          {"countdownInSecsFirstPhoto"},
          {"countdownInSecsRemainingPhotos"},
          {"stillsCountdownText"},
          {"statusLabelColorRow"},
          {"previewInSecs"},
          {"jpegQuality"},
          {"hideEvfInReadyScreen"},
          {"photosSpinnerAutoStart"},
          {"removeBg"}}},
        {0,
         "Saving and sharpening",
         {{"saveIndividualPhotos"},
          {"saveProcessedPhotos", "processedPhotoSettingsButton"},
          {"sharpenProcessedPhotos"},
          {"sharpenPhotos"},
          {"sharpenPhotosUnsharpMaskRadius"},
          {"sharpenPhotosUnsharpMaskIntensity"},
          {"photoOverlayBlendMode"}}},
        {1,
         "Printing",
         {{"numberOfPrints"},
          {"maxPrints"},
          {"printCountStatusLabelColorRow"},
          {"printerId"},
          {"printSuffix"},
          {"printPreview", "printPreviewTimeoutInSecs"},
          {"printAfterPreviewTimeout"},
          {"printPaymentMode", "paymentTimeoutsButton"},
          {"editPrintLayoutButton"}}},
        {1,
         "Post processing",
         {{"photoPostprocessing", "photoPostprocessingURL"},
          {"photoPostprocessingPassword"},
          {"photoPostprocessingMaxSize"},
          {"photoPostprocessingTimeout"}}},
    });
}

void CPhotoSettingsDialog::OnInitDialog() {
    // Must come before the base OnInitDialog, whose control load runs the password loader that
    // reads password_.
    password_ = DecryptString(settings()->photoPostprocessingPassword);
    // Kept so that OnKillActive can tell whether the user changed the password.
    loadedPassword_ = password_;
    SettingsFormPage::OnInitDialog();
}

bool CPhotoSettingsDialog::OnKillActive() {
    // The store runs the password control's store first, so password_ holds the edit's text before
    // the comparison.
    const bool stored = storeControls();
    // A password left as it was keeps its stored form (which may not be one this program
    // would write, e.g. lower-case hex), so that looking at the page changes nothing.
    if (password_ != loadedPassword_) {
        settings()->photoPostprocessingPassword = EncryptString(password_);
        // Updating this means a second kill-active with no further edit does not encrypt and write
        // again.
        loadedPassword_ = password_;
    }
    return stored;
}

}  // namespace tamsel::editor
