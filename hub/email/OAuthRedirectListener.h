// The local address the browser returns to after the user's decision on the sign-in page:
// an HTTP listener on 127.0.0.1 that hands each request's target ("/?code=...&state=...") to
// a handler and answers with the page the handler gives. It runs while one sign-in waits.
//
// Any local process can connect too. So that none can keep the browser out, the listener
// takes many connections at once and gives each a short, fixed time for its request line and
// header: a peer that has not sent them whole by then is dropped, however it trickles them.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace tamsel::hub {

class OAuthRedirectListener {
public:
    struct Page {
        int status = 200;
        QByteArray html;
    };
    // Called on a network thread for every GET; target is the path with its query.
    using Handler = std::function<Page(const QString& target)>;
    struct Options {
        // From its connection on, a peer has this long for its whole request line and header.
        std::chrono::milliseconds requestTime{5000};
        // Connections held at once: far more than a browser opens, and each ends within the
        // request time; the bound keeps a flood of them from taking the program's descriptors.
        int maxConnections = 256;
    };

    OAuthRedirectListener();
    ~OAuthRedirectListener();  // stop()
    OAuthRedirectListener(const OAuthRedirectListener&) = delete;
    OAuthRedirectListener& operator=(const OAuthRedirectListener&) = delete;

    // Listens on 127.0.0.1:port (0: any free port); false with *error when the port cannot be taken.
    bool start(quint16 port, Handler handler, QString* error, const Options& options);
    bool start(quint16 port, Handler handler, QString* error);  // the default options
    int port() const;  // the bound port, 0 when not listening
    // Closes the listener and its connections; the handler is not called after it returns.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tamsel::hub
