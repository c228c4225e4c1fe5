// The files the settings dialogs import and export, without a window: the name a chosen path
// gets and one part of a settings file opened for an import (the dialogs' side: PageFiles.h in
// editor/pages).
#pragma once

#include <QString>

#include <pugixml.hpp>

namespace tamsel::editor {

// The chosen path with the extension (".xml") added, unless its name already ends in it in any
// case.
QString PathWithExtension(const QString& chosen, const QString& extension);

// Opens one part of a settings file (root `tamsel_didav`) for an import: into doc, the child of
// the root named section into *part. Returns the message when the file is refused, else empty:
// "ERROR: settings file is not a valid XML file", or what + ": " and "XML file is not a photo
// booth settings file" or missing.
QString OpenSettingsPart(const QString& path, pugi::xml_document& doc, const char* section, const QString& what,
                         const QString& missing, pugi::xml_node* part);

}  // namespace tamsel::editor
