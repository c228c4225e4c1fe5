// "Create event..." of the main window: the setup wizard, the remembering of its answers,
// the creation of the event from the chosen theme, and its addition to the events list.
#pragma once

#include <QString>

namespace tamsel::editor {

class CTamselEditorDlg;

// The folder whose sub-folders are the themes: "Tamsel Didav for iPad/themes" in the user's
// documents when it exists, else "themes" beside the program.
QString DefaultThemesFolder();

// Runs the command on the window (its events root and list).
void RunCreateEvent(CTamselEditorDlg& window);

}  // namespace tamsel::editor
