// The exchange between a page's (or dialog's) controls and the values they edit, declared as a
// table: each row binds one control to one member of a record (the working settings of a
// page, or a dialog's own fields), in exchange order.
//
//   ExchangeTable<CPhotoboothSettings> t(this);
//   t.integer(TAMSEL_FIELD(CPhotoboothSettings, menuTimeout), "Menu timeout (secs):", 5, 100000);
//   t.check(TAMSEL_FIELD(CPhotoboothSettings, autoStandby), "Auto standby");
//   t.enableWhen({"inactivityTimeout"}, [](const CPhotoboothSettings& v) { return !v.autoStandby; });
//   t.layOut({{0, "Standby", {{"autoStandby"}, {"inactivityTimeout"}}}});
//
// Conventions shared by every page and dialog:
//   check box            bool     ticked = true
//   integer edit         int      decimal text; anything else: "Enter an integer."
//   number edit          double   up to 15 significant digits; anything else: "Enter a number."
//   text edit            QString  unchanged (also multi-line)
//   list by text         QString  the first item that begins with the value (any case) is
//                                 selected; with none, nothing is selected and the value is kept
//   list by index        int      the item at the index; with none, the value is kept
// A range check follows its control: "Enter an integer between %1 and %2." / "Enter a number
// between %1 and %2." in a warning box. Storing runs in table order and stops at the first
// refused control (values stored before it stay stored), which gets the focus.
//
// A control the user left untouched gives back exactly the value it was loaded with (a number
// shown with 15 digits is not rounded, a text is not normalised by the edit box).
//
// Enable and show rules are functions of a "view": the record as it would be if the controls
// were stored now (refused texts keep the record's value). They never show a message, so a page
// may re-run them at any time.
#pragma once

#include "editor/pages/ControlSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cmath>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// "member", &Record::member: the control's name is the member's name (its settings.xml key).
#define TAMSEL_FIELD(Record, member) #member, &Record::member

namespace tamsel::editor {

// ---- texts of the controls ---------------------------------------------------------------

// A whole decimal number (blanks around it allowed) that fits an int; nothing otherwise.
std::optional<int> ParseIntegerText(const QString& text);
// A decimal number ("." as decimal point, optional exponent; blanks around it allowed);
// nothing otherwise (also for infinities and NaN).
std::optional<double> ParseNumberText(const QString& text);
// The value with up to 15 significant digits ("0.95", "1e-05").
QString FormatNumberText(double value);

QString NotAnIntegerText();                   // "Enter an integer."
QString NotANumberText();                     // "Enter a number."
QString IntegerRangeText(int low, int high);  // "Enter an integer between 5 and 100000."
QString NumberRangeText(double low, double high);

// The index of the first item that begins with text, ignoring case; -1 when none does.
int FindItemBeginningWith(const QStringList& items, const QString& text);

// Shows a refused value's message in a warning box and puts the focus on the control.
void RefuseControl(QWidget* control, const QString& message);

// ---- the table ---------------------------------------------------------------------------

template <class R>
class ExchangeTable : public ControlSet {
public:
    // The text of a refused value, or nothing when the value was stored.
    using Refusal = std::optional<QString>;
    using Rule = std::function<bool(const R&)>;

    explicit ExchangeTable(QWidget* owner) : ControlSet(owner) {}

    // Called after the user changes a check box or a list (not while loading): pages re-run
    // their enable rules there.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    QCheckBox* check(const char* name, bool R::*member, const QString& text) {
        auto* box = new QCheckBox(text, owner());
        addRow(
            name, box, nullptr, [box, member](const R& r) { box->setChecked(r.*member); },
            [box, member](R& r) -> Refusal {
                r.*member = box->isChecked();
                return {};
            });
        track(QObject::connect(box, &QCheckBox::toggled, owner(), [this] { changed(); }));
        return box;
    }

    // A check box and a number edit that the form carries although they stand for no member:
    // the table never loads, stores, checks, enables or disables them.
    QCheckBox* unboundCheck(const char* name, const QString& text) {
        auto* box = new QCheckBox(text, owner());
        add(QString::fromLatin1(name), box);
        return box;
    }
    QLineEdit* unboundNumber(const char* name) {
        auto* edit = newEdit();
        edit->setMaximumWidth(kNumberEditWidth);
        add(QString::fromLatin1(name), edit);
        return edit;
    }

    // An integer edit; without low/high any integer is taken.
    QLineEdit* integer(const char* name, int R::*member, const QString& label, std::optional<int> low = {},
                       std::optional<int> high = {}) {
        return integerAt(
            name, [member](const R& r) { return r.*member; }, [member](R& r, int v) { r.*member = v; }, label, low,
            high);
    }

    // An integer edit on a value reached through get and set (a member of a member, a number
    // kept whole).
    QLineEdit* integerAt(const char* name, std::function<int(const R&)> get, std::function<void(R&, int)> set,
                         const QString& label, std::optional<int> low = {}, std::optional<int> high = {}) {
        auto* edit = newEdit();
        edit->setMaximumWidth(kNumberEditWidth);
        auto loaded = std::make_shared<std::pair<QString, int>>();
        addRow(
            name, edit, newLabel(label),
            [edit, get, loaded](const R& r) {
                *loaded = {QString::number(get(r)), get(r)};
                edit->setText(loaded->first);
            },
            [edit, set, loaded, low, high](R& r) -> Refusal {
                std::optional<int> v = edit->text() == loaded->first ? loaded->second : ParseIntegerText(edit->text());
                if (!v) return NotAnIntegerText();
                set(r, *v);
                if (low && high && (*v < *low || *v > *high)) return IntegerRangeText(*low, *high);
                return {};
            });
        return edit;
    }

    QLineEdit* number(const char* name, double R::*member, const QString& label, double low, double high) {
        return numberAt(
            name, [member](R& r) -> double& { return r.*member; }, label, NumberRange(low, high));
    }

    // Judges a number read from its edit; returns the refusal.
    using NumberCheck = std::function<Refusal(double)>;
    static NumberCheck NumberRange(double low, double high) {
        return [low, high](double v) -> Refusal {
            if (!(v >= low && v <= high)) return NumberRangeText(low, high);
            return {};
        };
    }
    // A number whose whole part (toward zero) must lie within low..high (the integer message).
    static NumberCheck WholePartRange(int low, int high) {
        return [low, high](double v) -> Refusal {
            const double whole = std::trunc(v);
            if (!(whole >= low && whole <= high)) return IntegerRangeText(low, high);
            return {};
        };
    }

    // A number edit on a value reached through at (a member of a member: a size's width, a
    // colour's alpha); check, when given, judges the number read. The number is stored before
    // it is judged, as a range check follows its control.
    QLineEdit* numberAt(const char* name, std::function<double&(R&)> at, const QString& label, NumberCheck check = {}) {
        auto* edit = newEdit();
        edit->setMaximumWidth(kNumberEditWidth);
        auto loaded = std::make_shared<std::pair<QString, double>>();
        addRow(
            name, edit, newLabel(label),
            [edit, at, loaded](const R& r) {
                const double v = at(const_cast<R&>(r));
                *loaded = {FormatNumberText(v), v};
                edit->setText(loaded->first);
            },
            [edit, at, loaded, check](R& r) -> Refusal {
                std::optional<double> v =
                    edit->text() == loaded->first ? loaded->second : ParseNumberText(edit->text());
                if (!v) return NotANumberText();
                at(r) = *v;
                return check ? check(*v) : Refusal();
            });
        return edit;
    }

    QLineEdit* text(const char* name, QString R::*member, const QString& label) {
        auto* edit = newEdit();
        auto loaded = std::make_shared<std::pair<QString, QString>>();
        addRow(
            name, edit, newLabel(label),
            [edit, member, loaded](const R& r) {
                edit->setText(r.*member);
                edit->setCursorPosition(0);  // long texts show their beginning
                *loaded = {edit->text(), r.*member};
            },
            [edit, member, loaded](R& r) -> Refusal {
                r.*member = edit->text() == loaded->first ? loaded->second : edit->text();
                return {};
            });
        return edit;
    }

    // A multi-line text edit (the caller may pass its own edit, e.g. one with a length limit).
    QPlainTextEdit* multiLine(const char* name, QString R::*member, const QString& label,
                              QPlainTextEdit* edit = nullptr) {
        if (!edit) edit = new QPlainTextEdit(owner());
        auto loaded = std::make_shared<std::pair<QString, QString>>();
        addRow(
            name, edit, newLabel(label),
            [edit, member, loaded](const R& r) {
                edit->setPlainText(r.*member);
                *loaded = {edit->toPlainText(), r.*member};
            },
            [edit, member, loaded](R& r) -> Refusal {
                const QString text = edit->toPlainText();
                r.*member = text == loaded->first ? loaded->second : text;
                return {};
            });
        return edit;
    }

    QComboBox* listByText(const char* name, QString R::*member, const QString& label, const QStringList& items) {
        auto* list = newList(items);
        auto loaded = std::make_shared<QString>();
        addRow(
            name, list, newLabel(label),
            [list, member, loaded, items](const R& r) {
                *loaded = r.*member;
                selectOrShowUnknown(list, FindItemBeginningWith(items, r.*member), r.*member);
            },
            [list, member, loaded](R& r) -> Refusal {
                r.*member = list->currentIndex() < 0 ? *loaded : list->currentText();
                return {};
            });
        return list;
    }

    QComboBox* listByIndex(const char* name, int R::*member, const QString& label, const QStringList& items) {
        auto* list = newList(items);
        auto loaded = std::make_shared<int>();
        addRow(
            name, list, newLabel(label),
            [list, member, loaded, items](const R& r) {
                *loaded = r.*member;
                const int i = r.*member;
                selectOrShowUnknown(list, i >= 0 && i < items.size() ? i : -1, QString::number(i));
            },
            [list, member, loaded](R& r) -> Refusal {
                r.*member = list->currentIndex() < 0 ? *loaded : list->currentIndex();
                return {};
            });
        return list;
    }

    // A row with its own exchange (lists with a mapping of their own, values held outside the
    // record). label may be nullptr.
    void custom(const char* name, QWidget* control, QLabel* label, std::function<void(const R&)> load,
                std::function<Refusal(R&)> store) {
        addRow(name, control, label, std::move(load), std::move(store));
        if (auto* list = qobject_cast<QComboBox*>(control))
            track(QObject::connect(list, &QComboBox::currentIndexChanged, owner(), [this] { changed(); }));
    }

    // ---- exchange ----

    // Loads every control from the record (controls -> record is store()).
    void load(const R& r) {
        loading_ = true;
        for (Row& row : rows_) row.load(r);
        loading_ = false;
    }

    // Stores the controls in table order; the first refusal is shown (warning box, focus on the
    // control), ends the store and returns false. refused, when given, receives the control.
    bool store(R& r, QWidget** refused = nullptr) {
        for (Row& row : rows_) {
            if (Refusal message = row.store(r)) {
                RefuseControl(row.control, *message);
                if (refused) *refused = row.control;
                return false;
            }
        }
        return true;
    }

    // The record as it would be after a store, without any message (texts that are no number
    // leave the record's value).
    R view(const R& r) {
        R v = r;
        for (Row& row : rows_) row.store(v);
        return v;
    }

    // ---- rules ----

    void enableWhen(std::initializer_list<const char*> names, Rule rule) {
        for (const char* n : names) enableRules_.push_back({QString::fromLatin1(n), rule});
    }
    void showWhen(std::initializer_list<const char*> names, Rule rule) {
        for (const char* n : names) showRules_.push_back({QString::fromLatin1(n), rule});
    }
    void applyRules(const R& view) {
        for (const auto& [name, rule] : enableRules_) setEnabledByRule(name, rule(view));
        for (const auto& [name, rule] : showRules_) setShown(name, rule(view));
    }

    // The names of the bound controls in exchange order.
    QStringList boundNames() const {
        QStringList names;
        for (const Row& row : rows_) names << row.name;
        return names;
    }

private:
    static constexpr int kNumberEditWidth = 90;

    struct Row {
        QString name;
        QWidget* control;
        std::function<void(const R&)> load;
        std::function<Refusal(R&)> store;
    };

    void addRow(const char* name, QWidget* control, QLabel* label, std::function<void(const R&)> load,
                std::function<Refusal(R&)> store) {
        add(QString::fromLatin1(name), control, label);
        rows_.push_back({QString::fromLatin1(name), control, std::move(load), std::move(store)});
    }

    QComboBox* newList(const QStringList& items) {
        auto* list = ControlSet::newList(items);
        track(QObject::connect(list, &QComboBox::currentIndexChanged, owner(), [this] { changed(); }));
        return list;
    }

    void changed() {
        if (!loading_ && onChange_) onChange_();
    }

    std::vector<Row> rows_;
    std::vector<std::pair<QString, Rule>> enableRules_;
    std::vector<std::pair<QString, Rule>> showRules_;
    std::function<void()> onChange_;
    bool loading_ = false;
};

}  // namespace tamsel::editor
