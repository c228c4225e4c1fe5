// Files the settings dialogs import and export: the file dialogs, the question before an
// existing file is replaced, and the error boxes (the rules without a window: SettingsFiles.h).
#pragma once

#include "editor/pagescore/SettingsFiles.h"
#include "editor/shared/EditorUi.h"

#include <QString>

#include <functional>

namespace tamsel::editor {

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

}  // namespace tamsel::editor
