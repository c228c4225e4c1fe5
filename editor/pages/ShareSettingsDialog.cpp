/*
 * Builds the Share page: checks, numbers, texts and buttons bound to the sharing settings. Enable
 * rules follow what is produced and shared, and show rules follow the advanced checkbox. The email
 * and text buttons look up their medium in tables that give the subject, message or text members
 * and, for email, the attachment members; their dialogs write into the working settings only on
 * OK. Save and Load store the controls first, then write or read a sharing settings file, and Load
 * reloads the page afterwards.
 */
#include "editor/pages/ShareSettingsDialog.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "editor/pages/EmailSettingsDialog.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/PageFiles.h"
#include "editor/pages/TextMsgSettingsDialog.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

namespace tamsel::editor {

namespace {

using S = CPhotoboothSettings;

// The settings keys of one medium's e-mail attachments; a null member is not exchanged.
struct AttachmentKeys {
    // Fields are in the positional order of kEmailMedia's brace lists; keys left out default to
    // null and are then skipped.
    bool S::*layoutAttach = nullptr;
    int S::*layoutMaxWidth = nullptr;
    int S::*layoutMaxHeight = nullptr;
    bool S::*photosAttach = nullptr;
    int S::*photosMaxWidth = nullptr;
    int S::*photosMaxHeight = nullptr;
    bool S::*mediaAttach = nullptr;
    int S::*mp4AttachmentType = nullptr;
    int S::*previewPosition = nullptr;
    int S::*previewMaxWidth = nullptr;
    int S::*previewMaxHeight = nullptr;
};

// button is the name OnEmail receives, and the entry is picked by it.
struct EmailMedium {
    const char* button;
    const char* title;
    QString S::*subject;
    QString S::*message;
    AttachmentKeys keys;
};

// Photos and slideshow set all eleven keys; GIF sets only the seventh, mediaAttach; MP4 and video
// set the media attachment, attachment type and the three preview keys but no layout or photo
// keys.
const EmailMedium kEmailMedia[] = {
    {"photoEmailButton",
     "Email Settings for Photos",
     &S::emailSubjectPhotos,
     &S::emailMsgHtmlPhotos,
     {&S::emailLayoutAttachPhotos, &S::emailMaxWidthPhotos, &S::emailMaxHeightPhotos, &S::emailPhotosAttachPhotos,
      &S::emailPhotosMaxWidthPhotos, &S::emailPhotosMaxHeightPhotos, &S::emailSlideshowAttachPhotos,
      &S::emailMp4AttachmentTypePhotos, &S::emailMp4PreviewPosPhotos, &S::emailMp4PreviewMaxWidthPhotos,
      &S::emailMp4PreviewMaxHeightPhotos}},
    {"slideshowEmailButton",
     "Email Settings for Slideshow GIFs/MP4s",
     &S::emailSubjectSlideshow,
     &S::emailMsgHtmlSlideshow,
     {&S::emailLayoutAttachSlideshow, &S::emailMaxWidthSlideshow, &S::emailMaxHeightSlideshow,
      &S::emailPhotosAttachSlideshow, &S::emailPhotosMaxWidthSlideshow, &S::emailPhotosMaxHeightSlideshow,
      &S::emailSlideshowAttachSlideshow, &S::emailMp4AttachmentTypeSlideshow, &S::emailMp4PreviewPosSlideshow,
      &S::emailMp4PreviewMaxWidthSlideshow, &S::emailMp4PreviewMaxHeightSlideshow}},
    {"gifEmailButton",
     "Email Settings for GIFs",
     &S::emailSubjectGif,
     &S::emailMsgHtmlGif,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &S::emailGifAttach}},
    {"mp4EmailButton",
     "Email Settings for MP4 Videos",
     &S::emailSubjectMp4,
     &S::emailMsgHtmlMp4,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &S::emailMp4Attach, &S::emailMp4AttachmentType,
      &S::emailMp4PreviewPos, &S::emailMp4PreviewMaxWidth, &S::emailMp4PreviewMaxHeight}},
    {"videoEmailButton",
     "Email Settings for Videos",
     &S::emailSubjectVideo,
     &S::emailMsgHtmlVideo,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &S::emailVideoAttach, &S::emailVideoAttachmentType,
      &S::emailVideoPreviewPos, &S::emailVideoPreviewMaxWidth, &S::emailVideoPreviewMaxHeight}},
};

// Calls f(settings member, attachment field) for each key the medium has.
template <class F>
void attachmentKeys(S& s, const AttachmentKeys& k, EmailAttachments& a, F f) {
    // A null key is skipped, so that attachment field is neither filled from the settings nor
    // written back.
    const auto each = [&](auto key, auto& field) {
        if (key) f(s.*key, field);
    };
    // One function serves both directions, so loading and storing walk the keys in the same order.
    each(k.layoutAttach, a.layoutAttach);
    each(k.layoutMaxWidth, a.layoutMaxWidth);
    each(k.layoutMaxHeight, a.layoutMaxHeight);
    each(k.photosAttach, a.photosAttach);
    each(k.photosMaxWidth, a.photosMaxWidth);
    each(k.photosMaxHeight, a.photosMaxHeight);
    each(k.mediaAttach, a.mediaAttach);
    each(k.mp4AttachmentType, a.mp4AttachmentType);
    each(k.previewPosition, a.previewPosition);
    each(k.previewMaxWidth, a.previewMaxWidth);
    each(k.previewMaxHeight, a.previewMaxHeight);
}

// photoSize says whether the dialog also edits textMaxWidthPhotos and textMaxHeightPhotos.
struct TextMedium {
    const char* button;
    const char* title;
    QString S::*text;
    bool photoSize;
};

const TextMedium kTextMedia[] = {
    {"photoTextButton", "Text Settings for Photos", &S::textMsgPhotos, true},
    {"slideshowTextButton", "Text Settings for Slideshow GIFs/MP4s", &S::textMsgSlideshow, false},
    {"gifTextButton", "Text Settings for GIFs", &S::textMsgGif, false},
    {"mp4TextButton", "Text Settings for MP4 Videos", &S::textMsgMp4, false},
    {"videoTextButton", "Text Settings for Videos", &S::textMsgVideo, false},
};
// Used in simple mode; it shares its button name with the first kTextMedia entry, and OnText
// chooses between the two by the advanced checkbox.
const TextMedium kSimpleText = {"photoTextButton", "Text Settings for Photos and GIFs", &S::simpleTextMsg, true};

// A slideshow counts as made when either a GIF or an MP4 is created.
bool slideshowMade(const S& v) { return v.slideshowCreateGif || v.slideshowCreateMp4; }

}  // namespace

// ---- the page ------------------------------------------------------------------------------

CShareSettingsDialog::CShareSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kSharingSettingsArticle) {
    auto& t = table_;
    t.check(TAMSEL_SETTING(sharePhotos), "Share photos");
    t.check(TAMSEL_SETTING(showSlideshowFirstInSharingScreen), "Show slideshow first in sharing screen");
    t.check(TAMSEL_SETTING(shareSlideshowPreferGif), "Share slideshow GIF if available (else share MP4 video)");
    t.check(TAMSEL_SETTING(shareGifs), "Share burst GIFs/MP4s");
    t.check(TAMSEL_SETTING(shareVideos), "Share videos");
    t.check(TAMSEL_SETTING(shareGifPreferGif), "Share burst GIF if available (else share MP4 video)");
    t.integer(TAMSEL_SETTING(shareTimeoutInSecs), "Sharing screen timeout in secs (0=disabled):", 0, 1000);
    t.integer(TAMSEL_SETTING(shareSendingScreenDuration), "Sending screen display time in secs (0=disabled):", 0, 30);
    t.text(TAMSEL_SETTING(emailFromAddress), "'From' email address:");
    t.listByIndex(TAMSEL_SETTING(textingMethod), "Texting:", TextingMethodItems());
    t.check(TAMSEL_SETTING(sharingDisplayQRCode), "Display QR code in sharing screens");
    // No label; it takes the row below the QR code check in the layout.
    t.text(TAMSEL_SETTING(sharingQRCodeText), {});
    t.check(TAMSEL_SETTING(advancedSharingSettings), "Advanced sharing settings");
    t.check(TAMSEL_SETTING(shareCloseAfterSending), "Close sharing screen after sending email or text");
    t.check(TAMSEL_SETTING(sharePaymentMode), "Payment mode");
    t.check(TAMSEL_SETTING(encryptEmailAddressesAndPhoneNumbers),
            "Encrypt email addresses and phone numbers for privacy");
    // Its text is set by afterRules from the texting method.
    t.note("textingNote", {});

    // Each button passes its own name, so one handler serves all media through the lookup tables.
    t.button("photoEmailButton", "email...", [this] { OnEmail(QStringLiteral("photoEmailButton")); });
    t.button("gifEmailButton", "GIF email...", [this] { OnEmail(QStringLiteral("gifEmailButton")); });
    t.button("mp4EmailButton", "MP4 email...", [this] { OnEmail(QStringLiteral("mp4EmailButton")); });
    t.button("slideshowEmailButton", "Slideshow email...", [this] { OnEmail(QStringLiteral("slideshowEmailButton")); });
    t.button("videoEmailButton", "Video email...", [this] { OnEmail(QStringLiteral("videoEmailButton")); });
    t.button("photoTextButton", "Text...", [this] { OnText(QStringLiteral("photoTextButton")); });
    t.button("slideshowTextButton", "Slideshow text...", [this] { OnText(QStringLiteral("slideshowTextButton")); });
    t.button("gifTextButton", "GIF text...", [this] { OnText(QStringLiteral("gifTextButton")); });
    t.button("mp4TextButton", "MP4 text...", [this] { OnText(QStringLiteral("mp4TextButton")); });
    t.button("videoTextButton", "Video text...", [this] { OnText(QStringLiteral("videoTextButton")); });
    // runOnCopy stores the controls before copying, so with Assign they stay in step for every
    // member the timeout dialog leaves unchanged.
    dialogButton("paymentTimeoutsButton", "Timeouts...", SettingsDialogKind::PaymentTimeouts, AfterOk::Assign);
    t.button("saveButton", "Save...", [this] { OnSave(); });
    t.button("loadButton", "Load...", [this] { OnLoad(); });

    // The one predicate behind every show rule below: those controls appear only in advanced mode.
    const auto advanced = [](const S& v) { return v.advancedSharingSettings; };
    t.enableWhen({"photoEmailButton", "photoTextButton"}, [](const S& v) { return v.sharePhotos; });
    // Slideshow items need photo sharing and a slideshow GIF or MP4; for example sharePhotos on
    // with both slideshow outputs off leaves them disabled.
    t.enableWhen(
        {"slideshowEmailButton", "slideshowTextButton", "showSlideshowFirstInSharingScreen", "shareSlideshowPreferGif"},
        [](const S& v) { return v.sharePhotos && slideshowMade(v); });
    t.showWhen(
        {"slideshowEmailButton", "slideshowTextButton", "showSlideshowFirstInSharingScreen", "shareSlideshowPreferGif"},
        advanced);
    // Burst sharing can be switched on when either a burst GIF or a burst MP4 is made.
    t.enableWhen({"shareGifs"}, [](const S& v) { return v.gifCreateGif || v.gifCreateMp4; });
    // With shareGifs on and only MP4 made, these GIF items stay disabled while the MP4 buttons
    // enabled below are usable.
    t.enableWhen({"gifEmailButton", "gifTextButton", "shareGifPreferGif"},
                 [](const S& v) { return v.shareGifs && v.gifCreateGif; });
    t.showWhen({"gifEmailButton", "gifTextButton", "shareGifPreferGif"}, advanced);
    t.enableWhen({"mp4EmailButton", "mp4TextButton"}, [](const S& v) { return v.shareGifs && v.gifCreateMp4; });
    t.showWhen({"mp4EmailButton", "mp4TextButton"}, advanced);
    t.enableWhen({"shareVideos"}, [](const S& v) { return v.videoEnable; });
    t.enableWhen({"videoEmailButton", "videoTextButton"}, [](const S& v) { return v.shareVideos && v.videoEnable; });
    t.showWhen({"videoEmailButton", "videoTextButton"}, advanced);
    t.enableWhen({"sharingQRCodeText"}, [](const S& v) { return v.sharingDisplayQRCode; });
    t.enableWhen({"paymentTimeoutsButton"}, [](const S& v) { return v.sharePaymentMode; });

    // Every name here must match a control added above.
    layOutPage({
        {0,
         "What is shared",
         {{"sharePhotos", "photoEmailButton", "photoTextButton", "slideshowEmailButton", "slideshowTextButton"},
          {"showSlideshowFirstInSharingScreen"},
          {"shareSlideshowPreferGif"},
          {"shareGifs", "gifEmailButton", "gifTextButton", "mp4EmailButton", "mp4TextButton"},
          {"shareGifPreferGif"},
          {"shareVideos", "videoEmailButton", "videoTextButton"},
          {"advancedSharingSettings"}}},
        {0, "Email and text", {{"emailFromAddress"}, {"textingMethod"}, {"textingNote"}}},
        {0, "Sharing settings file", {{"saveButton", "loadButton"}}},
        {1,
         "Sharing screen",
         {{"shareTimeoutInSecs"},
          {"shareSendingScreenDuration"},
          {"sharingDisplayQRCode"},
          {"sharingQRCodeText"},
          {"shareCloseAfterSending"},
          {"sharePaymentMode", "paymentTimeoutsButton"},
          {"encryptEmailAddressesAndPhoneNumbers"}}},
    });
}

void CShareSettingsDialog::afterRules(const CPhotoboothSettings& view) {
    const bool advanced = view.advancedSharingSettings;
    // In simple mode these buttons cover all media, so their text drops the "Photo" prefix.
    table_.get<QPushButton>(QStringLiteral("photoEmailButton"))
        ->setText(advanced ? QStringLiteral("Photo email...") : QStringLiteral("email..."));
    table_.get<QPushButton>(QStringLiteral("photoTextButton"))
        ->setText(advanced ? QStringLiteral("Photo text...") : QStringLiteral("Text..."));
    QString note;
    // Methods 1 and 2 each get a note; any other value empties it.
    if (view.textingMethod == 1)
        note = QStringLiteral("Please note: SMS + image is only available when sending texts using Twilio");
    else if (view.textingMethod == 2)
        note = QStringLiteral("Please note: MMS is only available when sending texts using Twilio");
    table_.get<QLabel>(QStringLiteral("textingNote"))->setText(note);
}

void CShareSettingsDialog::OnEmail(const QString& button) {
    CPhotoboothSettings& s = *settings();
    // The buttons read the mode the page shows.
    const bool advanced = table_.get<QCheckBox>(QStringLiteral("advancedSharingSettings"))->isChecked();
    if (button == QLatin1String("photoEmailButton") && !advanced) {
        // The template dialog gets the whole settings, and on OK the working settings are replaced
        // by its copy.
        CEmailTemplateDialog form(this, s);
        if (RunModal(form) == QDialog::Accepted) s = form.settings;
        return;
    }
    // A name that matches no entry does nothing.
    for (const EmailMedium& m : kEmailMedia) {
        if (button != QLatin1String(m.button)) continue;
        CEmailSettingsDialog dlg(this);
        dlg.title = QString::fromLatin1(m.title);
        dlg.subject = s.*m.subject;
        dlg.message = s.*m.message;
        // Settings to dialog: each present key's value goes into its attachment field.
        attachmentKeys(s, m.keys, dlg.attachments, [](const auto& key, auto& field) { field = key; });
        if (RunModal(dlg) != QDialog::Accepted) return;
        s.*m.subject = dlg.subject;
        // The message is stored with non-ASCII characters HTML-encoded; the subject is stored as
        // typed.
        s.*m.message = HtmlEncodeNonAscii(dlg.message);
        // Dialog to settings, through the same key list.
        attachmentKeys(s, m.keys, dlg.attachments, [](auto& key, const auto& field) { key = field; });
        return;
    }
}

void CShareSettingsDialog::OnText(const QString& button) {
    CPhotoboothSettings& s = *settings();
    const bool advanced = table_.get<QCheckBox>(QStringLiteral("advancedSharingSettings"))->isChecked();
    const TextMedium* medium = nullptr;
    // Simple mode edits the shared simpleTextMsg; advanced mode edits the per-medium text.
    if (button == QLatin1String("photoTextButton") && !advanced) {
        medium = &kSimpleText;
    } else {
        // Button names are distinct, so at most one entry matches even without a break.
        for (const TextMedium& m : kTextMedia)
            if (button == QLatin1String(m.button)) medium = &m;
    }
    if (!medium) return;
    CTextMsgSettingsDialog dlg(this);
    dlg.title = QString::fromLatin1(medium->title);
    dlg.text = s.*medium->text;
    // Only entries with photoSize carry the photo size limits into and out of the dialog.
    if (medium->photoSize) {
        dlg.maxPhotoWidth = s.textMaxWidthPhotos;
        dlg.maxPhotoHeight = s.textMaxHeightPhotos;
    }
    if (RunModal(dlg) != QDialog::Accepted) return;
    s.*medium->text = dlg.text;
    if (medium->photoSize) {
        s.textMaxWidthPhotos = dlg.maxPhotoWidth;
        s.textMaxHeightPhotos = dlg.maxPhotoHeight;
    }
}

void CShareSettingsDialog::OnSave() {
    storeControls();  // a refused value does not stop the save
    ExportFile(this, QStringLiteral("Save Sharing Settings"), QStringLiteral("Share settings (*.xml)"),
               QStringLiteral(".xml"), [this](const QString& path) {
                   // The callback returns an empty string on success and the error text, naming
                   // the path, otherwise.
                   return SaveSharingSettingsFile(*settings(), path)
                              ? QString()
                              : QStringLiteral("Error saving sharing settings to file:\n") + path;
               });
}

void CShareSettingsDialog::OnLoad() {
    // Storing first keeps unstored edits to members that the file does not set, since the reload
    // below shows the working settings.
    storeControls();
    const QString path =
        ChooseFileToOpen(this, QStringLiteral("Load Sharing Settings"), QStringLiteral("Share settings (*.xml)"));
    // An empty path leaves the page and settings unchanged.
    if (path.isEmpty()) return;
    const SettingsFileRead loaded = LoadSharingSettingsFile(path, *settings());
    // Any outcome other than a full read shows the loader's message, NotXml included.
    if (!loaded.read()) showMessage(this, EditorTitle(), loaded.message, MbIcon::Error);
    // A file that is no XML document leaves the page as it is; one refused or read reloads it.
    if (loaded.outcome == SettingsFileRead::Outcome::NotXml) return;
    // Reload and rerun the rules so that both the values and the enable states follow what was
    // read.
    loadControls();
    UpdateControls();
}

}  // namespace tamsel::editor
