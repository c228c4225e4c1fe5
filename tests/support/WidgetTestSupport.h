// Test helpers for windows and dialogs, beside those of tests/support/TestSupport.h: column
// shares of a list at several window sizes, and acting on the next modal dialog. Only test
// programs of the UI libraries use them (their main makes a QApplication).
#pragma once

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <functional>

class QAbstractItemView;
class QHeaderView;
class QWidget;

namespace tamsel::test {

// Shows window at a few sizes and checks, at each, that the list's columns (their header
// given) take their shares, in per cent, of the list's visible width less 4 pixels.
void expectColumnSharesAtSizes(QWidget* window, QAbstractItemView* list, QHeaderView* header,
                               const QList<int>& percents, const char* what);

// Acts on the next modal dialog of type T once the event loop runs it (a command's exec()).
template <typename T>
void onNextModal(std::function<void(T*)> act);

}  // namespace tamsel::test

template <typename T>
void tamsel::test::onNextModal(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}
