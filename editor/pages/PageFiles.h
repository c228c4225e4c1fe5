// Files the settings dialogs export: the name a chosen path gets and the question before an
// existing file is replaced.
#pragma once

#include "editor/shared/EditorUi.h"

#include <QString>

namespace tamsel {

// The chosen path with the extension (".xml") added, unless its name already ends in it in any
// case.
QString PathWithExtension(const QString& chosen, const QString& extension);

// A save-file dialog for request; the extension is added to the chosen name first, and then,
// when a file of that name exists, the user is asked whether to replace it (request.title as
// caption). The completed path, or empty when the user cancels either.
QString ChooseSavePath(QWidget* parent, FileDialogRequest request, const QString& extension);

}  // namespace tamsel
