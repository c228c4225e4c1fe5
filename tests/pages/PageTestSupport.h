// Helpers of the settings page tests: settings members by key, control values as text, and the
// table-driven checks every page runs (round trip, range limits, enable rules).
#pragma once

#include "common/ui/MessageBox.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"
#include "editor/pages/SettingsFormPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include <ostream>
#include <type_traits>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tamsel::test {

// The version the files are written with, for the life of the object.
class ScopedProgramVersion {
public:
    explicit ScopedProgramVersion(const QString& version) : previous_(editor::programVersion) {
        editor::programVersion = version;
    }
    ~ScopedProgramVersion() { editor::programVersion = previous_; }
    ScopedProgramVersion(const ScopedProgramVersion&) = delete;
    ScopedProgramVersion& operator=(const ScopedProgramVersion&) = delete;

private:
    QString previous_;
};

// Sets a member of the settings table from text ("true"/"false" for flags); "key.part" sets a
// part of a size (w, h), point (x, y), colour (red, green, blue, alpha) or of the custom
// slideshow layout (enable). Fails the test for an unknown key or a member of another type.
inline void setSetting(editor::CPhotoboothSettings& s, const QString& path, const QString& text) {
    const QString key = path.section(QLatin1Char('.'), 0, 0);
    const QString part = path.section(QLatin1Char('.'), 1);
    bool found = false;
    editor::ForEachSettingsField(s, [&](const editor::SettingsFieldInfo& info, auto& value, auto) {
        if (key != QLatin1String(info.key)) return;
        using T = std::decay_t<decltype(value)>;
        found = true;
        double* number = nullptr;  // the part of a compound member
        if constexpr (std::is_same_v<T, bool>)
            value = text == QLatin1String("true");
        else if constexpr (std::is_same_v<T, int>)
            value = text.toInt();
        else if constexpr (std::is_same_v<T, double>)
            value = text.toDouble();
        else if constexpr (std::is_same_v<T, QString>)
            value = text;
        else if constexpr (std::is_same_v<T, editor::CSlideshowCustomLayout>)
            value.enable = text == QLatin1String("true");
        else if constexpr (std::is_same_v<T, editor::CGSize>)
            number = part == QLatin1String("w") ? &value.w : part == QLatin1String("h") ? &value.h : nullptr;
        else if constexpr (std::is_same_v<T, editor::CGPoint>)
            number = part == QLatin1String("x") ? &value.x : part == QLatin1String("y") ? &value.y : nullptr;
        else if constexpr (std::is_same_v<T, editor::CGColor>)
            number = part == QLatin1String("red")     ? &value.red
                     : part == QLatin1String("green") ? &value.green
                     : part == QLatin1String("blue")  ? &value.blue
                     : part == QLatin1String("alpha") ? &value.alpha
                                                      : nullptr;
        else
            ADD_FAILURE() << info.key << " is no simple value";
        if (number) *number = text.toDouble();
        const bool compound = std::is_same_v<T, editor::CGSize> || std::is_same_v<T, editor::CGPoint> ||
                              std::is_same_v<T, editor::CGColor>;
        if (compound && !number) ADD_FAILURE() << qPrintable(path) << ": no such part";
    });
    EXPECT_TRUE(found) << qPrintable(path);
}

// The keys whose members differ between a and b.
inline QStringList differingKeys(const editor::CPhotoboothSettings& a, const editor::CPhotoboothSettings& b) {
    QStringList keys;
    editor::ForEachSettingsFieldPair(a, b, [&](const editor::SettingsFieldInfo& info, const auto& x, const auto& y) {
        if (!(x == y)) keys << QString::fromLatin1(info.key);
    });
    if (a.settingsPath != b.settingsPath) keys << QStringLiteral("settingsPath");
    if (a.landscape != b.landscape) keys << QStringLiteral("landscape");
    return keys;
}

// What a control shows: an edit's text, "true"/"false" for a check box, a list's selected
// item ("" when none).
inline QString controlText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QCheckBox*>(w)) return c->isChecked() ? "true" : "false";
    if (auto* l = qobject_cast<const QComboBox*>(w)) return l->currentIndex() < 0 ? QString() : l->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    ADD_FAILURE() << "no value control: " << qPrintable(w ? w->objectName() : QStringLiteral("(none)"));
    return {};
}

// Sets a control as the user would: an edit's text, a check box ("true"/"false"), a list's item
// by its text.
inline void setControlText(QWidget* w, const QString& text) {
    ASSERT_NE(w, nullptr);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setChecked(text == QLatin1String("true"));
    } else if (auto* l = qobject_cast<QComboBox*>(w)) {
        const int i = l->findText(text);
        ASSERT_GE(i, 0) << qPrintable(text);
        l->setCurrentIndex(i);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(text);
    } else {
        FAIL() << "no value control: " << qPrintable(w->objectName());
    }
}

// One member a page owns: the value put into the settings and the text its control shows
// (nullptr: the value itself).
struct ShownSetting {
    const char* key;
    const char* value;
    const char* shown = nullptr;
};

// A value a control accepts and one just beyond it that is refused with message.
struct RangeCase {
    const char* key;
    const char* accepted;
    const char* refused;
    const char* message;
};

// A control's state for settings that differ from the defaults in the given members.
struct RuleCase {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* control;
    bool enabled;
};

// A page (Page(settings)) or a dialog on a copy of the settings (Dialog(parent, settings)):
// both load their controls on activate() and store them with their checks on deactivate().
template <class Form>
std::unique_ptr<Form> makeForm(editor::CPhotoboothSettings* settings) {
    if constexpr (std::is_constructible_v<Form, editor::CPhotoboothSettings*>)
        return std::make_unique<Form>(settings);
    else
        return std::make_unique<Form>(nullptr, settings);
}

// The page shows every member of the table and, left untouched, stores them back unchanged;
// the table names exactly the members the page binds.
template <class Page>
void expectRoundTrip(const std::vector<ShownSetting>& table, editor::CPhotoboothSettings start = {}) {
    ScriptedMessageBoxes boxes;
    for (const ShownSetting& row : table) setSetting(start, row.key, row.value);
    editor::CPhotoboothSettings working = start;
    auto form = makeForm<Page>(&working);
    Page& page = *form;
    page.activate();
    QStringList keys;
    for (const ShownSetting& row : table) {
        keys << row.key;
        QWidget* control = page.table().control(row.key);
        ASSERT_NE(control, nullptr) << row.key;
        EXPECT_EQ(controlText(control), QString::fromUtf8(row.shown ? row.shown : row.value)) << row.key;
    }
    QStringList bound = page.table().boundNames();
    bound.sort();
    keys.sort();
    EXPECT_EQ(bound, keys);
    EXPECT_TRUE(page.deactivate());
    page.activate();  // shown again and left again: still unchanged
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(differingKeys(working, start), QStringList());
    EXPECT_TRUE(boxes.texts().isEmpty()) << qPrintable(boxes.texts().join('|'));
}

// Each case: the accepted text is stored; the refused one keeps the page with the message and
// the focus on the control.
template <class Page>
void expectRanges(const std::vector<RangeCase>& cases) {
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.refused);
        ScriptedMessageBoxes boxes;
        editor::CPhotoboothSettings working;
        auto form = makeForm<Page>(&working);
        Page& page = *form;
        page.activate();
        QWidget* control = page.table().control(c.key);
        ASSERT_NE(control, nullptr);
        setControlText(control, c.accepted);
        EXPECT_TRUE(page.deactivate());
        page.activate();
        setControlText(control, c.refused);
        EXPECT_FALSE(page.deactivate());
        EXPECT_EQ(boxes.texts(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(page.refusedControl(), control);
        if (!boxes.shown().empty()) {
            EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);
        }
    }
}

template <class Page>
void expectRules(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        std::string trace = c.control;
        for (const auto& [k, v] : c.settings) trace += std::string(" ") + k + "=" + v;
        SCOPED_TRACE(trace);
        editor::CPhotoboothSettings working;
        for (const auto& [k, v] : c.settings) setSetting(working, k, v);
        auto form = makeForm<Page>(&working);
        Page& page = *form;
        page.activate();
        QWidget* control = page.table().control(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->isEnabled(), c.enabled);
    }
}

}  // namespace tamsel::test
