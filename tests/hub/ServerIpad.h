// A scripted iPad for the upload server tests and the benchmark: builds FILE and STATUS
// messages as the booth app does and speaks to the server over a plain TCP socket.
#pragma once

#include "common/Cipher.h"
#include "tests/support/QtPrinters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Tests fill only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tamsel::hub::ipad {

// The fake LAN adapter's address when the tests run in the private namespace, else loopback.
inline QString hubAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a == QHostAddress(QStringLiteral("10.99.0.1"))) return QStringLiteral("10.99.0.1");
    return QStringLiteral("127.0.0.1");
}

struct FileFields {
    QString msg = QStringLiteral("FILE");
    QString name = QStringLiteral("Booth 1");
    QString id = QStringLiteral("ID-1");
    QString path = QStringLiteral("session1/photo1.jpg");
    QString md5;   // empty: the MD5 of the bytes
    QString key;   // empty: none
    QString data;  // empty: Base64 of the bytes
    bool withKey = false;
};

inline std::string utf8(const QString& s) { return s.toStdString(); }

inline QByteArray bareFile(const QByteArray& bytes, FileFields f) {
    if (f.md5.isEmpty()) f.md5 = Md5HexOfBuffer(bytes);
    if (f.data.isEmpty()) f.data = Base64Encode(bytes);
    nlohmann::ordered_json j;
    j["msg"] = utf8(f.msg);
    j["name"] = utf8(f.name);
    j["id"] = utf8(f.id);
    j["path"] = utf8(f.path);
    j["md5"] = utf8(f.md5);
    if (f.withKey) j["key"] = utf8(f.key);
    j["data"] = utf8(f.data);
    return QByteArray::fromStdString(j.dump());
}

inline QByteArray multipart(const std::vector<std::pair<QString, QString>>& parts,
                            const QByteArray& boundary = "XyZzY") {
    QByteArray body;
    for (const auto& [name, value] : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

inline QByteArray post(const QByteArray& path, const QByteArray& body,
                       const QByteArray& contentType = "multipart/form-data; boundary=XyZzY") {
    return "POST " + path + " HTTP/1.1\r\nHost: hub\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

inline QByteArray uploadPost(const QByteArray& bytes, FileFields f) {
    if (f.md5.isEmpty()) f.md5 = Md5HexOfBuffer(bytes);
    if (f.data.isEmpty()) f.data = Base64Encode(bytes);
    std::vector<std::pair<QString, QString>> parts = {{QStringLiteral("name"), f.name},
                                                      {QStringLiteral("id"), f.id},
                                                      {QStringLiteral("path"), f.path},
                                                      {QStringLiteral("md5"), f.md5}};
    if (f.withKey) parts.push_back({QStringLiteral("key"), f.key});
    parts.push_back({QStringLiteral("data"), f.data});
    return post("/upload.php", multipart(parts));
}

// One connection to the server.
class Conn {
public:
    Conn(const QString& address, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        const int one = 1;
        if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Conn() {
        if (fd_ >= 0) ::close(fd_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(const char* p, size_t n) {
        while (n > 0) {
            const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    bool send(const QByteArray& b) { return send(b.constData(), size_t(b.size())); }
    void closeWrite() { ::shutdown(fd_, SHUT_WR); }

    // Everything the server sends until it closes (or timeoutMs passes).
    QByteArray reply(int timeoutMs = 10000) {
        QByteArray out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[4096];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) break;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
    // Reads until the first byte of a reply arrives; returns it (for timing).
    int firstByte(int timeoutMs = 10000) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return -1;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK) == 1 ? (unsigned char)c : -1;
    }

private:
    int fd_ = -1;
};

// Sends one request and returns the whole reply.
inline QByteArray exchange(const QString& address, int port, const QByteArray& request, bool closeWrite = false) {
    Conn c(address, port);
    if (!c.ok()) return "<no connection>";
    c.send(request);
    if (closeWrite) c.closeWrite();
    return c.reply();
}

// The reply of an HTTP POST with its Date line blanked out.
inline QByteArray withoutDate(QByteArray reply) {
    const int d = int(reply.indexOf("\r\nDate: "));
    if (d < 0) return reply;
    const int e = int(reply.indexOf("\r\n", d + 2));
    return reply.left(d + 2) + "Date: *" + reply.mid(e);
}

}  // namespace tamsel::hub::ipad
