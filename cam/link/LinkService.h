// The camera link on the network core: listens on the link's TCP port and serves one iPad at a
// time (a second one waits in the backlog until the first has gone), runs a LinkSession per
// connection with its camera work on the core's workers, sends the commands the window queues,
// and announces TamselCam by UDP broadcast every few seconds and whenever the camera changes.
#pragma once

#include "cam/link/LinkSession.h"

#include <QHostAddress>
#include <QList>
#include <memory>

namespace tamsel::cam {

class LinkService {
public:
    // broadcastList: one broadcast address per local adapter, found at start-up.
    LinkService(LinkContext& context, QList<QHostAddress> broadcastList);
    // stop()
    ~LinkService();
    LinkService(const LinkService&) = delete;
    LinkService& operator=(const LinkService&) = delete;

    // Starts listening (retried until it works) and announcing; the thread-alive flag is set.
    void start();
    // Ends the link without waiting: no more peers, the current one is closed.
    void requestStop();
    // Ends the link and returns once nothing of it runs any more (camera work included); the
    // thread-alive flag is then clear.
    void stop();

    // The bound TCP port, 0 while not listening.
    int boundPort() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace tamsel::cam
