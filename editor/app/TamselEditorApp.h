// The application object's start of the Event Editor window (TamselEditorWindow).
#pragma once

#include <QString>

namespace tamsel::editor {

class CTamselEditorDlg;

// Creates the application, finds the LAN address, runs the main window until it closes.
int RunEditorWindow(int argc, char** argv);

// SIGTERM and SIGINT close the window as its Close does, asking about an unsaved list; a further
// signal while that question is open closes it without saving (installTerminationSignals first).
void CloseOnTerminationSignals(CTamselEditorDlg& main);

// The PC's LAN address: the last of common/NetAdapters' localLanAddresses (IPv4, not 0.0.0.0,
// of an adapter that is up, running and not loopback); empty when there is none.
QString FindLanAddress();

}  // namespace tamsel::editor
