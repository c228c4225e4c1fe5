/*
 * Routes every message box through one replaceable MessageBoxes. showMessage packs a request and
 * passes it to the current implementation, which is the QMessageBox one unless another is
 * installed. ScriptedMessageBoxes installs itself on construction and restores the previous one on
 * destruction, recording each request. It answers from its queue or, once that is empty, with a
 * default for the buttons. The mutex guards only the pointer; the box is shown after the lock is
 * released.
 */
#include "common/ui/MessageBox.h"

#include <QMessageBox>
#include <mutex>

namespace tamsel {

namespace {
QtMessageBoxes& qtBoxes() {
    static QtMessageBoxes boxes;
    return boxes;
}
// Null selects the Qt boxes.
MessageBoxes* g_current = nullptr;
std::mutex g_mutex;
}  // namespace

MessageBoxes& messageBoxes() {
    std::lock_guard lock(g_mutex);
    // The reference is used after the lock is gone, so an installed object must outlive every show
    // made through it.
    return g_current ? *g_current : qtBoxes();
}

// Returns the one it replaced, so nested installs must be undone in reverse order.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes) {
    std::lock_guard lock(g_mutex);
    MessageBoxes* prev = g_current;
    g_current = boxes;
    return prev;
}

MbAnswer showMessage(QWidget* parent, const QString& caption, const QString& text, MbIcon icon, MbButtons buttons) {
    return messageBoxes().show(parent, MessageRequest{caption, text, icon, buttons});
}

MbAnswer QtMessageBoxes::show(QWidget* parent, const MessageRequest& r) {
    QMessageBox box(parent);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
    case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MbIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MbIcon::None: break;
    }
    switch (r.buttons) {
    case MbButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MbButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MbButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MbButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MbAnswer::Yes;
    case QMessageBox::No: return MbAnswer::No;
    case QMessageBox::Retry: return MbAnswer::Retry;
    case QMessageBox::Ok: return MbAnswer::Ok;
    // Any other result, including a box closed without a button, counts as Cancel.
    default: return MbAnswer::Cancel;
    }
}

ScriptedMessageBoxes::ScriptedMessageBoxes() { previous_ = setMessageBoxes(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() { setMessageBoxes(previous_); }

MbAnswer ScriptedMessageBoxes::show(QWidget*, const MessageRequest& r) {
    shown_.push_back(r);
    if (onShow) onShow(r);
    if (!answers_.empty()) {
        MbAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // With the queue empty, the answer is the first positive choice: Yes, Retry, or Ok, the last
    // also for OkCancel.
    switch (r.buttons) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel: return MbAnswer::Yes;
    case MbButtons::RetryCancel: return MbAnswer::Retry;
    default: return MbAnswer::Ok;
    }
}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList l;
    for (const auto& r : shown_) l << r.text;
    return l;
}

}  // namespace tamsel
