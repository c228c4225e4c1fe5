// The exchange between controls and values that every page and dialog shares.
#include "editor/pages/DataExchange.h"

#include "common/ui/MessageBox.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Checks the shared control-value exchange: the text parsing and formatting helpers, prefix lookup
// among list items, and an ExchangeTable bound to Record fields through TAMSEL_FIELD. The fixture
// registers one control per field and loads a Record. Tests then edit the controls and call store,
// which reads the controls in registration order and shows a message box at the first refusal.
// applyRules re-evaluates the enableWhen predicates against a view of the record without raising
// messages, and setAvailable overrides those rules. ScriptedMessageBoxes captures the box texts so
// tests can compare them.
TEST(ControlTexts, IntegersAndNumbers) {
    struct Case {
        const char* text;
        std::optional<int> integer;
        std::optional<double> number;
    };
    // Each row gives the integer and number results, where {} means refused. Integers allow a sign
    // and surrounding spaces but no fraction, exponent or hex. 2147483648 is one past the int
    // maximum, so only the number parse takes it. Numbers refuse inf, nan, a decimal comma and
    // 1e999, which overflows double.
    const Case cases[] = {
        {"12", 12, 12.0},
        {" -7 ", -7, -7.0},
        {"+3", 3, 3.0},
        {"", {}, {}},
        {"1.5", {}, 1.5},
        {".5", {}, 0.5},
        {"2.", {}, 2.0},
        {"1e-3", {}, 0.001},
        {"12abc", {}, {}},
        {"1,5", {}, {}},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", {}, 2147483648.0},
        {"inf", {}, {}},
        {"nan", {}, {}},
        {"0x10", {}, {}},
        {"1e999", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIntegerText(c.text), c.integer) << c.text;
        EXPECT_EQ(ParseNumberText(c.text), c.number) << c.text;
    }
    // Formatting keeps 15 significant digits, so 2/3 rounds to end in ...667, and small values
    // switch to exponent form with a two-digit exponent.
    EXPECT_EQ(FormatNumberText(0.95), "0.95");
    EXPECT_EQ(FormatNumberText(2.0 / 3.0), "0.666666666666667");
    EXPECT_EQ(FormatNumberText(1e-5), "1e-05");
    EXPECT_EQ(IntegerRangeText(5, 100000), "Enter an integer between 5 and 100000.");
    EXPECT_EQ(NumberRangeText(0.03, 10), "Enter a number between 0.03 and 10.");
}

TEST(ControlTexts, ListItemsMatchByTheirBeginningInAnyCase) {
    const QStringList items = {"normal", "monochrome", "sepia"};
    EXPECT_EQ(FindItemBeginningWith(items, "SEP"), 2);
    // An empty prefix matches every item, so the first index, 0, is returned; a text longer than
    // any item matches none and gives -1.
    EXPECT_EQ(FindItemBeginningWith(items, ""), 0);
    EXPECT_EQ(FindItemBeginningWith(items, "sepiatone"), -1);
}

// Every default lies inside its control's range or item list, so loading and storing an untouched
// Record never refuses.
struct Record {
    bool on = false;
    int count = 3;
    double amount = 0.5;
    QString name = "x";
    QString style = "normal";
    int method = 1;
};

class Exchange : public ::testing::Test {
protected:
    // Registration order is the order store visits the controls: on, count, amount, name, style,
    // method. enableWhen ties the amount box to the on check box.
    Exchange() : table(&owner) {
        table.check(TAMSEL_FIELD(Record, on), "On");
        table.integer(TAMSEL_FIELD(Record, count), "Count:", 0, 10);
        table.number(TAMSEL_FIELD(Record, amount), "Amount:", 0, 1);
        table.text(TAMSEL_FIELD(Record, name), "Name:");
        table.listByText(TAMSEL_FIELD(Record, style), "Style:", {"normal", "sepia"});
        table.listByIndex(TAMSEL_FIELD(Record, method), "Method:", {"a", "b", "c"});
        table.enableWhen({"amount"}, [](const Record& r) { return r.on; });
    }
    QLineEdit* edit(const char* name) { return table.get<QLineEdit>(name); }

    ScriptedMessageBoxes boxes;
    QWidget owner;
    ExchangeTable<Record> table;
};

TEST_F(Exchange, AnUntouchedTableGivesBackExactlyWhatItWasLoadedWith) {
    Record r;
    r.amount = 0.1 + 0.2;  // needs 17 digits; shown with 15
    r.name = "line\nbreak";
    r.style = "Fancy";  // no item begins with it
    r.method = 7;       // no such item
    table.load(r);
    EXPECT_EQ(edit("amount")->text(), "0.3");
    // A style that no item begins with leaves the combo box unselected and shows the value as
    // placeholder text instead of losing it.
    EXPECT_EQ(table.get<QComboBox>("style")->currentIndex(), -1);
    EXPECT_EQ(table.get<QComboBox>("style")->placeholderText(), "Fancy");
    Record stored;
    // Although the box shows only "0.3", store must return the loaded 17-digit value, so a text
    // left as loaded is not re-parsed.
    EXPECT_TRUE(table.store(stored));
    EXPECT_EQ(stored.amount, 0.1 + 0.2);
    EXPECT_EQ(stored.name, "line\nbreak");
    EXPECT_EQ(stored.style, "Fancy");
    EXPECT_EQ(stored.method, 7);
    // Typed values are read from the text.
    edit("amount")->setText("0.3");
    edit("amount")->setText(" 0.25 ");
    table.get<QComboBox>("style")->setCurrentIndex(1);
    EXPECT_TRUE(table.store(stored));
    EXPECT_EQ(stored.amount, 0.25);
    EXPECT_EQ(stored.style, "sepia");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(Exchange, StoringStopsAtTheFirstRefusedControl) {
    Record r;
    table.load(r);
    table.get<QCheckBox>("on")->setChecked(true);
    edit("count")->setText("");
    edit("amount")->setText("2");
    edit("name")->setText("new");
    Record stored;
    QWidget* refused = nullptr;
    // On is stored first, then count refuses its empty text. Amount's out-of-range 2 is therefore
    // never checked, and only one message appears.
    EXPECT_FALSE(table.store(stored, &refused));
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer."}));
    EXPECT_EQ(refused, edit("count"));
    EXPECT_TRUE(stored.on);       // stored before the refusal
    EXPECT_EQ(stored.name, "x");  // after it: not reached
    // Each following store stops at a different refusal: 11 is above the count range; then count
    // 10 passes and amount 2 is above 0..1; then amount's text is not a number.
    edit("count")->setText("11");
    EXPECT_FALSE(table.store(stored));
    edit("count")->setText("10");
    EXPECT_FALSE(table.store(stored));
    edit("amount")->setText("abc");
    EXPECT_FALSE(table.store(stored));
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer.", "Enter an integer between 0 and 10.",
                                          "Enter a number between 0 and 1.", "Enter a number."}));
}

TEST_F(Exchange, RulesFollowTheControlsWithoutMessages) {
    Record r;
    table.load(r);
    // Invalid count text would refuse a store, yet applyRules reads only the on check box and
    // raises no message.
    edit("count")->setText("not a number");
    table.get<QCheckBox>("on")->setChecked(true);
    table.applyRules(table.view(r));
    EXPECT_TRUE(edit("amount")->isEnabled());
    table.get<QCheckBox>("on")->setChecked(false);
    table.applyRules(table.view(r));
    EXPECT_FALSE(edit("amount")->isEnabled());
    EXPECT_TRUE(boxes.texts().isEmpty());
    // A control that is not available stays disabled whatever its rule says.
    table.setAvailable("amount", false);
    table.get<QCheckBox>("on")->setChecked(true);
    table.applyRules(table.view(r));
    EXPECT_FALSE(edit("amount")->isEnabled());
}

}  // namespace
