/*
 * Runs a modal dialog whose data are its public fields: the caller sets text, title and the photo
 * size limits, runs it, and reads them back after OK. The constructor binds each field to a
 * control in table_. OnInitDialog loads the fields into the controls and decides whether the photo
 * size row is shown. OnOK stores them back, confirms a long text, refuses an empty one and only
 * then accepts.
 */
#include "editor/pages/TextMsgSettingsDialog.h"

#include "common/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {
// The default window title and the caption of every message box here.
const QString kCaption = QStringLiteral("Text Message");
}  // namespace

CTextMsgSettingsDialog::CTextMsgSettingsDialog(QWidget* parent) : PageDialog(parent), table_(this) {
    setWindowTitle(kCaption);
    auto& t = table_;
    t.multiLine(TAMSEL_FIELD(CTextMsgSettingsDialog, text), "Text message:");
    // Width and height each accept 50 to 10000 pixels.
    t.integer(TAMSEL_FIELD(CTextMsgSettingsDialog, maxPhotoWidth), "Max photo size (pixels):", 50, 10000);
    t.note("sizeSeparator", QStringLiteral("x"));
    t.integer(TAMSEL_FIELD(CTextMsgSettingsDialog, maxPhotoHeight), {}, 50, 10000);
    t.note("smsNote", QStringLiteral("Please note that SMS text messages are limited to 160 characters in length. "
                                     "The actual length of the message may change when a URL is added or if "
                                     "tokens are used."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTextMsgSettingsDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        t.layOut({{0, {}, {{"text"}, {"smsNote"}, {"maxPhotoWidth", "sizeSeparator", "maxPhotoHeight"}}}}));
    layout->addWidget(buttons);
    resize(460, 300);
}

void CTextMsgSettingsDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // The caller's field values are loaded into the controls before the caption and visibility are
    // decided.
    table_.load(*this);
    if (!title.isEmpty()) setWindowTitle(title);
    // Only a title naming photos (after its first character) shows the photo size.
    const bool photos = title.indexOf(QLatin1String("Photos")) > 0;
    for (const char* name : {"maxPhotoWidth", "sizeSeparator", "maxPhotoHeight"})
        table_.setShown(QString::fromLatin1(name), photos);
}

void CTextMsgSettingsDialog::OnOK() {
    // A refused control value keeps the dialog open.
    if (!table_.store(*this)) return;
    // The warning starts at 151 characters, below the 160 limit, so room is left for a URL or
    // tokens; a 155-character text asks, a 150-character one does not.
    if (text.size() > 150) {
        const QString question =
            QStringLiteral(
                "Warning SMS messages are limited to 160 characters. The message text is %1 characters "
                "long and may increase if a URL is added or tokens are used.\nDo you wish to save this "
                "message?")
                .arg(text.size());
        if (showMessage(this, kCaption, question, MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes) return;
    }
    // Checked after the length test; an empty text passes that test and is refused here.
    if (text.isEmpty()) {
        showMessage(this, kCaption,
                    QStringLiteral("Please enter a text message. Tamsel Didav will not attempt to send an empty text "
                                   "message."),
                    MbIcon::Warning);
        return;
    }
    accept();
}

}  // namespace tamsel::editor
