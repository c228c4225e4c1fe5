// The files the settings dialogs import and export, without a window: the name a chosen path
// gets and one part of a settings file read for an import (the dialogs' side: PageFiles.h in
// editor/pages).
#pragma once

#include <QString>

#include <functional>

#include <pugixml.hpp>

namespace tamsel::editor {

// The chosen path with the extension (".xml") added, unless its name already ends in it in any
// case.
QString PathWithExtension(const QString& chosen, const QString& extension);

// Reads one part of a settings file (root `tamsel_didav`) for an import: the child of the root
// named section is handed to read. Returns the message when the file is refused (read is not
// called), else empty: "ERROR: settings file is not a valid XML file", or what + ": " and "XML
// file is not a photo booth settings file" or missing.
QString ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                         const std::function<void(const pugi::xml_node& part)>& read);

}  // namespace tamsel::editor
