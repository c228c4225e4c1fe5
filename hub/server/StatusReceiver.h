// The hub's two UDP sockets on the UI thread: the STATUS receiver on rxPort and the PING sender.
//
// How the main dialog uses them in its 100 ms timer:
//   STATUS (only while enableSyncService):
//     if (auto r = statusReceiver.poll(rxPort, log)) { lock stateLock;
//         ProcessStatusMessage(devices, r->address, r->message, password, now); unlock;
//         SetDeviceListChanged(true); }
//   PING (every pingInterval, only while enableSyncService):
//     pingSender.send(buildPingDatagram(info), pingDestinations(broadcastAddresses), txPort, log);
//   broadcastAddresses = localBroadcastAddresses() once at start-up.
// Neither blocks.
#pragma once

#include "hub/server/HubProtocol.h"

#include <QHostAddress>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;

namespace tamsel::hub {

using LogFn = std::function<void(const QString&)>;

class StatusReceiver {
public:
    StatusReceiver();
    ~StatusReceiver();

    struct Received {
        std::uint32_t address = 0;  // sender's IPv4, host order
        StatusMessage message;
    };
    // Takes at most one datagram. (Re)binds to rxPort (any local address) when the socket is
    // missing, failed or bound to another port; a bind failure is logged once per port change
    // ("Error setting up status socket on port %d: ..."). Datagrams that are not a STATUS
    // object are dropped silently.
    std::optional<Received> poll(int rxPort, const LogFn& log);
    int boundPort() const;  // 0 when not bound

private:
    std::unique_ptr<QUdpSocket> socket_;
    int socketPort_ = -1;   // the port last set up (statusSocketPort)
    bool bound_ = false;
};

class PingSender {
public:
    PingSender();
    ~PingSender();
    // Sends the datagram to each address on port; a failed send logs
    // "Error: broadcast sendTo() returned=%d" and re-creates the socket. Returns the sends
    // that succeeded.
    int send(const QByteArray& datagram, const QList<QHostAddress>& addresses, int port, const LogFn& log);

private:
    void recreate();
    std::unique_ptr<QUdpSocket> socket_;
};

// One broadcast address per IPv4 address of each interface that is up and not loopback:
// the address with its last byte set to 255, in the order the system lists them.
QList<QHostAddress> localBroadcastAddresses();
// Where a PING goes: every address when there are several, else the one found, else
// 255.255.255.255.
QList<QHostAddress> pingDestinations(const QList<QHostAddress>& broadcastAddresses);

}  // namespace tamsel::hub
