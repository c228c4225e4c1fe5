/*
 * Serves the sign-in redirect: a TcpListener on the loopback address makes one RedirectConnection
 * per accepted peer, which gathers bytes until its HTTP request head is complete, answers it once
 * and closes. Every connection holds the same Shared object as the listener, so stop() can clear
 * the handler under its mutex, and a connection answering after that gets a 404 instead. A peer
 * whose head fails to parse, or is not complete within requestTime, is aborted without a reply.
 * start() stops any earlier listener first, so it may be called again with a new port or handler.
 */
#include "hub/email/OAuthRedirectListener.h"

#include "common/net/HttpReply.h"
#include "common/net/HttpRequest.h"
#include "common/net/NetCore.h"

#include <algorithm>
#include <mutex>

namespace tamsel::hub {

namespace {

// A browser's request line and headers fit easily; anything longer is not a browser.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

struct Shared {
    std::mutex mutex;
    OAuthRedirectListener::Handler handler;  // empty once stopped
};

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
    }
}

// Content-Length is the page's byte count, and "Connection: close" matches onData closing the
// connection after its single reply.
std::string response(int status, const QByteArray& html) {
    const std::string length = std::to_string(html.size());
    return net::BuildHttpReply(status, reason(status),
                               {{"Content-Type", "text/html; charset=utf-8"},
                                {"Cache-Control", "no-store"},
                                {"Content-Length", length},
                                {"Connection", "close"}},
                               std::string_view(html.constData(), std::size_t(html.size())));
}

net::HttpHeadRules headRules() {
    net::HttpHeadRules rules;
    rules.framing = net::HttpHeadRules::Framing::CrLf;
    rules.maxHeadBytes = kMaxRequestBytes;
    return rules;
}

class RedirectConnection : public net::ConnectionHandler {
public:
    RedirectConnection(std::shared_ptr<Shared> shared, std::chrono::milliseconds requestTime)
        : shared_(std::move(shared)), requestTime_(requestTime) {}

    void onOpen(net::Connection& c) override {
        // The idle rule alone would keep a peer that sends a byte now and then for ever.
        deadline_.start(requestTime_, [weak = std::weak_ptr<net::Connection>(c.shared())] {
            // A weak pointer, so a pending deadline does not keep the connection alive, and does
            // nothing once the connection is gone.
            if (const net::ConnectionPtr conn = weak.lock()) conn->abort();
        });
    }

    void onData(net::Connection& c, std::string_view bytes) override {
        // One reply per connection: bytes arriving after the head, such as a body or a second
        // request, are dropped.
        if (answered_) return;
        // request_ keeps everything received and is scanned whole each time, because a head may
        // arrive split across any number of reads.
        request_.append(bytes);
        const net::HttpRequestHead::State state = head_.scan(request_);
        if (state == net::HttpRequestHead::State::NeedMore) return;
        if (state == net::HttpRequestHead::State::Failed) return c.abort();
        answered_ = true;
        c.requestReceived();  // it no longer makes room for new peers
        deadline_.cancel();   // the reply has all the time a send may take
        c.pauseReading();
        c.send(answer());
        c.close();
    }

private:
    // The checks run in order: an unparsable request line gives 400, any method but GET gives 405,
    // a stopped listener gives 404, and only then is the handler asked.
    std::string answer() {
        // "GET <target> HTTP/1.1"
        std::string_view method, target;
        if (!head_.splitRequestLine(&method, &target, nullptr))
            return response(400, "<html><body>Bad request</body></html>");
        if (method != "GET") return response(405, "<html><body>Not allowed</body></html>");
        // The handler runs with the mutex held, so stop(), which takes the same mutex, waits for a
        // running call to finish.
        std::lock_guard lock(shared_->mutex);
        if (!shared_->handler) return response(404, "<html><body>Not found</body></html>");
        const OAuthRedirectListener::Page page =
            shared_->handler(QString::fromUtf8(target.data(), qsizetype(target.size())));
        return response(page.status, page.html);
    }

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds requestTime_;
    net::Timer deadline_;
    std::string request_;
    net::HttpRequestHead head_{headRules()};
    bool answered_ = false;
};

}  // namespace

struct OAuthRedirectListener::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<net::TcpListener> listener;
};

// For example, a limit of 1,024 descriptors gives 512; 100 gives 50, raised to 256; 200,000 gives
// 100,000, lowered to 65,536.
int OAuthRedirectListener::defaultMaxConnections() { return std::clamp(net::descriptorLimit() / 2, 256, 65536); }

OAuthRedirectListener::OAuthRedirectListener() : d_(std::make_unique<Impl>()) {}

OAuthRedirectListener::~OAuthRedirectListener() { stop(); }

bool OAuthRedirectListener::start(quint16 port, Handler handler, QString* error, const Options& options) {
    stop();
    {
        std::lock_guard lock(d_->shared->mutex);
        d_->shared->handler = std::move(handler);
    }
    // The factory captures copies of these values, not this object, so connections keep their
    // settings whatever happens to d_.
    const std::shared_ptr<Shared> shared = d_->shared;
    const std::chrono::milliseconds requestTime = options.requestTime;
    d_->listener = std::make_unique<net::TcpListener>(
        [shared, requestTime](net::Connection&) { return std::make_unique<RedirectConnection>(shared, requestTime); });
    net::ListenOptions o;
    o.address = "127.0.0.1";  // only this computer's browser
    o.port = port;
    o.backlog = net::largestBacklog();
    // A zero or negative maxConnections means the default.
    o.maxConnections = options.maxConnections > 0 ? options.maxConnections : defaultMaxConnections();
    o.whenFull = net::ListenOptions::WhenFull::MakeRoom;
    o.makeRoomAfter = options.makeRoomAfter;
    o.limits.idle = requestTime;
    if (const std::error_code e = d_->listener->listen(o)) {
        if (error)
            *error = QStringLiteral("Unable to listen on port %1: ").arg(port) + QString::fromStdString(e.message());
        // A failed start leaves no listener and no handler, so port() returns 0 and nothing can be
        // called.
        d_->listener.reset();
        std::lock_guard lock(d_->shared->mutex);
        d_->shared->handler = nullptr;
        return false;
    }
    return true;
}

bool OAuthRedirectListener::start(quint16 port, Handler handler, QString* error) {
    return start(port, std::move(handler), error, Options());
}

int OAuthRedirectListener::port() const { return d_->listener ? d_->listener->port() : 0; }

void OAuthRedirectListener::stop() {
    {
        std::lock_guard lock(d_->shared->mutex);
        // The handler is cleared before the listener stops, so a connection answered in between
        // gets 404.
        d_->shared->handler = nullptr;
    }
    if (d_->listener) {
        d_->listener->stop(true);
        d_->listener.reset();
    }
}

}  // namespace tamsel::hub
