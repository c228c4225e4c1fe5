// The shared libcurl transfer's failures, as the clients built on it read them: which results
// count as a server that could not be reached, and which text and system error come with them.
#include "common/CurlClient.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdlib>

using tamsel::CurlResult;
using tamsel::CurlSettings;
using tamsel::CurlTransfer;

namespace {

// A loopback port bound but not listening: a connection to it is refused at once.
class RefusingPort {
public:
    RefusingPort() { fd_ = tamsel::test::bindLoopbackTcp(&port_); }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

CurlResult fetch(const QByteArray& url, const char* protocols) {
    CurlSettings s;
    s.connectTimeoutSeconds = 5;
    CurlTransfer t(s);
    EXPECT_TRUE(t.valid());
    t.setUrl(url, protocols);
    QByteArray body;
    t.collectBody(&body, 1024);
    return t.perform();
}

}  // namespace

TEST(CurlTransfer, FailuresAreClassified) {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(v);
    const RefusingPort refusing;
    const QByteArray closed = "127.0.0.1:" + QByteArray::number(refusing.port()) + "/";
    struct Case {
        QByteArray url;
        const char* protocols;
        bool unreachable;
        bool notConnected;
        long osError;
    } cases[] = {
        {"http://" + closed, "http,https", true, true, ECONNREFUSED},
        {"https://" + closed, "https", true, true, ECONNREFUSED},
        {"smtp://" + closed, "smtp,smtps", true, true, ECONNREFUSED},
        {"http://" + closed, "https", false, false, 0},  // a protocol the caller did not allow
        {"file:///etc/hostname", "http,https", false, false, 0},
        {"http://[::1", "http", false, false, 0},  // no address at all
    };
    for (const Case& c : cases) {
        const CurlResult r = fetch(c.url, c.protocols);
        EXPECT_FALSE(r.ok()) << c.url.constData();
        EXPECT_NE(r.code, 0) << c.url.constData();
        EXPECT_FALSE(r.error.isEmpty()) << c.url.constData();
        EXPECT_EQ(r.unreachable(), c.unreachable) << c.url.constData();
        EXPECT_EQ(r.notConnected(), c.notConnected) << c.url.constData();
        EXPECT_EQ(r.osError, c.osError) << c.url.constData();
    }
}
