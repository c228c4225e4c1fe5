#include "editor/shared/EditorUi.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QUrl>

namespace tamsel::editor {

namespace {
std::function<QString(const FileDialogRequest&)>& fileHook() {
    static std::function<QString(const FileDialogRequest&)> hook;
    return hook;
}
std::function<int(QDialog&)>& modalHook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}
std::function<bool(const QString&)>& urlHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}
std::function<std::optional<QColor>(const QColor&)>& colorHook() {
    static std::function<std::optional<QColor>(const QColor&)> hook;
    return hook;
}
}  // namespace

QString ChooseFile(QWidget* parent, const FileDialogRequest& r) {
    if (fileHook()) return fileHook()(r);
    QFileDialog dlg(parent, r.title, r.folder, r.filter);
    switch (r.mode) {
    case FileDialogRequest::Mode::Open:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Mode::OpenOrNew:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogRequest::Mode::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (r.mode == FileDialogRequest::Mode::Save && !r.confirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.defaultName.isEmpty()) dlg.selectFile(r.defaultName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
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

bool OpenUrl(const QString& url) {
    if (urlHook()) return urlHook()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

bool OpenFolder(const QString& path) { return OpenUrl(QUrl::fromLocalFile(path).toString()); }

std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) {
    if (colorHook()) return colorHook()(initial);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook) { fileHook() = std::move(hook); }
void SetModalHook(std::function<int(QDialog&)> hook) { modalHook() = std::move(hook); }
void SetOpenUrlHook(std::function<void(const QString&)> hook) {
    if (!hook) {
        urlHook() = {};
        return;
    }
    urlHook() = [hook = std::move(hook)](const QString& url) {
        hook(url);
        return true;
    };
}
void SetOpenUrlResultHook(std::function<bool(const QString&)> hook) { urlHook() = std::move(hook); }
void SetColorDialogHook(std::function<std::optional<QColor>(const QColor&)> hook) { colorHook() = std::move(hook); }

QString editorHelpUrl(const QString& articlePath) {
    return QStringLiteral("https://help.tamselsystems.com") + articlePath;
}

void openHelpPage(const QString& url) { OpenUrl(url); }

QString EditorTitle() { return QStringLiteral("Tamsel Didav Event Editor"); }

bool takeHelpKey(QKeyEvent* e, const std::function<void()>& help) {
    if (e->key() != Qt::Key_F1) return false;
    help();
    e->accept();
    return true;
}

}  // namespace tamsel::editor
