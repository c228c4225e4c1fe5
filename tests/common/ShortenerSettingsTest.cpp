// The short links' settings as the hub reads them from its key at start (never written).
#include "common/Tokens.h"

#include "platform/RegStore.h"

#include <gtest/gtest.h>
#include <QFile>
#include <optional>

using namespace tamsel;

namespace {

const QString kKey = QStringLiteral("ShortenerSettingsTest\\100");

// The fixture deletes the key's backing file in SetUp and TearDown, so each test starts with no
// stored values and leaves none behind for the next.
class ShortenerStore : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(file()); }
    void TearDown() override { QFile::remove(file()); }
    static QString file() { return regKeyFilePath(kKey); }
};

TEST_F(ShortenerStore, AbsentKeyGivesTheDefaults) {
    const ShortenerSettings s = ShortenerSettingsFromStore(kKey);
    // A default-constructed ShortenerSettings holds the expected product hosts, while the API URL,
    // shortener host and 30-second timeout are checked against literal values.
    const ShortenerSettings d;
    EXPECT_EQ(s.apiUrl, "https://tinyurl.com/api-create.php");
    EXPECT_EQ(s.shortenerHost, "tinyurl.com");
    EXPECT_EQ(s.productHost1, d.productHost1);
    EXPECT_EQ(s.productHost2, d.productHost2);
    EXPECT_TRUE(s.caFile.isEmpty());
    EXPECT_FALSE(s.map2TamselDidav);
    EXPECT_EQ(s.timeoutSeconds, 30);
}

// Every text is trimmed; a blank one, one of another type or none leaves the default.
TEST_F(ShortenerStore, TextsAreTrimmedAndBlankOnesIgnored) {
    // At 200000 characters, this value shows that a long text is read back whole rather than cut
    // short.
    const QString longText(200000, QLatin1Char('l'));
    const struct {
        const char* what;
        RegValue stored;              // type None: not stored
        std::optional<QString> want;  // nullopt: the default
    } forms[] = {
        {"plain", RegValue::fromString("https://s.example/new"), "https://s.example/new"},
        {"blanks around", RegValue::fromString("\t s.example "), "s.example"},
        {"only blanks", RegValue::fromString("   "), std::nullopt},
        {"empty", RegValue::fromString(""), std::nullopt},
        {"expandable", RegValue::fromExpandString("%x%"), "%x%"},
        {"long", RegValue::fromString(longText), longText},
        {"as DWORD", RegValue::fromDword(1), std::nullopt},
        {"missing", RegValue{}, std::nullopt},
    };
    // Pairs each stored value name with the member it fills, so one loop checks all five text
    // settings for every form.
    const struct {
        const char* name;
        QString ShortenerSettings::*member;
    } values[] = {{"ShortenerApiUrl", &ShortenerSettings::apiUrl},
                  {"ShortenerHost", &ShortenerSettings::shortenerHost},
                  {"ProductHost1", &ShortenerSettings::productHost1},
                  {"ProductHost2", &ShortenerSettings::productHost2},
                  {"ShortenerCaFile", &ShortenerSettings::caFile}};
    // When a form's want is nullopt, this default object supplies the expected value for each
    // member.
    const ShortenerSettings defaults;
    for (const auto& f : forms) {
        RegValueMap changes;
        // All five names get the same stored form, so each round writes its form over every name
        // before the settings are read back.
        for (const auto& v : values) changes[QLatin1String(v.name)] = f.stored;
        ASSERT_TRUE(RegKey::open(kKey).setValues(changes));
        const ShortenerSettings s = ShortenerSettingsFromStore(kKey);
        for (const auto& v : values)
            EXPECT_EQ(s.*v.member, f.want.value_or(defaults.*v.member)) << v.name << ": " << f.what;
    }
}

TEST_F(ShortenerStore, Map2TamselDidavIsOnForAnyDwordButZero) {
    // Only the DWORD type counts: the string "1" and QWORD 1 leave the flag off just as a missing
    // value does.
    const struct {
        RegValue stored;
        bool want;
    } cases[] = {{RegValue::fromDword(0), false},    {RegValue::fromDword(1), true},  {RegValue::fromDword(7), true},
                 {RegValue::fromString("1"), false}, {RegValue::fromQword(1), false}, {RegValue{}, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(RegKey::open(kKey).setValues({{QStringLiteral("map2TamselDidav"), c.stored}}));
        // The streamed type and number identify which case failed.
        EXPECT_EQ(ShortenerSettingsFromStore(kKey).map2TamselDidav, c.want)
            << int(c.stored.type) << " " << c.stored.number;
    }
}

}  // namespace
