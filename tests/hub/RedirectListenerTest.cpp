// The sign-in redirect listener on raw requests: its exact reply bytes for a page, a request
// line it cannot split, a method other than GET and a page status without a reason of its own;
// which heads it answers (CR LF CR LF only), the target it hands on, and the size bound.
#include "hub/email/OAuthRedirectListener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QStringList>
#include <mutex>

using tamsel::hub::OAuthRedirectListener;

namespace {

// Sends the bytes, ends the sending side, and reads until the listener closes.
QByteArray exchange(int port, const QByteArray& request) {
    // Each call opens a fresh loopback connection, so every case meets the listener with nothing
    // left over from the case before.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        // No expected reply equals this marker, so a refused connection fails its case, even one
        // that expects an empty reply.
        return "<no connection>";
    }
    // send may take fewer bytes than asked, so this loops until all are out; MSG_NOSIGNAL turns a
    // closed peer into an error rather than a SIGPIPE that would end the test process.
    for (qsizetype at = 0; at < request.size();) {
        const ssize_t n = ::send(fd, request.constData() + at, std::size_t(request.size() - at), MSG_NOSIGNAL);
        if (n <= 0) break;
        at += n;
    }
    ::shutdown(fd, SHUT_WR);
    QByteArray out;
    char buf[4096];
    // Reads until the listener closes, recv fails, or 10 s pass with no data; for the cases that
    // expect no reply, out stays empty, and the timeout keeps a listener that never closes from
    // hanging the test.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, n);
    }
    ::close(fd);
    return out;
}

// The expected reply is compared byte for byte, so header order, the CR LF pairs and a
// Content-Length counted in bytes of html all matter.
QByteArray page(const char* status, const QByteArray& html) {
    return QByteArray("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: " +
           QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

}  // namespace

TEST(RedirectListener, RepliesAndDecisionsOnRawRequests) {
    std::mutex m;
    QStringList targets;
    OAuthRedirectListener listener;
    QString error;
    ASSERT_TRUE(listener.start(
        0,
        [&](const QString& target) {
            std::lock_guard lock(m);
            targets << target;
            OAuthRedirectListener::Page p;
            if (target == QLatin1String("/fail")) p.status = 500;
            if (target == QLatin1String("/denied")) p.status = 400;
            p.html = "<p>" + target.toUtf8() + "</p>";
            return p;
        },
        &error))
        << error.toStdString();
    // start was given 0, so the port in use is read back here.
    const int port = listener.port();

    struct Case {
        const char* name;
        QByteArray request;
        QByteArray reply;
        const char* target;  // nullptr: the handler is not asked
    };
    // The last head adds up to exactly 16384 bytes: 23 before the a's, 16357 a's and the 4-byte
    // end; the case before sends 16407 bytes with no end, and no reply is expected.
    const std::vector<Case> cases = {
        {"the browser's return", "GET /?code=a&state=b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         page("200 OK", "<p>/?code=a&state=b</p>"), "/?code=a&state=b"},
        {"a page of the handler's with 400", "GET /denied HTTP/1.1\r\n\r\n", page("400 Bad Request", "<p>/denied</p>"),
         "/denied"},
        {"a status without a reason of its own", "GET /fail HTTP/1.1\r\n\r\n", page("500 Error", "<p>/fail</p>"),
         "/fail"},
        {"a request line of one blank", "GET /\r\n\r\n",
         page("400 Bad Request", "<html><body>Bad request</body></html>"), nullptr},
        {"an empty request line", "\r\n\r\n", page("400 Bad Request", "<html><body>Bad request</body></html>"),
         nullptr},
        {"a POST", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         page("405 Method Not Allowed", "<html><body>Not allowed</body></html>"), nullptr},
        {"a method in small letters", "get / HTTP/1.1\r\n\r\n",
         page("405 Method Not Allowed", "<html><body>Not allowed</body></html>"), nullptr},
        {"a bare LF belongs to the request line", "GET /a\nb HTTP/1.1\r\n\r\n", page("200 OK", "<p>/a\nb</p>"),
         "/a\nb"},
        {"a target of three blanks' split", "GET /x y HTTP/1.1\r\n\r\n", page("200 OK", "<p>/x</p>"), "/x"},
        {"LF LF ends no head", "GET /lf HTTP/1.1\n\n", "", nullptr},
        {"LF after CR LF ends no head", "GET /lf HTTP/1.1\r\n\n\r\n", "", nullptr},
        {"a head longer than 16 KiB", "GET /long HTTP/1.1\r\nX: " + QByteArray(16 * 1024, 'a'), "", nullptr},
        {"a head just within 16 KiB", "GET /fits HTTP/1.1\r\nX: " + QByteArray(16 * 1024 - 27, 'a') + "\r\n\r\n",
         page("200 OK", "<p>/fits</p>"), "/fits"},
    };
    for (const Case& c : cases) {
        {
            // The lock is released before the exchange so the handler can take it while the
            // request is answered.
            std::lock_guard lock(m);
            targets.clear();
        }
        EXPECT_EQ(exchange(port, c.request), c.reply) << c.name;
        std::lock_guard lock(m);
        // A null target means the handler must not have been asked at all.
        if (c.target) {
            EXPECT_EQ(targets, QStringList{QString::fromUtf8(c.target)}) << c.name;
        } else {
            EXPECT_TRUE(targets.isEmpty()) << c.name;
        }
    }
}
