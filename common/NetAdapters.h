// The local adapters as the programs find their LAN addresses and announce themselves on them.
#pragma once

#include <QHostAddress>
#include <QList>

namespace tamsel {

// One adapter as the rules below see it.
struct LocalAdapter {
    bool up = false;
    bool running = false;   // up with a link (a cable in, a network joined)
    bool loopback = false;  // flagged loopback, or of the loopback type
    QList<QHostAddress> addresses;
};

// The system's adapters, in the order it lists them.
QList<LocalAdapter> localAdapters();

// The LAN addresses among adapters: every IPv4 address other than 0.0.0.0 of each adapter that
// is up, running and not loopback, in the order given.
QList<QHostAddress> lanAddresses(const QList<LocalAdapter>& adapters);
// lanAddresses of the system's adapters.
QList<QHostAddress> localLanAddresses();

// One broadcast address per address of localLanAddresses: the address with its last byte set
// to 255, in the same order.
QList<QHostAddress> localBroadcastAddresses();

// Where a broadcast goes: every address when there are several, else the one found, else
// 255.255.255.255.
QList<QHostAddress> broadcastTargets(const QList<QHostAddress>& broadcastAddresses);

}  // namespace tamsel
