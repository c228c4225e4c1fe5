// The hub's two UDP sockets, on the network core and used from the UI thread: the STATUS
// receiver on rxPort and the PING sender.
//
// How the main dialog uses them:
//   At start-up, before the timer and the workers start: statusReceiver.open(rxPort, log) and
//   PingSender pingSender(log) (each logs its failure; the timer re-makes a failed receiver).
//   In its 100 ms timer:
//   STATUS (only while enableSyncService):
//     if (auto r = statusReceiver.poll(rxPort, log)) { lock stateLock;
//         ProcessStatusMessage(devices, r->address, r->message, password, now); unlock;
//         SetDeviceListChanged(true); }
//   PING (every pingInterval, only while enableSyncService):
//     pingSender.send(buildPingDatagram(info), pingDestinations(broadcastAddresses), txPort, log);
//   broadcastAddresses = localBroadcastAddresses() (common/NetAdapters.h) once at start-up.
// Neither blocks. Error numbers in the log lines are the system's (errno).
#pragma once

#include "hub/server/HubProtocol.h"
#include "platform/LogSink.h"

#include <QHostAddress>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::net {
class UdpSocket;
}

namespace tamsel::hub {

class StatusReceiver {
public:
    StatusReceiver();
    ~StatusReceiver();

    struct Received {
        std::uint32_t address = 0;  // sender's IPv4, host order
        StatusMessage message;
    };
    // Sets the socket up on rxPort (any local address) now, so that datagrams sent from then
    // on wait for the first poll. A bind failure is logged ("Error setting up status socket
    // on port %d: ...").
    void open(int rxPort, const LogSink& log);
    // Takes at most one datagram. (Re)binds to rxPort when the socket is missing, failed or
    // bound to another port; a bind failure is logged once per port change. Datagrams that
    // are not a STATUS object are dropped silently.
    std::optional<Received> poll(int rxPort, const LogSink& log);
    int boundPort() const;  // 0 when not bound

private:
    void setUp(int rxPort, const LogSink& log);
    std::unique_ptr<net::UdpSocket> socket_;
    int socketPort_ = -1;  // the port last set up (statusSocketPort)
    bool bound_ = false;
    std::vector<char> buffer_;
};

class PingSender {
public:
    // Makes the broadcast socket; a failure is logged ("Error creating broadcast socket: %d.
    // Exit Tamsel Hub and try again").
    explicit PingSender(const LogSink& log = {});
    ~PingSender();
    // Sends the datagram to each address on port; a failed send logs
    // "Error: broadcast sendTo() returned=%d" and re-creates the socket, and the remaining
    // addresses go out on the new one. Without a socket (its creation failed) nothing is
    // sent. Returns the sends that succeeded.
    int send(const QByteArray& datagram, const QList<QHostAddress>& addresses, int port, const LogSink& log);

private:
    void recreate(const LogSink& log);
    std::unique_ptr<net::UdpSocket> socket_;
};

// Where a PING goes: every address when there are several, else the one found, else
// 255.255.255.255.
QList<QHostAddress> pingDestinations(const QList<QHostAddress>& broadcastAddresses);

}  // namespace tamsel::hub
