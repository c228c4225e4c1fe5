// The shared HTTP request head reader and reply builder: each of the three dialects the servers
// read (CR LF framing of the sign-in listener, CR LF or LF of the sync server, trimmed LF lines
// of the hub's upload port) on whole and cut heads, the limits, the header checks; and the
// reply bytes.
#include "common/net/HttpReply.h"
#include "common/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <string>

using tamsel::net::BuildHttpReply;
using tamsel::net::HttpHeadRules;
using tamsel::net::HttpRequestHead;

namespace {

using F = HttpHeadRules::Framing;
using S = HttpRequestHead::State;
using E = HttpRequestHead::Error;

// Everything one scan exposes, in one comparable value, so each case needs a single EXPECT_EQ.
struct Outcome {
    S state;
    E error;
    std::string requestLine;
    std::size_t bodyStart;
    std::int64_t contentLength;
    std::string errorHeader;
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print both outcomes field by field when a case fails.
std::ostream& operator<<(std::ostream& o, const Outcome& x) {
    return o << "state " << int(x.state) << " error " << int(x.error) << " line [" << x.requestLine << "] body "
             << x.bodyStart << " length " << x.contentLength << " header [" << x.errorHeader << "]";
}

// bodyStart is read only from a complete head, so heads that need more or failed show 0.
Outcome outcomeOf(const HttpRequestHead& h) {
    return {h.state(),         h.error(),      h.requestLine(), h.state() == S::Complete ? h.bodyStart() : 0,
            h.contentLength(), h.errorHeader()};
}

// A bound of 0 means unbounded, as the cases using these defaults show; strict turns on the header
// name and value checks.
HttpHeadRules rules(F framing, std::size_t maxHead = 0, std::size_t maxRequest = 0, bool strict = false) {
    HttpHeadRules r;
    r.framing = framing;
    r.maxHeadBytes = maxHead;
    r.maxRequestBytes = maxRequest;
    r.strictHeaders = strict;
    return r;
}

}  // namespace

TEST(HttpRequestHead, HeadsOfEachDialectWholeAndByteByByte) {
    struct Case {
        const char* name;
        HttpHeadRules rules;
        std::string bytes;
        Outcome want;
    };
    const HttpHeadRules crlf = rules(F::CrLf);
    const HttpHeadRules either = rules(F::CrLfOrLf);
    // A head plus its body may total at most 1000 bytes, with the header checks on.
    const HttpHeadRules hub = rules(F::LfTrimmed, 0, 1000, true);
    // Worked example for the first case: "GET /?code=1 HTTP/1.1\r\n" is 23 bytes, "Host: x\r\n"
    // brings it to 32, and the empty line ends the head at 34, where the body starts.
    const std::vector<Case> cases = {
        // CR LF framing: a bare LF is part of a line and ends nothing.
        {"crlf: a browser's GET",
         crlf,
         "GET /?code=1 HTTP/1.1\r\nHost: x\r\n\r\n",
         {S::Complete, E::None, "GET /?code=1 HTTP/1.1", 34, 0, ""}},
        {"crlf: LF LF is no end", crlf, "GET / HTTP/1.1\n\n", {S::NeedMore, E::None, "", 0, 0, ""}},
        {"crlf: a bare LF inside the request line",
         crlf,
         "GET /a\nb HTTP/1.1\r\n\r\n",
         {S::Complete, E::None, "GET /a\nb HTTP/1.1", 21, 0, ""}},
        {"crlf: CR CR LF CR LF",
         crlf,
         "GET / HTTP/1.1\r\r\n\r\n",
         {S::Complete, E::None, "GET / HTTP/1.1\r", 19, 0, ""}},
        {"crlf: an empty first line is the request line", crlf, "\r\n\r\n", {S::Complete, E::None, "", 4, 0, ""}},
        {"crlf: LF after CR LF is no end",
         crlf,
         "GET / HTTP/1.1\r\n\n\r\n",
         {S::NeedMore, E::None, "GET / HTTP/1.1", 0, 0, ""}},
        {"crlf: headers are not judged",
         crlf,
         "GET / HTTP/1.1\r\nno colon\r\n: x\r\n\r\n",
         {S::Complete, E::None, "GET / HTTP/1.1", 33, 0, ""}},
        // CR LF CR LF or LF LF; the request line keeps its CR.
        {"either: CR LF CR LF",
         either,
         "GET /a HTTP/1.1\r\nHost: x\r\n\r\nrest",
         {S::Complete, E::None, "GET /a HTTP/1.1\r", 28, 0, ""}},
        {"either: LF LF", either, "GET /a\n\n", {S::Complete, E::None, "GET /a", 8, 0, ""}},
        {"either: CR LF LF", either, "GET /a\r\n\n", {S::Complete, E::None, "GET /a\r", 9, 0, ""}},
        {"either: LF CR LF is no end", either, "GET /a\n\r\n", {S::NeedMore, E::None, "GET /a", 0, 0, ""}},
        {"either: LF LF at the start", either, "\n\nGET /a", {S::Complete, E::None, "", 2, 0, ""}},
        {"either: one LF at the start", either, "\nGET /a\r\n", {S::NeedMore, E::None, "", 0, 0, ""}},
        {"either: no line end yet", either, "GET /a HTTP/1.1", {S::NeedMore, E::None, "", 0, 0, ""}},
        // Trimmed LF lines with header checks and the size of head and body.
        {"hub: POST with a length",
         hub,
         "POST /status.php HTTP/1.1\r\nContent-length: 7\r\n\r\n{\"a\":1}",
         {S::Complete, E::None, "POST /status.php HTTP/1.1", 48, 7, ""}},
        {"hub: LFs in a row separate once",
         hub,
         "POST /a HTTP/1.1\n\nHost: h\n \nbody",
         {S::Complete, E::None, "POST /a HTTP/1.1", 28, 0, ""}},
        {"hub: leading LFs",
         hub,
         "\n\n  POST /a HTTP/1.1  \r\n\r\n",
         {S::Complete, E::None, "POST /a HTTP/1.1", 26, 0, ""}},
        {"hub: the last Content-length counts, any case",
         hub,
         "POST /a\r\nCONTENT-LENGTH: 9\r\ncontent-length: 3\r\n\r\nabc",
         {S::Complete, E::None, "POST /a", 49, 3, ""}},
        {"hub: a length that is no number",
         hub,
         "POST /a\r\nContent-length: x1\r\n\r\n",
         {S::Complete, E::None, "POST /a", 31, 0, ""}},
        {"hub: a negative length",
         hub,
         "POST /a\r\nContent-length: -5\r\n\r\n",
         {S::Complete, E::None, "POST /a", 31, 0, ""}},
        {"hub: header without a colon",
         hub,
         "POST /a\r\nHost h\r\n\r\n",
         {S::Failed, E::HeaderName, "POST /a", 0, 0, ""}},
        {"hub: header beginning with a colon",
         hub,
         "POST /a\r\n: x\r\n\r\n",
         {S::Failed, E::HeaderName, "POST /a", 0, 0, ""}},
        {"hub: header without a value",
         hub,
         "POST /a\r\nX-Thing: \t\r\n\r\n",
         {S::Failed, E::HeaderValue, "POST /a", 0, 0, "X-Thing"}},
        {"hub: head and body just fit",
         hub,
         "POST /a\r\nContent-length: 968\r\n\r\n",
         {S::Complete, E::None, "POST /a", 32, 968, ""}},
        {"hub: head and body too large",
         hub,
         "POST /a\r\nContent-length: 969\r\n\r\n",
         {S::Failed, E::TooLarge, "POST /a", 0, 969, ""}},
        // Head bounds.
        {"bound: the head ends within it",
         rules(F::CrLf, 20),
         "GET / HTTP/1.1\r\n\r\n",
         {S::Complete, E::None, "GET / HTTP/1.1", 18, 0, ""}},
        {"bound: the end is past it",
         rules(F::CrLf, 17),
         "GET / HTTP/1.1\r\n\r\n",
         {S::Complete, E::None, "GET / HTTP/1.1", 18, 0, ""}},
        {"bound: more than it without an end",
         rules(F::CrLfOrLf, 17),
         "GET / HTTP/1.1\r\nXY",
         {S::Failed, E::TooLarge, "GET / HTTP/1.1\r", 0, 0, ""}},
        {"bound: exactly it without an end",
         rules(F::CrLfOrLf, 18),
         "GET / HTTP/1.1\r\nXY",
         {S::NeedMore, E::None, "GET / HTTP/1.1\r", 0, 0, ""}},
    };
    // Each case runs twice: once on all its bytes, then on growing prefixes.
    for (const Case& c : cases) {
        HttpRequestHead whole(c.rules);
        whole.scan(c.bytes);
        EXPECT_EQ(outcomeOf(whole), c.want) << c.name;
        // The same head arriving one byte at a time, scanned after each (a failed head stays
        // failed; the bound is judged on what has arrived, so it may fail earlier than whole).
        HttpRequestHead pieces(c.rules);
        // Scanning stops at the first state other than NeedMore.
        for (std::size_t n = 1; n <= c.bytes.size() && pieces.state() == S::NeedMore; ++n)
            pieces.scan(std::string_view(c.bytes).substr(0, n));
        if (c.rules.maxHeadBytes == 0) {
            EXPECT_EQ(outcomeOf(pieces), c.want) << c.name << " (byte by byte)";
        }
    }
}

// judgeOpenLine checks the unfinished last line without storing it as a header. A value read so
// far sets the length (12). A name whose colon has not arrived yet, or a colon with nothing after
// it, fails under strict checks. Blanks alone wait.
TEST(HttpRequestHead, ALineCutByAPauseIsJudgedAsItStands) {
    struct Case {
        const char* name;
        std::string bytes;
        S state;
        std::int64_t contentLength;
    };
    const std::vector<Case> cases = {
        {"a header cut after its value", "POST /a\r\nContent-length: 12", S::NeedMore, 12},
        {"a header cut before its colon", "POST /a\r\nContent-le", S::Failed, 0},
        {"a header cut after its colon", "POST /a\r\nContent-length:", S::Failed, 0},
        {"the request line cut", "POST /a HT", S::NeedMore, 0},
        {"blanks only", "POST /a\r\n  ", S::NeedMore, 0},
    };
    for (const Case& c : cases) {
        HttpRequestHead h(rules(F::LfTrimmed, 0, 0, true));
        EXPECT_EQ(h.judgeOpenLine(c.bytes), c.state) << c.name;
        EXPECT_EQ(h.contentLength(), c.contentLength) << c.name;
        EXPECT_TRUE(h.headers().empty()) << c.name;  // a cut line is no header yet
    }
    // The cut line, once whole, is read again as it then stands.
    HttpRequestHead h(rules(F::LfTrimmed, 0, 0, true));
    const std::string head = "POST /a\r\nContent-length: 12";
    h.judgeOpenLine(head);
    // The next scan reads the completed line afresh, so the length becomes 123 and the header is
    // found without regard to case.
    EXPECT_EQ(h.scan(head + "3\r\n\r\n"), S::Complete);
    EXPECT_EQ(h.contentLength(), 123);
    ASSERT_EQ(h.headers().size(), 1u);
    EXPECT_EQ(h.header("content-LENGTH"), "123");
}

// The method runs up to the first blank and the target up to the second; the version is the rest,
// blanks included. Two blanks in a row give an empty target, and fewer than two blanks fail.
TEST(HttpRequestHead, TheRequestLineSplitsAtTwoBlanksAndTheStartMayBeLater) {
    struct Case {
        const char* line;
        bool ok;
        const char* method;
        const char* target;
        const char* version;
    };
    const std::vector<Case> cases = {
        {"GET /?code=x&state=y HTTP/1.1", true, "GET", "/?code=x&state=y", "HTTP/1.1"},
        {"GET / HTTP/1.1 extra", true, "GET", "/", "HTTP/1.1 extra"},
        {"GET  HTTP/1.1", true, "GET", "", "HTTP/1.1"},
        {"GET /", false, "", "", ""},
        {"GET", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        HttpRequestHead h(rules(F::CrLf));
        ASSERT_EQ(h.scan(std::string(c.line) + "\r\n\r\n"), S::Complete) << c.line;
        std::string_view m, t, v;
        EXPECT_EQ(h.splitRequestLine(&m, &t, &v), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(m, c.method) << c.line;
        EXPECT_EQ(t, c.target) << c.line;
        EXPECT_EQ(v, c.version) << c.line;
    }
    // A request after a byte-order mark: offsets stay those of the received bytes.
    HttpRequestHead h(rules(F::LfTrimmed));
    // Skips the three mark bytes. bodyStart is still counted from the buffer's start: 3 + "POST
    // /a\n" (8) + "\r\n" (2) gives 13.
    h.startAt(3);
    EXPECT_EQ(h.scan("\xEF\xBB\xBFPOST /a\n\r\nxyz"), S::Complete);
    EXPECT_EQ(h.requestLine(), "POST /a");
    EXPECT_EQ(h.bodyStart(), 13u);
}

// The status line drops the reason when it is empty. Headers follow as "Name: value" lines in the
// order given, then an empty line, then the body verbatim, NUL included: 14 + 2 + 1 gives the 17
// bytes of the first case.
TEST(HttpReply, StatusLineHeadersInOrderAndBody) {
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"no reason, no header, a 0 byte", BuildHttpReply(404, {}, {}, std::string_view("\0", 1)),
         std::string("HTTP/1.1 404\r\n\r\n\0", 17)},
        {"headers in the order given",
         BuildHttpReply(200, "OK", {{"Content-Type", "image/png"}, {"Content-Length", "3"}, {"Connection", "close"}},
                        "abc"),
         "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc"},
        {"a reason of two words, no body", BuildHttpReply(400, "Bad request", {{"Content-length", "0"}}),
         "HTTP/1.1 400 Bad request\r\nContent-length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}
