/*
 * Builds the email settings dialog (subject, HTML message in a length-limited editor, Attachments
 * button) and the two attachment dialogs it opens. OnAttachments picks the attachment dialog from
 * words in the window caption, copies the matching fields of the attachments record into it, and
 * copies them back only when the user accepts. Each dialog binds its fields through an
 * ExchangeTable. OnInitDialog loads the table and calls UpdateControls, and user changes to check
 * boxes or lists call UpdateControls again.
 */
#include "editor/pages/EmailSettingsDialog.h"

#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

// ---- CEditWithSelectAll --------------------------------------------------------------------

CEditWithSelectAll::CEditWithSelectAll(QWidget* parent) : QPlainTextEdit(parent) {}

// Room is the limit minus the length the text would have once the selection is replaced. Example:
// limit 10 and 8 characters with 3 selected give 10 - (8 - 3) = 5.
int CEditWithSelectAll::roomLeft() const {
    const QTextCursor c = textCursor();
    return limit_ - int(toPlainText().size() - (c.selectionEnd() - c.selectionStart()));
}

void CEditWithSelectAll::keyPressEvent(QKeyEvent* e) {
    // Ctrl+A is handled here and selects the whole text before any limit check.
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier)) {
        selectAll();
        ensureCursorVisible();
        e->accept();
        return;
    }
    // A key counts as inserting when it produces printable text or is Return, Enter or Tab.
    const bool inserts = !e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return ||
                                                  e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab);
    // A limit of 0 or less means no limit. Ctrl combinations pass through, and a key whose text
    // does not fit in the room left is accepted and dropped. Example: with 0 room a letter is
    // swallowed, but Backspace still reaches the editor.
    if (limit_ > 0 && inserts && !(e->modifiers() & Qt::ControlModifier) && roomLeft() < e->text().size()) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CEditWithSelectAll::insertFromMimeData(const QMimeData* source) {
    // With no limit, or with data that carries no text, the base class handles the paste or drop.
    if (limit_ <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted text is cut to the room left. max(0, ...) keeps left() from getting a negative count
    // when the text already exceeds the limit.
    const QString text = source->text().left(std::max(0, roomLeft()));
    if (!text.isEmpty()) insertPlainText(text);
}

// ---- CEmailSettingsDialog ------------------------------------------------------------------

namespace {

QStringList attachmentTypeItems() {
    return {QStringLiteral("MP4 only"), QStringLiteral("JPEG preview only"), QStringLiteral("MP4 and JPEG preview")};
}
QStringList previewPositionItems() {
    return {QStringLiteral("start"), QStringLiteral("middle"), QStringLiteral("end")};
}

// The movie rows both attachment dialogs share: whether to attach it, as what, and its preview.
template <class D>
void addMovieRows(ExchangeTable<D>& t, const char* attachText) {
    t.check(TAMSEL_FIELD(D, mediaAttach), attachText);
    t.listByIndex(TAMSEL_FIELD(D, mp4AttachmentType), "Attachment:", attachmentTypeItems());
    t.listByIndex(TAMSEL_FIELD(D, previewPosition), "Preview position:", previewPositionItems());
    t.integer(TAMSEL_FIELD(D, previewMaxWidth), "Max preview size (pixels):", 25, 2000);
    t.note("previewSizeSeparator", QStringLiteral("x"));
    // The empty label yields no QLabel, so the height edit takes a single cell right after the "x"
    // note.
    t.integer(TAMSEL_FIELD(D, previewMaxHeight), {}, 25, 2000);
}

}  // namespace

CEmailSettingsDialog::CEmailSettingsDialog(QWidget* parent) : PageDialog(parent), table_(this) {
    setWindowTitle(QStringLiteral("Email Settings"));
    setSizeGripEnabled(true);
    setMinimumSize(250, 300);
    auto& t = table_;
    t.text(TAMSEL_FIELD(CEmailSettingsDialog, subject), "Subject:");
    // The limited editor is created before its row so that multiLine binds it instead of making a
    // plain one.
    messageEdit_ = new CEditWithSelectAll(this);
    messageEdit_->setLimitText(131072);
    t.multiLine(TAMSEL_FIELD(CEmailSettingsDialog, message), "HTML message text:", messageEdit_);
    t.button("attachmentsButton", "Attachments...", [this] { OnAttachments(); });

    auto* subjectRow = new QHBoxLayout;
    // The main dialog is laid out by hand rather than through layOut: the subject edit gets the
    // row's stretch and the message editor gets the dialog's height.
    subjectRow->addWidget(t.labelOf(QStringLiteral("subject")));
    subjectRow->addWidget(t.control(QStringLiteral("subject")), 1);
    QHBoxLayout* bottom =
        ButtonRow({t.control(QStringLiteral("attachmentsButton"))}, OkCancelButtons(this, [this] { OnOK(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(subjectRow);
    layout->addWidget(t.labelOf(QStringLiteral("message")));
    layout->addWidget(messageEdit_, 1);
    layout->addLayout(bottom);
    resize(640, 480);
}

void CEmailSettingsDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // A non-empty title replaces the caption, and OnAttachments later reads that caption to choose
    // its dialog.
    if (!title.isEmpty()) setWindowTitle(title);
    // The dialog is its own record: the table loads from and stores to its subject and message
    // members.
    table_.load(*this);
}

void CEmailSettingsDialog::OnOK() {
    // Text rows never refuse, so store always completes before accept.
    table_.store(*this);
    accept();
}

namespace {

// Calls f(attachment field, dialog field) for the movie fields: all the burst GIF, MP4 and video
// dialog shows, and part of what the photo and slideshow dialog shows.
template <class Fields, class F>
void movieDialogFields(EmailAttachments& a, Fields& d, F f) {
    // The attachment record's field always comes first, which lets give and takeBack copy in
    // either direction through the same list.
    f(a.mediaAttach, d.mediaAttach);
    f(a.mp4AttachmentType, d.mp4AttachmentType);
    f(a.previewPosition, d.previewPosition);
    f(a.previewMaxWidth, d.previewMaxWidth);
    f(a.previewMaxHeight, d.previewMaxHeight);
}

// The same for every field the photo and slideshow dialog shows.
template <class F>
void photoDialogFields(EmailAttachments& a, PhotoAttachmentFields& d, F f) {
    movieDialogFields(a, d, f);
    f(a.layoutAttach, d.layoutAttach);
    f(a.photosAttach, d.photosAttach);
    f(a.layoutMaxWidth, d.layoutMaxWidth);
    f(a.layoutMaxHeight, d.layoutMaxHeight);
    // The record's photosMax names map onto the dialog's photoMax fields here.
    f(a.photosMaxWidth, d.photoMaxWidth);
    f(a.photosMaxHeight, d.photoMaxHeight);
}

// Generic lambdas, so one give and one takeBack serve every field type the lists pass.
const auto give = [](const auto& field, auto& dialogField) { dialogField = field; };
const auto takeBack = [](auto& field, const auto& dialogField) { field = dialogField; };

}  // namespace

void CEmailSettingsDialog::OnAttachments() {
    // The caption names the medium; a word counts only after the caption's first character.
    const QString caption = windowTitle();
    // indexOf > 0 counts a word only after the first character. Example: "Slideshow Email" gives
    // index 0 and does not count, while "Edit Slideshow" counts.
    const auto names = [&caption](const char* word) { return caption.indexOf(QLatin1String(word)) > 0; };
    EmailAttachments& a = attachments;
    // The photo dialog handles captions that name Slideshow, and also captions that name none of
    // MP4, Videos or GIF.
    if (names("Slideshow") || !(names("MP4") || names("Videos") || names("GIF"))) {
        CPhotoAttachmentsDialog dlg(this);
        dlg.slideshowMode = names("Slideshow");
        photoDialogFields(a, dlg, give);
        // Fields are copied back only on Accepted, so Cancel leaves the attachments record as it
        // was.
        if (RunModal(dlg) == QDialog::Accepted) photoDialogFields(a, dlg, takeBack);
        return;
    }
    CBurstGifAttachmentsDialog dlg(this);
    // The movie variant comes next; videoMode changes only its title and check box text.
    if (names("MP4") || names("Videos")) {
        dlg.gifMode = false;
        dlg.videoMode = names("Videos");
        movieDialogFields(a, dlg, give);
        if (RunModal(dlg) == QDialog::Accepted) movieDialogFields(a, dlg, takeBack);
        return;
    }
    // A GIF attaches the GIF itself: only whether to attach it is asked.
    dlg.gifMode = true;
    dlg.videoMode = false;
    // Only mediaAttach goes in and comes back. With gifMode the enable rules keep the list and
    // preview rows disabled, so the fixed values below only fill those controls.
    dlg.mediaAttach = a.mediaAttach;
    dlg.mp4AttachmentType = 0;
    dlg.previewPosition = 0;
    dlg.previewMaxWidth = 500;
    dlg.previewMaxHeight = 500;
    if (RunModal(dlg) == QDialog::Accepted) a.mediaAttach = dlg.mediaAttach;
}

// ---- CBurstGifAttachmentsDialog ------------------------------------------------------------

CBurstGifAttachmentsDialog::CBurstGifAttachmentsDialog(QWidget* parent) : AttachmentsDialog(parent) {
    using D = BurstGifAttachmentFields;
    auto& t = table_;
    addMovieRows(t, "Attach MP4 video to email");
    // gifMode is part of each rule, so in GIF mode these controls stay disabled even when
    // mediaAttach is ticked.
    t.enableWhen({"mp4AttachmentType"}, [](const D& v) { return v.mediaAttach && !v.gifMode; });
    t.enableWhen({"previewPosition", "previewMaxWidth", "previewMaxHeight"}, [](const D& v) {
        // Indices 1 and 2 are the two attachment types that include a JPEG preview, so the preview
        // controls are enabled only for those.
        return v.mediaAttach && (v.mp4AttachmentType == 1 || v.mp4AttachmentType == 2) && !v.gifMode;
    });
    // The table calls this only after a user change, never while load runs.
    t.setOnChange([this] { UpdateControls(); });
    auto* layout = new QVBoxLayout(this);
    // One untitled group in column 0, so the dialog draws no frame around its rows.
    layout->addLayout(t.layOut({{0,
                                 {},
                                 {{"mediaAttach"},
                                  {"mp4AttachmentType"},
                                  {"previewPosition"},
                                  {"previewMaxWidth", "previewSizeSeparator", "previewMaxHeight"}}}}));
    layout->addWidget(OkCancelButtons(this, [this] { OnOK(); }));
}

void CBurstGifAttachmentsDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    auto* attach = table_.get<QCheckBox>(QStringLiteral("mediaAttach"));
    // videoMode is tested first, so it decides the title and the check box text even when gifMode
    // is also set.
    if (videoMode) {
        setWindowTitle(QStringLiteral("Video Email Attachments"));
        attach->setText(QStringLiteral("Attach MP4 video to email"));
    } else if (gifMode) {
        setWindowTitle(QStringLiteral("Burst GIF Email Attachments (sharing GIF)"));
        attach->setText(QStringLiteral("Attach GIF to email"));
    } else {
        setWindowTitle(QStringLiteral("Burst GIF Email Attachments (sharing MP4)"));
        attach->setText(QStringLiteral("Attach MP4 video to email"));
    }
    // UpdateControls runs after load so that the first enable state matches the loaded values.
    table_.load(fields());
    UpdateControls();
}

// ---- CPhotoAttachmentsDialog ---------------------------------------------------------------

CPhotoAttachmentsDialog::CPhotoAttachmentsDialog(QWidget* parent) : AttachmentsDialog(parent) {
    using D = PhotoAttachmentFields;
    auto& t = table_;
    addMovieRows(t, "Attach slideshow GIF/MP4 to email");
    t.check(TAMSEL_FIELD(D, layoutAttach), "Attach print layout to email");
    t.check(TAMSEL_FIELD(D, photosAttach), "Attach individual photos to email");
    // Layout and photo sizes accept 25 to 10000, while the shared preview rows accept 25 to 2000.
    t.integer(TAMSEL_FIELD(D, layoutMaxWidth), "Max size (pixels):", 25, 10000);
    t.note("layoutSizeSeparator", QStringLiteral("x"));
    t.integer(TAMSEL_FIELD(D, layoutMaxHeight), {}, 25, 10000);
    t.integer(TAMSEL_FIELD(D, photoMaxWidth), "Max size (pixels):", 25, 10000);
    t.note("photoSizeSeparator", QStringLiteral("x"));
    t.integer(TAMSEL_FIELD(D, photoMaxHeight), {}, 25, 10000);
    t.enableWhen({"layoutMaxWidth", "layoutMaxHeight"}, [](const D& v) { return v.layoutAttach; });
    t.enableWhen({"photoMaxWidth", "photoMaxHeight"}, [](const D& v) { return v.photosAttach; });
    // Unlike the burst dialog, these rules have no gifMode term.
    t.enableWhen({"mp4AttachmentType"}, [](const D& v) { return v.mediaAttach; });
    t.enableWhen({"previewPosition", "previewMaxWidth", "previewMaxHeight"},
                 [](const D& v) { return v.mediaAttach && (v.mp4AttachmentType == 1 || v.mp4AttachmentType == 2); });
    t.setOnChange([this] { UpdateControls(); });
    auto* layout = new QVBoxLayout(this);
    // Three titled groups stacked in column 0; a group whose controls are all hidden also hides
    // its frame.
    layout->addLayout(t.layOut({
        {0,
         QStringLiteral("Print layout"),
         {{"layoutAttach"}, {"layoutMaxWidth", "layoutSizeSeparator", "layoutMaxHeight"}}},
        {0, QStringLiteral("Photos"), {{"photosAttach"}, {"photoMaxWidth", "photoSizeSeparator", "photoMaxHeight"}}},
        {0,
         QStringLiteral("Slideshow"),
         {{"mediaAttach"},
          {"mp4AttachmentType"},
          {"previewPosition"},
          {"previewMaxWidth", "previewSizeSeparator", "previewMaxHeight"}}},
    }));
    layout->addWidget(OkCancelButtons(this, [this] { OnOK(); }));
}

void CPhotoAttachmentsDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // Only slideshowMode chooses the title; the rows stay the same in both modes.
    setWindowTitle(slideshowMode ? QStringLiteral("Slideshow Email Attachments")
                                 : QStringLiteral("Photo Email Attachments"));
    table_.load(fields());
    UpdateControls();
}

}  // namespace tamsel::editor
