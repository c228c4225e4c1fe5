// The LAN addresses the programs find on the adapters (the editor's sync address, the
// announcements' broadcast addresses): which adapters and addresses count.
#include "common/NetAdapters.h"

#include <gtest/gtest.h>

using namespace tamsel;

// Only IPv4 addresses of adapters that are up, running and not loopback are kept.
TEST(NetAdapters, LanAddressesOfAdaptersUpRunningAndNotLoopback) {
    const QHostAddress lan("192.168.1.20"), second("10.0.0.5"), v6("fe80::1"), none("0.0.0.0");
    // Builds a LocalAdapter from its flags in the order up, running, loopback, followed by its
    // addresses.
    auto adapter = [](bool up, bool running, bool loopback, QList<QHostAddress> addresses) {
        return LocalAdapter{up, running, loopback, std::move(addresses)};
    };
    struct Case {
        const char* what;
        QList<LocalAdapter> adapters;
        QList<QHostAddress> found;
    } cases[] = {
        {"up and running", {adapter(true, true, false, {lan})}, {lan}},
        {"up without a link (no cable, no network joined)", {adapter(true, false, false, {lan})}, {}},
        {"down", {adapter(false, false, false, {lan})}, {}},
        {"loopback", {adapter(true, true, true, {QHostAddress::LocalHost})}, {}},
        {"IPv6 and 0.0.0.0 left out", {adapter(true, true, false, {v6, none, lan})}, {lan}},
        {"every address, in the order listed",
         {adapter(true, true, false, {lan}), adapter(true, false, false, {QHostAddress("172.16.0.1")}),
          adapter(true, true, false, {second})},
         {lan, second}},
    };
    // The result keeps adapters in order and then addresses in order. In the last case, the middle
    // adapter is up but not running, so its address is left out between the two kept ones.
    for (const Case& c : cases) EXPECT_EQ(lanAddresses(c.adapters), c.found) << c.what;
}
