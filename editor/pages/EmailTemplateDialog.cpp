/*
 * Fills the e-mail template form from the ten simple e-mail insertions of a settings copy, writes
 * them back on OK, and renders a preview in the browser. kTokens pairs each insertion token with a
 * member pointer, so takeFrom, giveTo and BuildEmailPreviewHtml all walk the same ten rows. The
 * dialog is its own fields: OnInitDialog takes them from the settings copy before the table loads
 * the controls, and OnPreview and OnOK first store the controls back into them.
 */
#include "editor/pages/EmailTemplateDialog.h"

#include "common/Tokens.h"
#include "common/ui/MessageBox.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"
#include "platform/AtomicFile.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {
using F = EmailTemplateFields;
}  // namespace

// Token strings are compared with the insertions' tokens case for case, so they must match
// exactly; adding a row also means raising the array size of 10 declared with it.
const EmailTemplateFields::Token EmailTemplateFields::kTokens[10] = {
    {"{{logo}}", &F::logoUrl},           {"{{facebook}}", &F::facebookUrl},
    {"{{instagram}}", &F::instagramUrl}, {"{{twitter}}", &F::twitterUrl},
    {"{{website}}", &F::websiteUrl},     {"{{email}}", &F::emailMailto},
    {"{{main_text}}", &F::messageText},  {"{{footer_prefix}}", &F::footerPrefix},
    {"{{footer_url}}", &F::footerUrl},   {"{{footer_url_text}}", &F::footerUrlText},
};

// A field keeps its start value when the settings have no insertion for its token, and giveTo then
// writes that value on OK. The subject starts empty, and sampleImage has no control: it only fills
// the preview's {image}.
EmailTemplateFields::EmailTemplateFields()
    : logoUrl(QStringLiteral("https://www.tamselsystems.example/images/logo.png")),
      messageText(QStringLiteral("The quick brown fox jumps over the lazy dog!")),
      facebookUrl(QStringLiteral("https://www.facebook.com")),
      instagramUrl(QStringLiteral("https://www.instagram.com")),
      twitterUrl(QStringLiteral("https://twitter.com")),
      websiteUrl(QStringLiteral("https://www.tamselsystems.example")),
      emailMailto(QStringLiteral("info@tamselsystems.example")),
      footerPrefix(QStringLiteral("Powered by")),
      footerUrl(QStringLiteral("https://www.tamselsystems.example")),
      footerUrlText(QStringLiteral("Your Photo Didav Company")),
      sampleImage(QStringLiteral("https://www.tamselsystems.example/images/sample_photo.jpg")) {}

void EmailTemplateFields::takeFrom(const CPhotoboothSettings& s) {
    subject = s.simpleEmailSubject;
    // Each insertion is checked against all ten rows; an insertion whose token matches no row is
    // left alone.
    for (const CSimpleEmailToken& insertion : s.simple_email_insertions)
        for (const Token& t : kTokens)
            if (insertion.token == QLatin1String(t.token)) this->*t.field = insertion.value;
}

void EmailTemplateFields::giveTo(CPhotoboothSettings& s) const {
    s.simpleEmailSubject = subject;
    // All ten tokens are written in table order, empty fields included.
    for (const Token& t : kTokens) s.SetSimpleEmailTokenValue(QString::fromLatin1(t.token), this->*t.field);
}

QString BuildEmailPreviewHtml(const CPhotoboothSettings& s, const EmailTemplateFields& f) {
    TokenMap map;
    AddStandardTokens(map, TokenFlavor::Editor);
    // The message and the insertion snippets come from the settings, and the values come from the
    // fields, so a preview shows edits that OK has not yet written. Example: token {{logo}} with
    // text <img src="{{logo}}"> and logoUrl a.png maps {{logo}} to <img src="a.png">.
    for (const CSimpleEmailToken& insertion : s.simple_email_insertions) {
        for (const EmailTemplateFields::Token& t : EmailTemplateFields::kTokens) {
            if (insertion.token != QLatin1String(t.token)) continue;
            const QString& value = f.*t.field;
            QString text = insertion.text;
            text.replace(insertion.token, value);
            // An empty field drops the insertion's whole snippet from the message.
            map.insert(insertion.token, value.isEmpty() ? QString() : text);
        }
    }
    map.insert(QStringLiteral("{image}"), f.sampleImage);
    QString html = s.simpleEmailMsg;
    ExpandTextTokens(map, html, TokenFlavor::Editor);
    return html;
}

CEmailTemplateDialog::CEmailTemplateDialog(QWidget* parent, const CPhotoboothSettings& s)
    : PageDialog(parent), settings(s), table_(this) {
    setWindowTitle(QStringLiteral("Email Settings"));
    setSizeGripEnabled(true);
    auto& t = table_;
    t.text(TAMSEL_FIELD(F, logoUrl), "Logo URL:");
    t.multiLine(TAMSEL_FIELD(F, messageText), "Message text:");
    t.text(TAMSEL_FIELD(F, footerPrefix), "Footer prefix:");
    t.text(TAMSEL_FIELD(F, footerUrl), "Footer URL:");
    t.text(TAMSEL_FIELD(F, footerUrlText), "Footer URL text:");
    t.text(TAMSEL_FIELD(F, facebookUrl), "Facebook URL:");
    t.text(TAMSEL_FIELD(F, instagramUrl), "Instagram URL:");
    t.text(TAMSEL_FIELD(F, twitterUrl), "Twitter URL:");
    t.text(TAMSEL_FIELD(F, websiteUrl), "Website URL:");
    t.text(TAMSEL_FIELD(F, emailMailto), "Email mailto:");
    t.text(TAMSEL_FIELD(F, subject), "Subject:");
    // The control is found by the field's name, the same name the layout below uses.
    t.get<QPlainTextEdit>(QStringLiteral("messageText"))->setMinimumHeight(90);
    t.button("previewButton", "Preview in web browser", [this] { OnPreview(); });
    t.button("helpButton", "Help", [this] { OnHelp(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailTemplateDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(t.layOut({
        {0, {}, {{"subject"}}},
        {0, QStringLiteral("Message"), {{"logoUrl"}, {"messageText"}}},
        {0,
         QStringLiteral("Links"),
         {{"facebookUrl"}, {"instagramUrl"}, {"twitterUrl"}, {"websiteUrl"}, {"emailMailto"}}},
        {0, QStringLiteral("Footer"), {{"footerPrefix"}, {"footerUrl"}, {"footerUrlText"}}},
    }));
    layout->addLayout(
        ButtonRow({t.control(QStringLiteral("previewButton")), t.control(QStringLiteral("helpButton"))}, buttons));
    resize(560, 560);
}

// Defined here, where QTemporaryDir is a complete type, as the unique_ptr member requires.
CEmailTemplateDialog::~CEmailTemplateDialog() = default;  // the preview folder goes with the form

void CEmailTemplateDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // takeFrom must run before load, or the controls would show the start values instead of the
    // settings' insertions.
    takeFrom(settings);
    table_.load(fields());
}

void CEmailTemplateDialog::OnPreview() {
    // Takes the current control texts, so the preview reflects edits that are not yet confirmed
    // with OK.
    table_.store(fields());
    // The folder is made on the first preview and then reused. If creating it fails,
    // previewFolder_ stays empty and the next preview tries again.
    if (!previewFolder_) {
        // A folder only this user can enter, with a name no one can guess in advance.
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tamsel-email-XXXXXX"));
        if (!folder->isValid()) {
            showMessage(this, EditorTitle(),
                        QStringLiteral("Error creating the email preview folder:\n") + QDir::tempPath(), MbIcon::Error);
            return;
        }
        previewFolder_ = std::move(folder);
        previewPath_ = previewFolder_->filePath(QStringLiteral("email_preview.html"));
    }
    // UTF-8 with a byte-order mark, so that a browser reads it right even without a charset.
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + BuildEmailPreviewHtml(settings, fields()).toUtf8();
    QString error;
    // Every preview overwrites the same file, which only its owner may read and write.
    if (!writeFileAtomically(previewPath_, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error)) {
        showMessage(this, EditorTitle(), QStringLiteral("Error writing the email preview:\n") + previewPath_,
                    MbIcon::Error);
        return;
    }
    const QString path = previewPath_;
    OpenUrl(QUrl::fromLocalFile(path).toString(), this, [this, path] {
        showMessage(this, EditorTitle(), QStringLiteral("Error opening the email preview:\n") + path, MbIcon::Error);
    });
}

void CEmailTemplateDialog::OnOK() {
    // Stores the controls, then writes the fields into the dialog's own settings copy; the caller
    // reads the result from settings.
    table_.store(fields());
    giveTo(settings);
    accept();
}

QString CEmailTemplateDialog::helpArticle() const { return QString::fromLatin1(kSharingSettingsArticle); }

}  // namespace tamsel::editor
