#include "common/ui/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

namespace tamsel {

namespace {

int pipeFds[2] = {-1, -1};
std::function<void(int)> currentAction;
int heldSignal = 0;  // the last signal that came while no action was set

void onSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a close request; the write may be dropped.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

// One signal per call: an action that opens a dialog runs that dialog's event loop, in which
// the notifier calls again for the next signal.
void readSignal() {
    unsigned char byte = 0;
    ssize_t n;
    do n = ::read(pipeFds[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) return;
    // A copy: the action may set another.
    if (const std::function<void(int)> action = currentAction)
        action(byte);
    else
        heldSignal = byte;
}

// The modal dialogs and popups open over window, the top one first.
QWidget* topmostOver(QWidget* window) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window ? modal : nullptr;
}

// One window's signal close, shared by the copies of its action.
struct SignalCloseState {
    QPointer<QWidget> window;
    std::function<void(SignalClose)> close;
    bool running = false;  // the window's close runs (its questions' event loops among it)
    bool signalledWhileRunning = false;
};

void runClose(const std::shared_ptr<SignalCloseState>& state) {
    state->running = true;
    state->signalledWhileRunning = false;
    state->close(SignalClose::AsClose);
    // A signal during the close cancelled its question, so the window may still be open: it
    // goes now, without the answer.
    if (state->signalledWhileRunning && state->window && state->window->isVisible())
        state->close(SignalClose::DiscardUnsaved);
    state->running = false;
}

// Cancels what is open over the window, then runs the window's close. A signal that finds the
// close running (its question's event loop is where this runs) only cancels: the close then
// runs once more without asking (runClose).
void closeWhenClear(std::shared_ptr<SignalCloseState> state, bool mayClose, int rounds) {
    if (!state->window) return;
    if (state->running) {
        state->signalledWhileRunning = true;
        mayClose = false;
    }
    if (QWidget* w = topmostOver(state->window); w && rounds > 0) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
            // A box without a cancelling button ignores reject().
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        } else
            w->close();
        // The cancelled dialog's loop ends when control returns to it; look again from the
        // loop below it.
        QTimer::singleShot(0, state->window,
                           [state, mayClose, rounds] { closeWhenClear(state, mayClose, rounds - 1); });
        return;
    }
    if (mayClose) runClose(state);
}

}  // namespace

bool installTerminationSignals() {
    if (pipeFds[0] >= 0) return true;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignal(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

void onTerminationSignal(std::function<void(int)> action) {
    currentAction = std::move(action);
    if (!currentAction || heldSignal == 0) return;
    const int signalNumber = std::exchange(heldSignal, 0);
    QTimer::singleShot(0, QCoreApplication::instance(), [signalNumber] {
        if (const std::function<void(int)> action = currentAction) action(signalNumber);
    });
}

std::function<void(int)> closeWindowAction(QWidget* window, std::function<void(SignalClose)> close) {
    auto state = std::make_shared<SignalCloseState>();
    state->window = window;
    state->close = std::move(close);
    return [state](int) {
        // However many windows are open over it, the window's close comes after a bounded
        // number of rounds.
        closeWhenClear(state, true, 16);
    };
}

}  // namespace tamsel
