#include "editor/pages/PageFiles.h"

#include "platform/MessageBox.h"

#include <QFileInfo>

namespace tamsel {

QString PathWithExtension(const QString& chosen, const QString& extension) {
    if (chosen.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + extension;
}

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

}  // namespace tamsel
