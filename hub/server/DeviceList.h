// The iPads the hub knows: one CClient per sender IPv4 address, made and refreshed by STATUS
// (UDP or POST /status.php), dropped after 60 s of silence.
//
// How the main dialog uses it: it keeps one DeviceList ("devices") and touches it only while it
// holds stateLock. STATUS from the status socket (UI thread) or from the upload server's
// statusReceived callback (connection threads): lock, ProcessStatusMessage(devices, ...),
// unlock, SetDeviceListChanged(true). The once-a-second refresh: lock,
// devices.removeSilent(now), copy devices.clients() into the list view, unlock.
#pragma once

#include "hub/server/HubProtocol.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tamsel::hub {

class CClient {
public:
    CClient() = default;
    CClient(const QString& name, std::uint32_t address, const QString& id, const QString& status, int batteryLevel,
            int freeStorage, int totalStorage, const QString& signedInAs, qint64 lastSeen);

    QString name;
    std::uint32_t address = 0;  // IPv4, host byte order; the key
    QString id;
    QString status;
    int batteryLevel = 100;
    int freeStorage = 0;   // MB
    int totalStorage = 0;  // MB
    QString signedInAs;
    qint64 lastSeen = 0;  // seconds since 1970 (UTC)

    bool operator==(const CClient&) const = default;
};

// "%d%%" of the battery level.
QString FormatBatteryLevel(const CClient& c);
// (The address text of a row is FormatIPv4 of common/Helpers.h.)

class DeviceList {
public:
    // Index of the record with this address, -1 when none.
    int FindClientByAddress(std::uint32_t address) const;
    // Adds a record for a new address, else overwrites name, id, status, battery, storage and
    // user of the existing one; lastSeen = now in both cases. statusText is the listed text
    // (statusTextForList).
    void update(std::uint32_t address, const StatusMessage& m, const QString& statusText, qint64 now);
    // Removes every record last seen before now - maxSilence (seconds). Returns how many.
    int removeSilent(qint64 now, qint64 maxSilence = 60);

    const std::vector<CClient>& clients() const { return clients_; }
    bool empty() const { return clients_.empty(); }
    int size() const { return int(clients_.size()); }

private:
    std::vector<CClient> clients_;
};

// The whole STATUS step on the device list: listed text (clean-up and key check against the
// encrypted password setting), then update. The caller holds stateLock and afterwards calls
// SetDeviceListChanged(true). now in seconds since 1970.
void ProcessStatusMessage(DeviceList& devices, std::uint32_t address, const StatusMessage& m,
                          const QString& encryptedPassword, qint64 now);

}  // namespace tamsel::hub
