// The local address the browser returns to after the user's decision on the sign-in page:
// an HTTP listener on 127.0.0.1 that hands each request's target ("/?code=...&state=...") to
// a handler and answers with the page the handler gives. It runs while one sign-in waits.
#pragma once

#include <QByteArray>
#include <QString>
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

    OAuthRedirectListener();
    ~OAuthRedirectListener();  // stop()
    OAuthRedirectListener(const OAuthRedirectListener&) = delete;
    OAuthRedirectListener& operator=(const OAuthRedirectListener&) = delete;

    // Listens on 127.0.0.1:port; false with *error when the port cannot be taken.
    bool start(quint16 port, Handler handler, QString* error);
    // Closes the listener and its connections; the handler is not called after it returns.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tamsel::hub
