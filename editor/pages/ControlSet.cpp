/*
 * Keeps controls and their labels in hash tables keyed by name, so enable rules, show rules and
 * the layout all address a widget by that one name. Connections made through button, onLeave or
 * track are recorded and ended in the destructor. Availability is a separate set that
 * setEnabledByRule consults, so a control marked unavailable stays disabled whatever its rule
 * says. layOut turns named groups into grids, stacks the grids in vertical columns inside one
 * horizontal layout, and returns that layout for the caller to place.
 */
#include "editor/pages/ControlSet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <map>

namespace tamsel::editor {

ControlSet::~ControlSet() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

QWidget* ControlSet::control(const QString& name) const { return controls_.value(name); }

QLabel* ControlSet::labelOf(const QString& name) const { return labels_.value(name); }

// QHash::insert replaces the entry, so a second add under the same name makes the new widget the
// one that rules and layout find.
void ControlSet::add(const QString& name, QWidget* control, QLabel* label) {
    control->setObjectName(name);
    controls_.insert(name, control);
    if (label) {
        // The buddy link lets the label's mnemonic move the focus to the control.
        label->setObjectName(name + QStringLiteral("Label"));
        label->setBuddy(control);
        labels_.insert(name, label);
    }
}

QPushButton* ControlSet::button(const char* name, const QString& text, std::function<void()> onClick) {
    auto* b = new QPushButton(text, owner_);
    // Without autoDefault, pressing Enter in a dialog does not click this button when it has the
    // focus.
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The owner is the connection's context, so Qt also drops the lambda when the owner is
    // destroyed; tracking lets the destructor end it earlier.
    track(QObject::connect(b, &QPushButton::clicked, owner_, [onClick = std::move(onClick)] { onClick(); }));
    add(QString::fromLatin1(name), b);
    return b;
}

QLabel* ControlSet::note(const char* name, const QString& text) {
    auto* l = new QLabel(text, owner_);
    l->setWordWrap(true);
    add(QString::fromLatin1(name), l);
    return l;
}

// Only a QLineEdit gets the handler; for any other control, or for an unknown name, f is dropped
// without notice.
void ControlSet::onLeave(const QString& name, std::function<void()> f) {
    if (auto* edit = qobject_cast<QLineEdit*>(control(name)))
        track(QObject::connect(edit, &QLineEdit::editingFinished, owner_, [f = std::move(f)] { f(); }));
}

void ControlSet::setAvailable(const QString& name, bool available) {
    // Becoming available only removes the mark and does not enable the widget; that waits for the
    // next setEnabledByRule.
    if (available)
        unavailable_.remove(name);
    else
        unavailable_.insert(name, true);
    if (!available)
        if (QWidget* w = control(name)) w->setEnabled(false);
}

void ControlSet::setEnabledByRule(const QString& name, bool enabled) {
    // Unknown names are ignored. Example: a rule that returns true still leaves an unavailable
    // button disabled, because isAvailable is false.
    if (QWidget* w = control(name)) w->setEnabled(enabled && isAvailable(name));
}

void ControlSet::setShown(const QString& name, bool shown) {
    // setHidden rather than setVisible: a page not on screen yet must still remember the state.
    QWidget* w = control(name);
    if (w) w->setHidden(!shown);
    if (QLabel* l = labelOf(name)) l->setHidden(!shown);
    // A titled group whose controls are all hidden hides its frame too.
    if (auto* box = w ? qobject_cast<QGroupBox*>(w->parentWidget()) : nullptr) {
        bool any = false;
        // isHidden reads the widget's own hidden flag rather than its on-screen visibility, so the
        // test also works on a page that is not shown yet. Labels and notes count as children too.
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) any = any || !child->isHidden();
        box->setHidden(!any);
    }
}

QLineEdit* ControlSet::newEdit() const {
    auto* e = new QLineEdit(owner_);
    e->setMaxLength(INT_MAX);  // the edit's default limit (32767) would cut long texts
    return e;
}

QLabel* ControlSet::newLabel(const QString& text) const {
    // With no label the control takes one cell in layOut instead of two.
    if (text.isEmpty()) return nullptr;
    return new QLabel(text, owner_);
}

QComboBox* ControlSet::newList(const QStringList& items) const {
    auto* list = new QComboBox(owner_);
    list->addItems(items);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

void ControlSet::selectOrShowUnknown(QComboBox* list, int index, const QString& value) {
    // The placeholder appears only while no item is selected; clearing it on a valid index keeps
    // an earlier unknown value from coming back.
    list->setPlaceholderText(index < 0 ? value : QString());
    list->setCurrentIndex(index);
}

QBoxLayout* ControlSet::layOut(const std::vector<Group>& groups) const {
    auto* columns = new QHBoxLayout;
    std::map<int, QVBoxLayout*> columnLayouts;
    std::map<int, bool> columnGrows;
    for (const Group& g : groups) {
        bool grows = false;
        QVBoxLayout*& column = columnLayouts[g.column];
        if (!column) column = new QVBoxLayout;
        auto* grid = new QGridLayout;
        // A row's width in cells counts two for a labelled control and one otherwise. Example:
        // rows {"a"} and {"w", "x", "h"}, where only w has a label, give max(2, 2+1+1) = 4 cells.
        int cells = 1;
        for (const QStringList& row : g.rows) {
            int n = 0;
            for (const QString& name : row) n += labelOf(name) ? 2 : 1;
            cells = std::max(cells, n);
        }
        int r = 0;
        std::vector<bool> growable(size_t(cells), false);
        for (const QStringList& row : g.rows) {
            int c = 0;
            for (qsizetype i = 0; i < row.size(); ++i) {
                const QString& name = row[i];
                QWidget* w = control(name);
                Q_ASSERT_X(w, "ControlSet::layOut", qPrintable(name));
                if (!w) continue;
                // A lone multi-line edit takes its own full-width rows and the row's vertical
                // stretch, and marks the group as one that grows.
                if (row.size() == 1 && qobject_cast<QPlainTextEdit*>(w)) {
                    // A text of many lines: its label above it, both the whole width.
                    if (QLabel* l = labelOf(name)) grid->addWidget(l, r++, 0, 1, cells);
                    grid->addWidget(w, r, 0, 1, cells);
                    grid->setRowStretch(r, 1);
                    grows = true;
                    break;
                }
                if (QLabel* l = labelOf(name)) grid->addWidget(l, r, c++);
                const bool last = i + 1 == row.size();
                // The last control fills the rest of the line. Example: with 4 cells, a labelled
                // control alone on its row puts its label in column 0 and spans columns 1 to 3.
                const int span = last ? cells - c : 1;
                // A control with a maximum width, such as a number edit, or a button stays
                // left-aligned at its own width instead of widening with its cells.
                const bool narrow = w->maximumWidth() < QWIDGETSIZE_MAX || qobject_cast<QPushButton*>(w);
                grid->addWidget(w, r, c, 1, span, narrow ? Qt::AlignLeft : Qt::Alignment());
                // Only single-cell edits and lists that can widen mark their column as one that
                // receives spare width.
                if (span == 1 && !narrow && !qobject_cast<QLabel*>(w)) growable[size_t(c)] = true;
                c += span;
            }
            ++r;
        }
        // The width left over goes to the columns of edits and lists that stand beside other
        // controls, else to the last column (rows end in a control that spans to the end).
        bool stretched = false;
        for (int column = 0; column < cells; ++column) {
            if (!growable[size_t(column)]) continue;
            grid->setColumnStretch(column, 1);
            stretched = true;
        }
        // With no growable column, the last column takes the spare width. Because every row's last
        // control spans to the end, that column widens the spanning controls.
        if (!stretched) grid->setColumnStretch(cells - 1, 1);
        if (g.title.isEmpty()) {
            // A group that grows gets stretch 1 in its column, so its multi-line edit takes the
            // spare height.
            column->addLayout(grid, grows ? 1 : 0);
        } else {
            auto* box = new QGroupBox(g.title, owner_);
            box->setLayout(grid);
            column->addWidget(box, grows ? 1 : 0);
        }
        if (grows) columnGrows[g.column] = true;
    }
    for (auto& [index, column] : columnLayouts) {
        // std::map keeps the columns in index order. A column with no growing group gets a
        // trailing stretch, so its groups pack at the top.
        if (!columnGrows[index]) column->addStretch(1);
        columns->addLayout(column, 1);
    }
    return columns;
}

}  // namespace tamsel::editor
