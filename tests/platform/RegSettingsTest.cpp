// The settings table: what each member type is stored as, and the rules values are read by.
#include "platform/RegSettings.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tamsel;

namespace {

// The defaults here are what a read falls back to, wherever a member's rule asks for its default.
struct Sample {
    bool flag = true;
    int number = 5;
    int ranged = 10;   // 1..100, else the default
    int clamped = 10;  // 1..100, else the nearer end
    std::int64_t time = 7;
    QString text = QStringLiteral("text");
    QString coded;         // stored reversed; a stored "-" is not taken
    QString byHand;        // read only
    bool cleared = false;  // its default when not stored
    int pair[2] = {0, 0};  // stored as "PairA" and "PairB", both or neither
};

// Counts down from the size, so an empty string gives an empty result.
QString reversed(const QString& s) {
    QString r;
    for (qsizetype i = s.size(); i-- > 0;) r += s[i];
    return r;
}

// Built once. longest 4 is the longest text taken: "abcd" is read and "abcde" leaves the member as
// it was.
const RegSettingsTable<Sample>& table() {
    static const RegSettingsTable<Sample> t{
        {
            {"flag", &Sample::flag},
            {"number", &Sample::number},
            {"ranged", &Sample::ranged, {.low = 1, .high = 100}},
            {"clamped", &Sample::clamped, {.low = 1, .high = 100, .clampToRange = true}},
            {"time", &Sample::time},
            {"text", &Sample::text},
            {"coded",
             &Sample::coded,
             {.fromStore = [](const QString& s) -> std::optional<QString> {
                  // nullopt refuses the stored value, so the member keeps what it held ("kept" in
                  // TextRules).
                  if (s == QLatin1String("-")) return std::nullopt;
                  return reversed(s);
              },
              .toStore = reversed}},
            {"byHand", &Sample::byHand, kReadOnlySetting},
            {"cleared", &Sample::cleared, {.resetFirst = true}},
            {"PairA, PairB", RegSettingAccessor<Sample>{[](const RegKey& key, Sample& s) {
                                                            const auto a = key.dword(QStringLiteral("PairA"));
                                                            const auto b = key.dword(QStringLiteral("PairB"));
                                                            // Only both values together change the pair. With
                                                            // PairA alone, both halves stay 0.
                                                            if (a && b) s.pair[0] = int(*a), s.pair[1] = int(*b);
                                                        },
                                                        [](const Sample& s, RegValueMap& values) {
                                                            // Both halves are always written, so a later read
                                                            // finds both.
                                                            values[QStringLiteral("PairA")] =
                                                                RegValue::fromDword(s.pair[0]);
                                                            values[QStringLiteral("PairB")] =
                                                                RegValue::fromDword(s.pair[1]);
                                                        }}},
        },
        {.longest = 4}};
    return t;
}

RegKey freshKey() {
    // The file is removed first so that the key opens empty. Opening the key makes the file again.
    QFile::remove(RegKey::open(QStringLiteral("SettingsTableTest")).filePath());
    return RegKey::open(QStringLiteral("SettingsTableTest"));
}

TEST(RegSettingsTable, MembersAreWrittenInTheirStoredTypes) {
    Sample s;
    s.flag = false;
    s.number = -2;
    // Five thousand million does not fit in 32 bits. The time member is stored as a QWORD.
    s.time = 5'000'000'000LL;
    s.coded = QStringLiteral("abc");
    s.byHand = QStringLiteral("never written");
    s.pair[0] = 3;
    s.pair[1] = 4;
    // number -2 is stored as the DWORD 0xFFFFFFFE. The read-only byHand has no entry, and the pair
    // is two values.
    const RegValueMap expected = {
        {"flag", RegValue::fromDword(0)},
        {"number", RegValue::fromDword(0xFFFFFFFEu)},
        {"ranged", RegValue::fromDword(10)},
        {"clamped", RegValue::fromDword(10)},
        {"time", RegValue::fromQword(5'000'000'000ULL)},
        {"text", RegValue::fromString("text")},
        {"coded", RegValue::fromString("cba")},
        {"cleared", RegValue::fromDword(0)},
        {"PairA", RegValue::fromDword(3)},
        {"PairB", RegValue::fromDword(4)},
    };
    EXPECT_EQ(table().values(s), expected);
    s.flag = true;
    // A true flag is stored as the DWORD 1.
    EXPECT_EQ(table().values(s).at("flag"), RegValue::fromDword(1));

    RegKey key = freshKey();
    ASSERT_TRUE(table().write(key, s));
    // The values are read back as the file holds them, not as they were held in memory.
    key.reload();
    EXPECT_EQ(key.values(), table().values(s));
    Sample back;
    table().read(key, back);
    EXPECT_EQ(back.number, -2);
    EXPECT_EQ(back.time, 5'000'000'000LL);
    EXPECT_EQ(back.coded, QStringLiteral("abc"));
    // byHand was never written, so the read finds nothing and leaves it empty.
    EXPECT_TRUE(back.byHand.isEmpty());
    EXPECT_EQ(back.pair[0], 3);
    EXPECT_EQ(back.pair[1], 4);
}

// A value is taken only in its own type; anything else leaves the member as it was.
TEST(RegSettingsTable, ValuesOfAnotherTypeLeaveTheMember) {
    RegKey key = freshKey();
    // Each value here is stored in a type other than its member's.
    key.setString(QStringLiteral("flag"), QStringLiteral("0"));
    key.setQword(QStringLiteral("number"), 1);
    key.setDword(QStringLiteral("time"), 1);
    key.setDword(QStringLiteral("text"), 1);
    key.setBinary(QStringLiteral("coded"), QByteArray("ab"));
    key.setDword(QStringLiteral("PairA"), 1);  // PairB missing
    Sample s;
    s.number = 6;
    s.text = QStringLiteral("mine");
    table().read(key, s);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.number, 6);
    EXPECT_EQ(s.time, 7);
    EXPECT_EQ(s.text, QStringLiteral("mine"));
    // A binary value is not a string, so coded is not taken and stays empty.
    EXPECT_TRUE(s.coded.isEmpty());
    // Only PairA is stored, so the pair is left as it was.
    EXPECT_EQ(s.pair[0], 0);

    key.setDword(QStringLiteral("flag"), 2);  // any non-zero DWORD is on
    s.flag = false;
    table().read(key, s);
    EXPECT_TRUE(s.flag);
}

// The range is checked after reading, whether or not a value was stored.
TEST(RegSettingsTable, NumbersOutsideTheirRangeBecomeTheDefaultOrTheNearerEnd) {
    // ranged falls back to its default of 10, and clamped moves to the nearer end of 1..100.
    const struct {
        std::optional<std::uint32_t> stored;  // nullopt: not stored
        int held;                             // what the member held before reading
        int wantRanged, wantClamped;
    } cases[] = {
        {1, 50, 1, 1},
        {100, 50, 100, 100},
        {0, 50, 10, 1},
        {101, 50, 10, 100},
        {0xFFFFFFFFu, 50, 10, 1},  // -1
        {std::nullopt, 50, 50, 50},
        {std::nullopt, 0, 10, 1},
        {std::nullopt, 1000, 10, 100},
    };
    for (const auto& c : cases) {
        RegKey key = freshKey();
        if (c.stored) {
            key.setDword(QStringLiteral("ranged"), *c.stored);
            key.setDword(QStringLiteral("clamped"), *c.stored);
        }
        Sample s;
        // The held value stands in the member before reading, so it decides the cases where
        // nothing is stored.
        s.ranged = s.clamped = c.held;
        table().read(key, s);
        EXPECT_EQ(s.ranged, c.wantRanged) << c.stored.value_or(0) << " held " << c.held;
        EXPECT_EQ(s.clamped, c.wantClamped) << c.stored.value_or(0) << " held " << c.held;
    }
}

// A text of another software's hex form that lacks its end (odd length, no zero character).
RegValue cutShort(RegType type, const QByteArray& bytes) {
    // terminated false marks the value as lacking its end, as the parser marks an odd length or a
    // missing zero character.
    RegValue v;
    v.type = type;
    v.bytes = bytes;
    v.terminated = false;
    return v;
}

TEST(RegSettingsTable, TextRules) {
    // With expandStrings the expanding table takes ExpandString values as their text. The whole
    // table, with wholeOnly, also refuses values lacking their end.
    const RegSettingsTable<Sample> expanding{{{"text", &Sample::text}}, {.longest = 4, .expandStrings = true}};
    const RegSettingsTable<Sample> whole{{{"text", &Sample::text}},
                                         {.longest = 4, .expandStrings = true, .wholeOnly = true}};
    // Texts of any length, trimmed. An empty or blank text is not taken, so "" and " \n " leave
    // "mine".
    const RegSettingsTable<Sample> trimmed{{{"text", &Sample::text, kReadOnlyTrimmedText}}, kAnyLengthTexts};
    const QString longText(200000, QLatin1Char('l'));
    const struct {
        const char* what;
        RegValue stored;
        // What text becomes under table(), expanding, whole and trimmed.
        QString plain, expanding, whole, trimmed;
    } cases[] = {
        {"the longest text", RegValue::fromString("abcd"), "abcd", "abcd", "abcd", "abcd"},
        {"one longer", RegValue::fromString("abcde"), "mine", "mine", "mine", "abcde"},
        {"far longer", RegValue::fromString(longText), "mine", "mine", "mine", longText},
        {"empty", RegValue::fromString(""), "", "", "", "mine"},
        {"blanks around", RegValue::fromString(" a\t"), " a\t", " a\t", " a\t", "a"},
        {"blank", RegValue::fromString(" \n "), " \n ", " \n ", " \n ", "mine"},
        {"expandable", RegValue::fromExpandString("%x%"), "mine", "%x%", "%x%", "%x%"},
        {"odd length", cutShort(RegType::String, QByteArray("A\0B", 3)), "A", "A", "mine", "A"},
        {"no zero character", cutShort(RegType::ExpandString, QByteArray("A\0B\0", 4)), "mine", "AB", "mine", "AB"},
        {"a DWORD", RegValue::fromDword(1), "mine", "mine", "mine", "mine"},
    };
    for (const auto& c : cases) {
        RegKey key = freshKey();
        key.setValue(QStringLiteral("text"), c.stored);
        // Reloading gives the value back as parsed from the file, including its terminated mark.
        key.reload();  // as the file gives it back
        Sample a, b, w, t;
        a.text = b.text = w.text = t.text = QStringLiteral("mine");
        table().read(key, a);
        expanding.read(key, b);
        whole.read(key, w);
        trimmed.read(key, t);
        EXPECT_EQ(a.text, c.plain) << c.what;
        EXPECT_EQ(b.text, c.expanding) << c.what;
        EXPECT_EQ(w.text, c.whole) << c.what;
        EXPECT_EQ(t.text, c.trimmed) << c.what;
        // A read-only text is never written.
        EXPECT_FALSE(trimmed.values(t).contains(QStringLiteral("text"))) << c.what;
    }

    // The conversion from the store decides; the read-only text is read; a reset-first value
    // not stored is its default again.
    RegKey key = freshKey();
    // "-" is refused by coded's conversion from the store.
    key.setString(QStringLiteral("coded"), QStringLiteral("-"));
    key.setString(QStringLiteral("byHand"), QStringLiteral("set"));
    Sample s;
    s.coded = QStringLiteral("kept");
    // cleared resets first. Not stored, it becomes its default false even though it held true.
    s.cleared = true;
    table().read(key, s);
    EXPECT_EQ(s.coded, QStringLiteral("kept"));
    EXPECT_EQ(s.byHand, QStringLiteral("set"));
    EXPECT_FALSE(s.cleared);
    // Once stored, the value is read as usual.
    key.setDword(QStringLiteral("cleared"), 1);
    table().read(key, s);
    EXPECT_TRUE(s.cleared);
}

}  // namespace
