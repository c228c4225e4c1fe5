// PrintLayoutEditor: the files of the screen folder (page images and logos imported, deleted).
#include "editor/layout/PrintLayoutEditor.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tamsel::editor {

// ---- Files of the screen folder ----------------------------------------------------------

namespace {
// Copies source to target through a temporary file, so that a failed copy leaves the target as
// it was and a file copied onto itself stays whole.
bool copyImageFile(const QString& source, const QString& target) {
    // Reads the whole source into memory first, so an unreadable source returns false before the
    // target is touched.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = in.readAll();
    // Checking the error stops a partly read source from being written out as a truncated image.
    if (in.error() != QFileDevice::NoError) return false;
    return writeFileAtomically(target, data);
}

// canonicalFilePath is empty for a path that does not exist, so the emptiness check keeps two
// missing paths from counting as the same file.
bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A cancelled chooser returns an empty path and leaves lastImageFolder as it was; otherwise the
// next chooser opens in the folder just used.
QString chooseImage(QWidget* parent, const QString& title, const QString& filter) {
    const QString path = ChooseFileToOpen(parent, title, filter, lastImageFolder);
    if (!path.isEmpty()) lastImageFolder = QFileInfo(path).absolutePath();
    return path;
}

// Closing the box without choosing Yes counts as a refusal.
bool askOverwrite(QWidget* parent, const QString& target) {
    return showMessage(parent, EditorTitle(), target + QStringLiteral(" exists.\n\nDo you want to overwrite it?"),
                       MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes;
}
}  // namespace

// Returns true when the file is already in place or was copied, and false when the screen path
// cannot be resolved, the user declines to overwrite, or the copy fails.
bool PrintLayoutEditor::ImportIntoScreenFolder(const QString& source, const QString& name) {
    const QString target = ScreenFilePath(settings_, name);
    if (target.isEmpty()) {
        showMessage(parent_, EditorTitle(), QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + name);
        return false;
    }
    if (sameFile(source, target)) return true;  // already in place: nothing to copy, nothing to lose
    // Declining the overwrite returns false without any further message.
    if (QFileInfo::exists(target) && !askOverwrite(parent_, target)) return false;
    if (!copyImageFile(source, target)) {
        showMessage(parent_, EditorTitle(),
                    QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + target);
        return false;
    }
    return true;
}

// The picked file is always stored as overlay.png or background.jpg, whatever its own name, and
// the page images are reloaded only after a successful import.
bool PrintLayoutEditor::ImportPageImage(bool overlay) {
    const QString source =
        overlay ? chooseImage(parent_, QStringLiteral("Select PNG overlay image"), QStringLiteral("PNG files (*.png)"))
                : chooseImage(parent_, QStringLiteral("Select JPEG background image"),
                              QStringLiteral("JPEG files (*.jpg)"));
    // An empty path means the chooser was cancelled.
    if (source.isEmpty()) return false;
    if (!ImportIntoScreenFolder(source, overlay ? QStringLiteral("overlay.png") : QStringLiteral("background.jpg")))
        return false;
    LoadPageImages();
    Redraw();
    return true;
}

bool PrintLayoutEditor::DeletePageImage(bool overlay) {
    const QString name = overlay ? QStringLiteral("overlay.png") : QStringLiteral("background.jpg");
    const QString target = ScreenFilePath(settings_, name);
    // With no file to delete, the method returns false without asking the user.
    if (target.isEmpty() || !QFileInfo::exists(target)) return false;
    const QString question = QStringLiteral(
                                 "Are you sure you want to delete the %1 image?\n\nThis will permanently "
                                 "delete the file:\n%2\nand cannot be undone.")
                                 .arg(name, target);
    if (showMessage(parent_, EditorTitle(), question, MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
        return false;
    // The held image is cleared before the file is removed, and the reload and redraw run even
    // when removal fails.
    if (overlay)
        overlay_ = QImage();
    else
        background_ = QImage();
    const bool removed = QFile::remove(target);
    if (!removed) showMessage(parent_, EditorTitle(), QStringLiteral("Error deleting file"));
    LoadPageImages();
    Redraw();
    return removed;
}

bool PrintLayoutEditor::ImportLogo() {
    const QString source =
        chooseImage(parent_, QStringLiteral("Select photo or logo to import"),
                    QStringLiteral("JPEG/PNG file (*.jpg *.png);;JPEG file (*.jpg);;PNG file (*.png)"));
    if (source.isEmpty()) return false;
    // For example, Logo1.png keeps its name (the check ignores case), while mark.png is stored as
    // logo_mark.png.
    QString name = QFileInfo(source).fileName();
    if (!name.left(4).startsWith(QLatin1String("logo"), Qt::CaseInsensitive)) name = QStringLiteral("logo_") + name;
    if (!ImportIntoScreenFolder(source, name)) return false;
    // The file may have replaced one shown before: read it again.
    images_.remove(name);
    return AddLogo(name, true);
}

}  // namespace tamsel::editor
