// Every message box and question of the programs goes through this interface, so that
// tests can read what would be shown and answer it.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace tamsel {

enum class MbIcon { None, Error, Warning, Question, Information };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MbAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
    QString caption;
    QString text;
    MbIcon icon = MbIcon::None;
    MbButtons buttons = MbButtons::Ok;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MbAnswer show(QWidget* parent, const MessageRequest& request) = 0;
};

// The installed implementation (the Qt one unless a test installs another).
MessageBoxes& messageBoxes();
// Installs an implementation; nullptr restores the Qt one. Returns the previous one.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes);

// Shows a box through the installed implementation.
MbAnswer showMessage(QWidget* parent, const QString& caption, const QString& text, MbIcon icon = MbIcon::None,
                     MbButtons buttons = MbButtons::Ok);

// Real message boxes.
class QtMessageBoxes : public MessageBoxes {
public:
    MbAnswer show(QWidget* parent, const MessageRequest& request) override;
};

// For tests: records every box and answers from a queue of answers; when the queue is
// empty it answers with the default of the buttons (Ok, Yes or Retry).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    ScriptedMessageBoxes();            // installs itself
    ~ScriptedMessageBoxes() override;  // restores the previous implementation
    MbAnswer show(QWidget* parent, const MessageRequest& request) override;

    void answer(MbAnswer a) { answers_.push_back(a); }
    const std::vector<MessageRequest>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() {
        shown_.clear();
        answers_.clear();
    }
    // Optional hook run for each box (e.g. to inspect a window while a box is "open").
    std::function<void(const MessageRequest&)> onShow;

private:
    std::deque<MbAnswer> answers_;
    std::vector<MessageRequest> shown_;
    MessageBoxes* previous_ = nullptr;
};

}  // namespace tamsel
