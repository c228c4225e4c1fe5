// Outgoing transfers on libcurl (the short-link service, the hub's HTTPS services and SMTP): the
// suite's one set-up of libcurl and of its easy handles.
//
//   CurlSettings s;  s.caFile = ...;  s.connectTimeoutSeconds = 10;  s.totalTimeoutSeconds = 30;
//   CurlTransfer t(s);                  // libcurl set up once per process, then a handle with
//   if (!t.valid()) ...                 // no signals, the peer's certificate and host name
//                                       // checked, the CA file and the time-outs
//   t.setUrl(url, "http,https");        // the address and the only protocols it may use
//   t.setHeaders({"Pragma: no-cache"});
//   QByteArray body;  t.collectBody(&body, 64 * 1024);   // a longer reply ends the transfer
//   const CurlResult r = t.perform();   // r.ok(); else r.error (libcurl's text), r.unreachable()
//   t.responseCode();
//   curl_easy_setopt(t.handle(), ...);  // what only one protocol needs (SMTP envelope, forms)
//
// One handle serves one transfer; its connection stays open in the handle until the transfer
// object is destroyed (an SMTP session left open says QUIT then). Proxies named in the
// environment are used as libcurl does by default. Not thread-safe: one transfer per thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

typedef void CURL;
struct curl_slist;

namespace tamsel {

struct CurlSettings {
    QString caFile;                  // certificates that sign the server's; empty: the system's
    long connectTimeoutSeconds = 0;  // 0: libcurl's own limit
    long totalTimeoutSeconds = 0;    // the whole transfer; 0: none
    // A transfer that moves no byte for this long is given up; 0: no such limit.
    long stallSeconds = 0;
    // Who keeps stallSeconds. false: libcurl's low-speed limit, which counts the bytes of a body
    // only. true: the transfer itself, from the connection on, counting the body's bytes and
    // every other byte it is told of (noteActivity: a protocol's commands and replies), except
    // while a long wait is allowed (allowLongWait); for SMTP, whose commands are no body.
    bool stallCountsEveryByte = false;
    // When set, turning it on ends a transfer under way (a dialog that closes).
    const std::atomic<bool>* cancel = nullptr;
};

struct CurlResult {
    int code = 0;            // libcurl's result code (CURLcode); 0 is success
    QString error;           // why the transfer failed: libcurl's detailed text, else its text for the code
    long osError = 0;        // the system's error number of the failure, when there is one
    bool cancelled = false;  // ended by the cancel flag or the stop check
    bool ok() const { return code == 0; }
    // No connection, host unknown, or no answer in time.
    bool unreachable() const;
    // The server was never reached: nothing of the request left.
    bool notConnected() const;
};

class CurlTransfer {
public:
    explicit CurlTransfer(const CurlSettings& settings);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // False when libcurl could not give a handle; nothing else may then be called.
    bool valid() const { return curl_ != nullptr; }
    CURL* handle() const { return curl_; }

    // protocols: libcurl's comma-separated names ("https", "smtp,smtps").
    void setUrl(const QByteArray& url, const char* protocols);
    void setUserAgent(const QByteArray& agent);         // none sent when empty
    void setHeaders(const QList<QByteArray>& headers);  // "Name: value"; "Name:" drops a default one
    void setMailRecipients(const QList<QByteArray>& recipients);
    // The reply body into *body; one longer than maxBytes ends the transfer (an error).
    void collectBody(QByteArray* body, qsizetype maxBytes);
    // The body sent, piece by piece: up to size bytes into buffer, 0 at its end, -1 to abort.
    // Sets the reading only; the caller says how it is sent (upload, its size).
    using Reader = std::function<qint64(char* buffer, qint64 size)>;
    void setReader(Reader reader);
    // Asked about once a second while the transfer runs: true ends it (CurlResult::cancelled).
    void setStopCheck(std::function<bool()> stop);
    // With stallCountsEveryByte: bytes moved now (a line of the protocol sent or received).
    void noteActivity();
    // With stallCountsEveryByte: while on, the stall limit waits (an answer that may rightly
    // take long; the protocol's own time-out keeps that wait).
    void allowLongWait(bool on);

    // A transfer that stalled (stallCountsEveryByte) ends as libcurl's time-out does
    // (CURLE_OPERATION_TIMEDOUT).
    CurlResult perform();
    long responseCode() const;  // the last reply's status (HTTP) or code (SMTP); 0 for none

private:
    struct ListDeleter {
        void operator()(curl_slist* l) const;
    };
    struct Watch;  // the cancel flag, the stop check and the stall limit kept here
    CURL* curl_ = nullptr;
    std::unique_ptr<Watch> watch_;
    std::unique_ptr<curl_slist, ListDeleter> headers_;
    std::unique_ptr<curl_slist, ListDeleter> recipients_;
    std::pair<QByteArray*, qsizetype> sink_{nullptr, 0};  // the body and its limit
    Reader reader_;
    char errorText_[256] = {};  // CURL_ERROR_SIZE
};

}  // namespace tamsel
