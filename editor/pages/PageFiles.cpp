#include "editor/pages/PageFiles.h"

#include "common/ui/MessageBox.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QFileInfo>

namespace tamsel::editor {

QString ChooseSavePath(QWidget* parent, FileDialogRequest request, const QString& extension) {
    request.mode = FileDialogRequest::Mode::Save;
    request.confirmOverwrite = false;  // asked below, about the name the file gets
    const QString chosen = ChooseFile(parent, request);
    if (chosen.isEmpty()) return {};
    const QString path = PathWithExtension(chosen, extension);
    if (QFileInfo::exists(path) &&
        showMessage(parent, request.title,
                    QFileInfo(path).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"),
                    MbIcon::Warning, MbButtons::YesNo) != MbAnswer::Yes)
        return {};
    return path;
}

bool ImportFile(QWidget* parent, const QString& title, const QString& filter,
                const std::function<QString(const QString& path)>& read) {
    const QString path = ChooseFileToOpen(parent, title, filter);
    if (path.isEmpty()) return false;
    const QString message = read(path);
    if (message.isEmpty()) return true;
    showMessage(parent, EditorTitle(), message, MbIcon::Error);
    return false;
}

void ExportFile(QWidget* parent, const QString& title, const QString& filter, const QString& extension,
                const std::function<QString(const QString& path)>& write) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    const QString path = ChooseSavePath(parent, request, extension);
    if (path.isEmpty()) return;
    const QString message = write(path);
    if (!message.isEmpty()) showMessage(parent, EditorTitle(), message, MbIcon::Error);
}

}  // namespace tamsel::editor
