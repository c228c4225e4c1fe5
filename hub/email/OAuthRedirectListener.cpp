#include "hub/email/OAuthRedirectListener.h"

#include "common/net/NetCore.h"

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
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

std::string response(int status, const QByteArray& html) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: " +
                    std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n";
    r.append(html.constData(), std::size_t(html.size()));
    return r;
}

class RedirectConnection : public net::ConnectionHandler {
public:
    RedirectConnection(std::shared_ptr<Shared> shared, std::chrono::milliseconds requestTime)
        : shared_(std::move(shared)), requestTime_(requestTime) {}

    void onOpen(net::Connection& c) override {
        // The idle rule alone would keep a peer that sends a byte now and then for ever.
        deadline_.start(requestTime_, [weak = std::weak_ptr<net::Connection>(c.shared())] {
            if (const net::ConnectionPtr conn = weak.lock()) conn->abort();
        });
    }

    void onData(net::Connection& c, std::string_view bytes) override {
        if (answered_) return;
        request_.append(bytes);
        const std::size_t end = request_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (request_.size() > kMaxRequestBytes) c.abort();
            return;
        }
        answered_ = true;
        deadline_.cancel();  // the reply has all the time a send may take
        c.pauseReading();
        c.send(answer());
        c.close();
    }

private:
    std::string answer() {
        // "GET <target> HTTP/1.1"
        const std::string line = request_.substr(0, request_.find("\r\n"));
        const std::size_t sp1 = line.find(' ');
        const std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos)
            return response(400, "<html><body>Bad request</body></html>");
        if (line.compare(0, sp1, "GET") != 0) return response(405, "<html><body>Not allowed</body></html>");
        const QString target = QString::fromUtf8(line.data() + sp1 + 1, qsizetype(sp2 - sp1 - 1));
        std::lock_guard lock(shared_->mutex);
        if (!shared_->handler) return response(404, "<html><body>Not found</body></html>");
        const OAuthRedirectListener::Page page = shared_->handler(target);
        return response(page.status, page.html);
    }

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds requestTime_;
    net::Timer deadline_;
    std::string request_;
    bool answered_ = false;
};

}  // namespace

struct OAuthRedirectListener::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<net::TcpListener> listener;
};

OAuthRedirectListener::OAuthRedirectListener() : d_(std::make_unique<Impl>()) {}

OAuthRedirectListener::~OAuthRedirectListener() {
    stop();
}

bool OAuthRedirectListener::start(quint16 port, Handler handler, QString* error, const Options& options) {
    stop();
    {
        std::lock_guard lock(d_->shared->mutex);
        d_->shared->handler = std::move(handler);
    }
    const std::shared_ptr<Shared> shared = d_->shared;
    const std::chrono::milliseconds requestTime = options.requestTime;
    d_->listener = std::make_unique<net::TcpListener>(
        [shared, requestTime](net::Connection&) { return std::make_unique<RedirectConnection>(shared, requestTime); });
    net::ListenOptions o;
    o.address = "127.0.0.1";  // only this computer's browser
    o.port = port;
    o.maxConnections = options.maxConnections;
    o.limits.idle = requestTime;
    if (const std::error_code e = d_->listener->listen(o)) {
        if (error)
            *error = QStringLiteral("Unable to listen on port %1: ").arg(port) + QString::fromStdString(e.message());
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

int OAuthRedirectListener::port() const {
    return d_->listener ? d_->listener->port() : 0;
}

void OAuthRedirectListener::stop() {
    {
        std::lock_guard lock(d_->shared->mutex);
        d_->shared->handler = nullptr;
    }
    if (d_->listener) {
        d_->listener->stop(true);
        d_->listener.reset();
    }
}

}  // namespace tamsel::hub
