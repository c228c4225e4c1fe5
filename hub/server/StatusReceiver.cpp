/*
 * Runs the hub's two UDP endpoints, the STATUS receiver and the PING sender. StatusReceiver keeps
 * one socket bound to rxPort. open() forces a logged first set-up. Each poll() re-binds when the
 * socket is missing, unbound or on another port, then takes at most one datagram and returns its
 * sender and parsed STATUS. PingSender keeps one unbound socket with broadcasts allowed and
 * re-creates it after any failed send.
 */
#include "hub/server/StatusReceiver.h"

#include "common/NetAdapters.h"
#include "common/net/NetCore.h"

#include <cerrno>

namespace tamsel::hub {

namespace {

// Only the three listed errno values get a name; any other code is appended as its number.
QString statusSocketError(int rxPort, int error) {
    const QString head = QStringLiteral("Error setting up status socket on port %1: ").arg(rxPort);
    switch (error) {
    case EACCES: return head + QStringLiteral("WSAEACCES - access permissions");
    case EADDRINUSE: return head + QStringLiteral("WSAEADDRINUSE - address in use");
    case EADDRNOTAVAIL: return head + QStringLiteral("WSAEADDRNOTAVAIL - address not available");
    default: return head + QString::number(error);
    }
}

}  // namespace

StatusReceiver::StatusReceiver() = default;
StatusReceiver::~StatusReceiver() = default;

void StatusReceiver::setUp(int rxPort, const LogSink& log) {
    // Read before socketPort_ is overwritten, so a failure repeating on the same port logs once:
    // poll retrying port 5501 every tick logs only the first failure.
    const bool portChanged = socketPort_ != rxPort;
    socket_ = std::make_unique<net::UdpSocket>();
    net::UdpOptions o;
    o.port = rxPort;
    // A port outside 0..65535 never reaches open() and fails as invalid_argument.
    const std::error_code e =
        rxPort < 0 || rxPort > 65535 ? std::make_error_code(std::errc::invalid_argument) : socket_->open(o);
    bound_ = !e;
    if (!bound_ && portChanged && log) log(statusSocketError(rxPort, e.value()));
    socketPort_ = rxPort;
    // Sized once to 65536 bytes, room for any UDP payload, and kept when the socket is re-made.
    if (buffer_.empty()) buffer_.resize(65536);
}

void StatusReceiver::open(int rxPort, const LogSink& log) {
    socketPort_ = -1;  // a first set-up reports its failure
    setUp(rxPort, log);
}

std::optional<StatusReceiver::Received> StatusReceiver::poll(int rxPort, const LogSink& log) {
    if (!socket_ || !bound_ || socketPort_ != rxPort) {
        setUp(rxPort, log);
        if (!bound_) return std::nullopt;
    }
    net::Datagram d;
    // A negative result is the negated errno.
    const long n = socket_->receive(buffer_, &d);
    if (n < 0) {
        // Anything but "nothing waits" re-makes the socket on the same port (unlogged).
        if (n != -EAGAIN && n != -EWOULDBLOCK) setUp(rxPort, log);
        return std::nullopt;
    }
    if (n == 0) return std::nullopt;
    auto m = parseStatusDatagram(QByteArray::fromRawData(d.data.data(), qsizetype(d.data.size())));
    // A datagram that does not parse, or whose sender address is 0, is dropped.
    if (!m || d.fromIPv4 == 0) return std::nullopt;
    return Received{d.fromIPv4, *m};
}

int StatusReceiver::boundPort() const { return bound_ && socket_ ? socket_->localPort() : 0; }

PingSender::PingSender(const LogSink& log) { recreate(log); }

PingSender::~PingSender() = default;

void PingSender::recreate(const LogSink& log) {
    // Unbound: the system picks the source port; broadcasts are allowed.
    socket_ = std::make_unique<net::UdpSocket>();
    net::UdpOptions o;
    o.broadcast = true;
    if (const std::error_code e = socket_->open(o)) {
        // Any failed step other than Create means the socket exists but an option failed; only the
        // log text differs.
        const bool created = socket_->failedStep() != net::UdpSocket::Step::Create;
        socket_.reset();
        if (!log) return;
        if (created)
            log(QStringLiteral("Error setting broadcast socket options: %1").arg(e.value()));
        else
            log(QStringLiteral("Error creating broadcast socket: %1. Exit Tamsel Hub and try again").arg(e.value()));
    }
}

int PingSender::send(const QByteArray& datagram, const QList<QHostAddress>& addresses, int port, const LogSink& log) {
    int sent = 0;
    for (const QHostAddress& a : addresses) {
        if (!socket_) break;  // its creation failed: no PING for the rest of the run
        const long r =
            socket_->sendTo(datagram.constData(), std::size_t(datagram.size()), a.toString().toStdString(), port);
        if (r == datagram.size()) {
            ++sent;
            continue;
        }
        // A failed send logs its errno; a short send logs 0.
        if (log) log(QStringLiteral("Error: broadcast sendTo() returned=%1").arg(r < 0 ? -r : 0));
        // If re-creation fails, socket_ is null and the loop ends at its next check.
        recreate(log);
    }
    return sent;
}

QList<QHostAddress> pingDestinations(const QList<QHostAddress>& broadcastAddresses) {
    return broadcastTargets(broadcastAddresses);
}

}  // namespace tamsel::hub
