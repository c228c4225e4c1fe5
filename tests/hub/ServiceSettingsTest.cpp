// The outside services' values of the hub's key, read at start and never written: the mail
// service's and the text service's. Each value is checked stored in and out of its range,
// missing, of another type and (for the secrets) encrypted or plain; a key that does not exist
// is not created by reading it.
#include "hub/email/MailServiceSettings.h"
#include "hub/text/TextService.h"

#include "common/Cipher.h"
#include "platform/RegStore.h"

#include <gtest/gtest.h>
#include <QFile>
#include <functional>
#include <optional>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// Every test here reads and writes this one key; its backing file is deleted before and after each
// test, so no case sees values left by another.
const QString kKey = QStringLiteral("ServiceSettingsTest\\100");

class ServiceSettings : public ::testing::Test {
protected:
    // Starting with no file gives the absent-key test its premise and keeps values from earlier
    // runs out of every test.
    void SetUp() override { QFile::remove(file()); }
    void TearDown() override { QFile::remove(file()); }
    // The store keeps the key in this file, so the tests check the file's existence and its bytes
    // directly.
    static QString file() { return regKeyFilePath(kKey); }
    // Stores each named value (nullopt: deletes it) in one write.
    static void store(const std::vector<std::pair<const char*, std::optional<RegValue>>>& values) {
        RegValueMap changes;
        // An empty RegValue{} is how a deletion reaches setValues. It is the same type-None value
        // TextForm uses for 'not stored'.
        for (const auto& [name, v] : values) changes[QLatin1String(name)] = v.value_or(RegValue{});
        // A fatal assertion inside a helper returns from store only. The calling test records the
        // failure but goes on to read.
        ASSERT_TRUE(RegKey::open(kKey).setValues(changes));
    }
};

// A number value: where it goes and the range it is taken in.
template <class S>
struct NumberValue {
    // The stored value's name. Two entries may share one name when one stored value fills two
    // fields, as the mail transport and the sign-in transport do.
    const char* name;
    std::function<int(const S&)> get;
    // Inclusive bounds: the forms 'the lowest' and 'the highest' store low and high themselves and
    // expect them back.
    int low, high;
};

// The forms a number is stored in, and whether each is taken within low..high.
struct NumberForm {
    const char* what;
    // Builds the value to store from the range; a nullopt result deletes the name instead.
    std::function<std::optional<RegValue>(int low, int high)> stored;
    // The value read, given the range and the default; nullopt: the default.
    std::function<std::optional<int>(int low, int high)> taken;
};

const std::vector<NumberForm>& numberForms() {
    // Only the two in-range forms expect the stored number back. Every other form expects the
    // field's default: one out of range, all bits or the top bit set, the wrong type, or absent.
    // For a 1..3600 timeout, 'one below' stores 0 and 'one above' stores 3601.
    static const std::vector<NumberForm> forms = {
        {"the lowest", [](int lo, int) { return RegValue::fromDword(std::uint32_t(lo)); },
         [](int lo, int) { return std::optional<int>(lo); }},
        {"the highest", [](int, int hi) { return RegValue::fromDword(std::uint32_t(hi)); },
         [](int, int hi) { return std::optional<int>(hi); }},
        {"one below", [](int lo, int) { return RegValue::fromDword(std::uint32_t(lo - 1)); },
         [](int, int) { return std::optional<int>(); }},
        {"one above", [](int, int hi) { return RegValue::fromDword(std::uint32_t(hi) + 1); },
         [](int, int) { return std::optional<int>(); }},
        {"all bits set", [](int, int) { return RegValue::fromDword(0xFFFFFFFFu); },
         [](int, int) { return std::optional<int>(); }},
        {"the top bit", [](int, int) { return RegValue::fromDword(0x80000001u); },
         [](int, int) { return std::optional<int>(); }},
        {"as text", [](int lo, int) { return RegValue::fromString(QString::number(lo)); },
         [](int, int) { return std::optional<int>(); }},
        {"as QWORD", [](int lo, int) { return RegValue::fromQword(std::uint64_t(lo)); },
         [](int, int) { return std::optional<int>(); }},
        {"missing", [](int, int) { return std::optional<RegValue>(); }, [](int, int) { return std::optional<int>(); }},
    };
    return forms;
}

// For each form, writes every listed name in one setValues, reads the settings once and checks
// each field against the form's expectation or the default. Every form rewrites all names, so no
// form sees the previous form's values; 'missing', the last, deletes them all.
template <class S>
void expectNumbers(const std::vector<NumberValue<S>>& values, S (*read)()) {
    // Defaults come from a default-constructed S, so the check follows whatever defaults the
    // settings type has instead of repeating them.
    const S defaults;
    for (const NumberForm& f : numberForms()) {
        RegValueMap changes;
        for (const NumberValue<S>& v : values)
            changes[QLatin1String(v.name)] = f.stored(v.low, v.high).value_or(RegValue{});
        ASSERT_TRUE(RegKey::open(kKey).setValues(changes));
        const S got = read();
        for (const NumberValue<S>& v : values)
            EXPECT_EQ(v.get(got), f.taken(v.low, v.high).value_or(v.get(defaults))) << v.name << ": " << f.what;
    }
}

// A text value: where it goes, whether it is trimmed and whether it may be stored encrypted.
template <class S>
struct TextValue {
    // The stored value's name. mailCaFile appears twice because both mail transports read it.
    const char* name;
    std::function<QString(const S&)> get;
    // Selects TextForm::secret instead of TextForm::plain as the expectation for this value.
    bool secret = false;
};

struct TextForm {
    const char* what;
    RegValue stored;  // type None: not stored
    // What is read: nullopt, the default.
    std::optional<QString> plain, secret;
};

// Works like expectNumbers, except that each form writes one stored value under every name. Each
// field is then compared with that form's secret or plain expectation.
template <class S>
void expectTexts(const std::vector<TextValue<S>>& values, const std::vector<TextForm>& forms, S (*read)()) {
    const S defaults;
    for (const TextForm& f : forms) {
        RegValueMap changes;
        for (const TextValue<S>& v : values) changes[QLatin1String(v.name)] = f.stored;
        ASSERT_TRUE(RegKey::open(kKey).setValues(changes));
        const S got = read();
        for (const TextValue<S>& v : values) {
            const std::optional<QString>& want = v.secret ? f.secret : f.plain;
            EXPECT_EQ(v.get(got), want.value_or(v.get(defaults))) << v.name << ": " << f.what;
        }
    }
}

// Both readers take only the key name and match the S (*)() that the helpers call once per form.
MailServiceSettings readMail() { return MailServiceSettings::fromStore(kKey); }
TextServiceSettings readText() { return TextServiceSettings::fromStore(kKey); }

// Both text tests expect this 200000-character value back whole, so neither reader cuts text at
// any length up to it.
const QString kLong(200000, QLatin1Char('l'));  // no length limit

TEST_F(ServiceSettings, AbsentKeyGivesTheDefaultsAndIsNotCreated) {
    // SetUp has just removed the file; this guards the premise that the key is absent.
    ASSERT_FALSE(QFile::exists(file()));
    const MailServiceSettings mail = readMail();
    const TextServiceSettings text = readText();
    // Reading an absent key must not create it, so a start-up read leaves nothing in the store.
    EXPECT_FALSE(QFile::exists(file()));
    // A default-constructed value supplies the expectations for the API address and the client
    // secret, whose literal defaults the test does not repeat.
    const MailServiceSettings m;
    EXPECT_EQ(mail.transport.connectTimeoutSeconds, 30);
    EXPECT_EQ(mail.transport.stallSeconds, 60);
    EXPECT_TRUE(mail.transport.caFile.isEmpty());
    EXPECT_TRUE(mail.alwaysFromAccount);
    EXPECT_EQ(mail.maxRecipients, 50);
    EXPECT_EQ(mail.maxAttachments, 200);
    EXPECT_EQ(mail.retrySeconds, 30);
    EXPECT_EQ(mail.retryMaxSeconds, 600);
    EXPECT_EQ(mail.gmail.redirectPort, 55568);
    EXPECT_EQ(mail.gmail.apiUrl, m.gmail.apiUrl);
    EXPECT_EQ(mail.gmail.clientSecret, m.gmail.clientSecret);
    EXPECT_EQ(text.mediaHost, "media.tamselsystems.com");
    EXPECT_EQ(text.messagingHost, "api.twilio.com");
    EXPECT_EQ(text.transport.connectTimeoutSeconds, 30);
    EXPECT_EQ(text.transport.stallSeconds, 60);
    EXPECT_TRUE(text.transport.caFile.isEmpty());
}

TEST_F(ServiceSettings, MailNumbersAreTakenOnlyInTheirRange) {
    using M = MailServiceSettings;
    // E.g. gmailRedirectPort: 1 and 65535 are taken. 0 and 65536 give its default, 55568, as does
    // the number stored as text or as a QWORD.
    expectNumbers<M>(
        {{"mailConnectTimeout", [](const M& s) { return s.transport.connectTimeoutSeconds; }, 1, 3600},
         {"mailStallTimeout", [](const M& s) { return s.transport.stallSeconds; }, 1, 3600},
         {"emailMaxRecipients", [](const M& s) { return s.maxRecipients; }, 1, 100000},
         {"emailMaxAttachments", [](const M& s) { return s.maxAttachments; }, 1, 100000},
         {"sendRetrySeconds", [](const M& s) { return s.retrySeconds; }, 1, 86400},
         {"sendRetryMaxSeconds", [](const M& s) { return s.retryMaxSeconds; }, 1, 86400},
         {"gmailRedirectPort", [](const M& s) { return s.gmail.redirectPort; }, 1, 65535},
         // The sign-in's transfers are the mail service's.
         {"mailConnectTimeout", [](const M& s) { return s.gmail.transport.connectTimeoutSeconds; }, 1, 3600},
         {"mailStallTimeout", [](const M& s) { return s.gmail.transport.stallSeconds; }, 1, 3600}},
        readMail);
}

// Any DWORD but 0 leaves it on (1 and the values out of range alike).
TEST_F(ServiceSettings, AlwaysFromAccountIsOffOnlyForZero) {
    // Each stored value is written alone; nullopt deletes the name.
    const struct {
        std::optional<RegValue> stored;
        bool want;
    } cases[] = {{RegValue::fromDword(0), false},   {RegValue::fromDword(1), true},
                 {RegValue::fromDword(2), true},    {RegValue::fromDword(0xFFFFFFFFu), true},
                 {RegValue::fromString("0"), true}, {std::nullopt, true}};
    // Only a DWORD of exactly 0 turns the flag off. The text '0' is of the wrong type, so like the
    // missing value it keeps the default, on.
    for (const auto& c : cases) {
        store({{"emailAlwaysFromAccount", c.stored}});
        // The stored number labels a failure; 99 marks the missing case, which has no number.
        EXPECT_EQ(readMail().alwaysFromAccount, c.want) << (c.stored ? c.stored->number : 99);
    }
}

TEST_F(ServiceSettings, MailTextsTakeAnyTextButEmptyAndSecretsAreDecrypted) {
    using M = MailServiceSettings;
    // The leading colon marks the text as encrypted. Only fields flagged secret decrypt it; the
    // others keep the whole coded text, colon included.
    const QString coded = QLatin1Char(':') + EncryptString(QStringLiteral("s3cret"));
    // Mail texts are taken as stored: blanks are kept, even a text of blanks only, and an
    // expandable string stays unexpanded. Only the empty text, a DWORD or a missing value give the
    // default.
    const std::vector<TextForm> forms = {
        {"plain", RegValue::fromString("plain"), "plain", "plain"},
        {"blanks around", RegValue::fromString(" padded "), " padded ", " padded "},
        {"only blanks", RegValue::fromString("  "), "  ", "  "},
        {"empty", RegValue::fromString(""), std::nullopt, std::nullopt},
        {"expandable", RegValue::fromExpandString("%x%"), "%x%", "%x%"},
        {"long", RegValue::fromString(kLong), kLong, kLong},
        {"encrypted", RegValue::fromString(coded), coded, "s3cret"},
        {"as DWORD", RegValue::fromDword(5), std::nullopt, std::nullopt},
        {"missing", RegValue{}, std::nullopt, std::nullopt},
    };
    // Both the mail transport and the sign-in transport read mailCaFile, so one stored value is
    // checked in two fields.
    expectTexts<M>({{"mailCaFile", [](const M& s) { return s.transport.caFile; }},
                    {"mailCaFile", [](const M& s) { return s.gmail.transport.caFile; }},
                    {"gmailAuthEndpoint", [](const M& s) { return s.gmail.authEndpoint; }},
                    {"gmailTokenEndpoint", [](const M& s) { return s.gmail.tokenEndpoint; }},
                    {"gmailApiUrl", [](const M& s) { return s.gmail.apiUrl; }},
                    {"gmailScope", [](const M& s) { return s.gmail.scope; }},
                    {"gmailApiKey", [](const M& s) { return s.gmail.apiKey; }, true},
                    {"gmailClientId", [](const M& s) { return s.gmail.clientId; }, true},
                    {"gmailClientSecret", [](const M& s) { return s.gmail.clientSecret; }, true}},
                   forms, readMail);
}

TEST_F(ServiceSettings, TextServiceNumbersAreTakenOnlyInTheirRange) {
    using T = TextServiceSettings;
    // The same 1..3600 range as the mail timeouts; out-of-range forms give the defaults of 30 and
    // 60 seconds.
    expectNumbers<T>({{"textConnectTimeout", [](const T& s) { return s.transport.connectTimeoutSeconds; }, 1, 3600},
                      {"textStallTimeout", [](const T& s) { return s.transport.stallSeconds; }, 1, 3600}},
                     readText);
}

TEST_F(ServiceSettings, TextServiceTextsAreTrimmedAndBlankOnesIgnored) {
    using T = TextServiceSettings;
    // Unlike the mail texts, these are trimmed: ' padded\t' becomes 'padded', and a text of blanks
    // only gives the default. The secret column stays nullopt because no value here is secret, so
    // it is never consulted.
    const std::vector<TextForm> forms = {
        {"plain", RegValue::fromString("host:8443"), "host:8443", {}},
        {"blanks around", RegValue::fromString(" padded\t"), "padded", {}},
        {"only blanks", RegValue::fromString("  "), std::nullopt, {}},
        {"empty", RegValue::fromString(""), std::nullopt, {}},
        {"expandable", RegValue::fromExpandString("%x%"), "%x%", {}},
        {"long", RegValue::fromString(kLong), kLong, {}},
        {"as DWORD", RegValue::fromDword(5), std::nullopt, {}},
        {"missing", RegValue{}, std::nullopt, {}},
    };
    expectTexts<T>({{"textMediaHost", [](const T& s) { return s.mediaHost; }},
                    {"textMessagingHost", [](const T& s) { return s.messagingHost; }},
                    {"textCaFile", [](const T& s) { return s.transport.caFile; }}},
                   forms, readText);
}

TEST(TextServiceAddresses, BuiltOnTheHostsRead) {
    // The default messaging host builds the first address. The hosts are then set by hand, as a
    // read from the store would set them.
    TextServiceSettings s;
    EXPECT_EQ(s.messagesUrl("AC0123"), "https://api.twilio.com/2010-04-01/Accounts/AC0123/Messages");
    s.messagingHost = "127.0.0.1:8443";
    s.mediaHost = "media.example:444";
    // The account stays one part of the path.
    EXPECT_EQ(s.messagesUrl("AC 1/?x"), "https://127.0.0.1:8443/2010-04-01/Accounts/AC%201%2F%3Fx/Messages");
    // The media base ends in a slash, and uploadUrl appends image_upload.php to it.
    EXPECT_EQ(s.mediaBaseUrl(), "https://media.example:444/");
    EXPECT_EQ(s.uploadUrl(), "https://media.example:444/image_upload.php");
}

// What is read stays as stored: reading writes nothing back.
TEST_F(ServiceSettings, ReadingLeavesTheKeyAsItIs) {
    // A reader would not keep either value as stored: 0 is below the timeout's range and ' h '
    // would be trimmed. Any write-back would therefore change the file's bytes.
    store({{"mailConnectTimeout", RegValue::fromDword(0)}, {"textMediaHost", RegValue::fromString(" h ")}});
    // Snapshot of the file before the reads. It is an empty array only if the file cannot be
    // opened, which the later comparison would catch.
    const QByteArray before = [] {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Return values are dropped; only the effect on the file matters.
    readMail();
    readText();
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

}  // namespace
