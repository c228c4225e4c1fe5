#include "editor/pagescore/SettingsFiles.h"

#include "editor/model/XmlHelpers.h"

namespace tamsel::editor {

QString PathWithExtension(const QString& chosen, const QString& extension) {
    if (chosen.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + extension;
}

QString ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                         const std::function<void(const pugi::xml_node& part)>& read) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) return QStringLiteral("ERROR: settings file is not a valid XML file");
    const pugi::xml_node root = doc.document_element();
    if (qstrcmp(root.name(), "tamsel_didav") != 0)
        return what + QStringLiteral(": XML file is not a photo booth settings file");
    const pugi::xml_node part = root.child(section);
    if (!part) return what + QStringLiteral(": ") + missing;
    read(part);
    return {};
}

}  // namespace tamsel::editor
