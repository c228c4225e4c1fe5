// SIGTERM and SIGINT (a desktop logout, `kill`, a service manager, Ctrl+C) as the main window's
// Close. The signal handler only writes the signal's number into a pipe (async-signal-safe);
// the event loop of the main thread reads it and closes the window as the operator would:
// dialogs and menus open over it are cancelled first, then the window's own close runs, with
// its questions, its waits and their time limits.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tamsel {

// Installs the handlers; call it early in main, once the application object exists. False when
// they cannot be installed. Calling it again does nothing.
bool installTerminationSignals();

// What a signal does: action runs on the main thread, in its event loop, once for each signal.
// A signal that came while no action was set is handed to the next action set.
void onTerminationSignal(std::function<void(int signalNumber)> action);

// The usual action: cancel the modal dialogs and menus open over window, then, once their event
// loops have ended, run close (the window's Close).
std::function<void(int)> closeWindowAction(QWidget* window, std::function<void()> close);

}  // namespace tamsel
