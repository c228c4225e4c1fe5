/*
 * Tests the token layer. It covers function tokens run by EvaluateFunctionTokens in the Hub and
 * Editor flavours, the URL encoders and invariant upper-casing, the standard date, time, folder
 * and event tokens, the two-step ExpandTextTokens, and ShortenUrl against a local server.
 * FakeShortener runs on its own thread: it answers each connection with the status and body set
 * through reply() and keeps the request head for lastRequest(). ShortenUrlTest points the
 * process-wide shortener settings at that server in SetUp and puts the defaults back in TearDown.
 * Tests that change shared state (shortener settings, event values, token time locale, LC_TIME)
 * restore it before they end.
 */
#include "common/EventInfo.h"
#include "common/Tokens.h"
#include "common/UrlEncoding.h"

#include "platform/Paths.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QRandomGenerator>
#include <atomic>
#include <clocale>
#include <mutex>
#include <thread>
#include <vector>

using namespace tamsel;

namespace {

// EvaluateFunctionTokens rewrites its argument in place, so the helper works on a copy and returns
// it; with no flavour given it uses Hub.
QString evaluated(const QString& text, TokenFlavor flavor = TokenFlavor::Hub) {
    QString t = text;
    EvaluateFunctionTokens(t, flavor);
    return t;
}

// Builds a time_t from local wall-clock fields, so the date tokens can be checked against fixed
// values; for example, 2025, 9, 1 becomes tm_year 125 and tm_mon 8 before mktime.
std::time_t localTime(int year, int month, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    // -1 lets mktime decide whether daylight saving applies, so the hour given is kept as local
    // time rather than moved by an hour.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A loopback HTTP server that answers every request with one configured reply.
class FakeShortener {
public:
    FakeShortener() {
        // bindLoopbackTcp writes the chosen port into port_; the thread starts only after the
        // socket is listening, so run() never polls a descriptor that is not ready.
        fd_ = tamsel::test::bindLoopbackTcp(&port_);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeShortener() {
        // run() rechecks stop_ after each 20 ms poll, so the join waits at most for that and for
        // any connection being served; the socket is closed only after the thread has ended.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // Both fields are read by run() on the server thread, hence the lock; the new reply is used
    // from the next accepted connection on.
    void reply(int status, const QByteArray& body) {
        std::lock_guard l(m_);
        status_ = status;
        body_ = body;
    }
    // Returns the head of the most recently answered request, or an empty array before any
    // request; the request body is never read.
    QByteArray lastRequest() {
        std::lock_guard l(m_);
        return last_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short timeout is what lets the destructor's stop_ be seen; a timeout or an error
            // just starts the next round.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            QByteArray req;
            char buf[2048];
            // Reads until the blank line that ends the head; a client silent for 2 seconds or one
            // that closes ends the read early, and whatever arrived is still answered.
            while (!req.contains("\r\n\r\n")) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                req.append(buf, n);
            }
            QByteArray resp;
            {
                std::lock_guard l(m_);
                last_ = req;
                // The reason phrase is fixed text. Content-Length is the body's size, and
                // Connection: close keeps it to one request per connection.
                resp = "HTTP/1.1 " + QByteArray::number(status_) +
                       " X\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body_.size()) +
                       "\r\nConnection: close\r\n\r\n" + body_;
            }
            // A client that stops reading early (a reply over its limit) must not end the test.
            (void)!::send(c, resp.constData(), size_t(resp.size()), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the test thread writes it while the server thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards status_, body_ and last_, which are shared between the test thread and run().
    std::mutex m_;
    int status_ = 200;
    QByteArray body_;
    QByteArray last_;
};

class ShortenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        ShortenerSettings s;
        // The server member is constructed before SetUp runs, so its port is already known here.
        s.apiUrl = QStringLiteral("http://127.0.0.1:%1/api-create.php").arg(server.port());
        s.timeoutSeconds = 5;
        SetShortenerSettings(s);
    }
    // Puts the default settings back so later tests do not reach this fixture's server.
    void TearDown() override { SetShortenerSettings(ShortenerSettings{}); }
    FakeShortener server;
};

}  // namespace

TEST(FunctionTokens, TableOfForms) {
    // Each case is evaluated in the Hub flavour. A token with too few arguments or a count that is
    // not a number stays as written, while a negative start is treated as 0 ({mid,-3,2,abc} gives
    // ab). For field, runs of separators collapse and are skipped at the start, and '.', '_', '-',
    // space, '\' and '/' all separate (IMG_0042.jpg gives 0042 for field 2). The last argument of
    // if and default takes the rest, commas included. Only "0" or blank text is false, and compare
    // trims its arguments but keeps case.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{left,3,abcdef}", "abc"},
        {"{left,0,abc}", ""},
        {"{left,-2,abc}", ""},
        {"{left,9,abc}", "abc"},
        {"{left,3}", "{left,3}"},
        {"{left, 2,abc}", "ab"},
        {"{left,x,abc}", "{left,x,abc}"},
        {"{mid,1,3,abcdef}", "bcd"},
        {"{mid,4,10,abcdef}", "ef"},
        {"{mid,9,2,abc}", ""},
        {"{mid,-3,2,abc}", "ab"},
        {"{mid,1,abc}", "{mid,1,abc}"},
        {"{right,2,abcdef}", "ef"},
        {"{right,0,abc}", ""},
        {"{field,2,IMG_0042.jpg}", "0042"},
        {"{field,1,__a--b}", "a"},
        {"{field,3,a b}", ""},
        {"{field,0,a b}", ""},
        {"{field,2,a\\b/c}", "b"},
        {"{field,2147483647,a b}", ""},
        {"{field2,2,;,a;b;c}", "b"},
        {"{field2,2,,,a,b,c}", "b"},
        {"{field2,1,;,;;x;y}", "x"},
        {"{first,  John-Paul Smith}", "John"},
        {"{last,John Smith!}", "Smith"},
        {"{first,!!!}", ""},
        {"{hulaencode,My Event 2025!}", "my-event-2025-"},
        {"{hulaencode,a  -- b}", "a-b"},
        {"{riduEncode,X Y}", "x-y"},
        {"{lower,ABC d\u00c9}", "abc d\u00c9"},
        {"{upper,abc \u00e9}", "ABC \u00c9"},
        {"{capitalize,hELLO wORLD}", "Hello world"},
        {"{capitalize,123}", "123"},
        {"{default, ,fallback, with comma}", "fallback, with comma"},
        {"{default, x ,y}", "x"},
        {"{default,abc}", "{default,abc}"},
        {"{if,0,yes,no}", "no"},
        {"{if, ,yes,no}", "no"},
        {"{if,00,yes,no}", "yes"},
        {"{if,1,yes,no,maybe}", "yes"},
        {"{if,0,yes,no,maybe}", "no,maybe"},
        {"{if,1,yes}", "{if,1,yes}"},
        {"{compare, a ,a}", "1"},
        {"{compare,a,A}", ""},
        {"{contains,abc,}", "1"},
        {"{contains,abc,d}", ""},
        {"{upper,{left,2,abc}}", "AB"},
        {"{if,{contains,abc,b},yes,no}", "yes"},
        {"{if,{compare,Party,Party},yes,no}", "yes"},
        {"{left,2,{x}}", "{x}"},
        {"{upper,a}-{upper,a}", "A-A"},
        {"{random,1,10}", "{random,1,10}"},
        {"{unknown,1}", "{unknown,1}"},
        {"{left,2,abc", "{left,2,abc"},
        {"pre {upper,x} mid {lower,Y} post", "pre X mid y post"},
        {"{urlencode,a b&c}", "a%20b%26c"},
        {"{urlEncode,x-y_z}", "x-y_z"},
        {"{}{", "{}{"},
    };
    // The input is streamed with each failure, so a failing row names its case.
    for (const Case& c : cases) EXPECT_EQ(evaluated(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Every function token in both flavours, the spellings that are no token, and nesting inside a
// {random,...}, which stays as written but is still scanned first like any other function.
TEST(FunctionTokens, EveryTokenInBothFlavours) {
    // Points the shortener at port 1, so every Hub tinyUrl in the table fails and gives its url
    // back unchanged; the 5 second timeout bounds each attempt.
    ShortenerSettings s;
    s.apiUrl = QStringLiteral("http://127.0.0.1:1/api-create.php");  // nobody listens: the url itself
    s.timeoutSeconds = 5;
    SetShortenerSettings(s);
    struct Case {
        const char* in;
        const char* hub;
        const char* editor;  // nullptr: as in the hub
    } cases[] = {
        {"{left,2,abc}", "ab", nullptr},
        {"{mid,1,1,abc}", "b", nullptr},
        {"{right,2,abc}", "bc", nullptr},
        {"{random,1,9}", "{random,1,9}", nullptr},
        {"{field,2,a b}", "b", nullptr},
        {"{field2,2,;,a;b}", "b", nullptr},
        {"{first,ab cd}", "ab", nullptr},
        {"{last,ab cd}", "cd", nullptr},
        {"{urlencode,a \u00e9,}", "a%20\u00e9%2C", "a%20%C3%A9,"},
        {"{urlEncode,a \u00e9,}", "a%20\u00e9%2C", "a%20%C3%A9,"},
        {"{hulaencode,A b}", "a-b", nullptr},
        {"{riduEncode,A b}", "a-b", nullptr},
        {"{lower,AB}", "ab", nullptr},
        {"{upper,ab}", "AB", nullptr},
        {"{capitalize,aB}", "Ab", nullptr},
        {"{default,,x}", "x", nullptr},
        {"{if,1,a,b}", "a", nullptr},
        {"{compare,a,a}", "1", nullptr},
        {"{contains,abc,b}", "1", nullptr},
        {"{tinyUrl,http://x}", "http://x", "{tinyUrl,http://x}"},
        // Names are matched with their case, and only with the comma.
        {"{Left,2,abc}", "{Left,2,abc}", nullptr},
        {"{UPPER,ab}", "{UPPER,ab}", nullptr},
        {"{URLENCODE,a b}", "{URLENCODE,a b}", nullptr},
        {"{hulaEncode,A}", "{hulaEncode,A}", nullptr},
        {"{riduencode,A}", "{riduencode,A}", nullptr},
        {"{tinyurl,x}", "{tinyurl,x}", nullptr},
        {"{upper}", "{upper}", nullptr},
        {"{upper x}", "{upper x}", nullptr},
        {"{field2x,1,a}", "{field2x,1,a}", nullptr},
        // Nested in others.
        {"{upper,{random,1,2}}", "{RANDOM,1,2}", nullptr},
        {"{upper,{random,1}{lower,X}}", "{RANDOM,1x}", nullptr},
        {"{upper,{x}{lower,X}}", "{Xx}", nullptr},
        {"{left,3,{random,1,2}} {lower,A}", "{ra} a", nullptr},
        {"{if,{tinyUrl,u},y,n}", "y", "{if,{tinyUrl,u},y,n}"},
        {"{urlencode,{upper,\u00e9 x}}", "\u00c9%20X", "%C3%89%20X"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(evaluated(in, TokenFlavor::Hub), QString::fromUtf8(c.hub)) << c.in;
        // Editor differs from Hub in two ways. Its urlencode encodes UTF-8 bytes and keeps the
        // comma, while Hub leaves é as it is and encodes the comma. It also leaves tinyUrl as
        // written.
        EXPECT_EQ(evaluated(in, TokenFlavor::Editor), QString::fromUtf8(c.editor ? c.editor : c.hub)) << c.in;
    }
    // Restores the default settings this test changed.
    SetShortenerSettings(ShortenerSettings{});
}

TEST(FunctionTokens, EditorFlavorDiffers) {
    EXPECT_EQ(evaluated(QString::fromUtf8("{urlencode,a b\u00e9}"), TokenFlavor::Editor), QString("a%20b%C3%A9"));
    EXPECT_EQ(evaluated(QString::fromUtf8("{urlencode,a b\u00e9}"), TokenFlavor::Hub),
              QString::fromUtf8("a%20b\u00e9"));
    EXPECT_EQ(evaluated("{tinyUrl,http://x}", TokenFlavor::Editor), QString("{tinyUrl,http://x}"));
    // In Editor the inner tinyUrl stays as text, and the outer upper still applies to that text.
    EXPECT_EQ(evaluated("{upper,{tinyUrl,x}}", TokenFlavor::Editor), QString("{TINYURL,X}"));
}

// Builds 200 alternating levels with upper at the even levels and lower at the odd ones. The
// innermost (i=0) is upper and the outermost (i=199) is lower, so evaluation from the inside out
// ends with "abc".
TEST(FunctionTokens, DeepNestingIsEvaluatedInnermostFirst) {
    QString text = "abc";
    for (int i = 0; i < 200; ++i) text = (i % 2 ? "{lower," : "{upper,") + text + "}";
    EvaluateFunctionTokens(text);
    EXPECT_EQ(text, QString("abc"));
}

// No depth limit: nesting of any depth gives the same result as shallow nesting, and text
// before and after the nest is left as it is.
TEST(FunctionTokens, NestingOfAnyDepthIsEvaluatedCompletely) {
    // At both depths the outer {x} is not a function and stays, the nest becomes X, and the
    // trailing {lower,B} becomes b.
    for (const int depth : {600, 2000}) {
        QString text = "a {x} ";
        for (int i = 0; i < depth; ++i) text += "{upper,";
        text += "x";
        for (int i = 0; i < depth; ++i) text += "}";
        text += " {lower,B}";
        EvaluateFunctionTokens(text);
        EXPECT_EQ(text, QString("a {x} X b")) << depth;
    }
    // Alternates 1500 levels of {default, ,...} and {if,1,...}. The closing loop pairs each close
    // with its level: the innermost if gets ",no}" and becomes {if,1,abc,no}, which gives abc, and
    // the default around it gets "}" and becomes {default, ,abc}, which gives abc. Every level
    // therefore yields abc, and left,2 gives ab.
    QString mixed = "{left,2,";
    for (int i = 0; i < 1500; ++i) mixed += i % 2 ? "{if,1," : "{default, ,";
    mixed += "abc";
    for (int i = 0; i < 1500; ++i) mixed += i % 2 ? "}" : ",no}";  // the innermost closes first
    mixed += "}";
    EvaluateFunctionTokens(mixed);
    EXPECT_EQ(mixed, QString("ab"));
}

TEST(FunctionTokens, RandomTextsEndWithoutHarm) {
    // Pieces of tokens thrown together: every text must be evaluated to an end (run under the
    // sanitizers, this also checks every index stays inside the text).
    const char* const pieces[] = {
        "{left,",       "{mid,",       "{right,",   "{field,",     "{field2,", "{first,", "{last,",
        "{if,",         "{default,",   "{compare,", "{contains,",  "{upper,",  "{lower,", "{capitalize,",
        "{hulaencode,", "{urlencode,", "{random,",  "{",           "}",        ",",       " ",
        "-1",           "0",           "2",         "99999999999", "a",        "_",       ";",
        "\\",           "/",           "{x}"};
    // The fixed seed makes the 3000 texts the same on every run; each has 1 to 23 pieces, since
    // the bounded upper limit is exclusive.
    QRandomGenerator gen(1234);
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int n = int(gen.bounded(1, 24));
        for (int k = 0; k < n; ++k) text += QString::fromLatin1(pieces[gen.bounded(int(std::size(pieces)))]);
        // Alternates the flavours and checks nothing about the result: the test only needs every
        // call to return.
        EvaluateFunctionTokens(text, i % 2 ? TokenFlavor::Hub : TokenFlavor::Editor);
    }
}

TEST(Encoders, UrlEncodeAndUpperCase) {
    EXPECT_EQ(UrlEncode("a b&c"), QString("a%20b%26c"));
    EXPECT_EQ(UrlEncode("x-y_z"), QString("x-y_z"));
    // UrlEncode is the Hub form, which leaves é unencoded.
    EXPECT_EQ(UrlEncode(QString::fromUtf8("\u00e9\u20ac")), QString::fromUtf8("\u00e9%20AC"));
    EXPECT_EQ(tamsel::urlEncodeUtf8(QString::fromUtf8(" /,\u00e9.~")), QString("%20%2F,%C3%A9.~"));
    // ß has no single-character upper case and stays as it is, while the ASCII letters are raised.
    EXPECT_EQ(ToUpperInvariant(QString::fromUtf8("stra\u00dfe i")), QString::fromUtf8("STRA\u00dfE I"));
    const QString longText(2048, 'a');
    // A text of 2048 characters comes back unchanged, while one of 2047 is upper-cased, so 2047 is
    // the longest text that is converted.
    EXPECT_EQ(ToUpperInvariant(longText), longText);
    EXPECT_EQ(ToUpperInvariant(QString(2047, 'a')), QString(2047, 'A'));
    EXPECT_EQ(ToUpperInvariant(QString()), QString());
}

TEST(StandardTokens, DateAndTimeValues) {
    const std::time_t t = localTime(2025, 9, 1, 14, 5, 9);
    TokenMap m;
    AddStandardTokensAt(m, t);
    const std::pair<const char*, const char*> expected[] = {
        {"%d", "250901"},
        {"%Y", "2025"},
        {"%y", "25"},
        {"%m", "09"},
        {"%b", "Sep"},
        {"%B", "September"},
        {"%a", "Mon"},
        {"%A", "Monday"},
        {"%D", "01"},
        {"%W", "35"},
        {"%t", "140509"},
        {"%H", "14"},
        {"%I", "02"},
        {"%j", "244"},
        {"%p", "PM"},
        {"%M", "05"},
        {"%S", "09"},
        {"%x", "09/01/25"},
        {"%X", "14:05:09"},
        {"%l", "Monday, September 01, 2025 14:05:09"},
        {"%L", "Monday, September 01, 2025"},
        {"{yearNow}", "2025"},
        {"{monthNow}", "09"},
        {"{dayNow}", "01"},
        {"{date}", "20250901"},
        {"{dateNow}", "20250901"},
        {"{timeNow}", "140509"},
        {"{hourNow}", "14"},
        {"{hour}", "14"},
        {"{dateLess8h}", "2025-09-01"},
    };
    for (const auto& [k, v] : expected) EXPECT_EQ(m.value(k), QString(v)) << k;
    // Only presence is checked for %z, because the zone offset depends on the machine.
    EXPECT_TRUE(m.contains("%z"));
}

TEST(StandardTokens, EightHoursEarlierAndEnUsForms) {
    // 03:00 on 2 September minus 8 hours is 23:00 on 1 September, so the Less8h tokens give the
    // 1st while dateNow gives the 2nd.
    const std::time_t t = localTime(2025, 9, 2, 3, 0, 0);
    TokenMap m;
    AddStandardTokensAt(m, t);
    EXPECT_EQ(m.value("{dateLess8h}"), QString("2025-09-01"));
    EXPECT_EQ(m.value("{dayLess8h}"), QString("01"));
    EXPECT_EQ(m.value("{dateNow}"), QString("20250902"));
    SetTokenTimeLocale(TokenTimeLocale::EnUs);
    TokenMap us;
    AddStandardTokensAt(us, t);
    // The Classic locale is restored before any check, so a failing expectation cannot leave EnUs
    // set for later tests; the EnUs forms drop leading zeros and use 12-hour time.
    SetTokenTimeLocale(TokenTimeLocale::Classic);
    EXPECT_EQ(us.value("%x"), QString("9/2/2025"));
    EXPECT_EQ(us.value("%X"), QString("3:00:00 AM"));
    EXPECT_EQ(us.value("%l"), QString("Tuesday, September 2, 2025 3:00:00 AM"));
    EXPECT_EQ(us.value("%L"), QString("Tuesday, September 2, 2025"));
    // The machine's locale does not change the forms.
    const char* old = std::setlocale(LC_TIME, nullptr);
    // setlocale's returned string may be overwritten by the next call, so the name is copied
    // before LC_TIME is changed, and it is restored from that copy.
    const std::string keep = old ? old : "C";
    std::setlocale(LC_TIME, "C.UTF-8");
    TokenMap again;
    AddStandardTokensAt(again, t);
    std::setlocale(LC_TIME, keep.c_str());
    EXPECT_EQ(again.value("%A"), QString("Tuesday"));
    // A result longer than 127 characters is empty.
    std::tm tm{};
    // A format whose result would exceed 127 characters gives an empty result.
    EXPECT_EQ(FormatTokenTime(QString(128, 'x'), tm, TokenTimeLocale::Classic), QString());
}

TEST(StandardTokens, FoldersComputerAndEventValues) {
    EventValues ev;
    ev.printTemplateName = "Strip";
    ev.eventName = "Party";
    // Index 4 is reported as {eventString5}: the token number is the index plus one.
    ev.eventStrings[4] = "five";
    ev.printCounter = 0;
    SetEventValues(ev);
    TokenMap hub;
    AddStandardTokens(hub);
    EXPECT_EQ(hub.value("{documents}"), tamsel::documentsFolder());
    EXPECT_FALSE(hub.value("{documents}").endsWith('/'));
    EXPECT_EQ(hub.value("{computerName}"), tamsel::computerName());
    EXPECT_EQ(hub.value("{eventName}"), QString("Party"));
    EXPECT_EQ(hub.value("{eventString5}"), QString("five"));
    EXPECT_EQ(hub.value("{printTemplateName}"), QString("Strip"));
    // With printCounter 0, printQuotaUsed is 1; with 12 it is 0, as checked below.
    EXPECT_EQ(hub.value("{printQuotaUsed}"), QString("1"));
    EXPECT_EQ(hub.value("{eventPrintCounter}"), QString("0"));
    ev.printCounter = 12;
    SetEventValues(ev);
    TokenMap hub2;
    AddStandardTokens(hub2);
    EXPECT_EQ(hub2.value("{printQuotaUsed}"), QString("0"));
    EXPECT_EQ(hub2.value("{eventPrintCounter}"), QString("12"));

    TokenMap editor;
    // The Editor flavour leaves out the date and event tokens listed below but still has yearNow.
    AddStandardTokens(editor, TokenFlavor::Editor);
    for (const char* k : {"{date}", "{dateNow}", "{eventName}", "{eventString1}", "{printQuotaUsed}",
                          "{eventPrintCounter}", "{printTemplateName}"})
        EXPECT_FALSE(editor.contains(k)) << k;
    EXPECT_TRUE(editor.contains("{yearNow}"));
    // Resets the shared event values for later tests.
    SetEventValues(EventValues{});
}

TEST(StandardTokens, ExpandTextTokensTwoPassesThenFunctions) {
    const std::time_t t = localTime(2025, 9, 1, 14, 5, 9);
    TokenMap m;
    AddStandardTokensAt(m, t);
    m["{ipadName}"] = "Booth {yearNow}";
    m["{deep}"] = "{ipadName}";
    QString text = "{upper,{ipadName}} %d {left,4,{deep}}";
    // The map is applied twice and the functions are evaluated afterwards. The first pass gives
    // "Booth {yearNow}", 250901 and {ipadName}, and the second resolves those two. Upper then
    // gives BOOTH 2025, and left,4 of "Booth 2025" gives Boot.
    ExpandTextTokens(m, text);
    EXPECT_EQ(text, QString("BOOTH 2025 250901 Boot"));
    QString plain = "{lower,ABC}";
    // An empty map still evaluates the function tokens.
    ExpandTextTokens(TokenMap{}, plain);
    EXPECT_EQ(plain, QString("abc"));
    QString unknown = "{notAKey} {yearNow}";
    ExpandTextTokens(m, unknown);
    // A key missing from the map stays as written.
    EXPECT_EQ(unknown, QString("{notAKey} 2025"));
}

TEST_F(ShortenUrlTest, ReturnsTheServicesLink) {
    server.reply(200, "https://tinyurl.com/abc12");
    // The url goes out comma-encoded in UTF-8 bytes, so the space becomes %20 and é becomes
    // %C3%A9, as the request line checked below shows.
    EXPECT_EQ(ShortenUrl("https://example.com/a b?x=1&y=\u00e9"), QString("https://tinyurl.com/abc12"));
    const QByteArray req = server.lastRequest();
    EXPECT_TRUE(
        req.startsWith("GET /api-create.php?url=https%3A%2F%2Fexample.com%2Fa%20b%3Fx%3D1%26y%3D%C3%A9 HTTP/1.1"))
        << req.constData();
    EXPECT_TRUE(req.contains("User-Agent: Tamsel Systems User Agent v1.0\r\n"));

    server.reply(200, "http://tinyurl.com/xyz");
    EXPECT_EQ(ShortenUrl("https://example.com/"), QString("https://tinyurl.com/xyz"));
}

TEST_F(ShortenUrlTest, AsksWithoutCachesAndWithCommasEncoded) {
    server.reply(200, "https://tinyurl.com/c");
    EXPECT_EQ(ShortenUrl("https://example.com/a,b~c"), QString("https://tinyurl.com/c"));
    const QByteArray req = server.lastRequest();
    // The comma becomes %2C and the tilde stays as it is.
    EXPECT_TRUE(req.startsWith("GET /api-create.php?url=https%3A%2F%2Fexample.com%2Fa%2Cb~c HTTP/1.1\r\n"))
        << req.constData();
    EXPECT_TRUE(req.contains("\r\nCache-Control: no-cache\r\n")) << req.constData();
    EXPECT_TRUE(req.contains("\r\nPragma: no-cache\r\n")) << req.constData();

    // An address that already has a query gets the url as one more parameter.
    ShortenerSettings s = GetShortenerSettings();
    // An existing query means the url parameter is added with & instead of ?.
    s.apiUrl += "?format=plain";
    SetShortenerSettings(s);
    EXPECT_EQ(ShortenUrl("https://example.com/"), QString("https://tinyurl.com/c"));
    EXPECT_TRUE(
        server.lastRequest().startsWith("GET /api-create.php?format=plain&url=https%3A%2F%2Fexample.com%2F HTTP/1.1"))
        << server.lastRequest().constData();
}

TEST_F(ShortenUrlTest, FailuresGiveTheUrlBack) {
    const QString url = "https://example.com/page";
    // A status other than 200 gives the url back even when the body is a link.
    server.reply(500, "https://tinyurl.com/abc");
    EXPECT_EQ(ShortenUrl(url), url);
    server.reply(200, "Error");
    EXPECT_EQ(ShortenUrl(url), url);
    server.reply(200, " https://tinyurl.com/abc");  // not trimmed: no link
    EXPECT_EQ(ShortenUrl(url), url);
    ShortenerSettings s = GetShortenerSettings();
    // A refused connection gives the url back.
    s.apiUrl = "http://127.0.0.1:1/api-create.php";  // nobody listens
    SetShortenerSettings(s);
    EXPECT_EQ(ShortenUrl(url), url);
    // An address with a non-http scheme gives the url back as well.
    s.apiUrl = "file:///etc/passwd";
    SetShortenerSettings(s);
    EXPECT_EQ(ShortenUrl(url), url);
    // A reply longer than any link the service gives is no link.
    s = ShortenerSettings{};
    s.apiUrl = QStringLiteral("http://127.0.0.1:%1/api-create.php").arg(server.port());
    s.timeoutSeconds = 5;
    SetShortenerSettings(s);
    // The prefix has 20 characters, so this reply is 20 + 65517 = 65537 bytes, one over the 65536
    // accepted; the next reply is exactly 65536 bytes and is returned whole.
    server.reply(200, "https://tinyurl.com/" + QByteArray(64 * 1024 - 19, 'a'));  // one byte over
    EXPECT_EQ(ShortenUrl(url), url);
    server.reply(200, "https://tinyurl.com/" + QByteArray(64 * 1024 - 20, 'a'));
    EXPECT_EQ(ShortenUrl(url).size(), 64 * 1024);
}

TEST_F(ShortenUrlTest, ViewerLinksGetTheProductHost) {
    server.reply(200, "https://tinyurl.com/v1");
    const ShortenerSettings d;
    // A viewer link on either product host gets the service's short path on that same host.
    EXPECT_EQ(ShortenUrl("https://" + d.productHost1 + "/viewer?id=42"), "https://" + d.productHost1 + "/v1");
    EXPECT_EQ(ShortenUrl("https://" + d.productHost2 + "/viewer?id=42"), "https://" + d.productHost2 + "/v1");
    // With SetMap2TamselDidav set, links on productHost1 come back on productHost2, while other
    // hosts still get the service's own link.
    SetMap2TamselDidav(true);
    EXPECT_EQ(ShortenUrl("https://" + d.productHost1 + "/viewer?id=42"), "https://" + d.productHost2 + "/v1");
    EXPECT_EQ(ShortenUrl("https://other.example/viewer?id=42"), QString("https://tinyurl.com/v1"));
}

TEST_F(ShortenUrlTest, TinyUrlTokenInTheHub) {
    server.reply(200, "https://tinyurl.com/t");
    // In the Hub flavour tinyUrl is sent through ShortenUrl to this fixture's server, and the text
    // around it is kept.
    EXPECT_EQ(evaluated("Link: {tinyUrl,https://example.com/x}!"), QString("Link: https://tinyurl.com/t!"));
}
