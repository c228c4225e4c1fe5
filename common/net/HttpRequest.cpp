/*
 * Parses an HTTP request head from a buffer that grows between calls. scan resumes where it
 * stopped, cuts complete lines by the configured framing, takes the first as the request line and
 * passes later ones to headerLine. It stops at the first blank line, which records where the body
 * starts. Once Complete or Failed, the state stays.
 */
#include "common/net/HttpRequest.h"

#include <QByteArray>
#include <cstring>

namespace tamsel::net {

namespace {
constexpr std::size_t npos = std::string_view::npos;
}  // namespace

// CR and LF count as blanks, so trimming also drops a CR left at a line's end.
bool IsHttpBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimHttpBlanks(std::string_view s) {
    while (!s.empty() && IsHttpBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsHttpBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters fold; every other byte must match exactly.
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

HttpRequestHead::HttpRequestHead(HttpHeadRules rules) : rules_(rules) {}

// Moves only the scan positions; the line count, state, headers and length keep their values.
void HttpRequestHead::startAt(std::size_t offset) { lineStart_ = pos_ = offset; }

HttpRequestHead::State HttpRequestHead::fail(Error e) {
    error_ = e;
    state_ = State::Failed;
    return state_;
}

bool HttpRequestHead::headerLine(std::string_view line, bool whole) {
    const std::size_t colon = line.find(':');
    if (colon == npos || colon == 0) {
        if (rules_.strictHeaders) {
            fail(Error::HeaderName);
            return false;
        }
        return true;  // no header: passed over
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimHttpBlanks(line.substr(colon + 1));
    if (value.empty() && rules_.strictHeaders) {
        errorHeader_.assign(name);
        fail(Error::HeaderValue);
        return false;
    }
    if (EqualsNoCase(name, "Content-length")) {
        bool ok = false;
        const qint64 v = QByteArray(value.data(), qsizetype(value.size())).toLongLong(&ok);
        // A value that does not parse or is not positive counts as 0; a later Content-Length line
        // replaces an earlier one.
        contentLength_ = ok && v > 0 ? v : 0;
    }
    // A partial line from judgeOpenLine is checked and may set the length, but is never stored.
    if (whole && rules_.keepHeaders) headers_.push_back({std::string(name), std::string(value)});
    return true;
}

HttpRequestHead::State HttpRequestHead::ended(std::size_t bodyStart) {
    bodyStart_ = bodyStart;
    // With a body limit set, head and announced body must fit: a body at 200 with length 900
    // against a limit of 1000 fails.
    if (rules_.maxRequestBytes > 0 && contentLength_ > 0 &&
        std::int64_t(bodyStart_) + contentLength_ > std::int64_t(rules_.maxRequestBytes))
        return fail(Error::TooLarge);
    state_ = State::Complete;
    return state_;
}

HttpRequestHead::State HttpRequestHead::scan(std::string_view received) {
    // Offsets carry over between calls, so received must be the same buffer grown, not only its
    // new bytes.
    if (state_ != State::NeedMore) return state_;
    const char* b = received.data();
    const std::size_t size = received.size();
    const bool crlf = rules_.framing == HttpHeadRules::Framing::CrLf;
    const bool trimmed = rules_.framing == HttpHeadRules::Framing::LfTrimmed;
    for (;;) {
        // The next line end: LF, or with CrLf framing a CR LF.
        std::size_t nlAt = npos;
        while (pos_ < size) {
            const void* nl = std::memchr(b + pos_, '\n', size - pos_);
            if (!nl) {
                pos_ = size;
                break;
            }
            const std::size_t at = std::size_t(static_cast<const char*>(nl) - b);
            pos_ = at + 1;
            // With CrLf framing an LF without a CR of the same line before it stays inside the
            // line, and the search goes on.
            if (!crlf || (at > lineStart_ && b[at - 1] == '\r')) {
                nlAt = at;
                break;
            }
        }
        if (nlAt == npos) break;
        std::string_view raw(b + lineStart_, nlAt - lineStart_);
        if (crlf) raw.remove_suffix(1);  // the CR
        const std::size_t next = nlAt + 1;
        lineStart_ = next;
        const bool first = lines_ == 0;
        const bool afterCr = prevEndedInCr_;
        prevEndedInCr_ = !raw.empty() && raw.back() == '\r';
        if (trimmed && raw.empty()) continue;  // LFs in a row separate once
        // Skipped lines are not counted, so under LfTrimmed empty lines before the request line
        // vanish and only a line of blanks, such as a lone CR, ends the head.
        ++lines_;
        bool blank;
        switch (rules_.framing) {
        case HttpHeadRules::Framing::CrLf: blank = raw.empty(); break;
        // Lines here keep a trailing CR; "\r" is blank only after a line that also ended in CR:
        // "Host: x\r\n\r\n" ends the head, "Host: x\n\r\n" does not.
        case HttpHeadRules::Framing::CrLfOrLf: blank = raw.empty() || (raw == "\r" && afterCr); break;
        default: blank = TrimHttpBlanks(raw).empty(); break;
        }
        if (first) {
            requestLineSeen_ = true;
            requestLine_.assign(trimmed ? TrimHttpBlanks(raw) : raw);
            // An empty first line is the request line only; a second one ends the head.
            continue;
        }
        if (blank) return ended(next);
        if (!headerLine(trimmed ? TrimHttpBlanks(raw) : raw, true)) return state_;
    }
    // The head limit is measured on the whole buffer given, and only while no blank line has been
    // found.
    if (rules_.maxHeadBytes > 0 && size > rules_.maxHeadBytes) return fail(Error::TooLarge);
    return State::NeedMore;
}

HttpRequestHead::State HttpRequestHead::judgeOpenLine(std::string_view received) {
    if (scan(received) != State::NeedMore) return state_;
    // Once the request line is in, the unfinished tail is tried as a header without being kept, so
    // strict rules can fail it before its LF arrives.
    if (requestLineSeen_ && lineStart_ < received.size()) {
        const std::string_view line = TrimHttpBlanks(received.substr(lineStart_));
        if (!line.empty() && !headerLine(line, false)) return state_;
    }
    return state_;
}

bool HttpRequestHead::splitRequestLine(std::string_view* method, std::string_view* target,
                                       std::string_view* version) const {
    const std::string_view line = requestLine_;
    const std::size_t sp1 = line.find(' ');
    // Splits at the first two spaces: "GET /a HTTP/1.1" gives "GET", "/a", "HTTP/1.1"; further
    // spaces stay in the version.
    const std::size_t sp2 = sp1 == npos ? npos : line.find(' ', sp1 + 1);
    if (sp1 == npos || sp2 == npos) return false;
    if (method) *method = line.substr(0, sp1);
    if (target) *target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (version) *version = line.substr(sp2 + 1);
    return true;
}

std::string_view HttpRequestHead::header(std::string_view name) const {
    for (const Header& h : headers_)
        if (EqualsNoCase(h.name, name)) return h.value;
    return {};
}

}  // namespace tamsel::net
