// PrintLayoutEditor: the files of the screen folder (page images and logos imported, deleted).
#include "editor/layoutcore/PrintLayoutEditor.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace tamsel::editor {

// ---- Files of the screen folder ----------------------------------------------------------

namespace {
// Copies source to target through a temporary file, so that a failed copy leaves the target as
// it was and a file copied onto itself stays whole.
bool copyImageFile(const QString& source, const QString& target) {
    // The whole source is read into memory, and a read error returns before the target is touched.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) return false;
    return writeFileAtomically(target, data);
}

bool sameFile(const QString& a, const QString& b) {
    // canonicalFilePath is empty for a file that does not exist, so a missing target never counts
    // as the same file.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}
}  // namespace

// Succeeds without copying when the source already is the target. Asks before overwriting an
// existing file; a refusal returns false with no message.
bool PrintLayoutEditor::ImportIntoScreenFolder(const QString& source, const QString& name) {
    const QString target = ScreenFilePath(settings_, name);
    if (target.isEmpty()) {
        window_.Tell(QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + name);
        return false;
    }
    if (sameFile(source, target)) return true;  // already in place: nothing to copy, nothing to lose
    if (QFileInfo::exists(target) && !window_.Ask(target + QStringLiteral(" exists.\n\nDo you want to overwrite it?")))
        return false;
    if (!copyImageFile(source, target)) {
        window_.Tell(QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + target);
        return false;
    }
    return true;
}

bool PrintLayoutEditor::ImportPageImage(bool overlay) {
    // Overlays are PNG and backgrounds JPEG, each stored under a fixed name. An empty path means
    // the dialog was cancelled.
    const QString source =
        overlay
            ? window_.ChooseImage(QStringLiteral("Select PNG overlay image"), QStringLiteral("PNG files (*.png)"))
            : window_.ChooseImage(QStringLiteral("Select JPEG background image"), QStringLiteral("JPEG files (*.jpg)"));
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
    if (target.isEmpty() || !QFileInfo::exists(target)) return false;
    const QString question = QStringLiteral(
                                 "Are you sure you want to delete the %1 image?\n\nThis will permanently "
                                 "delete the file:\n%2\nand cannot be undone.")
                                 .arg(name, target);
    if (!window_.Ask(question)) return false;
    // The shown image is dropped before removal and the images are loaded again whether or not the
    // removal succeeded, so the preview follows what is on disk.
    if (overlay)
        overlay_ = QImage();
    else
        background_ = QImage();
    const bool removed = QFile::remove(target);
    if (!removed) window_.Tell(QStringLiteral("Error deleting file"));
    LoadPageImages();
    Redraw();
    return removed;
}

bool PrintLayoutEditor::ImportLogo() {
    const QString source =
        window_.ChooseImage(QStringLiteral("Select photo or logo to import"),
                            QStringLiteral("JPEG/PNG file (*.jpg *.png);;JPEG file (*.jpg);;PNG file (*.png)"));
    if (source.isEmpty()) return false;
    QString name = QFileInfo(source).fileName();
    // Names are given a "logo" prefix, matched without regard to case, so they match
    // EmptyPlaceMenu's logo* patterns; "brand.png" becomes "logo_brand.png".
    if (!name.left(4).startsWith(QLatin1String("logo"), Qt::CaseInsensitive)) name = QStringLiteral("logo_") + name;
    if (!ImportIntoScreenFolder(source, name)) return false;
    // The file may have replaced one shown before: read it again.
    images_.remove(name);
    return AddLogo(name, true);
}

}  // namespace tamsel::editor
