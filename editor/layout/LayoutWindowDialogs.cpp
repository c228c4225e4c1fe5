/*
 * Implements the window services that the layout editors call through LayoutEditorWindow, with
 * everything opening over parent_. Each object editor goes through runOn. runOn builds the
 * matching dialog on the object and runs it modally, and only on OK assigns the dialog's result
 * back, so Cancel leaves the object unchanged. Image choice remembers the folder of the last
 * chosen file. The QR caption and the two show flags are read from and written to program-wide
 * values.
 */
#include "editor/layout/LayoutWindowDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"

#include <QDialog>
#include <QFileInfo>

namespace tamsel::editor {

namespace {
// Opens a Dialog on the object (with what else its constructor takes) modally; on OK its result
// (taken by result) becomes the object.
template <class Dialog, class Object, class Result, class... More>
bool runOn(QWidget* parent, Object& object, Result result, const More&... more) {
    // The dialog takes the object plus any extra constructor arguments, such as the page sizes of
    // the sharing crop.
    Dialog dialog(parent, object, more...);
    if (RunModal(dialog) != QDialog::Accepted) return false;
    // result points to the dialog's getter, so the edited value is copied into the object only
    // after OK.
    object = (dialog.*result)();
    return true;
}
}  // namespace

bool LayoutWindowDialogs::EditPhoto(CPhoto& photo) {
    return runOn<CPhotoPosEffectsDialog>(parent_, photo, &CPhotoPosEffectsDialog::photo);
}

bool LayoutWindowDialogs::EditCaption(CCaption& caption) {
    return runOn<CEditCaptionDlg>(parent_, caption, &CEditCaptionDlg::caption);
}

bool LayoutWindowDialogs::EditQRCode(CQRCode& code) {
    return runOn<CEditQRCodeDialog>(parent_, code, &CEditQRCodeDialog::code);
}

bool LayoutWindowDialogs::EditGifCaption(CGifCaption& caption) {
    return runOn<CEditGifCaptionDlg>(parent_, caption, &CEditGifCaptionDlg::gifCaption);
}

bool LayoutWindowDialogs::EditSharingCrop(CGRect& rect, double pageWidth, double pageHeight) {
    return runOn<CSharingCropDialog>(parent_, rect, &CSharingCropDialog::rect, pageWidth, pageHeight);
}

std::optional<QColor> LayoutWindowDialogs::ChooseColor(const QColor& initial) {
    return editor::ChooseColor(parent_, initial);
}

QString LayoutWindowDialogs::ChooseImage(const QString& title, const QString& filter) {
    const QString path = ChooseFileToOpen(parent_, title, filter, lastImageFolder);
    // A cancelled choice returns an empty path and keeps the last folder. A chosen file such as
    // /a/b/c.png moves the folder to /a/b.
    if (!path.isEmpty()) lastImageFolder = QFileInfo(path).absolutePath();
    return path;
}

void LayoutWindowDialogs::Tell(const QString& text) { showMessage(parent_, EditorTitle(), text); }

bool LayoutWindowDialogs::Ask(const QString& question) {
    // Only a Yes answer gives true.
    return showMessage(parent_, EditorTitle(), question, MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes;
}

QString LayoutWindowDialogs::QRCaption() const { return qrCaption; }

void LayoutWindowDialogs::SetQRCaption(const QString& text) { qrCaption = text; }

bool LayoutWindowDialogs::ShowEffects() const { return PrintLayoutShowEffects; }

bool LayoutWindowDialogs::ShowSharingCrop() const { return PrintLayoutShowSharingCrop; }

}  // namespace tamsel::editor
