// The named controls of a page or dialog: each control has a name (its object name; for a bound
// control the member it edits), an optional label, and is laid out in titled groups. Buttons
// and notes join the set by name too, so that enable and show rules and the layout can name
// every control the same way.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QHash>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tamsel::editor {

class ControlSet {
public:
    explicit ControlSet(QWidget* owner) : owner_(owner) {}
    // Ends the connections made through the set: the owner's children may still signal (an
    // edit that loses the focus) while the owner is being destroyed.
    virtual ~ControlSet();
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    QWidget* owner() const { return owner_; }

    // The control of a name (nullptr when there is none) and its label (nullptr when it has
    // none).
    QWidget* control(const QString& name) const;
    QLabel* labelOf(const QString& name) const;
    template <class W>
    W* get(const QString& name) const {
        return qobject_cast<W*>(control(name));
    }

    // Adds a control under a name (its object name becomes the name).
    void add(const QString& name, QWidget* control, QLabel* label = nullptr);

    // A push button that runs onClick.
    QPushButton* button(const char* name, const QString& text, std::function<void()> onClick);
    // A fixed or program-set text.
    QLabel* note(const char* name, const QString& text);
    // Runs f each time the user leaves the line edit of that name.
    void onLeave(const QString& name, std::function<void()> f);
    // Keeps a connection to end with the set.
    void track(QMetaObject::Connection c) { connections_.push_back(std::move(c)); }

    // A button whose dialog does not exist yet stays disabled whatever its rules say.
    void setAvailable(const QString& name, bool available);
    bool isAvailable(const QString& name) const { return !unavailable_.contains(name); }
    // Enables a control as its rule says (and only when it is available).
    void setEnabledByRule(const QString& name, bool enabled);
    // Shows or hides a control with its label.
    void setShown(const QString& name, bool shown);

    // ---- layout ----
    // A group: the column of the page it stands in (0 = left), its title (no frame when empty)
    // and its rows; a row names the controls that stand side by side on one line. A control with
    // a label takes two cells (label, control). The last control of a row spans the rest of the
    // line; buttons and number boxes keep their own width.
    struct Group {
        int column = 0;
        QString title;
        std::vector<QStringList> rows;
    };
    // Builds the groups into a new layout (columns side by side, each topped up by a stretch)
    // and returns it; the caller puts it into the owner's layout.
    QBoxLayout* layOut(const std::vector<Group>& groups) const;

protected:
    QLineEdit* newEdit() const;
    QLabel* newLabel(const QString& text) const;  // nullptr for an empty text
    QComboBox* newList(const QStringList& items) const;
    // Selects index; with -1 nothing is selected and the list shows the value greyed out.
    static void selectOrShowUnknown(QComboBox* list, int index, const QString& value);

private:
    QWidget* owner_;
    QHash<QString, QWidget*> controls_;
    QHash<QString, QLabel*> labels_;
    QHash<QString, bool> unavailable_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tamsel::editor
