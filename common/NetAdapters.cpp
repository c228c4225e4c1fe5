#include "common/NetAdapters.h"

#include <QNetworkInterface>

namespace tamsel {

QList<QHostAddress> localBroadcastAddresses() {
    QList<QHostAddress> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto f = nic.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            const QHostAddress ip = e.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const quint32 v = ip.toIPv4Address();
            if (v == 0) continue;
            out << QHostAddress((v & 0xFFFFFF00u) | 0xFFu);
        }
    }
    return out;
}

QList<QHostAddress> broadcastTargets(const QList<QHostAddress>& broadcastAddresses) {
    if (broadcastAddresses.size() > 1) return broadcastAddresses;
    if (broadcastAddresses.size() == 1) return {broadcastAddresses.last()};
    return {QHostAddress(QHostAddress::Broadcast)};
}

}  // namespace tamsel
