// The ports of the hub window in the tests. The window takes them from its settings, where 0
// ("any free port") is no stored port, so each test program reserves ports of its own: hub
// windows of tests running side by side never listen on, or broadcast to, each other's ports.
#pragma once

#include "hub/core/HubSettings.h"
#include "platform/RegStore.h"
#include "tests/support/TestSupport.h"

#include <cstdint>

namespace tamsel::test {

struct HubPorts {
    int tx = reservedPort();    // PING goes there
    int rx = reservedPort();    // STATUS datagrams
    int sync = reservedPort();  // uploads
};

// This test program's ports, the same for each call.
inline const HubPorts& hubPorts() {
    static const HubPorts ports;
    return ports;
}

// Stores this test program's ports as the hub's settings.
inline void storeHubPorts() {
    RegKey key = RegKey::open(hub::kHubSettingsKey);
    key.setDword("txPort", std::uint32_t(hubPorts().tx));
    key.setDword("rxPort", std::uint32_t(hubPorts().rx));
    key.setDword("syncPort", std::uint32_t(hubPorts().sync));
}

}  // namespace tamsel::test
