// The hub's periodic work, run by the main dialog every 100 ms on the UI thread and by tests
// with their own clock: log flush (and the optional status log file), event information,
// title, status line, one STATUS datagram, the device list and its label, and PING.
#pragma once

#include "common/EventInfo.h"
#include "hub/core/HubSettings.h"
#include "hub/server/StatusReceiver.h"
#include "hub/service/HubState.h"
#include "platform/LogSink.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tamsel::hub {

// What the timer changes on the window. The dialog implements it over its widgets, tests over
// plain lists.
class HubTimerView {
public:
    virtual ~HubTimerView() = default;
    virtual void appendLogLines(const QStringList& lines) = 0;  // appended and the last selected
    virtual void setTitle(const QString& title) = 0;
    virtual QString statusLine() const = 0;
    virtual void setStatusLine(const QString& text) = 0;
    virtual QString devicesLabel() const = 0;
    virtual void setDevicesLabel(const QString& text) = 0;
    virtual QString purgeLabel() const = 0;
    virtual void setPurgeLabel(const QString& text) = 0;

    // The device list (report view).
    virtual int columnCount() const = 0;
    virtual int columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, int width) = 0;
    virtual int rowCount() const = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual void setCell(int row, int column, const QString& text) = 0;
    virtual void insertRow(int row) = 0;
    virtual void removeRow(int row) = 0;
};

// The device list's columns for the displayStorage setting: headings and default widths.
struct DeviceColumn {
    QString heading;
    int defaultWidth;
};
QList<DeviceColumn> deviceColumns(bool displayStorage);
// The cell texts of one device, column by column.
QStringList deviceCells(const CClient& c, bool displayStorage);

class CHubTimer {
public:
    struct Hooks {
        std::function<qint64()> tickMs;                       // monotonic milliseconds (system tick count)
        std::function<qint64()> nowSecs;                      // seconds since 1970 (device ages, PING serverTime)
        std::function<QString(const QString&)> expandTokens;  // standard tokens
        std::function<void()> readEventInfo;                  // ReadEventInfo
        std::function<EventValues()> eventValues;             // GetEventValues
        // One STATUS datagram (nothing when none); default: the StatusReceiver.
        std::function<std::optional<StatusReceiver::Received>(int rxPort, const LogSink& log)> pollStatus;
        // Sends one PING datagram to the addresses; default: the PingSender.
        std::function<void(const QByteArray& datagram, const QList<QHostAddress>& to, int port, const LogSink& log)>
            sendPing;
    };

    // settings and view belong to the caller and outlive the timer.
    CHubTimer(const CHubSettings& settings, std::shared_ptr<CHubState> state, HubTimerView& view,
              QString programVersion, QList<QHostAddress> broadcastAddresses, Hooks hooks = {});
    ~CHubTimer();

    void tick();  // one OnTimer

    // Parts of the tick (each is what its duty does).
    void flushLog();
    void UpdateDeviceList();

    const QString& expandedServerName() const { return serverNameThisTick_; }
    int pingsSent() const { return pingsSent_; }
    int statusReceiverPort() const;  // 0 when the receiver is not bound (or injected)

private:
    void appendToStatusLogFile(const QStringList& lines);
    void pollStatusSocket();
    void refreshDeviceList(qint64 now);
    void sendPingIfDue(qint64 now);

    const CHubSettings& settings_;
    std::shared_ptr<CHubState> state_;
    HubTimerView& view_;
    QString programVersion_;
    QList<QHostAddress> broadcastAddresses_;
    Hooks hooks_;
    std::unique_ptr<StatusReceiver> statusReceiver_;
    std::unique_ptr<PingSender> pingSender_;
    bool firstTick_ = true;
    qint64 lastRefresh_ = 0;
    qint64 lastPing_ = 0;
    QString serverNameThisTick_;
    int pingsSent_ = 0;
};

// The PING interval in milliseconds; intervals below one second count as one second.
qint64 pingIntervalMs(int pingInterval);

}  // namespace tamsel::hub
