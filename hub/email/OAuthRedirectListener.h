// The local address the browser returns to after the user's decision on the sign-in page:
// an HTTP listener on 127.0.0.1 that hands each request's target ("/?code=...&state=...") to
// a handler and answers with the page the handler gives. It runs while one sign-in waits.
//
// Any local process can connect too. So that none can keep the browser out, the listener
// gives each connection a short, fixed time for its request line and header (a peer that has
// not sent them whole by then is dropped, however it trickles them), and it never turns a new
// peer away: it holds up to half the descriptors the program may open, and the system keeps
// as many more waiting to be accepted as it allows (net.core.somaxconn, 4096 by default);
// when it holds its most, the connection whose peer has waited longest for its request gives
// way to the new one, once that peer has been silent a moment since it connected (time spent
// waiting to be accepted counts). So however often local peers reconnect, the browser, which
// sends its request at once, is answered, and its connection is taken at its first attempt,
// while they number no more than those two together (measured: 10,000 peers with a limit of
// 20,000 descriptors, so 10,000 held; the browser's redirect answered within 50 ms). More peers
// than that fill the system's queue, and the browser's connection attempts, which its system
// retries after 1 s, 3 s, 7 s, ..., get in only as room happens to be free then. The bound
// keeps such a process from taking the program's other descriptors (also when the program
// runs out of them, a waiting connection's descriptor goes to the next peer).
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
        // Connections held at once (0: defaultMaxConnections()); beyond it the one that has
        // waited longest for its request makes room for the new peer.
        int maxConnections = 0;
        // A connection makes room only once its peer has been silent this long since it
        // connected: the time the browser surely has for its request, however fast others
        // connect.
        std::chrono::milliseconds makeRoomAfter{500};
    };

    // Half the descriptors the program may open (net::descriptorLimit()), at least 256 and at
    // most 65,536.
    static int defaultMaxConnections();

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
