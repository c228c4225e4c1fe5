// Brings a result back to the GUI thread: fn runs there from the event loop, later, and only
// while context still exists, so a dialog closed in the meantime simply drops what its job
// found. Callable from any thread. Take the QPointer on the GUI thread, before the job starts
// (a raw pointer may already dangle when the job ends):
//
//   QPointer<QObject> self(this);
//   runBlockingJob([self, request] {
//       const Result r = slowWork(request);                // pool thread: values only, no widgets
//       postToGui(self, [self, r] { static_cast<Dialog*>(self.data())->show(r); });
//   });
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

namespace tamsel {

template <typename Fn>
void postToGui(QPointer<QObject> context, Fn&& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [context = std::move(context), fn = std::forward<Fn>(fn)]() mutable {
            if (context) fn();
        },
        Qt::QueuedConnection);
}

}  // namespace tamsel
