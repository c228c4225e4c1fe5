// The head of one HTTP request as its bytes arrive: the request line, the header lines, the
// Content-Length and where the body starts. Bytes in, state out; no socket. The caller keeps
// the bytes and hands all of them received so far to scan() after each read (the buffer may
// move between calls; only offsets are kept, and copies of the request line and headers).
//
// The servers of the suite read heads in three dialects, kept as rules:
//   Framing::CrLf        lines end at CR LF (a bare LF is part of the line); the head ends at
//                        an empty line (the sign-in listener).
//   Framing::CrLfOrLf    lines end at LF (the line keeps a CR before it); the head ends at
//                        CR LF CR LF or at LF LF (the sync server).
//   Framing::LfTrimmed   lines end at LF and are trimmed of blanks; LFs in a row separate once;
//                        the head ends at a line of blanks (the hub's upload port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel::net {

// The blanks of a request's lines: space, tab, CR, LF, vertical tab, form feed.
bool IsHttpBlank(char c);
std::string_view TrimHttpBlanks(std::string_view s);
// ASCII letters compared without case (header names).
bool EqualsNoCase(std::string_view a, std::string_view b);

struct HttpHeadRules {
    enum class Framing { CrLf, CrLfOrLf, LfTrimmed };
    Framing framing = Framing::CrLf;
    // The head must end within this many bytes: once more have arrived without its end, the
    // request fails (Error::TooLarge). 0: no bound.
    std::size_t maxHeadBytes = 0;
    // The head and the body its Content-Length declares must fit within this many bytes
    // (Error::TooLarge once the head has ended). 0: no bound.
    std::size_t maxRequestBytes = 0;
    // Header lines need a name before a colon and a value after it (else Error::HeaderName or
    // Error::HeaderValue).
    bool strictHeaders = false;
    // Copies of the header lines are kept for headers() and header(); a server that bounds what
    // a request holds in memory and needs only the Content-Length turns this off.
    bool keepHeaders = true;
};

class HttpRequestHead {
public:
    enum class State { NeedMore, Complete, Failed };
    enum class Error { None, TooLarge, HeaderName, HeaderValue };
    struct Header {
        std::string name;
        std::string value;  // trimmed
    };

    explicit HttpRequestHead(HttpHeadRules rules = {});
    // The request begins at this offset of the received bytes (after a byte-order mark, say).
    void startAt(std::size_t offset);

    // Scans what has arrived since the last call (received: every byte so far).
    State scan(std::string_view received);
    // A pause: a header line cut by it is judged as it stands (strict rules only).
    State judgeOpenLine(std::string_view received);

    State state() const { return state_; }
    Error error() const { return error_; }
    // The header whose value is missing (Error::HeaderValue).
    const std::string& errorHeader() const { return errorHeader_; }

    // The first line has ended.
    bool requestLineSeen() const { return requestLineSeen_; }
    // The request line without its line end (CrLfOrLf: a CR before the LF stays; LfTrimmed:
    // trimmed).
    const std::string& requestLine() const { return requestLine_; }
    // The request line as "METHOD TARGET VERSION": false unless it has two blanks.
    bool splitRequestLine(std::string_view* method, std::string_view* target, std::string_view* version) const;

    const std::vector<Header>& headers() const { return headers_; }
    // The value of the first header of that name (any case), empty when there is none.
    std::string_view header(std::string_view name) const;
    // The Content-Length header as a positive number; 0 when it is missing, 0 or not a number.
    std::int64_t contentLength() const { return contentLength_; }
    // Offset of the body's first byte in the received bytes (once Complete).
    std::size_t bodyStart() const { return bodyStart_; }

private:
    State fail(Error e);
    // False (and Failed) for an invalid header line; whole: the line has ended (it is kept).
    bool headerLine(std::string_view line, bool whole);
    State ended(std::size_t bodyStart);

    HttpHeadRules rules_;
    State state_ = State::NeedMore;
    Error error_ = Error::None;
    std::string errorHeader_;
    std::size_t lineStart_ = 0;
    std::size_t pos_ = 0;
    bool prevEndedInCr_ = false;
    std::size_t lines_ = 0;
    bool requestLineSeen_ = false;
    std::string requestLine_;
    std::vector<Header> headers_;
    std::int64_t contentLength_ = 0;
    std::size_t bodyStart_ = 0;
};

}  // namespace tamsel::net
