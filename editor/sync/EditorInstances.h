// Which TamselEditor windows have an events file loaded, across processes of this user.
//
// How the main window uses it: whenever it sets its title (e.g. "Tamsel Didav Event Editor: "
// + the events file), it calls PublishEditorWindowTitle(title); when it closes it calls
// WithdrawEditorWindowTitle(). The sync server calls CountEditorWindows() when its port is
// taken: more than one window (its own included) means another editor with a loaded events
// file holds the port. Each process keeps one small file named by its process id in a folder
// of the user's runtime directory; files of processes that have ended are ignored and removed.
#pragma once

#include <QString>

namespace tamsel::editor {

// The title prefix of an editor window with a loaded events file.
QString EditorWindowTitlePrefix();  // "Tamsel Didav Event Editor:"

void PublishEditorWindowTitle(const QString& title);
void WithdrawEditorWindowTitle();
// Windows of live editor processes (this one included) whose title begins with the prefix
// (case-sensitive).
int CountEditorWindows();

// The folder holding the files (tests point it elsewhere; empty restores the default).
QString EditorInstancesFolder();
void SetEditorInstancesFolder(const QString& folder);

}  // namespace tamsel::editor
