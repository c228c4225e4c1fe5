// A scripted iPad for the link tests and the benchmark: a plain blocking TCP socket that sends
// frames and reads TamselCam's replies (JSON up to the 0 byte, then the announced raw bytes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tamsel::cam::test {

// The fake LAN adapter's address inside the test namespace, else loopback.
inline QString lanAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a == QHostAddress(QStringLiteral("10.99.0.1"))) return QStringLiteral("10.99.0.1");
    return QStringLiteral("127.0.0.1");
}

class ScriptedIpad {
public:
    using Json = nlohmann::ordered_json;
    struct Message {
        Json json;
        QByteArray payload;
    };

    ScriptedIpad() = default;
    ~ScriptedIpad() { close(); }
    ScriptedIpad(const ScriptedIpad&) = delete;
    ScriptedIpad& operator=(const ScriptedIpad&) = delete;

    // The send buffer to ask for before connecting (0: the system's), for a test whose one write
    // must go out whole whatever the system's buffer sizes, while the link is busy answering.
    int sendBuffer = 0;

    // from: the local address to connect from (loopback has many: 127.0.0.2, ...); empty: any.
    bool connect(int port, const QString& address = lanAddress(), const QString& from = QString()) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (sendBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        if (!from.isEmpty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        peerClosed_ = false;
        buffer_.clear();
    }
    bool isOpen() const { return fd_ >= 0; }

    bool sendBytes(const QByteArray& bytes) {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
        }
        return true;
    }
    bool send(const Json& j) {
        QByteArray b = QByteArray::fromStdString(j.dump());
        b.append('\0');
        return sendBytes(b);
    }

    // Waits for what TamselCam sends end as soon as it comes. Their bound only ends a test whose
    // answer never comes: a loaded machine may take seconds to serve a request (a photo is made
    // and encoded on the spot).
    static constexpr int kAnswerWaitMs = 60000;

    // The next message, or nothing when none came within timeoutMs (or the link closed).
    std::optional<Message> read(int timeoutMs = kAnswerWaitMs) {
        const qsizetype nul = waitFor([this] { return buffer_.indexOf('\0'); }, timeoutMs);
        if (nul < 0) return std::nullopt;
        Message m;
        m.json = Json::parse(buffer_.left(nul).toStdString(), nullptr, false);
        buffer_.remove(0, nul + 1);
        qint64 n = 0;
        if (m.json.is_object() && m.json.contains("EvfFrame")) n = m.json["EvfFrame"].get<qint64>();
        if (m.json.is_object() && m.json.contains("Photo")) n = m.json["Photo"].get<qint64>();
        if (n > 0) {
            if (waitFor([this, n] { return buffer_.size() >= n ? qsizetype(n) : qsizetype(-1); }, timeoutMs) < 0)
                return std::nullopt;
            m.payload = buffer_.left(n);
            buffer_.remove(0, n);
        }
        return m;
    }
    std::optional<Json> reply(const Json& j, int timeoutMs = kAnswerWaitMs) {
        if (!send(j)) return std::nullopt;
        auto m = read(timeoutMs);
        if (!m) return std::nullopt;
        return m->json;
    }

    // True once the other side has closed (end of stream or reset) within timeoutMs; bytes that
    // arrive meanwhile are kept.
    bool closedByPeer(int timeoutMs = kAnswerWaitMs) {
        return waitFor([this] { return peerClosed_ ? qsizetype(1) : qsizetype(-1); }, timeoutMs) >= 0;
    }
    // Nothing arrives within timeoutMs.
    bool quietFor(int timeoutMs) {
        const qsizetype before = buffer_.size();
        waitFor([] { return qsizetype(-1); }, timeoutMs);
        return buffer_.size() == before;
    }

private:
    template <typename Check>
    qsizetype waitFor(Check check, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const qsizetype r = check();
            if (r >= 0) return r;
            if (fd_ < 0 || peerClosed_) return -1;
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
            if (ready <= 0) return check();
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                peerClosed_ = true;
                return check();
            }
            buffer_.append(chunk, n);
        }
    }

    int fd_ = -1;
    bool peerClosed_ = false;
    QByteArray buffer_;
};

}  // namespace tamsel::cam::test
