// The mail service's sign-in through a browser: the authorisation page of the HTTPS peer sends
// the browser back to the hub's redirect listener, and the token endpoint checks the PKCE
// verifier against the challenge. Granted, denied, no answer, a failed exchange, a stranger on
// the redirect port, local peers that crowd it, two flows in a row, and the Email Settings
// dialog showing the outcome.
#include "hub/app/EmailSettingsDialog.h"
#include "hub/email/GmailAccessToken.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "hub/core/HubLogic.h"
#include "platform/RegStore.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/QtPrinters.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <cerrno>
#include <thread>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// What a browser does with an address: GET, following redirects; the last page's status and body.
std::pair<long, std::string> browse(const QString& url, const QString& caFile) {
    CURL* c = curl_easy_init();
    std::string body;
    const QByteArray u = url.toUtf8();
    const QByteArray ca = caFile.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
    long status = 0;
    if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    return {status, body};
}

// A local peer of the redirect listener that writes what it likes, when it likes.
class RawPeer {
public:
    explicit RawPeer(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    bool connected() const { return fd_ >= 0; }
    void write(const char* bytes) { ::send(fd_, bytes, strlen(bytes), MSG_NOSIGNAL); }
    // The listener has closed or reset the connection.
    bool dropped() const {
        char b;
        const ssize_t n = ::recv(fd_, &b, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int fd_;
};

// Local peers of one process that connect, send nothing, and connect again as soon as they
// are dropped; one thread drives them all with non-blocking sockets and poll.
class ReconnectingPeers {
public:
    ReconnectingPeers(int port, int count) : port_(port), fds_(std::size_t(count), -1) {
        thread_ = std::thread([this] { run(); });
    }
    ~ReconnectingPeers() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    ReconnectingPeers(const ReconnectingPeers&) = delete;
    ReconnectingPeers& operator=(const ReconnectingPeers&) = delete;
    int connects() const { return connects_; }
    int drops() const { return drops_; }

private:
    int connectOne() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        ++connects_;
        return fd;
    }
    void run() {
        std::vector<pollfd> polled(fds_.size());
        while (!stop_) {
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (fds_[i] < 0) fds_[i] = connectOne();
                polled[i] = {fds_[i], POLLIN, 0};
            }
            if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (!polled[i].revents) continue;
                char b;
                const ssize_t n = ::recv(fds_[i], &b, 1, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
                ::close(fds_[i]);  // dropped (or refused): at once again, on the next round
                fds_[i] = -1;
                ++drops_;
            }
        }
    }

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connects_{0};
    std::atomic<int> drops_{0};
    std::thread thread_;
};

class GmailSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        peers = MailPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clear();
        settings = serviceFor(*peers).gmail;
        settings.redirectPort = reservedPort();  // the sign-in listens there
        storeGmailToken({});
        // The user's browser: opens every address the hub asks for.
        previous = setUrlOpener([this](const QString& url) {
            opened << url;
            if (!browserOn) return;
            browsers.emplace_back([this, url] {
                auto page = browse(url, peers->caFile());
                std::lock_guard lock(pagesMutex);
                pages.push_back(page);
            });
        });
    }
    void TearDown() override {
        for (std::thread& t : browsers) t.join();
        setUrlOpener(previous);
        storeGmailToken({});
        ResetGmailToken(settings);
    }
    // The address the sign-in listens on.
    QString redirectUri() const { return QString("http://127.0.0.1:%1/").arg(settings.redirectPort); }
    // Waits for the flow's end and takes its message.
    QString outcome(CGMailAccessToken& token) {
        EXPECT_TRUE(waitUntil([&] { return !token.Waiting(); }, 15000));
        return token.TakeStatusMessage();
    }
    std::vector<std::pair<long, std::string>> browserPages() {
        for (std::thread& t : browsers) t.join();
        browsers.clear();
        std::lock_guard lock(pagesMutex);
        return pages;
    }

    MailPeers* peers = nullptr;
    GmailSettings settings;
    UrlOpener previous;
    QStringList opened;
    bool browserOn = true;
    std::vector<std::thread> browsers;
    std::mutex pagesMutex;
    std::vector<std::pair<long, std::string>> pages;
};

TEST_F(GmailSignIn, GrantedWithPkce) {
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    EXPECT_EQ(outcome(token), "Access granted");
    EXPECT_TRUE(token.HasAuthorization());

    // The address asked for everything a sign-in needs, the challenge of S256.
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery q{QUrl(opened[0]).query()};
    EXPECT_TRUE(opened[0].startsWith(settings.authEndpoint + "?"));
    EXPECT_EQ(q.queryItemValue("response_type"), "code");
    EXPECT_EQ(q.queryItemValue("client_id"), MailPeers::clientId());
    EXPECT_EQ(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirectUri());
    EXPECT_EQ(q.queryItemValue("scope", QUrl::FullyDecoded), settings.scope);
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(q.queryItemValue("code_challenge").size(), 43);
    EXPECT_GE(q.queryItemValue("state").size(), 16);
    const auto shown = browserPages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, 200);
    EXPECT_EQ(QByteArray::fromStdString(shown[0].second), CGMailAccessToken::kAllowHtml);

    // Kept encrypted in the store, and good for the REST call.
    const QString stored = *RegKey::open(kGmailTokenKey).string(kGmailTokenValue);
    EXPECT_TRUE(stored.startsWith(":"));
    EXPECT_FALSE(stored.contains("at-"));
    EXPECT_TRUE(CGMailAccessToken(settings).HasAuthorization());
    EXPECT_TRUE(token.GetAccessToken(false).startsWith("at-"));

    // The listener has gone with the flow.
    EXPECT_EQ(browse(redirectUri() + "?code=x&state=y", peers->caFile()).first, 0);
}

TEST_F(GmailSignIn, DeniedAndFailedAndTooShort) {
    struct Case {
        nlohmann::json control;
        GmailSettings change;
        QString message;
    };
    GmailSettings badSecret = settings;
    badSecret.clientSecret = "wrong";
    const Case cases[] = {
        {{{"deny", true}}, settings, "GMail access was denied.\n{\"error\":\"access_denied\"}"},
        {nlohmann::json::object(), badSecret,
         "GMail access request failed to complete.\nHTTP status 401\n{\"error\":\"invalid_client\"}"},
        {{{"expires_in", 30}}, settings, "Error parsing response from server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Signed in before: the new sign-in throws that away, also in the store, so the old
        // account does not come back at the next start.
        storeGmailToken(R"({"access_token":"a","expires_in":3600,"refresh_token":"rt-test"})");
        peers->setControl(c.control);
        CGMailAccessToken token(c.change);
        ASSERT_TRUE(token.HasAuthorization());
        ASSERT_EQ(token.StartAuthorization(), "");
        EXPECT_EQ(outcome(token), c.message);
        EXPECT_FALSE(token.HasAuthorization());
        EXPECT_FALSE(CGMailAccessToken(c.change).HasAuthorization());
        browserPages();
    }
}

TEST_F(GmailSignIn, NoAnswerFromTheBrowserEndsTheOldAuthorisation) {
    storeGmailToken(R"({"access_token":"a","expires_in":3600,"refresh_token":"rt-test"})");
    settings.browserWaitMs = 400;
    CGMailAccessToken token(settings);
    ASSERT_TRUE(token.HasAuthorization());
    browserOn = false;  // the user closes the browser
    ASSERT_EQ(token.StartAuthorization(), "");
    EXPECT_FALSE(token.HasAuthorization());
    EXPECT_EQ(outcome(token), "No response from the browser!");
    EXPECT_FALSE(token.HasAuthorization());
    EXPECT_EQ(token.GetAccessToken(false), "");
    EXPECT_FALSE(CGMailAccessToken(settings).HasAuthorization());  // the next start
}

TEST_F(GmailSignIn, OnlyTheFlowsOwnBrowserIsHeard) {
    browserOn = false;
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    // A stranger guesses at the port: no state, a wrong state, another method.
    EXPECT_EQ(browse(redirectUri() + "?code=stolen", peers->caFile()).first, 404);
    EXPECT_EQ(browse(redirectUri() + "?code=stolen&state=guess", peers->caFile()).first, 404);
    EXPECT_EQ(browse(redirectUri() + "favicon.ico", peers->caFile()).first, 404);
    EXPECT_TRUE(token.Waiting());
    // The real browser, from the address the hub opened.
    const auto page = browse(opened[0], peers->caFile());
    EXPECT_EQ(page.first, 200);
    EXPECT_EQ(outcome(token), "Access granted");
}

TEST_F(GmailSignIn, TricklingLocalPeersNeitherCrowdOutNorOutstayTheBrowser) {
    browserOn = false;
    settings.redirectRequestMs = 1500;
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    // Forty local peers begin a request on the redirect port and never finish it.
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    for (int i = 0; i < 40; ++i) {
        tricklers.push_back(std::make_unique<RawPeer>(settings.redirectPort));
        ASSERT_TRUE(tricklers.back()->connected());
        tricklers.back()->write("GET /?code=");
    }
    // The browser's request still gets through.
    const auto page = browse(opened[0], peers->caFile());
    EXPECT_EQ(page.first, 200);
    EXPECT_EQ(QByteArray::fromStdString(page.second), CGMailAccessToken::kAllowHtml);
    EXPECT_EQ(outcome(token), "Access granted");

    // A peer that trickles a byte at a time is dropped all the same once its time is up.
    ASSERT_EQ(token.StartAuthorization(), "");
    std::vector<std::unique_ptr<RawPeer>> slow;
    for (int i = 0; i < 40; ++i) slow.push_back(std::make_unique<RawPeer>(settings.redirectPort));
    const bool allDropped = waitUntil(
        [&] {
            bool all = true;
            for (auto& p : slow) {
                if (p->dropped()) continue;
                all = false;
                p->write("a");
            }
            QThread::msleep(50);
            return all;
        },
        30000);
    EXPECT_TRUE(allDropped);
    EXPECT_TRUE(token.Waiting());
    token.Cancel();
}

TEST_F(GmailSignIn, AThousandReconnectingLocalPeersDoNotKeepTheBrowserOut) {
    browserOn = false;
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    // Far more peers than the listener holds at once; it has begun to drop them for others.
    ReconnectingPeers crowd(settings.redirectPort, 1000);
    ASSERT_TRUE(waitUntil([&] { return crowd.connects() >= 1000 && crowd.drops() > 0; }, 15000));
    const auto page = browse(opened[0], peers->caFile());
    EXPECT_EQ(page.first, 200);
    EXPECT_EQ(QByteArray::fromStdString(page.second), CGMailAccessToken::kAllowHtml);
    if (page.first != 200) token.Cancel();
    EXPECT_EQ(outcome(token), "Access granted");
}

TEST_F(GmailSignIn, ASecondStartThrowsTheFirstAway) {
    browserOn = false;
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    ASSERT_EQ(token.StartAuthorization(), "");
    ASSERT_EQ(opened.size(), 2);
    // The first flow's address no longer counts.
    const auto first = browse(opened[0], peers->caFile());
    EXPECT_EQ(first.first, 404);
    EXPECT_TRUE(token.Waiting());
    EXPECT_EQ(browse(opened[1], peers->caFile()).first, 200);
    EXPECT_EQ(outcome(token), "Access granted");
    EXPECT_EQ(token.TakeStatusMessage(), "");
}

TEST_F(GmailSignIn, PortInUse) {
    CGMailAccessToken first(settings);
    browserOn = false;
    ASSERT_EQ(first.StartAuthorization(), "");
    CGMailAccessToken second(settings);
    EXPECT_TRUE(
        second.StartAuthorization().startsWith(QString("Unable to listen on port %1: ").arg(settings.redirectPort)));
    first.Cancel();
}

TEST_F(GmailSignIn, TheDialogShowsTheOutcome) {
    ScriptedMessageBoxes boxes;
    ResetGmailToken(settings);
    CEmailSettingsDialog dlg(nullptr, serviceFor(*peers));
    dlg.host = "gmail.com";
    dlg.OnInitDialog();
    dlg.show();
    dlg.gmailButton->click();
    auto lines = [&] {
        QStringList out;
        for (int i = 0; i < dlg.progressList->count(); ++i) out << dlg.progressList->item(i)->text();
        return out;
    };
    EXPECT_TRUE(waitUntil([&] { return lines().size() == 2; }, 15000));
    EXPECT_EQ(lines(), (QStringList{"Opening web browser to request GMail access...", "Access granted"}));
    // Signed in: the button now refreshes.
    dlg.gmailButton->click();
    EXPECT_EQ(lines().mid(2), (QStringList{"Refreshing GMail access...", "GMail access refreshed"}));

    // A denial shows the provider's answer on its own line.
    storeGmailToken({});
    ResetGmailToken(settings);
    peers->setControl({{"deny", true}});
    dlg.progressList->clear();
    dlg.gmailButton->click();
    EXPECT_TRUE(waitUntil([&] { return lines().size() == 3; }, 15000));
    EXPECT_EQ(lines(), (QStringList{"Opening web browser to request GMail access...", "GMail access was denied.",
                                    "{\"error\":\"access_denied\"}"}));
}

}  // namespace
