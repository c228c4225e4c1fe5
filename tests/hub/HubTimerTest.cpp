// The hub's 100 ms timer ticked with an injected clock: PING schedule and content, log flush
// and status log file, STATUS into the device list, refresh, ageing and the labels.
#include "hub/core/HubLogic.h"
#include "hub/service/HubTimer.h"

#include "common/Cipher.h"
#include "hub/server/HubProtocol.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// Records what the timer would show instead of drawing it: texts, row cells as string lists,
// column widths, and counts of how often the title, status line and cells are set.
class FakeView : public HubTimerView {
public:
    QStringList log;
    QString title, status, devices, purge;
    // The counters let tests check that a text is set only when it changes.
    int titleSets = 0, statusSets = 0;
    QList<int> widths;
    QList<QStringList> rows;
    int cellSets = 0;

    // Every column starts at width 100, so a later reset to default widths shows up as a change.
    explicit FakeView(int columns) {
        for (int i = 0; i < columns; ++i) widths << 100;
    }
    void appendLogLines(const QStringList& l) override { log += l; }
    void setTitle(const QString& t) override {
        title = t;
        ++titleSets;
    }
    QString statusLine() const override { return status; }
    void setStatusLine(const QString& t) override {
        status = t;
        ++statusSets;
    }
    QString devicesLabel() const override { return devices; }
    void setDevicesLabel(const QString& t) override { devices = t; }
    QString purgeLabel() const override { return purge; }
    void setPurgeLabel(const QString& t) override { purge = t; }
    int columnCount() const override { return int(widths.size()); }
    int columnWidth(int c) const override { return widths[c]; }
    void setColumnWidth(int c, int w) override { widths[c] = w; }
    int rowCount() const override { return int(rows.size()); }
    // A cell never set reads as empty, because a row only grows as far as setCell needs.
    QString cell(int r, int c) const override { return c < rows[r].size() ? rows[r][c] : QString(); }
    void setCell(int r, int c, const QString& t) override {
        while (rows[r].size() <= c) rows[r].append(QString());
        rows[r][c] = t;
        ++cellSets;
    }
    void insertRow(int r) override { rows.insert(r, QStringList()); }
    void removeRow(int r) override { rows.removeAt(r); }
};

// One sent PING, decoded: its JSON, its destination addresses and its port.
struct Ping {
    QJsonObject json;
    QList<QHostAddress> to;
    int port;
};

class HubTimer : public ::testing::Test {
protected:
    void SetUp() override { makeTimer({QHostAddress("10.99.0.255")}); }

    // Rebuilds the timer with the given broadcast list. The hooks swap the clocks, token
    // expansion, event info, STATUS polling and PING sending for fields of the fixture.
    void makeTimer(QList<QHostAddress> broadcast) {
        timer.reset();
        CHubTimer::Hooks h;
        h.tickMs = [this] { return tickMs; };
        h.nowSecs = [this] { return nowSecs; };
        // The two tokens become fixed text, so names and paths can be written out in full in the
        // expectations.
        h.expandTokens = [](const QString& s) {
            QString o = s;
            return o.replace("{computerName}", "HUBPC").replace("{dateLess8h}", "2026-12-14");
        };
        h.readEventInfo = [this] { ++eventReads; };
        h.eventValues = [this] { return ev; };
        // Records each polled port and hands out one queued datagram per call, or none when the
        // queue is empty.
        h.pollStatus = [this](int port, const LogSink&) -> std::optional<StatusReceiver::Received> {
            polledPorts << port;
            if (datagrams.empty()) return std::nullopt;
            auto r = datagrams.front();
            datagrams.pop_front();
            return r;
        };
        h.sendPing = [this](const QByteArray& d, const QList<QHostAddress>& to, int port, const LogSink&) {
            // decodePingDatagram turns the bytes back into JSON text, so tests check fields rather
            // than bytes.
            pings.push_back({QJsonDocument::fromJson(decodePingDatagram(d).toUtf8()).object(), to, port});
        };
        timer = std::make_unique<CHubTimer>(settings, state, view, "1.0", broadcast, h);
    }

    // Adds 100 to tickMs before each tick until ms has passed. For example, tickFor(250) ticks at
    // +100, +200 and +300, three ticks in all, because the loop only checks tickMs < end.
    void tickFor(qint64 ms) {  // 100 ms ticks
        for (qint64 end = tickMs + ms; tickMs < end;) {
            tickMs += 100;
            timer->tick();
        }
    }

    // Builds a STATUS datagram from an IPv4 address held as a 32-bit number; 0x0A630002 shows up
    // as 10.99.0.2. t is the value that makeStatusKey is given together with the password in the
    // key test.
    static StatusReceiver::Received status(quint32 addr, const QString& name, qint64 t = 0) {
        StatusReceiver::Received r;
        r.address = addr;
        r.message.msg = "STATUS";
        r.message.name = name;
        r.message.id = "id-" + name;
        r.message.status = "Ready";
        r.message.batteryLevel = 85;
        r.message.freeStorage = 3072;
        r.message.totalStorage = 64000;
        r.message.signedInAs = "ann";
        r.message.t = t;
        return r;
    }

    CHubSettings settings;
    std::shared_ptr<CHubState> state = std::make_shared<CHubState>();
    FakeView view{6};
    // There are two separate clocks: ticks drive the schedules, while seconds go into the PING's
    // serverTime and into device ageing.
    qint64 tickMs = 1'000'000;
    qint64 nowSecs = 1'800'000'000;
    EventValues ev;
    int eventReads = 0;
    QList<int> polledPorts;
    std::deque<StatusReceiver::Received> datagrams;
    std::vector<Ping> pings;
    std::unique_ptr<CHubTimer> timer;
};

// The first PING comes 100 ms after the tick that sets the schedule, and the next comes 5000 ms
// after that; 10000 ms more brings two more, for four.
TEST_F(HubTimer, PingScheduleKeepsItsRhythmAndCatchesUp) {
    timer->tick();  // first tick sets the schedule
    EXPECT_TRUE(pings.empty());
    tickFor(100);
    ASSERT_EQ(pings.size(), 1u);
    tickFor(4900);
    EXPECT_EQ(pings.size(), 1u);
    tickFor(100);
    EXPECT_EQ(pings.size(), 2u);
    tickFor(10000);
    EXPECT_EQ(pings.size(), 4u);

    // Service off: no PING, no STATUS poll, label says so.
    settings.enableSyncService = false;
    polledPorts.clear();
    tickFor(20000);
    EXPECT_EQ(pings.size(), 4u);
    EXPECT_TRUE(polledPorts.isEmpty());
    EXPECT_EQ(view.devices, "Connected devices (service disabled)");

    // On again: the four PINGs that fell due go out one per tick, then the rhythm resumes.
    settings.enableSyncService = true;
    // Four ticks send the four missed PINGs, one each, reaching 8; the next tick sends none,
    // because the schedule is back on its rhythm.
    tickFor(400);
    EXPECT_EQ(pings.size(), 8u);
    tickFor(100);
    EXPECT_EQ(pings.size(), 8u);
    EXPECT_EQ(view.devices, "Connected devices:");
}

// An interval of 0 counts as 1 s, so 3000 ms gives PINGs at +100, +1100 and +2100. pingIntervalMs
// turns seconds into milliseconds with a floor of 1000: -5 gives 1000 and 7 gives 7000.
TEST_F(HubTimer, PingIntervalBelowOneSecondCountsAsOne) {
    settings.pingInterval = 0;
    timer->tick();
    tickFor(3000);
    EXPECT_EQ(pings.size(), 3u);
    EXPECT_EQ(pingIntervalMs(-5), 1000);
    EXPECT_EQ(pingIntervalMs(7), 7000);
}

TEST_F(HubTimer, PingCarriesSettingsAndEventInformation) {
    settings.serverName = "Booth at {computerName}";
    settings.print = true;
    settings.rxPort = 6001;
    settings.syncPort = 6002;
    settings.txPort = 6000;
    ev.printCounter = 42;
    ev.eventName = "Gala";
    ev.eventStrings[4] = "five";
    timer->tick();
    tickFor(100);
    ASSERT_EQ(pings.size(), 1u);
    const Ping& p = pings[0];
    // The PING goes out on txPort, and its replyPort carries rxPort.
    EXPECT_EQ(p.port, 6000);
    EXPECT_EQ(p.to, QList<QHostAddress>{QHostAddress("10.99.0.255")});
    EXPECT_EQ(p.json["msg"].toString(), "PING");
    EXPECT_EQ(p.json["serverName"].toString(), "Booth at HUBPC");
    EXPECT_EQ(p.json["serverTime"].toInteger(), nowSecs);
    EXPECT_TRUE(p.json["printingAvailable"].toBool());
    EXPECT_EQ(p.json["replyPort"].toInt(), 6001);
    EXPECT_EQ(p.json["syncPort"].toInt(), 6002);
    EXPECT_EQ(p.json["printCounter"].toInt(), 42);
    EXPECT_EQ(p.json["eventName"].toString(), "Gala");
    // eventStrings index 4 appears as eventString5, because the field names count from one.
    EXPECT_EQ(p.json["eventString5"].toString(), "five");
    EXPECT_EQ(view.title, "Tamsel Hub v1.0, Server name: Booth at HUBPC");
    // Two reads: one by the tick that set the schedule and one by the tick that sent the PING.
    EXPECT_EQ(eventReads, 2);  // every tick
}

TEST_F(HubTimer, PingDestinations) {
    makeTimer({});
    timer->tick();
    tickFor(100);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].to, QList<QHostAddress>{QHostAddress("255.255.255.255")});
    pings.clear();
    makeTimer({QHostAddress("10.99.0.255"), QHostAddress("192.168.1.255")});
    timer->tick();
    tickFor(100);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].to, (QList<QHostAddress>{QHostAddress("10.99.0.255"), QHostAddress("192.168.1.255")}));
}

TEST_F(HubTimer, LogFlushAndStatusLogFile) {
    state->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)); });
    state->LogMessage("first");
    state->LogMessage("second");
    timer->tick();
    // One tick flushes every queued line to the view, each with its stamp.
    EXPECT_EQ(view.log, (QStringList{"261214 090507: first", "261214 090507: second"}));

    const QString folder = test::testHome() + "/statuslog";
    QDir().mkpath(folder);
    settings.logStatusMsgs = true;
    settings.statusLogPath = folder + "/status_{dateLess8h}.log";
    state->LogMessage("third");
    tickFor(100);
    // Each flushed line is appended to the file with a newline; the hook turns {dateLess8h} into
    // the fixed text, which names the file.
    EXPECT_EQ(test::readFile(folder + "/status_2026-12-14.log"), "261214 090507: third\n");
    state->LogMessage("fourth");
    tickFor(100);
    EXPECT_EQ(test::readFile(folder + "/status_2026-12-14.log"), "261214 090507: third\n261214 090507: fourth\n");

    // A peer's line break cannot forge a line of its own.
    state->LogMessage("Downloaded x from evil\r\n261214 090000: forged");
    tickFor(100);
    // A CR LF inside a message becomes a newline followed by four spaces, so the forged stamp
    // never starts a line of its own.
    EXPECT_TRUE(test::readFile(folder + "/status_2026-12-14.log")
                    .endsWith("261214 090507: Downloaded x from evil\n    261214 090000: forged\n"));

    // A file that cannot be opened only skips the file.
    settings.statusLogPath = folder + "/missing/folder/x.log";
    state->LogMessage("fifth");
    tickFor(100);
    // The path cannot be opened, yet the line still reaches the view.
    EXPECT_EQ(view.log.last(), "261214 090507: fifth");
}

TEST_F(HubTimer, StatusLineTextsSetOnlyOnChange) {
    timer->tick();
    EXPECT_EQ(view.status, "Log: Printing disabled");
    const int sets = view.statusSets;
    tickFor(500);
    EXPECT_EQ(view.statusSets, sets);
    // The title is set on every tick: the first tick plus five ticks in 500 ms make 6.
    EXPECT_EQ(view.titleSets, 6);  // the title every tick

    StatusLineInput in;
    // Default input reads "Printing disabled", and turning print on leaves a bare "Log: ".
    // Suppression with a counter of 0 reports the quota used, while a counter of 7 reports what
    // remains. Session counts join with ", " in the order prints, printing state, emails, texts.
    EXPECT_EQ(buildStatusLine(in), "Log: Printing disabled");
    in.print = true;
    EXPECT_EQ(buildStatusLine(in), "Log: ");
    in.suppressPrintingWhenQuotaUsed = true;
    EXPECT_EQ(buildStatusLine(in), "Log: PRINTING DISABLED: Print quota used");
    in.printCounter = 7;
    EXPECT_EQ(buildStatusLine(in), "Log: 7 prints remaining in quota");
    in = {};
    in.sessionPrintCount = 3;
    in.sessionEmailCount = 2;
    in.sessionTextCount = 1;
    EXPECT_EQ(buildStatusLine(in), "Log: 3 prints, Printing disabled, 2 emails, 1 texts");
}

TEST_F(HubTimer, StatusMakesRowsAtTheTopAndUpdatesThem) {
    timer->tick();
    datagrams.push_back(status(0x0A630002, "ipad-a"));
    // The datagram is taken on this tick and shown by the same tick's refresh.
    tickFor(100);  // taken this tick, shown on the same tick's refresh
    ASSERT_EQ(view.rows.size(), 1);
    EXPECT_EQ(view.rows[0], (QStringList{"ipad-a", "10.99.0.2", "Ready", "85%", "id-ipad-a", "ann"}));
    EXPECT_EQ(view.devices, "Connected devices (1):");
    EXPECT_EQ(polledPorts.last(), 5501);

    datagrams.push_back(status(0x0A630003, "ipad-b"));
    tickFor(100);
    ASSERT_EQ(view.rows.size(), 2);
    // New devices are inserted at row 0, which pushes the earlier row down.
    EXPECT_EQ(view.rows[0][0], "ipad-b");  // new devices at the top
    EXPECT_EQ(view.devices, "Connected devices (2):");

    // The same address with another name renames its row.
    datagrams.push_back(status(0x0A630002, "renamed"));
    tickFor(100);
    ASSERT_EQ(view.rows.size(), 2);
    EXPECT_EQ(view.rows[1][0], "renamed");
    EXPECT_EQ(view.rows[1][1], "10.99.0.2");

    // Cells are set only when they change.
    const int sets = view.cellSets;
    // 3000 ms of ticks with nothing new sets no cells at all.
    tickFor(3000);
    EXPECT_EQ(view.cellSets, sets);
}

TEST_F(HubTimer, SilentDevicesLeaveOnTheNextRefresh) {
    timer->tick();
    datagrams.push_back(status(0x0A630002, "a"));
    datagrams.push_back(status(0x0A630003, "b"));
    tickFor(200);
    ASSERT_EQ(view.rows.size(), 2);
    nowSecs += 30;
    datagrams.push_back(status(0x0A630003, "b"));
    tickFor(100);
    // Here a was last heard 60 s ago and b 30 s ago. tickFor(1100) makes sure a once-a-second
    // refresh happens, and 60 s is still kept.
    nowSecs += 30;  // a: 60 s ago, stays
    tickFor(1100);
    EXPECT_EQ(view.rows.size(), 2);
    // At 61 s a is dropped. b, last heard 31 s ago, goes after 31 s more, at 62 s.
    nowSecs += 1;  // a: 61 s ago, gone at the next once-a-second refresh
    tickFor(1100);
    ASSERT_EQ(view.rows.size(), 1);
    EXPECT_EQ(view.rows[0][0], "b");
    nowSecs += 31;
    tickFor(1100);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_EQ(view.devices, "Connected devices:");
}

// With a password set, a STATUS without a key is still listed, with the error in the status
// column. One whose key is makeStatusKey of the password and the same t shows its real status.
TEST_F(HubTimer, PasswordMismatchListsTheDeviceWithTheError) {
    state->setPassword(EncryptString("pw"));
    timer->tick();
    datagrams.push_back(status(0x0A630002, "a", 5));
    tickFor(100);
    ASSERT_EQ(view.rows.size(), 1);
    EXPECT_EQ(view.rows[0][2], "ERROR: Incorrect password");
    auto good = status(0x0A630002, "a", 6);
    good.message.key = makeStatusKey("pw", 6);
    datagrams.push_back(good);
    tickFor(100);
    EXPECT_EQ(view.rows[0][2], "Ready");
}

TEST_F(HubTimer, StorageColumnAndColumnWidthReset) {
    // displayStorage adds a storage column after battery, seven in all. When every width is 0, the
    // refresh sets the default widths, and freeStorage 3072 reads as "3.0 GB".
    settings.displayStorage = true;
    view.widths = {0, 0, 0, 0, 0, 0, 0};
    timer->tick();
    datagrams.push_back(status(0x0A630002, "a"));
    tickFor(1100);
    EXPECT_EQ(view.widths, (QList<int>{260, 100, 200, 100, 100, 300, 150}));
    ASSERT_EQ(view.rows.size(), 1);
    EXPECT_EQ(view.rows[0], (QStringList{"a", "10.99.0.2", "Ready", "85%", "3.0 GB", "id-a", "ann"}));
    // One visible column keeps the others as the user left them.
    view.widths = {0, 0, 0, 0, 0, 5, 0};
    tickFor(1100);
    EXPECT_EQ(view.widths, (QList<int>{0, 0, 0, 0, 0, 5, 0}));
}

TEST_F(HubTimer, PurgeProgressReachesTheLabel) {
    state->setPurgeProgress("Purging file in: /x");
    timer->tick();
    EXPECT_EQ(view.purge, "Purging file in: /x");
    // An empty progress text clears the label.
    state->setPurgeProgress(QString());
    tickFor(100);
    EXPECT_EQ(view.purge, QString());
}

}  // namespace
