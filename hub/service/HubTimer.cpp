/*
 * Implements the periodic tick on the UI thread. Each call flushes the log, rereads the event
 * information, updates the title, the status line and the labels (the line and labels only when
 * their text changed), polls at most one STATUS datagram, refreshes the device list and sends a
 * PING when due. Clocks, token expansion, event reading and both sockets come through Hooks; the
 * constructor fills any empty hook with the real implementation, so a test replaces only what it
 * needs. The device list and its PING schedule start from the first tick, which seeds both timers.
 */
#include "hub/service/HubTimer.h"

#include "common/EventInfo.h"
#include "common/Helpers.h"
#include "hub/core/HubLogic.h"
#include "hub/server/HubProtocol.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace tamsel::hub {

// The order Name, IP Addr, Status, Battery, optional Storage, Id, Username must match deviceCells,
// since column widths and cells are matched by index.
QList<DeviceColumn> deviceColumns(bool displayStorage) {
    QList<DeviceColumn> cols = {{QStringLiteral("Name"), 260},
                                {QStringLiteral("IP Addr"), 100},
                                {QStringLiteral("Status"), 200},
                                {QStringLiteral("Battery"), 100}};
    if (displayStorage) cols.append({QStringLiteral("Storage"), 100});
    cols.append({QStringLiteral("Id"), 300});
    cols.append({QStringLiteral("Username"), 150});
    return cols;
}

// Cell 1, the formatted address, is the key UpdateDeviceList matches rows by.
QStringList deviceCells(const CClient& c, bool displayStorage) {
    QStringList cells = {c.name, FormatIPv4(c.address), c.status, FormatBatteryLevel(c)};
    if (displayStorage) cells.append(FormatStorageSize(c.freeStorage, c.totalStorage));
    cells.append(c.id);
    cells.append(c.signedInAs);
    return cells;
}

// Example: 0 or -5 gives 1000 ms and 30 gives 30000 ms; widening to qint64 before multiplying
// keeps a large interval from overflowing int.
qint64 pingIntervalMs(int pingInterval) { return qint64(qMax(1, pingInterval)) * 1000; }

namespace {
qint64 monotonicMs() {
    // Started once, on first use, so the values are milliseconds since the first call.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
}  // namespace

CHubTimer::CHubTimer(const CHubSettings& settings, std::shared_ptr<CHubState> state, HubTimerView& view,
                     QString programVersion, QList<QHostAddress> broadcastAddresses, Hooks hooks)
    : settings_(settings),
      state_(std::move(state)),
      view_(view),
      programVersion_(std::move(programVersion)),
      broadcastAddresses_(std::move(broadcastAddresses)),
      hooks_(std::move(hooks)) {
    if (!hooks_.tickMs) hooks_.tickMs = monotonicMs;
    if (!hooks_.nowSecs) hooks_.nowSecs = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (!hooks_.expandTokens) hooks_.expandTokens = expandHubTokens;
    if (!hooks_.readEventInfo) hooks_.readEventInfo = ReadEventInfo;
    if (!hooks_.eventValues) hooks_.eventValues = GetEventValues;
    // The sockets are set up now, before the first tick (and before the workers start), so
    // that nothing an iPad sends meanwhile is lost.
    const LogSink log = [st = state_](const QString& t) { st->LogMessage(t); };
    // Only when no poll hook is given does the timer own a receiver; its bound port is then what
    // statusReceiverPort reports.
    if (!hooks_.pollStatus) {
        statusReceiver_ = std::make_unique<StatusReceiver>();
        statusReceiver_->open(settings_.rxPort, log);
        // The hook holds the receiver by raw pointer, which stays valid while the timer owns
        // statusReceiver_.
        hooks_.pollStatus = [r = statusReceiver_.get()](int port, const LogSink& log) { return r->poll(port, log); };
    }
    if (!hooks_.sendPing) {
        pingSender_ = std::make_unique<PingSender>(log);
        hooks_.sendPing = [s = pingSender_.get()](const QByteArray& d, const QList<QHostAddress>& to, int port,
                                                  const LogSink& log) { s->send(d, to, port, log); };
    }
}

CHubTimer::~CHubTimer() = default;

int CHubTimer::statusReceiverPort() const { return statusReceiver_ ? statusReceiver_->boundPort() : 0; }

void CHubTimer::tick() {
    // One reading serves both the refresh schedule and the PING schedule of this tick.
    const qint64 now = hooks_.tickMs();

    // 1. Log lines of every thread into the list (and the status log file).
    flushLog();

    // 2. The shared event information.
    hooks_.readEventInfo();
    const EventValues ev = hooks_.eventValues();

    // 3. Title with this tick's server name.
    serverNameThisTick_ = hooks_.expandTokens(settings_.serverName);
    // The expanded name is kept for this tick's PING, so the title and the PING carry the same
    // name.
    view_.setTitle(hubWindowTitle(programVersion_, serverNameThisTick_));

    // 4. Status line.
    StatusLineInput in;
    in.sessionPrintCount = ev.printedCount;
    in.print = settings_.print;
    in.suppressPrintingWhenQuotaUsed = settings_.suppressPrintingWhenQuotaUsed;
    in.printCounter = ev.printCounter;
    in.sessionEmailCount = state_->sessionEmailCount.load();
    in.sessionTextCount = state_->sessionTextCount.load();
    const QString line = buildStatusLine(in);
    // Comparing first means an unchanged line causes no widget update.
    if (view_.statusLine() != line) view_.setStatusLine(line);

    // 5. At most one STATUS datagram.
    if (settings_.enableSyncService) pollStatusSocket();

    // 6. Device list.
    refreshDeviceList(now);

    // 7. Devices label.
    const QString label = devicesLabelText(settings_.enableSyncService, view_.rowCount());
    if (view_.devicesLabel() != label) view_.setDevicesLabel(label);

    // The purge thread's progress text.
    const QString progress = state_->purgeProgress();
    if (view_.purgeLabel() != progress) view_.setPurgeLabel(progress);

    // 8. PING.
    sendPingIfDue(now);
    // Cleared only after the whole tick, so refreshDeviceList and sendPingIfDue both see the first
    // tick and seed their schedules.
    firstTick_ = false;
}

void CHubTimer::flushLog() {
    if (state_->logQueueEmpty()) return;
    const QStringList lines = state_->TakeLogLines();
    if (lines.isEmpty()) return;
    view_.appendLogLines(lines);
    if (settings_.logStatusMsgs) appendToStatusLogFile(lines);
}

void CHubTimer::appendToStatusLogFile(const QStringList& lines) {
    // The setting keeps its tokens; the file name follows the date.
    const QString path = toLocalPath(hooks_.expandTokens(settings_.statusLogPath));
    // An empty path after expansion writes no file.
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // skipped without a message
    QByteArray out;
    // l is a copy, so the rewriting below touches only what goes to the file.
    for (QString l : lines) {
        // A line break inside a line (peer names and paths are logged) continues indented, so
        // it can never pass for a line of its own.
        l.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        l.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        l.replace(QStringLiteral("\n"), QStringLiteral("\n    "));
        out += l.toUtf8();
        out += '\n';
    }
    f.write(out);
}

void CHubTimer::pollStatusSocket() {
    const LogSink log = [st = state_](const QString& t) { st->LogMessage(t); };
    // At most one datagram per tick is taken, so a burst is handled over several ticks.
    std::optional<StatusReceiver::Received> r = hooks_.pollStatus(settings_.rxPort, log);
    if (!r) return;
    // The device record is stamped in nowSecs seconds, the same clock UpdateDeviceList ages
    // devices by.
    state_->ProcessStatus(r->address, r->message, hooks_.nowSecs());
}

void CHubTimer::refreshDeviceList(qint64 now) {
    // Seeding one second back, with the strict comparison below, makes the first refresh due on
    // the first later tick whose clock has moved on, not on this tick.
    if (firstTick_) lastRefresh_ = now - 1000;
    if (now > lastRefresh_ + 1000) {
        const int cols = view_.columnCount();
        // allHidden starts true only when there are columns; any of the first six at least 1 pixel
        // wide clears it. Example: all widths 0 restores 260, 100, 200, 100, then the rest.
        bool allHidden = cols > 0;
        for (int c = 0; c < qMin(cols, 6); ++c)
            if (view_.columnWidth(c) >= 1) allHidden = false;
        if (allHidden) {
            const QList<DeviceColumn> defaults = deviceColumns(settings_.displayStorage);
            for (int c = 0; c < cols && c < defaults.size(); ++c) view_.setColumnWidth(c, defaults[c].defaultWidth);
        }
        // Adding 1000 instead of setting now keeps a fixed schedule: after a 3 s stall, the
        // following ticks refresh once each until lastRefresh_ passes now again.
        lastRefresh_ += 1000;
        // Raising the flag forces a redraw each second even without a STATUS, so silent devices
        // are aged out.
        state_->SetDeviceListChanged(true);
    }
    if (state_->TakeDeviceListChanged()) UpdateDeviceList();
}

void CHubTimer::UpdateDeviceList() {
    // The lock is held for the whole update, since devices may only be read or changed under it; a
    // concurrent ProcessStatus waits meanwhile.
    std::lock_guard lock(state_->stateLock());
    DeviceList& devices = state_->devices();
    // removeSilent runs before the matching, so the devices it drops lose their rows in the pass
    // below.
    devices.removeSilent(hooks_.nowSecs(), 60);
    const std::vector<CClient>& clients = devices.clients();

    // Rows whose address no device has any more.
    for (int row = view_.rowCount() - 1; row >= 0; --row) {
        const QString addr = view_.cell(row, 1);
        const bool known = std::any_of(clients.begin(), clients.end(),
                                       [&](const CClient& c) { return FormatIPv4(c.address) == addr; });
        if (clients.empty() || !known) view_.removeRow(row);
    }

    // New devices at the top, known rows updated cell by cell.
    for (const CClient& c : clients) {
        const QStringList cells = deviceCells(c, settings_.displayStorage);
        int row = -1;
        for (int r = 0; r < view_.rowCount(); ++r)
            if (view_.cell(r, 1) == cells[1]) {
                row = r;
                break;
            }
        // An unknown address gets a new row at the top with its name and address; the loop below
        // skips column 1 and fills the other cells.
        if (row < 0) {
            view_.insertRow(0);
            row = 0;
            view_.setCell(0, 0, cells[0]);
            view_.setCell(0, 1, cells[1]);
        }
        for (int col = 0; col < cells.size(); ++col) {
            if (col == 1) continue;
            if (view_.cell(row, col) != cells[col]) view_.setCell(row, col, cells[col]);
        }
    }
}

void CHubTimer::sendPingIfDue(qint64 now) {
    const qint64 interval = pingIntervalMs(settings_.pingInterval);
    if (firstTick_) lastPing_ = now - interval;
    // With sync off, the return comes before lastPing_ advances, so once sync is on again, PINGs
    // go out one per tick until lastPing_ passes now.
    if (!(now > lastPing_ + interval) || !settings_.enableSyncService) return;
    lastPing_ += interval;

    const EventValues ev = hooks_.eventValues();
    PingInfo info;
    info.serverName = serverNameThisTick_;
    // The seconds are cast to 32 bits for the datagram's serverTime field.
    info.serverTime = static_cast<std::int32_t>(hooks_.nowSecs());
    info.printingAvailable = settings_.print;
    info.replyPort = settings_.rxPort;
    info.syncPort = settings_.syncPort;
    info.printCounter = ev.printCounter;
    info.eventName = ev.eventName;
    for (int i = 0; i < 5; ++i) info.eventStrings[i] = ev.eventStrings[i];
    const LogSink log = [st = state_](const QString& t) { st->LogMessage(t); };
    hooks_.sendPing(buildPingDatagram(info), pingDestinations(broadcastAddresses_), settings_.txPort, log);
    // Counts each datagram handed to sendPing, whatever the send's outcome.
    ++pingsSent_;
}

}  // namespace tamsel::hub
