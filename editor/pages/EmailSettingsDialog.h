// "Email Settings": the subject and HTML message of the e-mail the booth sends for one medium
// and, behind "Attachments...", what is attached and how large; and the two attachment dialogs
// (photos and slideshow; burst GIFs, MP4s and videos). None of them touches the settings: the
// Share page fills their fields and takes them back after OK.
#pragma once

#include "editor/pages/DataExchange.h"

#include <QPlainTextEdit>
#include "editor/pages/PageDialog.h"

namespace tamsel::editor {

// A multi-line edit in which Ctrl+A selects the whole text; typing and pasting stop at a
// length limit (a longer text set by the program is kept).
class CEditWithSelectAll : public QPlainTextEdit {
public:
    explicit CEditWithSelectAll(QWidget* parent = nullptr);
    void setLimitText(int limit) { limit_ = limit; }
    int limitText() const { return limit_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int roomLeft() const;
    int limit_ = 0;
};

// The attachment fields of the e-mail of one medium, with the dialog's start values.
struct EmailAttachments {
    bool layoutAttach = false;
    int layoutMaxWidth = 0, layoutMaxHeight = 0;
    bool photosAttach = false;
    int photosMaxWidth = 0, photosMaxHeight = 0;
    bool mediaAttach = true;
    int mp4AttachmentType = 1;  // 0 MP4 only, 1 JPEG preview only, 2 MP4 and JPEG preview
    int previewPosition = 0;    // 0 start, 1 middle, 2 end
    int previewMaxWidth = 500, previewMaxHeight = 500;
};

class CEmailSettingsDialog : public PageDialog {
public:
    explicit CEmailSettingsDialog(QWidget* parent = nullptr);

    QString title;  // the caption when not empty
    QString subject;
    QString message;
    EmailAttachments attachments;

    void OnInitDialog() override;
    // "Attachments...": the attachment dialog that fits the caption (see the .cpp).
    void OnAttachments();
    void OnOK();

    const ExchangeTable<CEmailSettingsDialog>& table() const { return table_; }
    CEditWithSelectAll* messageEdit() const { return messageEdit_; }

private:
    ExchangeTable<CEmailSettingsDialog> table_;
    CEditWithSelectAll* messageEdit_ = nullptr;
};

// What the two attachment dialogs share: the dialog is its fields, bound to its controls by the
// table; the rules follow the fields as the controls would store them; OK takes the controls with
// their checks and closes only when every value was taken.
template <typename Fields>
class AttachmentsDialog : public PageDialog, public Fields {
public:
    void UpdateControls() { table_.applyRules(table_.view(fields())); }
    void OnOK() {
        if (table_.store(fields())) accept();
    }
    const ExchangeTable<Fields>& table() const { return table_; }

protected:
    explicit AttachmentsDialog(QWidget* parent) : PageDialog(parent), table_(this) {}
    Fields& fields() { return *this; }
    ExchangeTable<Fields> table_;
};

// The fields of the burst GIF attachments dialog.
struct BurstGifAttachmentFields {
    bool gifMode = false;
    bool videoMode = false;
    bool mediaAttach = true;
    int mp4AttachmentType = 1;
    int previewPosition = 0;
    int previewMaxWidth = 500, previewMaxHeight = 500;
};

// Burst GIF, MP4 and video attachments: the movie (or GIF) and its JPEG preview.
class CBurstGifAttachmentsDialog : public AttachmentsDialog<BurstGifAttachmentFields> {
public:
    explicit CBurstGifAttachmentsDialog(QWidget* parent = nullptr);
    void OnInitDialog() override;
};

// The fields of the photo and slideshow attachments dialog.
struct PhotoAttachmentFields {
    bool slideshowMode = false;
    bool mediaAttach = false;
    int mp4AttachmentType = 0;
    int previewPosition = 0;
    int previewMaxWidth = 500, previewMaxHeight = 500;
    bool layoutAttach = false;
    bool photosAttach = false;
    int layoutMaxWidth = 500, layoutMaxHeight = 500;
    int photoMaxWidth = 500, photoMaxHeight = 500;
};

// Photo and slideshow attachments: the print layout, the individual photos and the slideshow
// movie with its preview.
class CPhotoAttachmentsDialog : public AttachmentsDialog<PhotoAttachmentFields> {
public:
    explicit CPhotoAttachmentsDialog(QWidget* parent = nullptr);
    void OnInitDialog() override;
};

}  // namespace tamsel::editor
