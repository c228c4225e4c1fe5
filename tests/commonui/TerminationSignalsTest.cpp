// SIGTERM and SIGINT reach the main thread's event loop as calls (never work inside the signal
// handler), and close a window as its Close does once the dialogs over it are cancelled; a further
// signal while that close asks ends it unanswered.
#include "common/ui/TerminationSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

using namespace tamsel;

namespace {

TEST(TerminationSignalsTest, SignalsBecomeCallsInTheEventLoop) {
    ASSERT_TRUE(installTerminationSignals());
    // A signal that comes while no action is set waits for the next action.
    onTerminationSignal({});
    ::raise(SIGTERM);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QList<int> calls;
    onTerminationSignal([&](int signalNumber) { calls << signalNumber; });
    EXPECT_TRUE(tamsel::test::waitUntil([&] { return calls.size() == 1; }));
    ::raise(SIGINT);
    ::raise(SIGTERM);
    EXPECT_TRUE(tamsel::test::waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (QList<int>{SIGTERM, SIGINT, SIGTERM}));
    onTerminationSignal({});
}

TEST(TerminationSignalsTest, DialogsOverTheWindowAreCancelledBeforeItsClose) {
    ASSERT_TRUE(installTerminationSignals());
    QDialog window;
    QStringList steps;
    onTerminationSignal(closeWindowAction(&window, [&](SignalClose) {
        steps << "window's close";
        window.reject();
    }));
    QTimer guard;  // a close that never comes ends the test as a failure, not a hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        steps << "not closed";
        QApplication::closeAllWindows();
        window.reject();
    });
    guard.start(30000);
    QTimer::singleShot(0, [&] {
        // A dialog over the window, and a question box over that dialog.
        QDialog dialog(&window);
        QTimer::singleShot(0, [&] {
            QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No, &dialog);
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            steps << (box.exec() == QMessageBox::Yes ? "box: yes" : "box cancelled");
        });
        steps << (dialog.exec() == QDialog::Accepted ? "dialog accepted" : "dialog cancelled");
    });
    window.exec();
    EXPECT_EQ(steps, (QStringList{"box cancelled", "dialog cancelled", "window's close"}));
    onTerminationSignal({});
}

// Two signals at once, and the window's close asks a question: the first signal's close asks, the
// second cancels the question, and the close runs again without asking.
TEST(TerminationSignalsTest, ASignalWhileTheCloseAsksClosesWithoutTheAnswer) {
    ASSERT_TRUE(installTerminationSignals());
    QDialog window;
    QStringList steps;
    onTerminationSignal(closeWindowAction(&window, [&](SignalClose how) {
        if (steps.contains("not closed")) return;
        if (how == SignalClose::DiscardUnsaved) {
            steps << "closed without asking";
            window.reject();
            return;
        }
        QMessageBox box(QMessageBox::Question, "Question", "Save first?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &window);
        const int answer = box.exec();
        const bool cancelled = answer != QMessageBox::Yes && answer != QMessageBox::No;
        steps << (cancelled ? "question cancelled" : "question answered");
        if (!cancelled) window.reject();
    }));
    QTimer guard;  // a close that never comes ends the test as a failure, not a hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        steps << "not closed";
        if (QWidget* box = QApplication::activeModalWidget(); box && box != &window) box->close();
        window.reject();
    });
    guard.start(30000);
    // Both wait in the pipe until the window's event loop reads the first.
    ::raise(SIGTERM);
    ::raise(SIGINT);
    window.exec();
    EXPECT_EQ(steps.join(", ").toStdString(), "question cancelled, closed without asking");
    onTerminationSignal({});
}

}  // namespace
