#include "hub/server/StatusReceiver.h"

#include "common/NetAdapters.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace tamsel::hub {

StatusReceiver::StatusReceiver() = default;
StatusReceiver::~StatusReceiver() = default;

std::optional<StatusReceiver::Received> StatusReceiver::poll(int rxPort, const LogFn& log) {
    if (!socket_ || !bound_ || socketPort_ != rxPort) {
        const bool portChanged = socketPort_ != rxPort;
        socket_ = std::make_unique<QUdpSocket>();
        bound_ = socket_->bind(QHostAddress::AnyIPv4, quint16(rxPort));
        if (!bound_ && portChanged && log) {
            const auto e = socket_->error();
            QString text;
            if (e == QAbstractSocket::SocketAccessError)
                text = QStringLiteral("Error setting up status socket on port %1: WSAEACCES - access permissions").arg(rxPort);
            else if (e == QAbstractSocket::AddressInUseError)
                text = QStringLiteral("Error setting up status socket on port %1: WSAEADDRINUSE - address in use").arg(rxPort);
            else if (e == QAbstractSocket::SocketAddressNotAvailableError)
                text = QStringLiteral("Error setting up status socket on port %1: WSAEADDRNOTAVAIL - address not available")
                           .arg(rxPort);
            else
                text = QStringLiteral("Error setting up status socket on port %1: %2").arg(rxPort).arg(int(e));
            log(text);
        }
        socketPort_ = rxPort;
        if (!bound_) return std::nullopt;
    }
    if (!socket_->hasPendingDatagrams()) return std::nullopt;
    const QNetworkDatagram d = socket_->receiveDatagram(65536);
    if (!d.isValid() || d.data().isEmpty()) return std::nullopt;
    auto m = parseStatusDatagram(d.data());
    if (!m) return std::nullopt;
    bool ok = false;
    const quint32 addr = d.senderAddress().toIPv4Address(&ok);
    if (!ok) return std::nullopt;
    return Received{addr, *m};
}

int StatusReceiver::boundPort() const {
    return bound_ && socket_ ? int(socket_->localPort()) : 0;
}

PingSender::PingSender() {
    recreate();
}

PingSender::~PingSender() = default;

void PingSender::recreate() {
    socket_ = std::make_unique<QUdpSocket>();
    // Unbound: the system picks the source port; broadcasts are allowed on a UDP socket.
}

int PingSender::send(const QByteArray& datagram, const QList<QHostAddress>& addresses, int port, const LogFn& log) {
    int sent = 0;
    for (const QHostAddress& a : addresses) {
        if (socket_->writeDatagram(datagram, a, quint16(port)) == datagram.size()) {
            ++sent;
            continue;
        }
        if (log) log(QStringLiteral("Error: broadcast sendTo() returned=%1").arg(int(socket_->error())));
        recreate();
    }
    return sent;
}

QList<QHostAddress> localBroadcastAddresses() {
    return tamsel::localBroadcastAddresses();
}

QList<QHostAddress> pingDestinations(const QList<QHostAddress>& broadcastAddresses) {
    return broadcastTargets(broadcastAddresses);
}

}  // namespace tamsel::hub
