// The local adapters as the programs announce themselves on them.
#pragma once

#include <QHostAddress>
#include <QList>

namespace tamsel {

// One broadcast address per IPv4 address of each adapter that is up and not loopback: the
// address with its last byte set to 255, in the order the system lists them.
QList<QHostAddress> localBroadcastAddresses();

// Where a broadcast goes: every address when there are several, else the one found, else
// 255.255.255.255.
QList<QHostAddress> broadcastTargets(const QList<QHostAddress>& broadcastAddresses);

}  // namespace tamsel
