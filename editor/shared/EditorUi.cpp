/*
 * Routes the editor's file, colour and modal dialogs, and its opening of web pages and folders,
 * through replaceable functions. When no function is set, it falls back to Qt's dialogs and the
 * shared launcher. Each hook lives in a function-local static, so setting one changes every later
 * call in the process until an empty function is set. In OpenOrNew mode, ChooseFile and its dialog
 * subclass both insist that the chosen name lies in an existing folder. The help address, the
 * editor title and the F1 handling also sit here.
 */
#include "editor/shared/EditorUi.h"

#include "common/UrlLauncher.h"
#include "common/ui/HelpPage.h"
#include "common/ui/MessageBox.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

namespace tamsel::editor {

namespace {
// Function-local statics are built on first use, so a hook set from any file during start-up finds
// the object ready.
std::function<QString(const FileDialogRequest&)>& fileHook() {
    static std::function<QString(const FileDialogRequest&)> hook;
    return hook;
}
std::function<int(QDialog&)>& modalHook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}
std::function<std::optional<QColor>(const QColor&)>& colorHook() {
    static std::function<std::optional<QColor>(const QColor&)> hook;
    return hook;
}
}  // namespace

namespace {

// A file to be made must go into a folder that exists: the folder of a path that has none, in
// the words the operator is shown; empty when the folder is there.
QString missingFolderText(const QString& path) {
    // absolutePath resolves a relative name against the current directory, so a bare "new.xml" is
    // checked in the working folder.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) return {};
    return QStringLiteral("The folder does not exist:\n") + folder;
}

// The file dialog of Mode::OpenOrNew: a name in a folder that does not exist is refused with a
// message, and the dialog stays open.
class ExistingFolderFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Returning without calling the base accept keeps the dialog open; only the first selected
    // file is checked.
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            if (const QString missing = missingFolderText(files.constFirst()); !missing.isEmpty()) {
                showMessage(this, EditorTitle(), missing, MbIcon::Warning);
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

QString ChooseFile(QWidget* parent, const FileDialogRequest& r) {
    const bool folderMustExist = r.mode == FileDialogRequest::Mode::OpenOrNew;
    if (fileHook()) {
        const QString chosen = fileHook()(r);
        // As the dialog itself: a missing folder is refused, and the choice comes to nothing.
        if (folderMustExist && !chosen.isEmpty()) {
            if (const QString missing = missingFolderText(chosen); !missing.isEmpty()) {
                showMessage(parent, EditorTitle(), missing, MbIcon::Warning);
                return {};
            }
        }
        return chosen;
    }
    ExistingFolderFileDialog dlg(parent, r.title, r.folder, r.filter);
    switch (r.mode) {
    case FileDialogRequest::Mode::Open:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Mode::OpenOrNew:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
        // A desktop's own dialog would close before the folder could be checked.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        break;
    case FileDialogRequest::Mode::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    }
    // confirmOverwrite matters only in Save mode; the other modes never get the option.
    if (r.mode == FileDialogRequest::Mode::Save && !r.confirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.defaultName.isEmpty()) dlg.selectFile(r.defaultName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    // The folder is checked again on the returned path; if it is missing the result is empty, with
    // no further message.
    if (folderMustExist && !missingFolderText(dlg.selectedFiles().constFirst()).isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter, const QString& folder) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::Open;
    r.title = title;
    r.filter = filter;
    r.folder = folder;
    return ChooseFile(parent, r);
}

int RunModal(QDialog& dialog) {
    if (modalHook()) return modalHook()(dialog);
    return dialog.exec();
}

void OpenUrl(const QString& url, QObject* context, std::function<void()> failed) {
    openUrl(url, context, std::move(failed));
}

void OpenFolder(const QString& path, QObject* context, std::function<void()> failed) {
    OpenUrl(QUrl::fromLocalFile(path).toString(), context, std::move(failed));
}

std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) {
    if (colorHook()) return colorHook()(initial);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // The dialog returns an invalid colour on Cancel, which becomes no value here.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook) { fileHook() = std::move(hook); }
void SetModalHook(std::function<int(QDialog&)> hook) { modalHook() = std::move(hook); }
void SetOpenUrlHook(std::function<void(const QString&)> hook) {
    // An empty hook clears the launcher's hook, so the real launcher is used again.
    if (!hook) {
        setUrlOpenHook({});
        return;
    }
    // The wrapper answers true, so the launcher counts each address as opened and never runs
    // failed.
    setUrlOpenHook([hook = std::move(hook)](const QString& url) {
        hook(url);
        return true;
    });
}
void SetColorDialogHook(std::function<std::optional<QColor>(const QColor&)> hook) { colorHook() = std::move(hook); }

QString editorHelpUrl(const QString& articlePath) {
    return QStringLiteral("https://help.tamselsystems.com") + articlePath;
}

void openHelpPage(const QString& url) { openHelpPageInBrowser(nullptr, EditorTitle(), url); }

QString EditorTitle() { return QStringLiteral("Tamsel Didav Event Editor"); }

bool takeHelpKey(QKeyEvent* e, const std::function<void()>& help) {
    if (e->key() != Qt::Key_F1) return false;
    help();
    // Accepting the event keeps F1 from going on to the parent widgets.
    e->accept();
    return true;
}

}  // namespace tamsel::editor
