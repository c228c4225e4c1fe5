// TamselCam's settings in the store, without a window.
#include "cam/service/CamSettings.h"
#include "common/Cipher.h"
#include "platform/RegStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <map>

using namespace tamsel;
using namespace tamsel::cam;

namespace {

// Checks how CamSettings loads and saves through the store key named by kCamSettingsKey. The cases
// are defaults on an empty store, a save and load round trip that stores the password enciphered
// behind a leading colon, and stored values of the wrong type or length that fall back. They also
// cover the exact set of names and types a save writes, and the hand-set texts that are read only
// as plain strings. Each test deletes the key's backing file before and after it runs, so no test
// sees another's values.
class CamSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(RegKey::open(kCamSettingsKey).filePath()); }
    void TearDown() override { QFile::remove(RegKey::open(kCamSettingsKey).filePath()); }
};

TEST_F(CamSettingsTest, DefaultsWhenNothingIsStored) {
    CamSettings s;
    s.logErrorsAndWarningsToFile = true;
    // load returns true on an empty store; the checks after the comparison pin two defaults by
    // value, so a change to either default shows here.
    EXPECT_TRUE(s.load());
    CamSettings defaults;
    EXPECT_EQ(s, defaults);  // the log flag was cleared before reading
    EXPECT_TRUE(s.enableCameraConnection);
    EXPECT_EQ(s.screenshotRefreshInterval, "never");
}

TEST_F(CamSettingsTest, RoundTripWithThePasswordEncrypted) {
    CamSettings s;
    s.enableCameraConnection = false;
    s.logErrorsAndWarningsToFile = true;
    s.screenshotRefreshInterval = "5 sec";
    s.method = "Post";
    s.getUrl = "http://get.example";
    s.postUrl = "http://post.example";
    s.postPassword = "p@ss word";
    s.dropboxPrefix = "/events";
    ASSERT_TRUE(s.save());
    CamSettings back;
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back, s);
    const RegKey key = RegKey::open(kCamSettingsKey);
    // The stored form is a colon followed by EncryptString's hex, the prefix DecryptIfEncrypted
    // looks for; the next check scans the file's raw bytes so the plain text cannot sit in any
    // other value.
    EXPECT_EQ(key.string("postPassword"), ":" + EncryptString("p@ss word"));
    EXPECT_FALSE(tamsel::test::readFile(key.filePath()).contains("p@ss word"));
    // The read-only values are not written.
    EXPECT_FALSE(key.value("simulateCamera"));
    EXPECT_FALSE(key.value("handshakeWord"));
}

TEST_F(CamSettingsTest, StoredValuesOfTheWrongKindKeepTheirDefaults) {
    RegKey key = RegKey::open(kCamSettingsKey);
    // Each write is of a wrong type, an old plain form or an overlong text; load must skip the bad
    // ones one by one and still read the rest.
    key.setString("enableCameraConnection", "0");  // not a DWORD
    key.setDword("screenshotRefreshInterval", 5);  // not a string
    key.setString("postPassword", "plain-old");    // a store from before encryption
    // A text of exactly kMaxCamSettingTextLength characters already counts as too long, so getUrl
    // keeps its empty default.
    key.setString("getUrl", QString(kMaxCamSettingTextLength, 'x'));
    key.setDword("simulateCamera", 1);
    key.setString("handshakeWord", "qwerty");
    CamSettings s;
    s.load();
    EXPECT_TRUE(s.enableCameraConnection);
    EXPECT_EQ(s.screenshotRefreshInterval, "never");
    EXPECT_EQ(s.postPassword, "plain-old");
    EXPECT_EQ(s.getUrl, "");
    // simulateCamera and handshakeWord are read although save never writes them; handshakePiece,
    // not stored, keeps its constant default.
    EXPECT_TRUE(s.simulateCamera);
    EXPECT_EQ(s.handshakeWord, "qwerty");
    EXPECT_EQ(s.handshakePiece, kDefaultHandshakePiece);
}

// Every value TamselCam writes, with the exact spelling and type of its name, and nothing else.
TEST_F(CamSettingsTest, StoredNamesAndTypesAreExact) {
    const RegType D = RegType::Dword, S = RegType::String;
    const std::map<QString, RegType> expected = {
        {"enableCameraConnection", D},
        {"logErrorsAndWarningsToFile", D},
        {"screenshotRefreshInterval", S},
        {"method", S},
        {"getUrl", S},
        {"postUrl", S},
        {"postPassword", S},
        {"dropboxPrefix", S},
    };
    // A default-constructed CamSettings is saved, so every written name must appear even when its
    // value is empty or zero.
    ASSERT_TRUE(CamSettings().save());
    std::map<QString, RegType> stored;
    const RegKey key = RegKey::open(kCamSettingsKey);
    for (const auto& [name, value] : key.values()) stored[name] = value.type;
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(key.string("postPassword"), QString());  // no password: empty
}

// The values an operator sets by hand are read by their names, as strings only.
TEST_F(CamSettingsTest, ReadOnlyTextsAreReadByName) {
    // Pairs each stored name with a pointer to the member it must fill, so one loop covers all six
    // texts.
    const struct {
        const char* name;
        QString CamSettings::*member;
    } texts[] = {{"cameraPort", &CamSettings::cameraPort},       {"cameraModel", &CamSettings::cameraModel},
                 {"handshakeWord", &CamSettings::handshakeWord}, {"handshakePiece", &CamSettings::handshakePiece},
                 {"announceWord", &CamSettings::announceWord},   {"announceSuffix", &CamSettings::announceSuffix}};
    for (const auto& t : texts) {
        // The file is removed at the start of each turn so only this turn's name is in the store.
        QFile::remove(RegKey::open(kCamSettingsKey).filePath());
        RegKey::open(kCamSettingsKey).setString(t.name, "usb:001,004");
        CamSettings s;
        ASSERT_TRUE(s.load());
        EXPECT_EQ(s.*t.member, "usb:001,004") << t.name;
        CamSettings expected;
        expected.*t.member = "usb:001,004";
        EXPECT_EQ(s, expected) << t.name;  // no other member took it
        // Rewrites the same name as an expandable-string value: load must treat it as absent,
        // leaving every member at its default.
        RegKey::open(kCamSettingsKey).setValue(t.name, RegValue::fromExpandString("x"));
        CamSettings again;
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again, CamSettings()) << t.name;
    }
}

}  // namespace
