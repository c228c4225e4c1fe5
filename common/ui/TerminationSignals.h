// SIGTERM and SIGINT (a desktop logout, `kill`, a service manager, Ctrl+C) as the main window's
// Close. The signal handler only writes the signal's number into a pipe (async-signal-safe);
// the event loop of the main thread reads it and closes the window as the operator would:
// dialogs and menus open over it are cancelled first, then the window's own close runs, with
// its questions, its waits and their time limits. A further signal while such a question is
// open ends the window without its answer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tamsel {

// Installs the handlers; call it early in main, once the application object exists. False when
// they cannot be installed. Calling it again does nothing.
bool installTerminationSignals();

// What a signal does: action runs on the main thread, in its event loop, once for each signal,
// also while an earlier call still runs (from the event loop of a dialog that call opened).
// A signal that came while no action was set is handed to the next action set.
void onTerminationSignal(std::function<void(int signalNumber)> action);

// How a signal has the window's close run.
enum class SignalClose {
    AsClose,         // as the operator's Close: its questions are asked
    DiscardUnsaved,  // a further signal came while that close's question was open: close
                     // without asking, leaving what is unsaved unsaved
};

// The usual action: cancel the modal dialogs and menus open over window, then, once their event
// loops have ended, run close (the window's Close) with SignalClose::AsClose. A signal that comes
// while that close runs (a question of it open) cancels what is open over the window; when the
// close then returns with the window still shown, it runs once more with
// SignalClose::DiscardUnsaved, which must end the window. So the first signal asks as Close
// does, and a second one ends the program without waiting for an answer.
std::function<void(int)> closeWindowAction(QWidget* window, std::function<void(SignalClose)> close);

}  // namespace tamsel
