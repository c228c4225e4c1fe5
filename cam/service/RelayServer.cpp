/*
 * Lets another process hand TamselCam a touchscreen command over a local socket. relayMessage
 * frames a text as an 8-byte header (identifier and byte count, little-endian) followed by its
 * UTF-16LE units, and parseRelayMessage checks and decodes such a frame, saying whether it is
 * complete and why it is refused. RelayServer gathers each connection's bytes, parses them, passes
 * an accepted command to its handler and writes one answer line before disconnecting.
 * sendRelayCommand checks its message with the same parser, then sends it and waits for that line.
 */
#include "cam/service/RelayServer.h"

#include <sys/stat.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <cstring>

namespace tamsel::cam {

namespace {
// Identifier at offset 0, byte count of the text at offset 4.
constexpr int kHeaderBytes = 8;
// A connection is aborted if it is still open this long after it was accepted.
constexpr int kReadTimeoutMs = 2000;
}  // namespace

QString relaySocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("TamselCam.relay"));
}

QByteArray relayMessage(quint32 identifier, const QString& text) {
    // Two bytes per UTF-16 unit, swapped on big-endian hosts so the wire is always little-endian:
    // "Hi" becomes 48 00 69 00 with a count of 4.
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    }
    QByteArray out(kHeaderBytes, '\0');
    qToLittleEndian<quint32>(identifier, out.data());
    qToLittleEndian<quint32>(quint32(data.size()), out.data() + 4);
    return out + data;
}

// Returns false only for a refused frame; true while more bytes are needed or once a text is
// decoded. refusal may be null, command and complete may not.
bool parseRelayMessage(const QByteArray& bytes, QString* command, bool* complete, QString* refusal) {
    command->clear();
    *complete = false;
    auto refuse = [refusal](const char* reason) {
        if (refusal) *refusal = QString::fromLatin1(reason);
    };
    refuse("");
    if (bytes.size() < kHeaderBytes) return true;
    const quint32 identifier = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // An oversized count is refused from the header alone, so no one waits for bytes the server
    // will never read.
    if (count >= kMaxRelayBytes) {
        *complete = true;  // not handled
        refuse("the command is too long (at most 2047 characters)");
        return false;
    }
    // Body not all here yet: complete stays false.
    if (quint32(bytes.size()) < kHeaderBytes + count) return true;
    *complete = true;
    if (identifier != COPYDATA_TOUCH_COMMAND) {
        refuse("not a touchscreen command");
        return false;
    }
    // Into a zeroed buffer, then up to the first 0.
    QByteArray buffer(8192, '\0');
    std::memcpy(buffer.data(), bytes.constData() + kHeaderBytes, count);
    const char16_t* units = reinterpret_cast<const char16_t*>(buffer.constData());
    // Decoding stops at the first zero unit, so anything after an embedded zero is dropped.
    qsizetype n = 0;
    while (n < 4096 && qFromLittleEndian<quint16>(&units[n]) != 0) ++n;
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) text[i] = QChar(qFromLittleEndian<quint16>(&units[i]));
    *command = text;
    // An empty command still returns true, but with a refusal set.
    if (text.isEmpty()) refuse("the command is empty");
    return true;
}

RelayServer::RelayServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &RelayServer::onNewConnection);
}

RelayServer::~RelayServer() { server_->close(); }

bool RelayServer::listen(const QString& path, QString* error) {
    // Closing first lets listen be called again on the same server.
    server_->close();
    // The socket is made inside a private folder and only then moved into place, so it is
    // never open to others, even for a moment.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier run would make listen fail.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        if (error) *error = server_->errorString();
        return false;
    }
    ::chmod(QFile::encodeName(server_->fullServerName()).constData(), S_IRUSR | S_IWUSR);
    return true;
}

QString RelayServer::path() const { return server_->fullServerName(); }

void RelayServer::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The buffer lives on the heap and is deleted when its socket is destroyed; the timer is
        // the socket's child.
        auto* buffer = new QByteArray;
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(kReadTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // The read size keeps the buffer at no more than one header plus kMaxRelayBytes.
            buffer->append(socket->read(kHeaderBytes + kMaxRelayBytes - buffer->size()));
            QString command, refusal;
            bool complete = false;
            parseRelayMessage(*buffer, &command, &complete, &refusal);
            if (!complete && buffer->size() < kHeaderBytes + qsizetype(kMaxRelayBytes)) return;
            if (!complete)
                refusal = QStringLiteral("the message is incomplete");
            else if (refusal.isEmpty())
                refusal = handler_ ? handler_(command) : QStringLiteral("no one takes commands");
            // The answer is sent before the connection closes.
            socket->write(refusal.isEmpty() ? QByteArray(kRelayForwarded) + '\n' : refusal.toUtf8() + '\n');
            // Disconnecting emits disconnected, which schedules the socket's deletion.
            socket->disconnectFromServer();
        });
    }
}

RelayResult sendRelayCommand(const QString& path, const QString& text, int timeoutMs) {
    RelayResult result;
    const QByteArray message = relayMessage(COPYDATA_TOUCH_COMMAND, text);
    QString command;
    bool complete = false;
    const QString notForwarded = QStringLiteral("The command was not forwarded: ");
    // Checked here first, so an empty or too long text is refused without connecting.
    parseRelayMessage(message, &command, &complete, &result.reason);
    if (!result.reason.isEmpty()) {
        result.reason.prepend(notForwarded);
        return result;
    }

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        result.reason = QStringLiteral("TamselCam is not running");
        return result;
    }
    socket.write(message);
    QByteArray answer;
    // The answer is one line; the connection closes after it. The time left never goes below
    // 0, which the socket would take for "no limit".
    const QDeadlineTimer deadline(timeoutMs);
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        // Waits only when nothing is buffered; a false wait (timeout or closed connection) ends
        // the loop.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        answer += socket.readAll();
    }
    socket.abort();
    const qsizetype end = answer.indexOf('\n');
    if (end < 0) {
        result.reason = QStringLiteral("TamselCam did not answer");
        return result;
    }
    answer.truncate(end);
    // Anything but the exact forwarded word is the server's refusal text.
    result.forwarded = answer == kRelayForwarded;
    if (!result.forwarded) result.reason = notForwarded + QString::fromUtf8(answer);
    return result;
}

}  // namespace tamsel::cam
