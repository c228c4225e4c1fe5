#include "hub/server/RequestReader.h"

#include "common/JsonDepth.h"
#include "common/net/HttpRequest.h"
#include "hub/server/BufferPool.h"

#include <QUtf8StringView>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

namespace tamsel::hub {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Lines and values are trimmed of the blanks of an HTTP line.
using net::EqualsNoCase;
using net::IsHttpBlank;
constexpr auto trim = net::TrimHttpBlanks;

QString qs(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }

// A JSON string token (with its quotes) as the request's text decoded from UTF-8 holds it: a
// byte that is no part of a valid sequence reads as U+FFFD, as it does in a POST's fields.
std::string asDecodedText(std::string_view quoted) {
    if (QUtf8StringView(quoted.data(), qsizetype(quoted.size())).isValidUtf8()) return std::string(quoted);
    const QByteArray decoded = qs(quoted).toUtf8();
    return std::string(decoded.constData(), std::size_t(decoded.size()));
}

// A JSON string token starting at b[i] == '"'. On success: i after the closing quote, the
// content span and what it holds.
struct StrInfo {
    std::string_view raw;      // between the quotes, escapes as written
    std::string_view quoted;   // with the quotes
    bool otherEscape = false;  // an escape other than "\/"
    bool slashEscape = false;
    bool high = false;  // bytes >= 0x80
};

bool scanString(const char* b, std::size_t n, std::size_t& i, StrInfo& out) {
    const std::size_t open = i;
    ++i;
    const std::size_t first = i;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == '"') {
            out.raw = std::string_view(b + first, i - first);
            out.quoted = std::string_view(b + open, i + 1 - open);
            ++i;
            return true;
        }
        if (c < 0x20) return false;
        if (c >= 0x80) {
            out.high = true;
        } else if (c == '\\') {
            if (i + 1 >= n) return false;
            const char e = b[i + 1];
            if (e == '/') {
                out.slashEscape = true;
            } else if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't' || e == 'u') {
                out.otherEscape = true;
            } else {
                return false;
            }
            i += 2;
            continue;
        }
        ++i;
    }
    return false;
}

// The end of a non-string value starting at b[i]: the next ',' or '}' outside nested
// brackets and strings.
bool scanValue(const char* b, std::size_t n, std::size_t& i) {
    int depth = 0;
    while (i < n) {
        const char c = b[i];
        if (c == '"') {
            StrInfo s;
            if (!scanString(b, n, i, s)) return false;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
            if (depth == 0) return true;
            --depth;
        }
        if (c == ',' && depth == 0) return true;
        ++i;
    }
    return false;
}

void skipWs(const char* b, std::size_t n, std::size_t& i) {
    while (i < n && IsHttpBlank(b[i])) ++i;
}

}  // namespace

RequestReader::RequestReader(qint64 maxBytes) : maxBytes_(maxBytes < 1 ? 1 : maxBytes) {}

RequestReader::~RequestReader() { bufferpool::give(buf_, cap_); }

void RequestReader::setRoom(std::size_t bytes) {
    room_ = bytes;
    stream_.setCapacityLimit(bytes == std::size_t(-1) ? bytes : Base64Stream::decodedBound(bytes));
}

std::size_t RequestReader::nextRoom() const {
    const std::size_t limit = std::size_t(maxBytes_) + 1;
    std::size_t next = std::max<std::size_t>(room_ * 2, 4 * 1024);
    if (headersDone_ && contentLength_ > 0) next = std::max(next, bodyStart_ + std::size_t(contentLength_));
    return std::max(std::min(next, limit), std::min(room_ + 1, limit));
}

std::size_t RequestReader::memoryFor(std::size_t bytes) {
    const std::size_t decoded = Base64Stream::decodedBound(bytes);
    // A block from the pool may be a fifth larger than asked for (a quarter of what was asked);
    // blocks of a quarter MiB and more are whole pages.
    const std::size_t blocks = bytes + decoded;
    const std::size_t pages = bytes >= 256 * 1024 ? 2 * 4096 : 0;
    return blocks + blocks / 4 + Base64Stream::workingBytes(decoded) + pages;
}

char* RequestReader::writeSpace(std::size_t want, std::size_t* got) {
    const std::size_t limit = std::size_t(maxBytes_) + 1;
    if (size_ + want > limit) want = limit > size_ ? limit - size_ : 1;
    if (want > roomLeft()) want = roomLeft();
    if (cap_ - size_ < want) {
        std::size_t newCap = std::max<std::size_t>({cap_ * 2, size_ + want, std::size_t(4 * 1024)});
        if (headersDone_ && contentLength_ > 0) {
            const std::size_t full = bodyStart_ + std::size_t(contentLength_);
            if (full > newCap) newCap = full;
        }
        newCap = std::min({newCap, std::max(limit, size_ + want), std::max(room_, size_ + want)});
        buf_ = static_cast<char*>(bufferpool::grow(buf_, &cap_, newCap));
    }
    *got = std::min(cap_ - size_, roomLeft());
    return buf_ + size_;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
    while (!bytes.empty() && (state_ == State::NeedMore || awaitingQuiet())) {
        std::size_t got = 0;
        char* p = writeSpace(bytes.size(), &got);
        if (got == 0) break;  // the room is full
        const std::size_t n = std::min(got, bytes.size());
        std::memcpy(p, bytes.data(), n);
        bytes.remove_prefix(n);
        commit(n);
    }
    return state_;
}

RequestReader::State RequestReader::fail(const QString& text) {
    error_ = text;
    state_ = State::Failed;
    return state_;
}

QString RequestReader::incompleteError() const {
    if (size_ == 0) return QString::fromLatin1(msgtext::kEmpty);
    return QString::fromLatin1(msgtext::kIncomplete).arg(qulonglong(size_));
}

RequestReader::State RequestReader::commit(std::size_t n) {
    if (awaitingQuiet() && n > 0) {
        // Bytes after the object: the text received is no longer one JSON object, whatever
        // read brought them. It can never complete now.
        state_ = State::NeedMore;
        dead_ = true;
        kind_ = Kind::None;
        kindText_.clear();
        file_ = FileMessage();
    }
    if (state_ != State::NeedMore) return state_;
    size_ += n;
    if (qint64(size_) > maxBytes_) return fail(QString::fromLatin1(msgtext::kTooLarge).arg(maxBytes_));
    return scan();
}

RequestReader::State RequestReader::scan() {
    if (mode_ == Mode::Unknown) {
        static const char bom[] = "\xEF\xBB\xBF";
        // A byte-order mark first?
        const std::size_t k = std::min<std::size_t>(size_, 3);
        if (std::memcmp(buf_, bom, k) == 0) {
            if (size_ < 3) return State::NeedMore;
            start_ = 3;
        }
        if (size_ <= start_) return State::NeedMore;
        if (buf_[start_] == '{') {
            mode_ = Mode::Json;
            pos_ = start_;
        } else {
            static const char post[] = "POST /";
            const std::size_t m = std::min<std::size_t>(size_ - start_, 6);
            if (std::memcmp(buf_ + start_, post, m) != 0) {
                mode_ = Mode::Other;
            } else if (m < 6) {
                return State::NeedMore;
            } else {
                mode_ = Mode::Http;
                head_ = net::HttpRequestHead(headRules());
                head_.startAt(start_);
            }
        }
    }
    switch (mode_) {
    case Mode::Json: return scanJson();
    case Mode::Http:
        if (!headersDone_) {
            if (scanHttpHeaders(false) == State::Failed) return state_;
            if (!headersDone_) return State::NeedMore;
        }
        if (path_ == QLatin1String("/upload.php")) walkBody();
        return tryHttpBody();
    default: return State::NeedMore;
    }
}

RequestReader::State RequestReader::onIdle(bool final) {
    (void) final;
    if (state_ != State::NeedMore) return state_;
    if (mode_ != Mode::Http) return State::NeedMore;
    if (!headersDone_) {
        if (scanHttpHeaders(true) == State::Failed) return state_;
        if (!headersDone_) return State::NeedMore;
    }
    // What arrived since the last attempt may complete it; a body without Content-length is
    // judged at the first pause.
    bodyTried_ = false;
    judgeWithoutLength_ = true;
    if (path_ == QLatin1String("/upload.php")) walkBody();
    return tryHttpBody();
}

// ---- bare JSON ---------------------------------------------------------------------------

RequestReader::State RequestReader::scanJson() {
    const char* b = buf_;
    const std::size_t end = size_;
    if (dead_) return State::NeedMore;
    if (closed_) {
        if (pos_ < end) dead_ = true;
        return State::NeedMore;
    }
    while (pos_ < end) {
        if (inString_) {
            // The next quote not escaped ends the string: an odd run of backslashes before a
            // quote escapes it. Escapes themselves are checked once the object is complete.
            const void* q = std::memchr(b + pos_, '"', end - pos_);
            if (!q) {
                pos_ = end;
                continue;
            }
            const std::size_t qi = std::size_t(static_cast<const char*>(q) - b);
            std::size_t k = qi;
            while (k > stringStart_ && b[k - 1] == '\\') --k;
            pos_ = qi + 1;
            if ((qi - k) & 1) continue;
            inString_ = false;
            stringEnded(qi);
            continue;
        }
        const char c = b[pos_++];
        if (c == '"') {
            inString_ = true;
            stringStart_ = pos_;
            stringIsKey_ = depth_ == 1 && expectKey_;
            stringIsData_ = depth_ == 1 && !expectKey_ && lastKey_ == "data";
            if (stringIsData_) {
                stream_.reset();
                streamFrom_ = pos_;
                dataStart_ = pos_;
                dataEnd_ = npos;
            }
        } else if (c == '{') {
            if (++depth_ == 1) expectKey_ = true;
        } else if (c == '}') {
            if (--depth_ == 0) {
                closed_ = true;
                break;
            }
        } else if (depth_ == 1) {
            if (c == ',')
                expectKey_ = true;
            else if (c == ':')
                expectKey_ = false;
        }
    }
    if (inString_ && stringIsData_ && pos_ > streamFrom_) {
        stream_.feed(b + streamFrom_, pos_ - streamFrom_);
        streamFrom_ = pos_;
    }
    if (!closed_) return State::NeedMore;
    if (pos_ < end) {
        dead_ = true;  // the object ended before the data did
        return State::NeedMore;
    }
    if (JsonNestsDeeperThan(std::string_view(b + start_, end - start_)))
        return fail(QString::fromLatin1(kJsonTooDeepText));
    if (!extractJson()) return State::NeedMore;
    kindText_ = file_.msg;
    kind_ = file_.msg == QLatin1String("FILE")     ? Kind::File
            : file_.msg == QLatin1String("STATUS") ? Kind::Status
                                                   : Kind::Other;
    state_ = State::Complete;
    return state_;
}

void RequestReader::stringEnded(std::size_t quoteAt) {
    if (stringIsKey_) {
        lastKey_.assign(buf_ + stringStart_, quoteAt - stringStart_);
    } else if (stringIsData_) {
        if (quoteAt > streamFrom_) stream_.feed(buf_ + streamFrom_, quoteAt - streamFrom_);
        streamFrom_ = quoteAt;
        stream_.finish();
        dataEnd_ = quoteAt;
    }
    stringIsKey_ = stringIsData_ = false;
}

// ---- the bare object's members ----------------------------------------------------------------
//
// The closed object is read once more, member by member: a key, ":", a value, then "," or "}".
// Each reader takes a cursor and leaves it after what it read, or gives false on anything that
// is no JSON of this form.

namespace {

struct JsonCursor {
    const char* b;
    std::size_t n;
    std::size_t i;
    // Skips blanks; true when a byte follows.
    bool more() {
        skipWs(b, n, i);
        return i < n;
    }
    bool take(char c) {
        if (!more() || b[i] != c) return false;
        ++i;
        return true;
    }
};

// A member's key, decoded when it holds escapes or bytes outside ASCII.
bool readKey(JsonCursor& at, std::string& key) {
    if (!at.more() || at.b[at.i] != '"') return false;
    StrInfo info;
    if (!scanString(at.b, at.n, at.i, info)) return false;
    if (!info.otherEscape && !info.high && !info.slashEscape) {
        key.assign(info.raw);
        return true;
    }
    const auto decoded = nlohmann::json::parse(asDecodedText(info.quoted), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_string()) return false;
    key = decoded.get<std::string>();
    return true;
}

// A string value as text: decoded when it holds escapes other than "\/" or bytes outside
// ASCII; else without its "\/" escapes, except in "data", whose Base64 decoder skips the
// backslashes. Copies that were needed are kept in owned.
bool readStringValue(JsonCursor& at, const std::string& key, std::deque<std::string>& owned, std::string_view& value) {
    StrInfo v;
    if (!scanString(at.b, at.n, at.i, v)) return false;
    if (v.otherEscape || v.high) {
        const auto decoded = nlohmann::json::parse(asDecodedText(v.quoted), nullptr, false);
        if (decoded.is_discarded() || !decoded.is_string()) return false;
        value = owned.emplace_back(decoded.get<std::string>());
    } else if (v.slashEscape && key != "data") {
        std::string& unescaped = owned.emplace_back();
        unescaped.reserve(v.raw.size());
        for (char c : v.raw)
            if (c != '\\') unescaped.push_back(c);
        value = unescaped;
    } else {
        value = v.raw;
    }
    return true;
}

// Any other value, checked as JSON: a number or true/false reads as its text; an object, an
// array or null as no text.
bool readOtherValue(JsonCursor& at, std::string_view& value) {
    const std::size_t from = at.i;
    if (!scanValue(at.b, at.n, at.i)) return false;
    const std::string_view span = trim(std::string_view(at.b + from, at.i - from));
    if (!nlohmann::json::accept(span)) return false;
    const char c0 = span.empty() ? 0 : span.front();
    value = c0 == '{' || c0 == '[' || span == "null" ? std::string_view() : span;
    return true;
}

// The text field of a FILE request that a member or part of this name fills; null for "data"
// and names of no field.
QString* textFieldOf(FileMessage& f, std::string_view name) {
    if (name == "msg") return &f.msg;
    if (name == "name") return &f.name;
    if (name == "id") return &f.id;
    if (name == "path") return &f.path;
    if (name == "md5") return &f.md5;
    if (name == "key") return &f.key;
    return nullptr;
}

void setField(FileMessage& f, const std::string& key, std::string_view value, bool streamed) {
    if (QString* text = textFieldOf(f, key)) {
        *text = qs(value);
    } else if (key == "data") {
        f.data = value;
        f.predecoded = streamed;
    }
}

// "data" as decoded while it arrived: the span of its text, when that text needs no JSON check.
struct StreamedData {
    std::size_t start = npos;
    std::size_t end = npos;
};

// A member's value; "data" that was decoded while it arrived is taken as it is.
bool readValue(JsonCursor& at, const std::string& key, const StreamedData& streamedData, std::deque<std::string>& owned,
               std::string_view& value, bool& streamed) {
    if (!at.more()) return false;
    streamed = false;
    if (at.b[at.i] != '"') return readOtherValue(at, value);
    if (key == "data" && at.i + 1 == streamedData.start && streamedData.end != npos) {
        value = std::string_view(at.b + streamedData.start, streamedData.end - streamedData.start);
        at.i = streamedData.end + 1;
        streamed = true;
        return true;
    }
    return readStringValue(at, key, owned, value);
}

bool hasEveryField(const FileMessage& f) {
    return !f.msg.isEmpty() && !f.name.isEmpty() && !f.id.isEmpty() && !f.path.isEmpty() && !f.md5.isEmpty() &&
           !f.data.empty();
}

}  // namespace

bool RequestReader::extractJson() {
    JsonCursor at{buf_, size_, start_};
    if (at.i >= at.n || at.b[at.i] != '{') return false;
    ++at.i;
    const StreamedData streamedData = stream_.clean() ? StreamedData{dataStart_, dataEnd_} : StreamedData{};
    FileMessage f;
    bool closed = at.take('}');
    while (!closed) {
        std::string key;
        std::string_view value;
        bool streamed = false;
        if (!readKey(at, key) || !at.take(':') || !readValue(at, key, streamedData, owned_, value, streamed))
            return false;
        setField(f, key, value, streamed);
        closed = at.take('}');
        if (!closed && !at.take(',')) return false;
    }
    if (at.i != at.n || !hasEveryField(f)) return false;
    if (f.predecoded) {
        f.decoded = stream_.bytes();
        f.decodedMd5 = stream_.md5();
    }
    file_ = f;
    return true;
}

// ---- HTTP POST ---------------------------------------------------------------------------

// The head of a POST: lines end at LF and are trimmed; LFs in a row separate once; a header
// line needs a name and a value; the head and its declared body fit within the size limit.
net::HttpHeadRules RequestReader::headRules() const {
    net::HttpHeadRules rules;
    rules.framing = net::HttpHeadRules::Framing::LfTrimmed;
    rules.maxRequestBytes = std::size_t(maxBytes_);
    rules.strictHeaders = true;
    rules.keepHeaders = false;  // only the Content-length counts
    return rules;
}

RequestReader::State RequestReader::scanHttpHeaders(bool judgePartial) {
    const std::string_view received(buf_, size_);
    const net::HttpRequestHead::State st = judgePartial ? head_.judgeOpenLine(received) : head_.scan(received);
    if (st == net::HttpRequestHead::State::Failed) {
        switch (head_.error()) {
        case net::HttpRequestHead::Error::HeaderName: return fail(QString::fromLatin1(msgtext::kHeaderTypeMissing));
        case net::HttpRequestHead::Error::HeaderValue:
            return fail(QString::fromLatin1(msgtext::kHeaderValueMissing) + qs(head_.errorHeader()));
        default: return fail(QString::fromLatin1(msgtext::kTooLarge).arg(maxBytes_));
        }
    }
    if (st == net::HttpRequestHead::State::Complete && !headersDone_) {
        headersDone_ = true;
        bodyStart_ = head_.bodyStart();
        contentLength_ = head_.contentLength();
        // The path: after the method, up to the version.
        const std::string_view line = head_.requestLine();
        const std::size_t blank = line.find(' ');
        std::string_view rest = blank == npos ? std::string_view() : line.substr(blank + 1);
        const std::size_t http = rest.find("HTTP/1");
        if (http != npos) rest = rest.substr(0, http);
        path_ = qs(trim(rest));
    }
    return State::NeedMore;
}

RequestReader::State RequestReader::tryHttpBody() {
    const bool status = path_ == QLatin1String("/status.php");
    const bool upload = path_ == QLatin1String("/upload.php");
    if (!status && !upload) return State::NeedMore;
    const std::size_t bodyBytes = size_ - bodyStart_;
    if (contentLength_ > 0) {
        if (qint64(bodyBytes) < contentLength_) return State::NeedMore;
    } else if (!judgeWithoutLength_) {
        return State::NeedMore;
    }
    if (bodyTried_) return State::NeedMore;
    bodyTried_ = true;
    if (status) {
        std::size_t i = bodyStart_;
        while (i < size_ && buf_[i] == '\n') ++i;
        const void* nl = i < size_ ? std::memchr(buf_ + i, '\n', size_ - i) : nullptr;
        const std::size_t e = nl ? std::size_t(static_cast<const char*>(nl) - buf_) : size_;
        const std::string_view line = trim(std::string_view(buf_ + i, e - i));
        statusText_ = QByteArray(line.data(), qsizetype(line.size()));
        kind_ = Kind::Status;
        kindText_ = QStringLiteral("STATUS");
        state_ = State::Complete;
        return state_;
    }
    if (!multipartComplete()) return State::NeedMore;
    kind_ = Kind::File;
    kindText_ = QStringLiteral("FILE");
    state_ = State::Complete;
    return state_;
}

// Multipart body: after each part's Content-Disposition line (its name is the first quoted text
// of the value) one line is passed over and the next line, trimmed, is the part's value. Lines
// are split at LF, runs of LF separating once. The walk runs over each line as it completes; the
// "data" line is decoded while it arrives.
void RequestReader::walkBody() {
    if (!bodyWalkStarted_) {
        bodyWalkStarted_ = true;
        bodyLineStart_ = bodyScanPos_ = bodyStart_;
    }
    const char* b = buf_;
    for (;;) {
        const void* nlp = bodyScanPos_ < size_ ? std::memchr(b + bodyScanPos_, '\n', size_ - bodyScanPos_) : nullptr;
        const std::size_t end = nlp ? std::size_t(static_cast<const char*>(nlp) - b) : size_;
        if (walk_ == Walk::Value && walkPart_ == "data" && end > streamFrom_) {
            stream_.feed(b + streamFrom_, end - streamFrom_);
            streamFrom_ = end;
        }
        if (!nlp) {
            bodyScanPos_ = size_;
            return;
        }
        const std::string_view raw(b + bodyLineStart_, end - bodyLineStart_);
        bodyScanPos_ = bodyLineStart_ = end + 1;
        if (walk_ == Walk::Value && walkPart_ == "data") streamFrom_ = std::max(streamFrom_, bodyLineStart_);
        if (raw.empty()) continue;  // LFs in a row separate once
        bodyLine(raw);
    }
}

void RequestReader::bodyLine(std::string_view raw) {
    switch (walk_) {
    case Walk::Normal: {
        const std::string_view t = trim(raw);
        const std::size_t colon = t.find(':');
        if (colon == npos || !EqualsNoCase(t.substr(0, colon), "Content-Disposition")) return;
        const std::string_view value = trim(t.substr(colon + 1));
        const std::size_t q1 = value.find('"', 1);
        if (q1 == npos) return;
        const std::string_view rest = value.substr(q1 + 1);
        const std::size_t q2 = rest.find('"', 1);
        if (q2 == npos) return;
        walkPart_.assign(rest.substr(0, q2));
        walk_ = Walk::SkipNext;
        return;
    }
    case Walk::SkipNext:
        walk_ = Walk::Value;
        if (walkPart_ == "data") {
            stream_.reset();
            streamFrom_ = bodyLineStart_;
        }
        return;
    case Walk::Value: {
        const std::string_view v = trim(raw);
        if (walkPart_ == "data") {
            stream_.finish();
            parts_.data = v;
            parts_.predecoded = true;
            parts_.decoded = stream_.bytes();
            parts_.decodedMd5 = stream_.md5();
        } else if (QString* text = textFieldOf(parts_, walkPart_)) {
            *text = qs(v);
        }
        walk_ = Walk::Normal;
        return;
    }
    }
}

bool RequestReader::multipartComplete() {
    FileMessage f = parts_;
    // The last line of the body needs no line feed: a value still open counts as it stands.
    const bool open = walk_ == Walk::Value && bodyLineStart_ < size_;
    const std::string_view pending =
        open ? trim(std::string_view(buf_ + bodyLineStart_, size_ - bodyLineStart_)) : std::string_view();
    if (open && walkPart_ == "data") {
        f.data = pending;
    } else if (QString* text = open && walkPart_ != "msg" ? textFieldOf(f, walkPart_) : nullptr) {
        *text = qs(pending);
    }
    if (f.name.isEmpty() || f.id.isEmpty() || f.path.isEmpty() || f.md5.isEmpty() || f.data.empty()) return false;
    if (open && walkPart_ == "data") {
        stream_.finish();
        f.predecoded = true;
        f.decoded = stream_.bytes();
        f.decodedMd5 = stream_.md5();
    }
    file_ = f;
    return true;
}

}  // namespace tamsel::hub
