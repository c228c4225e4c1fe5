// Recognises one request of the upload port as its bytes arrive: a bare JSON object (brace
// depth and strings tracked incrementally, complete when the object closes at the end of the
// data) or an HTTP POST (complete when the body reaches its Content-length). Each byte is
// scanned once; the Base64 data stays in the buffer and is handed on as a view.
// The connection thread reads straight into writeSpace(), then calls commit(), and onIdle()
// after each read that brought nothing for idleReadMs.
#pragma once

#include "common/net/HttpRequest.h"
#include "hub/server/UploadStore.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tamsel::hub {

class RequestReader {
public:
    enum class State { NeedMore, Complete, Failed };
    enum class Kind { None, File, Status, Other };

    explicit RequestReader(qint64 maxBytes);
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // Room for at least `want` more bytes (fewer when the size limit is near; the limit plus
    // one byte can always be read so that an oversized request is noticed), and never beyond
    // the room set by setRoom.
    char* writeSpace(std::size_t want, std::size_t* got);
    // The request's buffer never grows past `bytes` (the received text), nor its decoded data
    // past what that text can decode to: memoryFor(bytes) bounds all it holds. By default
    // there is no bound.
    void setRoom(std::size_t bytes);
    std::size_t room() const { return room_; }
    // Bytes that can still be received within the room (0: it is full).
    std::size_t roomLeft() const { return room_ > size_ ? room_ - size_ : 0; }
    // The room to ask for when the room is full: twice as much, or the whole of a POST whose
    // length is known, never more than the size limit allows.
    std::size_t nextRoom() const;
    // What a request with a room of `bytes` may hold in memory at most: the received text,
    // its decoded data and the decoder's working space.
    static std::size_t memoryFor(std::size_t bytes);
    State commit(std::size_t n);
    // One read that brought nothing. final: no more data can come (peer closed).
    State onIdle(bool final = false);
    // Feeds bytes (tests): copies and commits.
    State feed(std::string_view bytes);

    State state() const { return state_; }
    // A bare JSON object has closed at the end of the data. It has no framing, so it is the
    // whole request only if nothing follows before the peer goes quiet (or closes): bytes
    // committed meanwhile make it incomplete.
    bool awaitingQuiet() const { return state_ == State::Complete && mode_ == Mode::Json; }
    bool isHttp() const { return mode_ == Mode::Http; }
    Kind kind() const { return kind_; }
    QString kindText() const { return kindText_; }  // "msg" of a bare JSON request
    const QString& error() const { return error_; }
    const FileMessage& file() const { return file_; }
    const QByteArray& statusText() const { return statusText_; }  // POST /status.php body line
    std::size_t size() const { return size_; }
    std::string_view bytes() const { return {buf_, size_}; }
    // An error for a request that never completed ("Empty ..." / "Incomplete ..., %d bytes").
    QString incompleteError() const;

private:
    enum class Mode { Unknown, Json, Http, Other };
    State fail(const QString& text);
    State scan();
    State scanJson();
    State scanHttpHeaders(bool judgePartial);
    State tryHttpBody();
    bool extractJson();
    void walkBody();
    void bodyLine(std::string_view line);
    bool multipartComplete();
    net::HttpHeadRules headRules() const;

    char* buf_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
    qint64 maxBytes_;
    std::size_t room_ = std::size_t(-1);
    std::size_t start_ = 0;  // after a byte-order mark
    std::size_t pos_ = 0;    // next byte to scan
    State state_ = State::NeedMore;
    Mode mode_ = Mode::Unknown;
    Kind kind_ = Kind::None;
    QString kindText_;
    QString error_;

    // JSON scan
    int depth_ = 0;
    bool inString_ = false;
    bool closed_ = false;  // the top-level object has closed
    bool dead_ = false;    // bytes followed the closed object: can never complete
    // Top-level members, so that "data" is decoded while it arrives.
    bool expectKey_ = false;
    bool stringIsKey_ = false;
    bool stringIsData_ = false;
    std::size_t stringStart_ = 0;
    std::string lastKey_;
    std::size_t streamFrom_ = 0;
    std::size_t dataStart_ = std::string_view::npos;  // first character of the streamed "data"
    std::size_t dataEnd_ = std::string_view::npos;    // its closing quote
    Base64Stream stream_;
    void stringEnded(std::size_t quoteAt);

    // HTTP scan
    net::HttpRequestHead head_;
    std::size_t bodyStart_ = 0;
    bool headersDone_ = false;
    qint64 contentLength_ = 0;
    QString path_;
    bool bodyTried_ = false;
    bool judgeWithoutLength_ = false;
    // The multipart body, walked line by line as it arrives; "data" decoded on the way.
    enum class Walk { Normal, SkipNext, Value };
    Walk walk_ = Walk::Normal;
    std::string walkPart_;
    std::size_t bodyLineStart_ = 0;
    std::size_t bodyScanPos_ = 0;
    bool bodyWalkStarted_ = false;
    FileMessage parts_;

    FileMessage file_;
    QByteArray statusText_;
    std::deque<std::string> owned_;  // unescaped copies of values that needed it
};

}  // namespace tamsel::hub
