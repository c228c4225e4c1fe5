// The editor's settings in the store: every value back as written, each value read only in
// its own type, over-long strings and vanished paths ignored.
#include "editor/appcore/EditorSettings.h"

#include "common/Cipher.h"
#include "platform/RegStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

using namespace tamsel;
using namespace tamsel::editor;

namespace {
// The backing file is removed before the key is reopened, so each test starts from an empty key
// rather than values left by an earlier test or run.
RegKey freshKey() {
    QFile::remove(RegKey::open(QStringLiteral("EditorSettingsTest\\100")).filePath());
    return RegKey::open(QStringLiteral("EditorSettingsTest\\100"));
}
}  // namespace

TEST(EditorSettings, DefaultsAtOpening) {
    // Defaults takes the current time as an argument, so both expiry times start at that instant
    // and can be compared exactly.
    const EditorSettings s = EditorSettings::Defaults(1'700'000'000);
    EXPECT_EQ(s.QRcodeExpiryTime, 1'700'000'000);
    EXPECT_EQ(s.SecureQRcodeExpiryTime, 1'700'000'000);
    // The secure password default is held encrypted, and decrypting it gives back the placeholder
    // text.
    EXPECT_EQ(DecryptString(s.SecureQRcodePassword), QStringLiteral("<user_keyentry>"));
    EXPECT_EQ(s.SecureQRcodeC1, QStringLiteral("switchToStillsAndStart"));
    EXPECT_EQ(s.QRcodeQuality, 1);
    EXPECT_EQ(s.SecureQRcodeQuality, 1);
    EXPECT_EQ(s.QRcodeSyncMethod, 0);
    EXPECT_TRUE(s.QRcodeAutoRun);
    EXPECT_FALSE(s.QRcodeExpiry);
    EXPECT_TRUE(s.TopLeftPhotoPos);
    EXPECT_EQ(s.SyncPort, 8080);
    EXPECT_FALSE(s.RunLocalSyncServer);
    EXPECT_EQ(s.syncMinBytesPerSecond, 256);
    EXPECT_EQ(s.syncRateWindowSeconds, 60);
    EXPECT_TRUE(s.QRcodeBaseUrl.startsWith(QStringLiteral("https://")));
    // The secure base URL starts as a copy of the plain one.
    EXPECT_EQ(s.SecureQRcodeBaseUrl, s.QRcodeBaseUrl);
    EXPECT_EQ(s.qrCaption, DefaultMakerWebAppUrl());
}

// Every field is set away from its default, so a value that Save skips or Load drops shows up as a
// mismatch.
TEST(EditorSettings, EveryValueComesBackAsWritten) {
    QTemporaryDir dir;
    EditorSettings s;
    s.eventsRootFolder = dir.path();
    // eventsPathname must name a path that exists, because Load ignores paths that have vanished.
    s.eventsPathname = dir.path();  // any existing path
    s.qrCaption = QStringLiteral("cap");
    s.QRcodeUsername = QStringLiteral("u");
    s.QRcodeOverlay = QStringLiteral("/o.png");
    s.QRcodePassword = EncryptString(QStringLiteral("p"));
    s.QRcodeBaseUrl = QStringLiteral("https://b");
    s.QRcodeSyncUrl = QStringLiteral("https://s");
    s.QRcodeVendorId = QStringLiteral("v");
    s.QRcodePostPassword = EncryptString(QStringLiteral("pp"));
    s.QRProcessingTestValue = QStringLiteral("t");
    s.QRcodeQuality = 3;
    s.QRcodeSyncMethod = 2;
    s.QRcodeAutoRun = false;
    s.QRcodeExpiry = true;
    // 5 000 000 000 needs more than 32 bits, so a lost high half would show in the read-back,
    // which is why the expiry times go to QWORD values.
    s.QRcodeExpiryTime = 5'000'000'000LL;  // beyond 32 bits
    s.TopLeftPhotoPos = false;
    s.SecureQRcodeQuality = 0;
    s.SecureQRcodePassword = EncryptString(QStringLiteral("sp"));
    s.SecureQRcodeC1 = QStringLiteral("c");
    s.SecureQRcodeBaseUrl = QStringLiteral("https://sb");
    s.SecureQRcodeVendorId = QStringLiteral("sv");
    s.SecureQRcodeAutoEmail = QStringLiteral("a@b");
    s.SecureQRcodeAutoText = QStringLiteral("+1");
    s.SecureQRcodeExpiryTime = 7;
    s.SyncPort = 9090;
    s.RunLocalSyncServer = true;
    s.syncMinBytesPerSecond = 0;
    s.syncRateWindowSeconds = 5;
    s.PrintLayoutShowEffects = true;
    s.PrintLayoutShowSharingCrop = true;
    s.PrintLayoutUndoSteps = 50;
    // Save does not write imageEditorCommandLine, so the reloaded settings leave it empty.
    s.imageEditorCommandLine = QStringLiteral("never written");

    RegKey key = freshKey();
    ASSERT_TRUE(s.Save(key));
    key.reload();
    // 32 values are written, one per name in the table of StoredNamesAndTypesAreExact, and
    // imageEditorCommandLine is not among them.
    EXPECT_EQ(key.values().size(), 32u);
    EXPECT_EQ(key.typeOf(QStringLiteral("QRcodeExpiryTime")), RegType::Qword);
    EXPECT_EQ(key.typeOf(QStringLiteral("QRcodeAutoRun")), RegType::Dword);
    EXPECT_EQ(key.typeOf(QStringLiteral("qrCaption")), RegType::String);

    // A fresh instance reads the key, so every match below comes from the store and not from
    // leftover state.
    EditorSettings r;
    r.Load(key);
    EXPECT_EQ(r.eventsRootFolder, s.eventsRootFolder);
    EXPECT_EQ(r.eventsPathname, s.eventsPathname);
    EXPECT_EQ(r.qrCaption, s.qrCaption);
    EXPECT_EQ(r.QRcodeUsername, s.QRcodeUsername);
    EXPECT_EQ(r.QRcodeOverlay, s.QRcodeOverlay);
    EXPECT_EQ(r.QRcodePassword, s.QRcodePassword);
    EXPECT_EQ(r.QRcodeBaseUrl, s.QRcodeBaseUrl);
    EXPECT_EQ(r.QRcodeSyncUrl, s.QRcodeSyncUrl);
    EXPECT_EQ(r.QRcodeVendorId, s.QRcodeVendorId);
    EXPECT_EQ(r.QRcodePostPassword, s.QRcodePostPassword);
    EXPECT_EQ(r.QRProcessingTestValue, s.QRProcessingTestValue);
    EXPECT_EQ(r.SecureQRcodePassword, s.SecureQRcodePassword);
    EXPECT_EQ(r.SecureQRcodeC1, s.SecureQRcodeC1);
    EXPECT_EQ(r.SecureQRcodeBaseUrl, s.SecureQRcodeBaseUrl);
    EXPECT_EQ(r.SecureQRcodeVendorId, s.SecureQRcodeVendorId);
    EXPECT_EQ(r.SecureQRcodeAutoEmail, s.SecureQRcodeAutoEmail);
    EXPECT_EQ(r.QRcodeQuality, 3);
    EXPECT_EQ(r.QRcodeSyncMethod, 2);
    EXPECT_FALSE(r.QRcodeAutoRun);
    EXPECT_TRUE(r.QRcodeExpiry);
    EXPECT_EQ(r.QRcodeExpiryTime, 5'000'000'000LL);
    EXPECT_FALSE(r.TopLeftPhotoPos);
    EXPECT_EQ(r.SecureQRcodeQuality, 0);
    EXPECT_EQ(r.SecureQRcodeAutoText, QStringLiteral("+1"));
    EXPECT_EQ(r.SecureQRcodeExpiryTime, 7);
    EXPECT_EQ(r.SyncPort, 9090);
    EXPECT_TRUE(r.RunLocalSyncServer);
    EXPECT_EQ(r.syncMinBytesPerSecond, 0);
    EXPECT_EQ(r.syncRateWindowSeconds, 5);
    EXPECT_EQ(r.PrintLayoutUndoSteps, 50);
    EXPECT_TRUE(r.PrintLayoutShowEffects);
    EXPECT_TRUE(r.PrintLayoutShowSharingCrop);
    EXPECT_TRUE(r.imageEditorCommandLine.isEmpty());
}

TEST(EditorSettings, SyncRateLimitsOutOfRangeTakeTheDefaults) {
    struct Case {
        std::uint32_t storedRate, storedWindow;
        int wantRate, wantWindow;
    };
    // Both values are stored as DWORDs and read as signed ints. Rate 0 is accepted as off, while a
    // window of 0 falls back to 60. 0xFFFFFFFF reads as -1, so both fall back to 256 and 60.
    const Case cases[] = {
        {1000, 10, 1000, 10},
        {0, 0, 0, 60},                        // rate 0: off; a window of 0 s is none
        {0xFFFFFFFFu, 0xFFFFFFFFu, 256, 60},  // negative
    };
    for (const Case& c : cases) {
        RegKey key = freshKey();
        key.setDword(QStringLiteral("syncMinBytesPerSecond"), c.storedRate);
        key.setDword(QStringLiteral("syncRateWindowSeconds"), c.storedWindow);
        EditorSettings s;
        s.Load(key);
        // Streaming the stored value names the failing case in the test output.
        EXPECT_EQ(s.syncMinBytesPerSecond, c.wantRate) << c.storedRate;
        EXPECT_EQ(s.syncRateWindowSeconds, c.wantWindow) << c.storedWindow;
    }
}

TEST(EditorSettings, WrongTypesLongTextsAndVanishedPathsKeepTheDefaults) {
    RegKey key = freshKey();
    key.setDword(QStringLiteral("qrCaption"), 1);                     // string expected
    key.setString(QStringLiteral("SyncPort"), QStringLiteral("81"));  // DWORD expected
    key.setDword(QStringLiteral("QRcodeExpiryTime"), 5);              // QWORD expected
    key.setQword(QStringLiteral("QRcodeAutoRun"), 0);                 // DWORD expected
    // 102401 characters is one over the limit, so the username is dropped, while the 102400 on the
    // next line is read in full. The limit lies exactly between the two.
    key.setString(QStringLiteral("QRcodeUsername"), QString(102401, QLatin1Char('x')));
    key.setString(QStringLiteral("QRcodeVendorId"), QString(102400, QLatin1Char('y')));
    // Paths that no longer exist are ignored: the root folder keeps its default and the events
    // path stays empty.
    key.setString(QStringLiteral("eventsRootFolder"), QStringLiteral("/no/such/folder"));
    key.setString(QStringLiteral("eventsPathname"), QStringLiteral("/no/such/events.xml"));
    key.setDword(QStringLiteral("PrintLayoutShowEffects"), 7);
    // The command line is read when present, even though Save never writes it.
    key.setString(QStringLiteral("imageEditorCommandLine"), QStringLiteral("edit \"%1\""));

    // Starting from Defaults(42) makes the expiry fallback visible: the DWORD 5 under a QWORD name
    // is rejected, so 42 remains.
    EditorSettings s = EditorSettings::Defaults(42);
    const QString defaultRoot = s.eventsRootFolder;
    s.Load(key);
    EXPECT_EQ(s.qrCaption, DefaultMakerWebAppUrl());
    EXPECT_EQ(s.SyncPort, 8080);
    EXPECT_EQ(s.QRcodeExpiryTime, 42);
    EXPECT_TRUE(s.QRcodeAutoRun);
    EXPECT_TRUE(s.QRcodeUsername.isEmpty());
    EXPECT_EQ(s.QRcodeVendorId.size(), 102400);
    EXPECT_EQ(s.eventsRootFolder, defaultRoot);
    EXPECT_TRUE(s.eventsPathname.isEmpty());
    EXPECT_TRUE(s.PrintLayoutShowEffects);
    EXPECT_EQ(s.imageEditorCommandLine, QStringLiteral("edit \"%1\""));
}

// Every value the editor writes, with the exact spelling and type of its name, and nothing else.
TEST(EditorSettings, StoredNamesAndTypesAreExact) {
    // The short aliases keep the table to one name per line.
    const RegType D = RegType::Dword, Q = RegType::Qword, S = RegType::String;
    const std::map<QString, RegType> expected = {
        {"eventsRootFolder", S},
        {"eventsPathname", S},
        {"qrCaption", S},
        {"QRcodeUsername", S},
        {"QRcodeOverlay", S},
        {"QRcodePassword", S},
        {"QRcodeBaseUrl", S},
        {"QRcodeSyncUrl", S},
        {"QRcodeVendorId", S},
        {"QRcodePostPassword", S},
        {"QRProcessingTestValue", S},
        {"QRcodeQuality", D},
        {"QRcodeSyncMethod", D},
        {"QRcodeAutoRun", D},
        {"QRcodeExpiry", D},
        {"QRcodeExpiryTime", Q},
        {"TopLeftPhotoPos", D},
        {"SecureQRcodeQuality", D},
        {"SecureQRcodePassword", S},
        {"SecureQRcodeC1", S},
        {"SecureQRcodeBaseUrl", S},
        {"SecureQRcodeVendorId", S},
        {"SecureQRcodeAutoEmail", S},
        {"SecureQRcodeAutoText", S},
        {"SecureQRcodeExpiryTime", Q},
        {"SyncPort", D},
        {"RunLocalSyncServer", D},
        {"syncMinBytesPerSecond", D},
        {"syncRateWindowSeconds", D},
        {"PrintLayoutShowEffects", D},
        {"PrintLayoutShowSharingCrop", D},
        {"PrintLayoutUndoSteps", D},
    };
    RegKey key = freshKey();
    // Saving plain defaults must still write every name, so a value is not left out just because
    // it equals its default.
    ASSERT_TRUE(EditorSettings::Defaults(1).Save(key));
    key.reload();
    std::map<QString, RegType> stored;
    // Collecting name to type lets one comparison catch an extra, a missing or a retyped value
    // alike.
    for (const auto& [name, value] : key.values()) stored[name] = value.type;
    EXPECT_EQ(stored, expected);
}

// The print layout editor keeps at least one step of history: fewer become one, not the default.
TEST(EditorSettings, UndoStepsBelowOneBecomeOne) {
    const struct {
        std::uint32_t stored;
        int want;
    } cases[] = {{1, 1}, {7, 7}, {0, 1}, {0xFFFFFFFBu, 1}, {0x80000000u, 1}};
    for (const auto& c : cases) {
        RegKey key = freshKey();
        key.setDword(QStringLiteral("PrintLayoutUndoSteps"), c.stored);
        EditorSettings s;
        s.Load(key);
        EXPECT_EQ(s.PrintLayoutUndoSteps, c.want) << c.stored;
    }
}
