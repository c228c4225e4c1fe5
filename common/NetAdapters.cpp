/*
 * Reads the system's network interfaces into plain adapter records, keeps the usable IPv4
 * addresses of adapters that are up, running and not loopback, and derives broadcast addresses and
 * send targets from them.
 */
#include "common/NetAdapters.h"

#include <QNetworkInterface>

namespace tamsel {

QList<LocalAdapter> localAdapters() {
    QList<LocalAdapter> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto f = nic.flags();
        LocalAdapter a;
        a.up = f.testFlag(QNetworkInterface::IsUp);
        a.running = f.testFlag(QNetworkInterface::IsRunning);
        // Either the loopback flag or the loopback interface type marks an adapter as loopback.
        a.loopback = f.testFlag(QNetworkInterface::IsLoopBack) || nic.type() == QNetworkInterface::Loopback;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) a.addresses << e.ip();
        out << a;
    }
    return out;
}

QList<QHostAddress> lanAddresses(const QList<LocalAdapter>& adapters) {
    QList<QHostAddress> out;
    for (const LocalAdapter& a : adapters) {
        if (!a.up || !a.running || a.loopback) continue;
        for (const QHostAddress& ip : a.addresses)
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && ip.toIPv4Address() != 0) out << ip;
    }
    return out;
}

QList<QHostAddress> localLanAddresses() { return lanAddresses(localAdapters()); }

QList<QHostAddress> localBroadcastAddresses() {
    QList<QHostAddress> out;
    for (const QHostAddress& ip : localLanAddresses()) out << QHostAddress((ip.toIPv4Address() & 0xFFFFFF00u) | 0xFFu);
    return out;
}

QList<QHostAddress> broadcastTargets(const QList<QHostAddress>& broadcastAddresses) {
    if (broadcastAddresses.size() > 1) return broadcastAddresses;
    if (broadcastAddresses.size() == 1) return {broadcastAddresses.last()};
    return {QHostAddress(QHostAddress::Broadcast)};
}

}  // namespace tamsel
