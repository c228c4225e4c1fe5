// Files the settings dialogs export: the name a chosen path gets and the question before an
// existing file is replaced.
#pragma once

#include "editor/shared/EditorUi.h"

#include <QString>

#include <functional>

#include <pugixml.hpp>

namespace tamsel::editor {

// The chosen path with the extension (".xml") added, unless its name already ends in it in any
// case.
QString PathWithExtension(const QString& chosen, const QString& extension);

// A save-file dialog for request; the extension is added to the chosen name first, and then,
// when a file of that name exists, the user is asked whether to replace it (request.title as
// caption). The completed path, or empty when the user cancels either.
QString ChooseSavePath(QWidget* parent, FileDialogRequest request, const QString& extension);

// Import: an open-file dialog (title, filter), then read on the chosen file; the message read
// returns (the file refused) is shown in an error box. True when a file was read.
bool ImportFile(QWidget* parent, const QString& title, const QString& filter,
                const std::function<QString(const QString& path)>& read);
// Export: ChooseSavePath, then write on the completed path; the message write returns (the
// file not written) is shown in an error box.
void ExportFile(QWidget* parent, const QString& title, const QString& filter, const QString& extension,
                const std::function<QString(const QString& path)>& write);

// Reads one part of a settings file (root `tamsel_didav`) for an import: the child of the root
// named section is handed to read. Returns the message when the file is refused (read is not
// called), else empty: "ERROR: settings file is not a valid XML file", or what + ": " and "XML
// file is not a photo booth settings file" or missing.
QString ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                         const std::function<void(const pugi::xml_node& part)>& read);

}  // namespace tamsel::editor
