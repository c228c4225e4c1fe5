// "Create event..." of the main window: the setup wizard, the remembering of its answers,
// the creation of the event from the chosen theme, and its addition to the events list.
#pragma once

#include <QString>

namespace tamsel::editor {

class CTamselEditorDlg;

// Runs the command on the window (its events root and list).
void RunCreateEvent(CTamselEditorDlg& window);

}  // namespace tamsel::editor
