// The local address the browser returns to after the user's decision on the sign-in page:
// an HTTP listener on 127.0.0.1 that hands each request's target ("/?code=...&state=...") to
// a handler and answers with the page the handler gives. It runs while one sign-in waits.
//
// Any local process can connect too. So that none can keep the browser out, the listener
// gives each connection a short, fixed time for its request line and header (a peer that has
// not sent them whole by then is dropped, however it trickles them), and it never turns a new
// peer away: when it holds its most, the connection that has waited longest for its request
// gives way to the new one, once it has had a moment for its request. So however many
// connections one process opens and reopens, the browser, which sends its request at once,
// is answered; and the bound keeps such a process from taking the program's descriptors and
// memory (also when the program runs out of descriptors, a waiting connection's descriptor
// goes to the next peer).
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
        // Connections held at once: far more than a browser opens; beyond it the one that has
        // waited longest for its request makes room for the new peer.
        int maxConnections = 256;
        // A connection makes room only once it has been open this long: the time the browser
        // surely has for its request, however fast others connect.
        std::chrono::milliseconds makeRoomAfter{500};
    };

    OAuthRedirectListener();
    ~OAuthRedirectListener();  // stop()
    OAuthRedirectListener(const OAuthRedirectListener&) = delete;
    OAuthRedirectListener& operator=(const OAuthRedirectListener&) = delete;

    // Listens on 127.0.0.1:port (0: any free port); false with *error when the port cannot be taken.
    bool start(quint16 port, Handler handler, QString* error, const Options& options);
    bool start(quint16 port, Handler handler, QString* error);  // the default options
    int port() const;                                           // the bound port, 0 when not listening
    // Closes the listener and its connections; the handler is not called after it returns.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tamsel::hub
