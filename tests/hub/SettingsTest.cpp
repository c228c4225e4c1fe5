// The hub's settings: defaults, the store round trip and the value-type rules.
#include "hub/core/HubSettings.h"

#include "platform/Paths.h"
#include "platform/RegStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <map>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// All tests use the hub's real key name. Its file is deleted around each test, so every test
// starts from an absent key.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(keyFile()); }
    void TearDown() override { QFile::remove(keyFile()); }
    static QString keyFile() { return regKeyFilePath(QString::fromLatin1(kHubSettingsKey)); }
};

TEST_F(SettingsTest, DefaultsWithoutKeyAndKeyNotCreatedByLoad) {
    CHubSettings s;
    // load reports false when there is no key to read and leaves every field at its default.
    EXPECT_FALSE(s.load());
    // Loading must not create the key.
    EXPECT_FALSE(QFile::exists(keyFile()));
    // Equality with a fresh object covers every field at once; the lines below pin individual
    // defaults.
    EXPECT_EQ(s, CHubSettings());
    EXPECT_TRUE(s.enableSyncService);
    // Name and path defaults keep their {token} placeholders unexpanded; the object holds
    // templates, not resolved values.
    EXPECT_EQ(s.serverName, "{computerName}");
    EXPECT_EQ(s.txPort, 5500);
    EXPECT_EQ(s.rxPort, 5501);
    EXPECT_EQ(s.syncPort, 5502);
    EXPECT_EQ(s.pingInterval, 5);
    EXPECT_EQ(s.downloadDir, "{documents}/Tamsel Didav for iPad/downloads/{iPadName}");
    EXPECT_EQ(s.statusLogPath, "{documents}/Tamsel Didav for iPad/status_log_{dateLess8h}.log");
    EXPECT_EQ(s.purgeBaseDir, "{documents}/Tamsel Didav for iPad/downloads");
    EXPECT_EQ(s.printFolder, "{documents}/Tamsel Didav for iPad");
    EXPECT_EQ(s.emailPort, 587);
    EXPECT_EQ(s.MmsCountryPrefix, "+1");
    EXPECT_TRUE(s.logPrintStatusInXmlSummaryFile);
    EXPECT_TRUE(s.emailAutoRotateJpegs);
    EXPECT_TRUE(s.stayOnTop);
    EXPECT_EQ(s.printWaitForOutputFileTimeout, 60);
    EXPECT_EQ(s.maxAgeForPrintingInHours, 48);
    EXPECT_EQ(s.purgeAgeInHours, 24);
    // These three directories, unlike the template paths above, default to the resolved documents
    // folder.
    EXPECT_EQ(s.sharingDir, documentsFolder());
    EXPECT_EQ(s.statsDir, documentsFolder());
    EXPECT_EQ(s.surveyDir, documentsFolder());
    // No window placement is known until one is stored.
    EXPECT_FALSE(s.windowRect);
}

// Checks the exact value or type of a few names, then only the presence, of any type, of the rest;
// StoredNamesAndTypesAreExact pins every type.
TEST_F(SettingsTest, FirstSaveWritesEveryValueWithItsType) {
    CHubSettings s;
    // Saving on a fresh key writes the defaults.
    ASSERT_TRUE(s.save());
    RegKey key = RegKey::open(kHubSettingsKey);
    EXPECT_EQ(key.dword("txPort"), 5500u);
    // Flags are stored as DWORD 1 or 0.
    EXPECT_EQ(key.dword("enableSyncService"), 1u);
    EXPECT_EQ(key.dword("print"), 0u);
    EXPECT_EQ(key.typeOf("serverName"), RegType::String);
    EXPECT_EQ(key.string("sharingDir"), documentsFolder());
    // An empty text is still written, as an empty string, rather than left out.
    EXPECT_EQ(key.string("password"), QString());
    EXPECT_EQ(key.dword("Col6Width"), 0u);  // a column that does not exist
    // save never writes displayStorage or map2TamselDidav; they are only read from the store.
    EXPECT_EQ(key.typeOf("displayStorage"), RegType::None);
    EXPECT_EQ(key.typeOf("map2TamselDidav"), RegType::None);
    // The four Window values are written only when windowRect holds a rectangle;
    // StoredNamesAndTypesAreExact sets one to see them.
    EXPECT_EQ(key.typeOf("WindowLeft"), RegType::None);  // no placement known yet
    // Every setting of the tables is there.
    for (const char* name : {"stayOnTop",
                             "resizeToFit",
                             "autoBleed",
                             "printCopiesAsSeparateDocs",
                             "suppressPrintingWhenQuotaUsed",
                             "logPrintStatusInXmlSummaryFile",
                             "printWaitForOutputFileTimeout",
                             "printFolder",
                             "maxAgeForPrintingInHours",
                             "enableScanningForPrints",
                             "rxPort",
                             "syncPort",
                             "pingInterval",
                             "downloadDir",
                             "runCommandOnDownloadedFiles",
                             "cmdline",
                             "sendEmailsAndTextsAtStartup",
                             "emailAutoRotateJpegs",
                             "sendEmails",
                             "emailServer",
                             "emailPort",
                             "emailUsername",
                             "emailPassword",
                             "emailFromAddr",
                             "emailFolder",
                             "sendTexts",
                             "MmsTwilioFrom",
                             "MmsTwilioAccountSID",
                             "MmsTwilioAuthToken",
                             "MmsCountryPrefix",
                             "textFolder",
                             "statsDir",
                             "surveyDir",
                             "surveyIncludeQRStrings",
                             "logStatusMsgs",
                             "statusLogPath",
                             "purgeFiles",
                             "purgeAgeInHours",
                             "purgeBaseDir",
                             "Printer2Filter",
                             "Printer3Filter",
                             "maxMessageMB",
                             "memoryBudgetMB",
                             "minUploadBytesPerSecond",
                             "uploadRateWindowSeconds",
                             "Col0Width",
                             "Col5Width"})
        EXPECT_NE(key.typeOf(name), RegType::None) << name;
}

TEST_F(SettingsTest, RoundTripOfChangedValues) {
    CHubSettings s;
    s.enableSyncService = false;
    s.serverName = "Booth {eventName}";
    s.txPort = 6000;
    s.rxPort = 6001;
    s.syncPort = 6002;
    s.pingInterval = 2;
    s.password = "A1B2C3";
    s.print = true;
    s.sendTexts = true;
    s.emailPort = 465;
    s.emailPassword = "DEADBEEF";
    s.MmsTwilioAuthToken = "0F0F";
    s.statusLogPath = "/tmp/x_{dateLess8h}.log";
    s.purgeAgeInHours = 7;
    s.Printer2Filter = "^A.*";
    s.stayOnTop = false;
    s.windowRect = QRect(10, 20, 300, 400);
    // Only indexes 0 and 3 hold a width; the others stay unset before the save.
    s.columnWidths[0] = 120;
    s.columnWidths[3] = 0;
    // Quotes, a non-ASCII letter and a token must survive the store unchanged.
    s.cmdline = QString::fromUtf8("echo \"ü\" {ipadName}");
    ASSERT_TRUE(s.save());

    CHubSettings r;
    ASSERT_TRUE(r.load());
    // Unset widths are saved as 0 and read back as 0, so after load every stored index has a
    // value. Index 1, unset here, comes back as 0.
    CHubSettings expected = s;
    // Column widths come back for every stored index.
    for (int i = 0; i < kStoredColumnCount; ++i) expected.columnWidths[i] = s.columnWidths[i].value_or(0);
    EXPECT_EQ(r, expected);
    // Checked on its own as well, since the rectangle goes through four separate stored values.
    EXPECT_EQ(r.windowRect, QRect(10, 20, 300, 400));
}

// A value stored with the wrong type keeps the default; the others are still read.
TEST_F(SettingsTest, WrongTypesKeepDefaults) {
    {
        // The block ends this RegKey's lifetime before load runs.
        RegKey key = RegKey::open(kHubSettingsKey);
        // A number stored as text is ignored, not parsed.
        key.setString("txPort", "6000");
        key.setDword("serverName", 7);
        // A binary value for a flag leaves it at its default, off.
        key.setBinary("print", QByteArray(4, '\1'));
        key.setQword("rxPort", 9);
        key.setValue("downloadDir", RegValue::fromExpandString("/x/{iPadName}"));
        key.setDword("syncPort", 0xFFFFFFFFu);  // -1: no port
        key.setDword("emailPort", 0);
        key.setDword("purgeAgeInHours", 0xFFFFFFFEu);           // -2 would purge everything
        key.setDword("maxAgeForPrintingInHours", 0xFFFFFFFEu);  // read as signed
        // One character over kMaxSettingTextLength. TextsUpToTheLongestLengthAreTaken shows that
        // exactly the limit is accepted.
        key.setString("cmdline", QString(kMaxSettingTextLength + 1, 'x'));
        key.setDword("sendEmails", 2);
    }
    CHubSettings s;
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.txPort, 5500);
    EXPECT_EQ(s.serverName, "{computerName}");
    EXPECT_FALSE(s.print);
    EXPECT_EQ(s.rxPort, 5501);
    EXPECT_EQ(s.downloadDir, "/x/{iPadName}");  // expand-string taken unexpanded
    EXPECT_EQ(s.syncPort, 5502);
    EXPECT_EQ(s.emailPort, 587);
    // The purge age rejects -2 and keeps 24, while maxAgeForPrintingInHours below takes -2 as it
    // is. Only some numbers have a range check.
    EXPECT_EQ(s.purgeAgeInHours, 24);
    // The overlong text is dropped, leaving cmdline empty.
    EXPECT_EQ(s.cmdline, QString());
    EXPECT_EQ(s.maxAgeForPrintingInHours, -2);
    EXPECT_TRUE(s.sendEmails);  // any non-zero DWORD is on
}

TEST_F(SettingsTest, WindowRectNeedsAllFourAndColumnWidthsTakeLow16Bits) {
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        // WindowBottom is left out, so the other three must not give a partial rectangle.
        key.setDword("WindowLeft", 1);
        key.setDword("WindowTop", 2);
        key.setDword("WindowRight", 300);
        // 70000 does not fit in 16 bits: 70000 - 65536 = 4464 is what load keeps.
        key.setDword("Col2Width", 70000);
        // A width stored as text is ignored, leaving that column unset.
        key.setString("Col3Width", "50");
        key.setDword("displayStorage", 1);
        key.setDword("map2TamselDidav", 1);
    }
    CHubSettings s;
    ASSERT_TRUE(s.load());
    // Three of the four placement values give no rectangle at all.
    EXPECT_FALSE(s.windowRect);
    EXPECT_EQ(s.columnWidths[2], 4464);
    EXPECT_FALSE(s.columnWidths[3]);
    EXPECT_TRUE(s.displayStorage);
    EXPECT_TRUE(s.map2TamselDidav);

    // The read-only flags survive a save.
    s.displayStorage = false;
    s.map2TamselDidav = false;
    // save never writes these two flags, so the stored 1 stays and load reads them as true again.
    ASSERT_TRUE(s.save());
    CHubSettings again;
    ASSERT_TRUE(again.load());
    EXPECT_TRUE(again.displayStorage);
    EXPECT_TRUE(again.map2TamselDidav);
}

}  // namespace

TEST_F(SettingsTest, UploadLimitsAreSettingsWithSaneFloors) {
    // The DWORDs stored for the four limits, then the values load must give for each.
    struct Case {
        std::uint32_t storedMB, storedBudget, storedRate, storedWindow;
        int wantMB, wantBudget, wantRate, wantWindow;
    } cases[] = {
        {8, 64, 100, 30, 8, 64, 100, 30},
        // no limit of zero (the hub would refuse every photo); rate 0: off; a window of 0 s is none
        {0, 0, 0, 0, 512, 1024, 0, 60},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 512, 1024, 256, 60},  // negative
    };
    // In the second row only the rate takes 0, meaning off; the other limits give 512, 1024 and
    // 60. In the third row all bits are set, which reads as negative: MB gives 512, budget 1024,
    // rate 256 and window 60.
    for (const Case& c : cases) {
        {
            RegKey key = RegKey::open(kHubSettingsKey);
            // Each row overwrites the previous row's values, so every row is read on its own.
            key.setDword("maxMessageMB", c.storedMB);
            key.setDword("memoryBudgetMB", c.storedBudget);
            key.setDword("minUploadBytesPerSecond", c.storedRate);
            key.setDword("uploadRateWindowSeconds", c.storedWindow);
        }
        CHubSettings s;
        ASSERT_TRUE(s.load());
        // The stored value labels a failure.
        EXPECT_EQ(s.maxMessageMB, c.wantMB) << c.storedMB;
        EXPECT_EQ(s.memoryBudgetMB, c.wantBudget) << c.storedBudget;
        EXPECT_EQ(s.minUploadBytesPerSecond, c.wantRate) << c.storedRate;
        EXPECT_EQ(s.uploadRateWindowSeconds, c.wantWindow) << c.storedWindow;
    }
}

// Every value the hub writes, with the exact spelling and type of its name, and nothing else.
TEST_F(SettingsTest, StoredNamesAndTypesAreExact) {
    const RegType D = RegType::Dword, S = RegType::String;
    const std::map<QString, RegType> expected = {
        {"stayOnTop", D},
        {"print", D},
        {"resizeToFit", D},
        {"autoBleed", D},
        {"printCopiesAsSeparateDocs", D},
        {"suppressPrintingWhenQuotaUsed", D},
        {"logPrintStatusInXmlSummaryFile", D},
        {"enableScanningForPrints", D},
        {"runCommandOnDownloadedFiles", D},
        {"enableSyncService", D},
        {"sendEmailsAndTextsAtStartup", D},
        {"emailAutoRotateJpegs", D},
        {"sendEmails", D},
        {"sendTexts", D},
        {"surveyIncludeQRStrings", D},
        {"logStatusMsgs", D},
        {"purgeFiles", D},
        {"printWaitForOutputFileTimeout", D},
        {"maxAgeForPrintingInHours", D},
        {"txPort", D},
        {"rxPort", D},
        {"syncPort", D},
        {"pingInterval", D},
        {"emailPort", D},
        {"purgeAgeInHours", D},
        {"maxMessageMB", D},
        {"memoryBudgetMB", D},
        {"minUploadBytesPerSecond", D},
        {"uploadRateWindowSeconds", D},
        {"printFolder", S},
        {"serverName", S},
        {"downloadDir", S},
        {"password", S},
        {"cmdline", S},
        {"emailServer", S},
        {"emailUsername", S},
        {"emailPassword", S},
        {"emailFromAddr", S},
        {"emailFolder", S},
        {"MmsTwilioFrom", S},
        {"MmsTwilioAccountSID", S},
        {"MmsTwilioAuthToken", S},
        {"MmsCountryPrefix", S},
        {"textFolder", S},
        {"sharingDir", S},
        {"statsDir", S},
        {"surveyDir", S},
        {"statusLogPath", S},
        {"purgeBaseDir", S},
        {"Printer2Filter", S},
        {"Printer3Filter", S},
        {"WindowLeft", D},
        {"WindowTop", D},
        {"WindowRight", D},
        {"WindowBottom", D},
        {"Col0Width", D},
        {"Col1Width", D},
        {"Col2Width", D},
        {"Col3Width", D},
        {"Col4Width", D},
        {"Col5Width", D},
        {"Col6Width", D},
    };
    CHubSettings s;
    // A rectangle makes save write the four Window values, which a fresh object leaves out.
    s.windowRect = QRect(1, 2, 3, 4);
    ASSERT_TRUE(s.save());
    std::map<QString, RegType> stored;
    const RegKey key = RegKey::open(kHubSettingsKey);
    // Collects every name the key holds, so map equality also fails on any extra name.
    // displayStorage and map2TamselDidav are absent because save does not write them.
    for (const auto& [name, value] : key.values()) stored[name] = value.type;
    EXPECT_EQ(stored, expected);
}

// A port no socket can use keeps its default; the ends of the range are taken.
TEST_F(SettingsTest, PortsOutsideTheRangeKeepTheirDefaults) {
    const struct {
        const char* name;
        // Pointer to the member that the named value fills.
        int CHubSettings::*port;
    } ports[] = {{"txPort", &CHubSettings::txPort},
                 {"rxPort", &CHubSettings::rxPort},
                 {"syncPort", &CHubSettings::syncPort},
                 {"emailPort", &CHubSettings::emailPort}};
    // Both ends of 1..65535 are taken; 0, 65536 and a DWORD with the top bit set give the port's
    // default.
    const struct {
        std::uint32_t stored;
        std::optional<int> taken;  // nullopt: the default
    } cases[] = {{1, 1}, {65535, 65535}, {0, std::nullopt}, {65536, std::nullopt}, {0x80000000u, std::nullopt}};
    const CHubSettings defaults;
    for (const auto& p : ports) {
        for (const auto& c : cases) {
            // Only p.name is rewritten. Earlier ports keep the last case written for them, which
            // load rejects, and that does not touch the port being checked.
            RegKey::open(kHubSettingsKey).setDword(p.name, c.stored);
            CHubSettings s;
            ASSERT_TRUE(s.load());
            EXPECT_EQ(s.*p.port, c.taken.value_or(defaults.*p.port)) << p.name << " " << c.stored;
        }
    }
}

TEST_F(SettingsTest, TextsUpToTheLongestLengthAreTaken) {
    // Exactly kMaxSettingTextLength characters; one more is rejected in WrongTypesKeepDefaults.
    RegKey::open(kHubSettingsKey).setString("emailServer", QString(kMaxSettingTextLength, 'y'));
    CHubSettings s;
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.emailServer.size(), kMaxSettingTextLength);
}
