// The mail service's sign-in through a browser: the authorisation page of the HTTPS peer sends
// the browser back to the hub's redirect listener, and the token endpoint checks the PKCE
// verifier against the challenge. Granted, denied, no answer, a failed exchange, a stranger on
// the redirect port, local peers that crowd it, two flows in a row, and the Email Settings
// dialog showing the outcome.
#include "hub/app/EmailSettingsDialog.h"
#include "hub/email/GmailAccessToken.h"

#include "common/Cipher.h"
#include "common/net/NetCore.h"
#include "common/ui/MessageBox.h"
#include "hub/core/HubLogic.h"
#include "hub/email/OAuthRedirectListener.h"
#include "platform/RegStore.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/FakeUrlLauncher.h"
#include "tests/support/QtPrinters.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <new>
#include <thread>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// The sockets a browser opened, by the port each went to; for one to watchPort, how often the
// system had to send something again on it (its connection attempts too) when it was closed.
struct BrowserSockets {
    int watchPort = 0;
    long retransmitted = -1;  // -1: no connection to that port
    std::map<curl_socket_t, int> ports;
};

curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t fd = ::socket(address->family, address->socktype, address->protocol);
    if (fd >= 0 && address->family == AF_INET)
        static_cast<BrowserSockets*>(user)->ports[fd] =
            ntohs(reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_port);
    return fd;
}

int closeSocket(void* user, curl_socket_t fd) {
    auto* sockets = static_cast<BrowserSockets*>(user);
    const auto it = sockets->ports.find(fd);
    if (it != sockets->ports.end()) {
        tcp_info info{};
        socklen_t len = sizeof info;
        if (it->second == sockets->watchPort && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0)
            sockets->retransmitted = std::max(sockets->retransmitted, long(info.tcpi_total_retrans));
        sockets->ports.erase(it);
    }
    return ::close(fd);
}

// What a browser does with an address: GET, following redirects; the last page's status and body.
std::pair<long, std::string> browse(const QString& url, const QString& caFile, BrowserSockets* sockets = nullptr) {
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
    if (sockets) {
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, sockets);
        curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, sockets);
    }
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

// Local peers of another process that connect, send nothing, and connect again as soon as
// they are dropped (at most 1,000 new attempts a round); one thread drives them all with
// non-blocking sockets and poll. They run in a child of the test, so that their descriptors
// are not the program's: the child closes what it inherited, touches only memory made before
// the fork and the counts shared with the test, and ends with the test (or its parent).
class ReconnectingPeers {
public:
    ReconnectingPeers(int port, int count)
        : port_(port),
          fds_(std::size_t(count), -1),
          connecting_(std::size_t(count), false),
          polled_(std::size_t(count)) {
        void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        counts_ = new (shared) Counts;
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() == parent) {
                ::close_range(3, ~0U, 0);
                run();
            }
            ::_exit(0);
        }
    }
    ~ReconnectingPeers() {
        if (!counts_) return;
        counts_->stop = true;
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        counts_->~Counts();
        ::munmap(counts_, sizeof(Counts));
    }
    ReconnectingPeers(const ReconnectingPeers&) = delete;
    ReconnectingPeers& operator=(const ReconnectingPeers&) = delete;
    bool running() const { return counts_ && child_ > 0; }
    // Peers whose connection attempt the system has answered and that have not been dropped
    // since (held, or waiting to be accepted).
    int connected() const { return counts_ ? counts_->connected.load() : 0; }

private:
    struct Counts {
        std::atomic<bool> stop{false};
        std::atomic<int> connected{0};
    };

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
        return fd;
    }
    void drop(std::size_t i) {
        ::close(fds_[i]);  // dropped (or refused): again on the next round
        fds_[i] = -1;
        if (!connecting_[i]) --counts_->connected;
    }
    void run() {
        while (!counts_->stop) {
            int started = 0;
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (fds_[i] < 0 && started < 1000) {
                    fds_[i] = connectOne();
                    connecting_[i] = true;
                    ++started;
                }
                polled_[i] = {fds_[i], short(connecting_[i] ? POLLOUT : POLLIN), 0};
            }
            if (::poll(polled_.data(), polled_.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (!polled_[i].revents) continue;
                if (connecting_[i]) {
                    int error = 0;
                    socklen_t len = sizeof error;
                    if (::getsockopt(fds_[i], SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
                        drop(i);
                        continue;
                    }
                    connecting_[i] = false;
                    ++counts_->connected;
                    continue;
                }
                char b;
                const ssize_t n = ::recv(fds_[i], &b, 1, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
                drop(i);
            }
        }
    }

    int port_;
    std::vector<int> fds_;
    std::vector<bool> connecting_;
    std::vector<pollfd> polled_;
    Counts* counts_ = nullptr;
    pid_t child_ = -1;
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

TEST_F(GmailSignIn, TenThousandReconnectingLocalPeersDoNotKeepTheBrowserOut) {
    browserOn = false;
    // Their time for a request outlasts the test, so that all of them are there at once.
    settings.redirectRequestMs = 60000;
    CGMailAccessToken token(settings);
    ASSERT_EQ(token.StartAuthorization(), "");
    // Ten thousand peers, or as many as the listener holds where the descriptors allow fewer
    // (half of them; the peers' own process has as many).
    const int count = std::min({10000, OAuthRedirectListener::defaultMaxConnections(), net::descriptorLimit() - 256});
    RecordProperty("peers", count);
    ReconnectingPeers crowd(settings.redirectPort, count);
    ASSERT_TRUE(crowd.running());
    // Every peer is connected at the same time: none is still waiting for the system to take
    // its attempt.
    EXPECT_TRUE(waitUntil([&] { return crowd.connected() == count; }, 30000))
        << crowd.connected() << " of " << count << " connected";
    BrowserSockets sockets;
    sockets.watchPort = settings.redirectPort;
    const auto page = browse(opened[0], peers->caFile(), &sockets);
    EXPECT_EQ(page.first, 200);
    EXPECT_EQ(QByteArray::fromStdString(page.second), CGMailAccessToken::kAllowHtml);
    EXPECT_EQ(sockets.retransmitted, 0);  // its connection was taken at its first attempt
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
    EXPECT_TRUE(waitUntil([&] { return lines().size() == 4; }, 15000));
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

// A launcher that finds no browser ends the sign-in at once, with the page's address to open by
// hand; a client secret, were one in the address, is not shown.
TEST_F(GmailSignIn, TheSignInSaysAtOnceWhenTheLauncherFindsNoBrowser) {
    ScriptedMessageBoxes boxes;
    for (const QString& endpoint : {settings.authEndpoint, settings.authEndpoint + "?client_secret=kept-out"}) {
        SCOPED_TRACE(endpoint.toStdString());
        GmailSettings s = settings;  // the browser has its 60 s
        s.authEndpoint = endpoint;
        ResetGmailToken(s);
        CEmailSettingsDialog dlg(nullptr, serviceFor(*peers));
        dlg.host = "gmail.com";
        dlg.OnInitDialog();
        dlg.show();
        auto lines = [&] {
            QStringList out;
            for (int i = 0; i < dlg.progressList->count(); ++i) out << dlg.progressList->item(i)->text();
            return out;
        };
        tamsel::test::FakeUrlLauncher launcher(3);
        dlg.gmailButton->click();
        ASSERT_TRUE(launcher.waitUntilHandled());
        const QString opened = launcher.opened();
        ASSERT_TRUE(opened.startsWith(endpoint)) << opened.toStdString();
        EXPECT_TRUE(waitUntil([&] { return lines().size() == 3; }, 15000));
        ASSERT_EQ(lines().size(), 3);
        EXPECT_EQ(lines().mid(0, 2), (QStringList{"Opening web browser to request GMail access...",
                                                  "Unable to open a web browser for the sign-in page:"}));
        const QString shown = lines()[2];
        if (endpoint == settings.authEndpoint) {
            EXPECT_EQ(shown, opened);
        } else {
            EXPECT_FALSE(shown.contains("client_secret")) << shown.toStdString();
            EXPECT_FALSE(shown.contains("kept-out"));
            EXPECT_TRUE(shown.contains("code_challenge="));
        }
        EXPECT_FALSE(GmailToken()->Waiting());
        EXPECT_EQ(browse(redirectUri() + "?code=x&state=y", peers->caFile()).first, 0);  // no listener left
        EXPECT_TRUE(boxes.shown().empty());
    }
}

}  // namespace
