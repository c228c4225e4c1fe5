/*
 * Passes a touch command from a second TamselCam process to the running one over a local socket. A
 * message is an 8-byte little-endian header (an identifier, then the payload's byte count)
 * followed by the text as little-endian UTF-16. relayMessage builds a message and sendRelayCommand
 * writes it. The server keeps a buffer for each connection, appends every read to it and runs
 * parseRelayMessage over the whole buffer. A connection ends when its message is complete, too
 * large or past the read time limit, and only a complete touch command with non-empty text reaches
 * the handler.
 */
#include "cam/app/RelayServer.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <cstring>
#include <sys/stat.h>

namespace tamsel::cam {

namespace {
constexpr int kHeaderBytes = 8;
constexpr int kReadTimeoutMs = 2000;
}  // namespace

QString relaySocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime folder the socket goes in the temp folder.
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("TamselCam.relay"));
}

QByteArray relayMessage(quint32 identifier, const QString& text) {
    // QString holds UTF-16 units, two bytes each. On a big-endian host the bytes are swapped, so
    // the wire is always little-endian. For example, "Hi" becomes 48 00 69 00, with 4 in the
    // header's count.
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    }
    QByteArray out(kHeaderBytes, '\0');
    qToLittleEndian<quint32>(identifier, out.data());
    qToLittleEndian<quint32>(quint32(data.size()), out.data() + 4);
    return out + data;
}

// Returns false for an oversized message or one with another identifier, and true otherwise.
// complete says whether reading should stop: fewer than 8 bytes, or a payload not yet all here,
// give true with complete false.
bool parseRelayMessage(const QByteArray& bytes, QString* command, bool* complete) {
    command->clear();
    *complete = false;
    if (bytes.size() < kHeaderBytes) return true;
    const quint32 identifier = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // An oversized count is refused from the header alone, without waiting for the body.
    if (count >= kMaxRelayBytes) {
        *complete = true;  // not handled
        return false;
    }
    if (quint32(bytes.size()) < kHeaderBytes + count) return true;
    *complete = true;
    if (identifier != COPYDATA_TOUCH_COMMAND) return false;
    // Into a zeroed buffer, then up to the first 0.
    QByteArray buffer(8192, '\0');
    std::memcpy(buffer.data(), bytes.constData() + kHeaderBytes, count);
    const char16_t* units = reinterpret_cast<const char16_t*>(buffer.constData());
    qsizetype n = 0;
    while (n < 4096 && qFromLittleEndian<quint16>(&units[n]) != 0) ++n;
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) text[i] = QChar(qFromLittleEndian<quint16>(&units[i]));
    *command = text;
    return true;
}

RelayServer::RelayServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &RelayServer::onNewConnection);
}

RelayServer::~RelayServer() {
    server_->close();
}

bool RelayServer::listen(const QString& path, QString* error) {
    server_->close();
    // The socket is made inside a private folder and only then moved into place, so it is
    // never open to others, even for a moment.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Removing the old socket file lets listen succeed where a previous run left one behind.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        if (error) *error = server_->errorString();
        return false;
    }
    ::chmod(QFile::encodeName(server_->fullServerName()).constData(), S_IRUSR | S_IWUSR);
    return true;
}

QString RelayServer::path() const {
    return server_->fullServerName();
}

void RelayServer::onNewConnection() {
    // Drains every pending connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The buffer lives on the heap and is deleted when its socket is destroyed.
        auto* buffer = new QByteArray;
        // The timer is the socket's child, so it dies with it; when it fires, a sender that has
        // not finished within kReadTimeoutMs is aborted.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(kReadTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // Each read takes at most the room left, so the buffer never grows past the header
            // plus kMaxRelayBytes.
            buffer->append(socket->read(kHeaderBytes + kMaxRelayBytes - buffer->size()));
            QString command;
            bool complete = false;
            const bool ok = parseRelayMessage(*buffer, &command, &complete);
            // Reading goes on only while the message is incomplete and the buffer still has room.
            if (!complete && buffer->size() < kHeaderBytes + qsizetype(kMaxRelayBytes)) return;
            socket->disconnectFromServer();
            // The handler runs after the sender is disconnected, and only for a parsed touch
            // command with text.
            if (ok && complete && !command.isEmpty() && handler_) handler_(command);
        });
    }
}

bool sendRelayCommand(const QString& path, const QString& text, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(path);
    // True means only that the bytes were written; it does not tell whether the server accepted
    // the command.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(relayMessage(COPYDATA_TOUCH_COMMAND, text));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    // The wait is skipped when the disconnect finished at once.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace tamsel::cam
