/*
 * Wraps the file dialogs used for settings import and export. ChooseSavePath completes the chosen
 * name with the extension and asks before replacing a file. ImportFile and ExportFile run a read
 * or write callback and show the message it returns. ReadSettingsPart checks a settings XML file
 * before handing one section to its callback.
 */
#include "editor/pages/PageFiles.h"

#include "common/ui/MessageBox.h"
#include "editor/model/XmlHelpers.h"
#include "editor/pages/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QFileInfo>

namespace tamsel::editor {

QString PathWithExtension(const QString& chosen, const QString& extension) {
    // Compares the last extension.size() characters case-insensitively: "booth.XML" with ".xml" is
    // kept, while "booth" becomes "booth.xml"; a name shorter than the extension never matches, so
    // it is extended.
    if (chosen.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + extension;
}

QString ChooseSavePath(QWidget* parent, FileDialogRequest request, const QString& extension) {
    request.mode = FileDialogRequest::Mode::Save;
    request.confirmOverwrite = false;  // asked below, about the name the file gets
    const QString chosen = ChooseFile(parent, request);
    if (chosen.isEmpty()) return {};
    const QString path = PathWithExtension(chosen, extension);
    // The question concerns the completed path: choosing "booth" when "booth.xml" exists asks
    // here, and answering No returns empty, just like a cancel.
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
    // An empty message from read means the file was accepted.
    if (message.isEmpty()) return true;
    // The error box uses the editor's title rather than the import dialog's title.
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

QString ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                         const std::function<void(const pugi::xml_node& part)>& read) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) return QStringLiteral("ERROR: settings file is not a valid XML file");
    const pugi::xml_node root = doc.document_element();
    // The root name must match exactly, including case, since qstrcmp is case-sensitive.
    if (qstrcmp(root.name(), "tamsel_didav") != 0)
        return what + QStringLiteral(": XML file is not a photo booth settings file");
    const pugi::xml_node part = root.child(section);
    if (!part) return what + QStringLiteral(": ") + missing;
    // Once read has been called, the import counts as accepted; read has no way to report a
    // failure.
    read(part);
    return {};
}

}  // namespace tamsel::editor
