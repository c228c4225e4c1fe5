#include "common/ui/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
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

void readSignals() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            // A copy: the action may set another.
            if (const std::function<void(int)> action = currentAction)
                action(bytes[i]);
            else
                heldSignal = bytes[i];
        }
    }
}

// The modal dialogs and popups open over window, the top one first.
QWidget* topmostOver(QWidget* window) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window ? modal : nullptr;
}

void closeWhenClear(QPointer<QWidget> window, std::function<void()> close, int rounds) {
    if (!window) return;
    if (QWidget* w = topmostOver(window); w && rounds > 0) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
            // A box without a cancelling button ignores reject().
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        } else
            w->close();
        // The cancelled dialog's loop ends when control returns to it; look again from the
        // loop below it.
        QTimer::singleShot(0, window, [window, close, rounds] { closeWhenClear(window, close, rounds - 1); });
        return;
    }
    close();
}

}  // namespace

bool installTerminationSignals() {
    if (pipeFds[0] >= 0) return true;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignals(); });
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

std::function<void(int)> closeWindowAction(QWidget* window, std::function<void()> close) {
    QPointer<QWidget> target(window);
    return [target, close = std::move(close)](int) {
        // However many windows are open over it, the window's close comes after a bounded
        // number of rounds.
        closeWhenClear(target, close, 16);
    };
}

}  // namespace tamsel
