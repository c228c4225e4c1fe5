// The conversation with one iPad, without sockets: the handshake, the dispatch and its error
// replies, camera commands on the simulated camera, live-view timing on a clock the test moves,
// STATUS on the window's texts and bars, screenshots, and the commands sent to the iPad.
#include "cam/link/LinkSession.h"
#include "common/JsonDepth.h"
#include "tests/camlink/LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;
using tamsel::kJsonTooDeepText;
using tamsel::kMaxPeerJsonDepth;

namespace {

class LinkSessionTest : public ::testing::Test {
protected:
    // The session's output function appends each byte it writes to `sent`, so tests clear `sent`
    // before any step whose output they check. The constructor calls opened(), so every test
    // starts as if a peer had just connected. `link` and `sent` are declared before `session`, so
    // both exist before the session is built from them.
    LinkSessionTest() : session(link.ctx, [this](QByteArray b) { sent += b; }) { session.opened(); }

    // Feeds bytes (running any live-view pause at once) and returns the replies they caused.
    std::vector<Reply> send(const QByteArray& bytes) {
        // Clearing first means the replies returned come only from these bytes.
        sent.clear();
        // feed() returns how many bytes it took and may stop before the end, for example right
        // after a GETEVF once a prefetch is due. The loop resumes from `at`, and it runs any due
        // prefetch at once instead of waiting for the clock.
        std::size_t at = 0;
        while (at < std::size_t(bytes.size()) && !session.closeRequested()) {
            at += session.feed(bytes.constData() + at, std::size_t(bytes.size()) - at);
            if (session.prefetchDue()) session.runPrefetch();
        }
        // splitReplies pairs each JSON reply with the payload bytes that followed it.
        return splitReplies(sent);
    }
    std::vector<Reply> send(const Json& j) { return send(frame(j)); }
    // Expects exactly one reply; with none it returns a null Json, so the caller's comparison
    // fails instead of reading past the end.
    Json reply(const Json& j) {
        auto r = send(j);
        EXPECT_EQ(r.size(), 1u) << j.dump();
        return r.empty() ? Json() : r[0].json;
    }
    // A failed ASSERT in a void helper leaves only this helper, so the calling test goes on and
    // may report follow-on failures.
    void authorise() { ASSERT_EQ(reply(connectMessage(link.ctx.config)), Json({{"msg", "authorised"}})); }
    // The model is set in the script before the camera connects. The records are cleared after the
    // handshake, so each test sees only the writes and commands its own steps cause.
    void readyWithCamera(const QString& model = "Canon EOS 40D") {
        SimulatedCameraScript s = link.sim->script();
        s.model = model;
        link.sim->setScript(s);
        link.connectCamera();
        authorise();
        link.sim->clearRecords();
    }
    // Returns a copy of the display state, so a value saved earlier can be compared with a later
    // one.
    LinkDisplayState screen() const { return link.display.state(); }

    SimulatedLink link;
    QByteArray sent;
    LinkSession session;
};

// ---- logs ----

// The session and its camera write to the log sinks they were given, and to nothing else: the
// program's own logs get none of their lines.
TEST_F(LinkSessionTest, LinesGoOnlyToTheGivenSinks) {
    // While it lives, this captures the program's own debug output, and it must end up empty.
    DebugCapture program;
    authorise();
    link.connectCamera();
    send(Json{{"cmd", "STATUS"}, {"status", "Ready"}});
    reply(Json{{"cmd", "SET"}, {"iso", "400"}});
    reply(Json{{"cmd", "TAKEPHOTO"}});
    reply(Json{{"cmd", "nosuch"}});
    send(frame("{not json}"));
    // Expected order: the STATUS text, then TAKEPHOTO's lines. SET and the parse error appear only
    // in the trace, and the unrecognised command is logged with its full JSON.
    EXPECT_EQ(link.log.lines(),
              QStringList({"Status: Ready", "TAKEPHOTO command received", "Image downloaded from camera",
                           "TAKEPHOTO success", "ProcessMessage: unrecognised cmd: {\"cmd\":\"nosuch\"}"}));
    EXPECT_TRUE(link.trace.lines().contains("SetSettings(): {\"cmd\":\"SET\",\"iso\":\"400\"}"));
    EXPECT_TRUE(link.trace.lines().contains("Error processing JSON message: {not json}"));
    EXPECT_TRUE(program.lines().isEmpty()) << program.all().toStdString();

    // Without sinks the lines are dropped.
    SimulatedLink quiet;
    // With empty sinks the session has nowhere to write. No camera is connected on `quiet`, so
    // only the session itself could have produced lines.
    quiet.ctx.logs = {};
    LinkSession alone(quiet.ctx, [](QByteArray) {});
    alone.opened();
    alone.feed(frame(connectMessage(quiet.ctx.config)));
    ASSERT_TRUE(alone.authorised());
    alone.feed(frame("{not json}"));
    alone.feed(frame(Json{{"cmd", "STATUS"}, {"status", "Ready"}}));
    // All three collectors stay empty even though the parse error and the STATUS text would
    // normally produce lines.
    EXPECT_TRUE(quiet.log.lines().isEmpty());
    EXPECT_TRUE(quiet.trace.lines().isEmpty());
    EXPECT_TRUE(program.lines().isEmpty());
}

// ---- handshake ----

TEST_F(LinkSessionTest, HandshakeAcceptsTheRightDigestInEitherCase) {
    // Two passes: first the digest as built, then the same digest in lower case. opened() resets
    // the session, so the second pass must authorise afresh.
    for (bool lower : {false, true}) {
        session.opened();
        EXPECT_EQ(reply(connectMessage(link.ctx.config, "seed-1", "IPAD-7", lower)), Json({{"msg", "authorised"}}));
        EXPECT_TRUE(session.authorised());
        EXPECT_EQ(session.deviceId(), "IPAD-7");
        EXPECT_EQ(link.shared.deviceId(), "IPAD-7");
        // The status text is built from the name, id and version fields of the Connect message.
        EXPECT_EQ(screen().linkStatus, "Device name: Booth iPad\nDevice id: IPAD-7\nSoftware version: 7.2");
    }
}

TEST_F(LinkSessionTest, HandshakeRefusals) {
    // Five refusals: a hash made for a different seed, a Connect without its seed, a hash made
    // with a different handshake word, and two commands sent before any handshake.
    const LinkConfig& c = link.ctx.config;
    Json wrongHash = connectMessage(c);
    wrongHash["hash"] = HandshakeHash(c, "other", "IPAD-1").toStdString();
    Json noSeed = connectMessage(c);
    noSeed.erase("seed");
    Json otherWord = connectMessage(c);
    LinkConfig other = c;
    other.handshakeWord = "zzzzzz";
    otherWord["hash"] = HandshakeHash(other, "s33d", "IPAD-1").toStdString();
    const Json statusFirst = {{"cmd", "STATUS"}, {"battery", 50}};
    const Json getevfFirst = {{"cmd", "GETEVF"}};
    // opened() before each message leaves the session unauthorised, so every case checks the
    // refusal from a clean start.
    for (const Json& m : {wrongHash, noSeed, otherWord, statusFirst, getevfFirst}) {
        session.opened();
        EXPECT_EQ(reply(m), Json({{"error", "not authorised"}})) << m.dump();
        EXPECT_FALSE(session.authorised());
        EXPECT_EQ(session.deviceId(), "");
        EXPECT_EQ(screen().linkStatus, "Device authorisation failure");
    }
    // STATUS before the handshake changed nothing.
    EXPECT_EQ(screen().batteryText, "Battery:");
}

// Frames from a peer and the replies they get, before and after the handshake (a camera is
// connected, so commands reach their handlers).
TEST_F(LinkSessionTest, FramesAndReplies) {
    // This Connect is otherwise valid but has no seed. It authorises nothing on its own, and as a
    // second Connect it must not undo an existing handshake.
    const LinkConfig& c = link.ctx.config;
    Json connectNoSeed = connectMessage(c, "s33d", "IPAD-9");
    connectNoSeed.erase("seed");
    // nested(n) is n opening brackets followed by n closing ones; for example nested(2) gives
    // "[[]]".
    auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
    // The review's frame: 16,000 levels inside a STATUS, about 32 KB.
    const QByteArray deep = frame(("{\"cmd\":\"STATUS\",\"a\":" + nested(16000) + "}").constData());
    // Deep nesting in a JSON text carried inside a member (the debug output's masking reads those).
    const QByteArray deepInText =
        frame(("{\"cmd\":\"STATUS\",\"value\":\"{\\\"a\\\":" + nested(16000) + "}\"}").constData());
    // The object itself is one level: 63 more reach the bound, 64 pass it.
    const QByteArray atBound = frame(("{\"cmd\":\"STATUS\",\"a\":" + nested(kMaxPeerJsonDepth - 1) + "}").constData());
    // With kMaxPeerJsonDepth levels inside the outer object, the total depth is one past the
    // bound.
    const QByteArray pastBound = frame(("{\"cmd\":\"STATUS\",\"a\":" + nested(kMaxPeerJsonDepth) + "}").constData());
    const Json tooDeep = {{"error", kJsonTooDeepText}};
    const Json notAuthorised = {{"error", "not authorised"}};
    const Json authorised = {{"msg", "authorised"}};
    // One case: whether to handshake first, the bytes to feed, the replies expected in order, and
    // the handshake state and device id afterwards.
    struct Case {
        const char* what;
        bool handshakeFirst;
        QByteArray bytes;
        std::vector<Json> replies;
        bool authorisedAfter;
        QString deviceIdAfter;
    } cases[] = {
        {"second Connect without seed keeps the link",
         true,
         frame(connectNoSeed) + frame(Json{{"cmd", "GETPHOTO"}}),
         {authorised, {{"error", "unable to get photo"}}},
         true,
         "IPAD-9"},
        {"Connect without seed does not authorise", false, frame(connectNoSeed), {notAuthorised}, false, ""},
        {"no cmd before the handshake",
         false,
         frame(Json{{"hello", 1}}),
         {{{"error", "expecting JSON cmd"}}},
         false,
         ""},
        {"small SCREEN reads no payload",
         true,
         QByteArray("{\"SCREEN\":20}") + '\0' + frame(Json{{"cmd", "FOO"}}),
         {{{"error", "unrecognised cmd"}}},
         true,
         "IPAD-1"},
        {"small SCREEN before the handshake",
         false,
         QByteArray("{\"SCREEN\":20}") + '\0' + frame(connectMessage(c)),
         {authorised},
         true,
         "IPAD-1"},
        {"deep nesting before the handshake",
         false,
         deep + frame(connectMessage(c)),
         {tooDeep, authorised},
         true,
         "IPAD-1"},
        {"deep nesting after the handshake",
         true,
         deep + frame(Json{{"cmd", "GETPHOTO"}}),
         {tooDeep, {{"error", "unable to get photo"}}},
         true,
         "IPAD-1"},
        {"deep nesting inside a text before the handshake", false, deepInText, {notAuthorised}, false, ""},
        {"deep nesting inside a text after the handshake", true, deepInText, {}, true, "IPAD-1"},
        {"nesting at the bound", true, atBound, {}, true, "IPAD-1"},
        {"nesting past the bound", true, pastBound, {tooDeep}, true, "IPAD-1"},
    };
    // A connected camera lets GETPHOTO reach its handler, which answers "unable to get photo"
    // rather than "camera not connected".
    link.connectCamera();
    // Each case reopens the session, so only `handshakeFirst` decides whether it starts
    // authorised. A SCREEN of 20 bytes reads no payload, so the next frame is parsed normally.
    // Deep nesting inside a string member is not rejected as too deep. Before the handshake it is
    // refused like any other command; after the handshake it is a STATUS, which gets no reply.
    for (const Case& k : cases) {
        session.opened();
        if (k.handshakeFirst) authorise();
        const std::vector<Reply> got = send(k.bytes);
        std::vector<Json> replies;
        for (const Reply& r : got) replies.push_back(r.json);
        EXPECT_EQ(replies, k.replies) << k.what;
        EXPECT_EQ(session.authorised(), k.authorisedAfter) << k.what;
        EXPECT_EQ(link.shared.authorised(), k.authorisedAfter) << k.what;
        EXPECT_EQ(session.deviceId(), k.deviceIdAfter) << k.what;
        // None of these inputs, deep nesting included, may end the link.
        EXPECT_FALSE(session.closeRequested()) << k.what;
    }
}

// ---- dispatch ----

TEST_F(LinkSessionTest, ErrorReplies) {
    // The handshake comes first, so the replies checked here come from dispatch and not from the
    // authorisation check.
    authorise();
    // Text that is not JSON gets a parse-error reply, and the raw text goes to the trace.
    EXPECT_EQ(send(frame("{not json}"))[0].json, Json({{"error", "unable to parse JSON"}}));
    EXPECT_TRUE(link.trace.lines().contains("Error processing JSON message: {not json}"));
    // No camera yet.
    for (const char* cmd : {"SET", "GETEVF", "TAKEPHOTO", "GETPHOTO", "NOSUCH"})
        EXPECT_EQ(reply(Json{{"cmd", cmd}}), Json({{"error", "camera not connected"}})) << cmd;
    // Before this line even an unknown command gets "camera not connected", so the camera check
    // runs before the command name is matched.
    link.connectCamera();
    EXPECT_EQ(reply(Json{{"cmd", "getevf"}}), Json({{"error", "unrecognised cmd"}}));  // case counts
    EXPECT_TRUE(link.log.lines().contains("ProcessMessage: unrecognised cmd: {\"cmd\":\"getevf\"}"));
    // A cmd that is not a string is treated as unrecognised, not as missing.
    EXPECT_EQ(reply(Json{{"cmd", 5}}), Json({{"error", "unrecognised cmd"}}));
    EXPECT_EQ(reply(Json{{"hello", 1}}), Json({{"error", "expecting JSON cmd"}}));
    // Dropped frames get no reply at all.
    EXPECT_TRUE(send(frame("{}")).empty());
    EXPECT_TRUE(send(frame("{\"cmd\":\"GETPHOTO\"} ")).empty());
}

// With evf 1 the settings are written before live view is turned on, so the first write is Tv.
TEST_F(LinkSessionTest, SetAppliesSettingsAndLiveView) {
    readyWithCamera();
    using W = CSimulatedCamera::Write;
    EXPECT_EQ(reply(Json{{"cmd", "SET"}, {"evf", 1}, {"tv", "1/60"}}), Json({{"msg", "SET"}, {"evf", 1}}));
    EXPECT_TRUE(link.sim->IsLiveViewOn());
    // Settings first, then live view on.
    auto w = link.sim->writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), (W{kPropTv, 0x68}));
    link.sim->clearRecords();
    // With evf 0 live view is turned off first, so the last write is the ISO setting.
    EXPECT_EQ(reply(Json{{"cmd", "SET"}, {"evf", 0}, {"iso", "400"}}), Json({{"msg", "SET"}, {"evf", 0}}));
    EXPECT_FALSE(link.sim->IsLiveViewOn());
    w = link.sim->writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), (W{kPropIso, 0x58}));  // live view off first, then the settings
    link.sim->clearRecords();
    // Without evf the reply carries only "msg", and the writes are exactly the two settings in
    // request order.
    EXPECT_EQ(reply(Json{{"cmd", "SET"}, {"av", "8"}, {"wb", "Flash"}}), Json({{"msg", "SET"}}));
    EXPECT_EQ(link.sim->writes(), (std::vector<W>{{kPropAv, 0x38}, {kPropWhiteBalance, 5}}));
    // The camera traces each request into the link's debug trace.
    EXPECT_EQ(link.trace.lines().filter("SetSettings(): "),
              QStringList({"SetSettings(): {\"cmd\":\"SET\",\"evf\":1,\"tv\":\"1/60\"}",
                           "SetSettings(): {\"cmd\":\"SET\",\"evf\":0,\"iso\":\"400\"}",
                           "SetSettings(): {\"cmd\":\"SET\",\"av\":\"8\",\"wb\":\"Flash\"}"}));
}

// A successful TAKEPHOTO echoes cmd and evf, and keeps the downloaded photo in the shared state
// for a later GETPHOTO.
TEST_F(LinkSessionTest, TakePhotoResults) {
    readyWithCamera();
    EXPECT_EQ(reply(Json{{"cmd", "TAKEPHOTO"}, {"evf", 0}}), Json({{"cmd", "TAKEPHOTO"}, {"evf", 0}}));
    EXPECT_TRUE(link.shared.hasKeptPhoto());
    // The shot arrives (and is logged) while the camera takes it, before the success.
    EXPECT_EQ(link.log.lines(),
              QStringList({"TAKEPHOTO command received", "Image downloaded from camera", "TAKEPHOTO success"}));
    // The error codes in these cases show the format: hexadecimal, lower case, padded to at least
    // four digits (2 gives 0x0002), with wider codes in full (0x12345). A focus failure has its
    // own text, and its log line starts with "ERROR:".
    struct Case {
        std::uint32_t result;
        const char* error;
        const char* log;
    } cases[] = {
        {kTakePhotoFocusFailed, "unable to focus", "ERROR: unable to focus"},
        {0x2, "Error taking photo, error code=0x0002", "Error taking photo, error code=0x0002"},
        {0xA102, "Error taking photo, error code=0xa102", "Error taking photo, error code=0xa102"},
        {0x12345, "Error taking photo, error code=0x12345", "Error taking photo, error code=0x12345"},
    };
    for (const Case& c : cases) {
        // Only the scripted result changes between cases; a copy of the script is edited and set
        // back.
        SimulatedCameraScript s = link.sim->script();
        s.takePhotoResult = c.result;
        link.sim->setScript(s);
        EXPECT_EQ(reply(Json{{"cmd", "TAKEPHOTO"}}), Json({{"cmd", "TAKEPHOTO"}, {"error", c.error}}));
        EXPECT_EQ(link.log.lines().last(), c.log);
    }
}

// Live view is turned on directly through the host, and the records are cleared afterwards, so
// only TAKEPHOTO's effects are checked.
TEST_F(LinkSessionTest, TakePhotoWithEvfOffTurnsLiveViewOffBeforeTheShot) {
    readyWithCamera("Canon EOS 5D Mark IV");
    link.host->with([](CCamera& c) { c.SetLiveView(true); });
    link.sim->clearRecords();
    reply(Json{{"cmd", "TAKEPHOTO"}, {"evf", 0}, {"tv", "1/125"}});
    const auto w = link.sim->writes();
    ASSERT_GE(w.size(), 2u);
    // The second write turns the EVF output off. The Tv setting comes last, after live view is
    // off.
    EXPECT_EQ(w[1], (CSimulatedCamera::Write{kPropEvfOutputDevice, 0}));
    EXPECT_EQ(w.back(), (CSimulatedCamera::Write{kPropTv, 0x70}));
    const auto c = link.sim->commands();
    ASSERT_EQ(c.size(), 5u);  // live view off (2), then the three shutter-button presses
    // Index 2 is the first of the three shutter-button commands that follow the two live-view
    // commands.
    EXPECT_EQ(c[2].command, kCmdPressShutterButton);
}

// With no kept photo the reply is "unable to get photo".
TEST_F(LinkSessionTest, GetPhotoSizes) {
    readyWithCamera();
    EXPECT_EQ(reply(Json{{"cmd", "GETPHOTO"}}), Json({{"error", "unable to get photo"}}));
    // Kept photos of 0, 100 and 1024 bytes are all rejected as a size error. Each one is freed
    // afterwards, so the next GETPHOTO does not find it.
    for (qsizetype size : {0, 100, 1024}) {
        auto small = std::make_unique<CDownloadedImage>();
        small->data = QByteArray(size, 'x');
        link.shared.keepPhoto(std::move(small), link.nowMs);
        EXPECT_EQ(reply(Json{{"cmd", "GETPHOTO"}}), Json({{"error", "photo size error"}})) << size;
        EXPECT_FALSE(link.shared.hasKeptPhoto());  // freed either way
    }
    EXPECT_EQ(link.log.lines(), QStringList(3, "GETPHOTO photo size error"));
    // A real shot is kept. Its reply's "Photo" number equals the payload length, and the payload
    // decodes as a JPEG.
    reply(Json{{"cmd", "TAKEPHOTO"}});
    const auto r = send(Json{{"cmd", "GETPHOTO"}});
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].json.contains("Photo"));
    EXPECT_EQ(r[0].json["Photo"].get<qint64>(), r[0].payload.size());
    EXPECT_FALSE(QImage::fromData(r[0].payload, "JPEG").isNull());
    EXPECT_EQ(link.log.lines().last(), "GETPHOTO success");
    // A successful GETPHOTO also takes the photo away, so asking again fails.
    EXPECT_EQ(reply(Json{{"cmd", "GETPHOTO"}}), Json({{"error", "unable to get photo"}}));
}

// ---- live view ----

TEST_F(LinkSessionTest, GetEvfServesThePrefetchedFrameWithin200ms) {
    // The first GETEVF turns live view on, downloads a frame to serve, and prefetches the next
    // one: 2 downloads in all.
    readyWithCamera();
    auto r = send(Json{{"cmd", "GETEVF"}});
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].json.begin().key(), "EvfFrame");
    EXPECT_EQ(r[0].json["EvfFrame"].get<qint64>(), r[0].payload.size());
    EXPECT_EQ(QImage::fromData(r[0].payload, "JPEG").size(), QSize(1024, 680));
    EXPECT_TRUE(link.sim->IsLiveViewOn());
    // The live-view turn-on does not count; two downloads: the frame and the next one.
    const int afterFirst = link.sim->evfDownloads();
    EXPECT_EQ(afterFirst, 2);

    // 150 ms later the prefetched frame is still under 200 ms old and is served. Only the new
    // prefetch downloads: afterFirst + 1.
    link.nowMs += 150;
    r = send(Json{{"cmd", "GETEVF"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(link.sim->evfDownloads(), afterFirst + 1);  // served from the cache, then one prefetch

    // The prefetch ran at the earlier time, so after 201 more ms the cached frame is too old. A
    // fresh download plus a prefetch makes afterFirst + 3.
    link.nowMs += 201;
    r = send(Json{{"cmd", "GETEVF"}});
    EXPECT_EQ(link.sim->evfDownloads(), afterFirst + 3);  // too old: a fresh one, then the prefetch
}

// This test calls feed() directly, so it sees where the session stops.
TEST_F(LinkSessionTest, GetEvfStopsForThePauseBeforeTheNextFrame) {
    readyWithCamera();
    sent.clear();
    const QByteArray two = frame(Json{{"cmd", "GETEVF"}}) + frame(Json{{"cmd", "GETEVF"}});
    // Of two frames fed together, only the first is taken: the session pauses for the prefetch
    // before reading the second.
    const std::size_t taken = session.feed(two.constData(), std::size_t(two.size()));
    EXPECT_EQ(taken, std::size_t(frame(Json{{"cmd", "GETEVF"}}).size()));
    ASSERT_TRUE(session.prefetchDue());
    // The prefetch is scheduled 20 ms after the current clock.
    EXPECT_EQ(session.prefetchAtMs(), link.nowMs + 20);
    EXPECT_EQ(splitReplies(sent).size(), 1u);
    session.runPrefetch();
    EXPECT_FALSE(session.prefetchDue());
    // `sent` is not cleared, so a count of 2 means the second GETEVF was answered once the
    // prefetch had run.
    session.feed(two.constData() + taken, std::size_t(two.size()) - taken);
    EXPECT_EQ(splitReplies(sent).size(), 2u);
}

// One scripted download failure makes this GETEVF fail, and the camera's error code is traced.
TEST_F(LinkSessionTest, GetEvfFailuresAndFlashMode) {
    readyWithCamera();
    SimulatedCameraScript s = link.sim->script();
    s.evfFailures = 1;
    link.sim->setScript(s);
    EXPECT_EQ(reply(Json{{"cmd", "GETEVF"}, {"extFlashMode", 1}}), Json({{"error", "unable to get EVF frame"}}));
    EXPECT_TRUE(link.trace.lines().contains("Live view download failed, err=0x0002"));
    // Turning live view on with the flash mode set the shutter to bulb and white balance to Auto.
    EXPECT_EQ(link.sim->property(kPropTv), 0x0Cu);
    const auto w = link.sim->writes();
    EXPECT_NE(std::find(w.begin(), w.end(), CSimulatedCamera::Write{kPropWhiteBalance, 0}), w.end());
    // Only one failure was scripted, so the next GETEVF gets a frame.
    auto r = send(Json{{"cmd", "GETEVF"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].json.contains("EvfFrame"));
}

// ---- STATUS ----

TEST_F(LinkSessionTest, StatusBatteryAndStorage) {
    // STATUS gets no reply. The cases show the battery bar is red below 10, yellow from 10 through
    // 24 and green from 25. A state of "Full" is not shown, other states are appended, and low
    // power mode adds its own words. A level of 150 is drawn as 100 while the text keeps 150%.
    authorise();
    struct Case {
        Json status;
        const char* text;
        int level;
        unsigned color;
    } battery[] = {
        {{{"battery", 9}}, "Battery: 9%", 9, kBarRed},
        {{{"battery", 10}}, "Battery: 10%", 10, kBarYellow},
        {{{"battery", 24}, {"batteryState", "charging"}}, "Battery: 24%, charging", 24, kBarYellow},
        {{{"battery", 25}, {"batteryState", "Full"}}, "Battery: 25%", 25, kBarGreen},
        {{{"battery", 80}, {"batteryState", "unplugged"}, {"lowPowerMode", true}},
         "Battery: 80%, unplugged, low power mode",
         80,
         kBarGreen},
        {{{"battery", 150}}, "Battery: 150%", 100, kBarGreen},
    };
    // `c` is not const because cmd is added to its status here.
    for (Case& c : battery) {
        c.status["cmd"] = "STATUS";
        EXPECT_TRUE(send(c.status).empty());
        EXPECT_EQ(screen().batteryText, c.text);
        EXPECT_EQ(screen().batteryLevel, c.level) << c.text;
        EXPECT_EQ(screen().batteryColor, c.color) << c.text;
    }
    // The level is the used share rounded up. For example, 49 MB free of 1000 leaves 951 used,
    // which is 95.1%, drawn as 96; 199 free gives 80.1%, drawn as 81. From 64 GB up the text
    // switches to GB with one decimal. No free space shows N/A.
    struct Storage {
        qint64 total, free;
        const char* text;
        int level;
        unsigned color;
    } storage[] = {
        {1000, 49, "Storage: 49 MB of 1000 MB remaining", 96, kBarRed},
        {1000, 199, "Storage: 199 MB of 1000 MB remaining", 81, kBarYellow},
        {65536, 3072, "Storage: 3.0 GB of 64.0 GB remaining", 96, kBarGreen},
        {1000, 0, "Storage: N/A of 1000 MB remaining", 100, kBarRed},
        {4000000000000, 2000000000000, "", 50, kBarGreen},  // beyond 32 bits: no overflow
    };
    for (const Storage& c : storage) {
        send(Json{{"cmd", "STATUS"}, {"totalStorage", c.total}, {"freeStorage", c.free}});
        EXPECT_EQ(screen().storageLevel, c.level) << c.text;
        EXPECT_EQ(screen().storageColor, c.color) << c.text;
        // The text is checked only for totals below INT_MAX. The 4 TB case checks level and
        // colour, where 50 shows the arithmetic does not overflow.
        if (c.total < INT_MAX) {
            EXPECT_EQ(screen().storageText, c.text);
        }
    }
    // A total of 0, or only one of the two, changes nothing.
    const LinkDisplayState before = screen();
    send(Json{{"cmd", "STATUS"}, {"totalStorage", 0}, {"freeStorage", 5}});
    send(Json{{"cmd", "STATUS"}, {"freeStorage", 5}});
    EXPECT_EQ(screen(), before);
}

TEST_F(LinkSessionTest, StatusInfoTextAndActions) {
    // The three texts go on separate lines in the info text, each is remembered in the shared
    // state, and the status is logged.
    authorise();
    send(Json{{"cmd", "STATUS"}, {"signedInAs", "ann@example.com"}, {"dropboxAccount", "Ann"}, {"status", "Ready"}});
    EXPECT_EQ(screen().info, "Signed in as: ann@example.com\nDropbox account: Ann\nStatus: Ready");
    EXPECT_EQ(link.shared.signedInAs(), "ann@example.com");
    EXPECT_EQ(link.shared.dropboxAccount(), "Ann");
    EXPECT_EQ(link.shared.boothStatus(), "Ready");
    EXPECT_EQ(link.log.lines().count("Status: Ready"), 1);
    // The same again is not logged again.
    send(Json{{"cmd", "STATUS"}, {"signedInAs", "ann@example.com"}, {"dropboxAccount", "Ann"}, {"status", "Ready"}});
    EXPECT_EQ(link.log.lines().count("Status: Ready"), 1);
    // An empty account value is left out, and an absent field is left out too.
    send(Json{{"cmd", "STATUS"}, {"dropboxAccount", ""}, {"status", "Printing"}});
    EXPECT_EQ(screen().info, "Status: Printing");
    // None of the three: the info text is emptied; the remembered values stay.
    send(Json{{"cmd", "STATUS"}, {"battery", 50}});
    EXPECT_EQ(screen().info, "");
    EXPECT_EQ(link.shared.signedInAs(), "ann@example.com");

    // A new list is returned once. The same list again, or a value that is not a list, gives a
    // result that tests false.
    send(Json{{"cmd", "STATUS"}, {"touchscreenActions", {"start", "print", "share"}}});
    EXPECT_EQ(link.shared.takeChangedTouchscreenActions(), QStringList({"start", "print", "share"}));
    send(Json{{"cmd", "STATUS"}, {"touchscreenActions", {"start", "print", "share"}}});
    EXPECT_FALSE(link.shared.takeChangedTouchscreenActions());
    send(Json{{"cmd", "STATUS"}, {"touchscreenActions", "not a list"}});
    EXPECT_FALSE(link.shared.takeChangedTouchscreenActions());
}

// ---- screenshots ----

TEST_F(LinkSessionTest, ScreenshotFromTheAuthorisedIpad) {
    // The header gives the JPEG's byte count, and the raw bytes follow right after its 0 byte.
    authorise();
    const QByteArray jpeg = jpegOf(300, 400);
    ASSERT_GT(jpeg.size(), 1024);
    EXPECT_TRUE(send(frame(Json{{"SCREEN", jpeg.size()}}) + jpeg).empty());
    ASSERT_EQ(link.screenshots.size(), 1u);
    EXPECT_EQ(link.screenshots[0].size(), QSize(300, 400));
    // The screenshot time is taken from the seconds clock, not the millisecond one.
    EXPECT_EQ(link.shared.lastScreenshotTime(), link.nowSecs);
    // The link goes on: the next frame is read as a frame.
    EXPECT_EQ(reply(Json{{"cmd", "NOPE"}}), Json({{"error", "camera not connected"}}));
}

// The 5000-byte payload starts with two complete frames and is padded with 'x'. All of it must be
// consumed as payload, so neither frame is answered.
TEST_F(LinkSessionTest, ScreenshotBytesAreNeverTakenForFrames) {
    // Payloads whose bytes look like frames: they are read and dropped, never answered.
    const QByteArray hostile = frame(Json{{"cmd", "Connect"}}) + frame(Json{{"cmd", "GETPHOTO"}});
    // Before the handshake: refused, bytes dropped.
    EXPECT_TRUE(send(frame(Json{{"SCREEN", 5000}}) + hostile + QByteArray(5000 - hostile.size(), 'x')).empty());
    EXPECT_TRUE(link.screenshots.empty());
    EXPECT_TRUE(link.trace.contains("ProcessMessage: SCREEN refused before the handshake: {\"SCREEN\":5000}"));
    // SCREEN is refused before the handshake, but its payload bytes are still consumed.
    authorise();
    // Too small: no payload follows, the debug output says so.
    EXPECT_TRUE(send(frame(Json{{"SCREEN", 1024}})).empty());
    EXPECT_TRUE(link.trace.lines().contains("ProcessMessage: SCREEN cmd size too small: {\"SCREEN\":1024}"));
    // Not a picture: dropped.
    EXPECT_TRUE(send(frame(Json{{"SCREEN", 2000}}) + QByteArray(2000, '{')).empty());
    EXPECT_TRUE(link.screenshots.empty());
    EXPECT_EQ(link.shared.lastScreenshotTime(), 0);
    // idle() shows that no partly read frame or payload is left over.
    EXPECT_TRUE(session.idle());
}

TEST_F(LinkSessionTest, OversizedInputEndsTheLink) {
    authorise();
    // A SCREEN size one past maxScreenshotBytes asks the link to close.
    send(frame(Json{{"SCREEN", link.ctx.config.maxScreenshotBytes + 1}}));
    EXPECT_TRUE(session.closeRequested());
    // A second session sees over 70,000 bytes of frame text with no closing 0 byte, which also
    // asks for close.
    LinkSession second(link.ctx, [](QByteArray) {});
    second.opened();
    const QByteArray big = "{\"a\":\"" + QByteArray(70000, 'a') + "\"}";
    second.feed(big.constData(), std::size_t(big.size()));
    EXPECT_TRUE(second.closeRequested());
}

// ---- commands to the iPad ----

TEST_F(LinkSessionTest, QueuedCommandsGoOnlyToTheAuthorisedIpadBetweenFrames) {
    // Without a client, QueueCommand drops the command.
    link.shared.setClient(false);
    link.shared.QueueCommand("SCREEN", false);  // no client: dropped
    EXPECT_FALSE(link.shared.hasQueuedCommand());
    link.shared.setClient(true);
    link.shared.QueueCommand("start", true);
    sent.clear();
    // Before the handshake, the queued command is kept but not sent.
    session.SendQueuedCommand();  // not authorised: kept
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(link.shared.hasQueuedCommand());
    authorise();
    // Only one command is queued at a time; the new one replaces "start".
    link.shared.QueueCommand("SCREEN", false);  // replaces "start"
    sent.clear();
    // While a frame is half read, SendQueuedCommand writes nothing, so commands never cut into an
    // incoming frame.
    session.feed("{\"cmd\"", 6);  // half a frame
    session.SendQueuedCommand();
    EXPECT_TRUE(sent.isEmpty());
    // The six bytes end with the literal 0 that closes the frame. The reply to "X" is cleared away
    // before the queued command is sent.
    session.feed(":\"X\"}\0", 6);
    sent.clear();
    session.SendQueuedCommand();
    EXPECT_EQ(splitReplies(sent)[0].json, Json({{"cmd", "SCREEN"}}));
    // With true, the text goes out as a TOUCH value with mustBeDefined true.
    link.shared.QueueCommand("Café", true);
    sent.clear();
    session.SendQueuedCommand();
    // Non-ASCII text goes out as JSON escapes.
    EXPECT_EQ(sent, QByteArray("{\"cmd\":\"TOUCH\",\"value\":\"Caf\\u00e9\",\"mustBeDefined\":true}") + '\0');
    EXPECT_TRUE(link.trace.contains("Sending JSON cmd: {\"cmd\":\"TOUCH\""));
}

// The window's login, logout and sync commands, byte for byte as they reach the iPad: the
// command's JSON text is the touch command's value, passwords encrypted, non-ASCII escaped.
TEST_F(LinkSessionTest, LoginLogoutAndSyncCommandsOnTheWire) {
    // Each expected wire form is built from the encryption output of the same password, so the
    // test compares whole byte strings.
    authorise();
    const QByteArray secret = EncryptString("s3cret").toLatin1();
    const QByteArray umlautSecret = EncryptString(QStringLiteral("p\u00e4ss")).toLatin1();
    const QByteArray postSecret = EncryptString("pw2").toLatin1();
    // The command's JSON text becomes a string value in the outer JSON, so it is escaped twice: a
    // quote in the user name ends up as three backslashes and a quote, and a backslash ends up as
    // four.
    const struct {
        QString command;
        QByteArray wire;
    } cases[] = {
        {loginCommandText("ann@example.com", "s3cret"),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"login\\\",\\\"user\\\":\\\"ann@example.com\\\",\\\"pw\\\":"
         "\\\"" +
             secret + "\\\"}\",\"mustBeDefined\":false}"},
        {loginCommandText(QStringLiteral("Zo\u00eb \"Z\" \\ /"), QStringLiteral("p\u00e4ss")),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"login\\\",\\\"user\\\":\\\"Zo\\u00eb \\\\\\\"Z\\\\\\\" "
         "\\\\\\\\ /\\\",\\\"pw\\\":\\\"" +
             umlautSecret + "\\\"}\",\"mustBeDefined\":false}"},
        {logoutCommandText(), "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"logout\\\"}\",\"mustBeDefined\":false}"},
        {syncCommandText("Get", "http://10.0.0.5:8080/events", "https://post.example", "pw2", "/booth"),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"sync\\\",\\\"method\\\":\\\"get\\\",\\\"eventSyncServer\\\":"
         "\\\"http://10.0.0.5:8080/events\\\"}\",\"mustBeDefined\":false}"},
        {syncCommandText("Post", "http://10.0.0.5:8080/events", "https://post.example", "pw2", "/booth"),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"sync\\\",\\\"method\\\":\\\"post\\\",\\\"eventSyncServer\\\":"
         "\\\"https://post.example\\\",\\\"eventSyncServerPostPassword\\\":\\\"" +
             postSecret + "\\\"}\",\"mustBeDefined\":false}"},
        {syncCommandText("Post", "", "", "", ""),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"sync\\\",\\\"method\\\":\\\"post\\\",\\\"eventSyncServer\\\":"
         "\\\"\\\",\\\"eventSyncServerPostPassword\\\":\\\"\\\"}\",\"mustBeDefined\":false}"},
        {syncCommandText("Dropbox", "http://10.0.0.5:8080/events", "https://post.example", "pw2",
                         QStringLiteral("/b\u00fchne")),
         "{\"cmd\":\"TOUCH\",\"value\":\"{\\\"cmd\\\":\\\"sync\\\",\\\"method\\\":\\\"dropbox\\\","
         "\\\"dropboxPrefix\\\":"
         "\\\"/b\\u00fchne\\\"}\",\"mustBeDefined\":false}"},
    };
    // Each command is queued without mustBeDefined, and exactly one frame with its 0 byte must go
    // out.
    for (const auto& c : cases) {
        link.shared.QueueCommand(c.command, false);
        sent.clear();
        session.SendQueuedCommand();
        EXPECT_EQ(sent, c.wire + '\0') << c.command.toStdString();
    }
    // The method is compared exactly; any other sends nothing.
    for (const QString method : {"get", "GET", "", "Ftp"})
        EXPECT_EQ(syncCommandText(method, "http://a", "http://b", "pw", "/p"), QString()) << method.toStdString();
}

// Login and sync texts carry encrypted secrets, which must appear on the wire.
TEST_F(LinkSessionTest, PasswordsNeverReachTheDebugOutput) {
    authorise();
    const QString login =
        QStringLiteral("{\"cmd\":\"login\",\"user\":\"ann\",\"pw\":\"%1\"}").arg(EncryptString("secret"));
    const QString sync = QStringLiteral(
                             "{\"cmd\":\"sync\",\"method\":\"post\",\"eventSyncServer\":\"http://x\","
                             "\"eventSyncServerPostPassword\":\"%1\"}")
                             .arg(EncryptString("hunter2"));
    for (const QString& text : {login, sync}) {
        link.shared.QueueCommand(text, false);
        sent.clear();
        session.SendQueuedCommand();
        EXPECT_TRUE(sent.contains(EncryptString("secret").toUtf8()) ||
                    sent.contains(EncryptString("hunter2").toUtf8()));
    }
    // Neither the log nor the trace may contain either encrypted secret; the trace shows the mask
    // instead.
    for (const CollectedLines* lines : {&link.log, &link.trace}) {
        EXPECT_FALSE(lines->contains(EncryptString("secret")));
        EXPECT_FALSE(lines->contains(EncryptString("hunter2")));
    }
    EXPECT_TRUE(link.trace.contains("********"));
    // MaskSecrets replaces a pw value with eight asterisks and returns text that is not JSON
    // unchanged.
    EXPECT_EQ(MaskSecrets("{\"cmd\":\"login\",\"pw\":\"x\"}"), "{\"cmd\":\"login\",\"pw\":\"********\"}");
    EXPECT_EQ(MaskSecrets("not json"), "not json");
}

// Live view, a queued command, display values and a half-read frame are all in place before
// closed().
TEST_F(LinkSessionTest, ClosedResetsTheWindowAndLiveView) {
    readyWithCamera();
    send(Json{{"cmd", "STATUS"}, {"battery", 60}, {"totalStorage", 100}, {"freeStorage", 50}, {"status", "Ready"}});
    send(Json{{"cmd", "GETEVF"}});
    ASSERT_TRUE(link.sim->IsLiveViewOn());
    link.shared.QueueCommand("start", true);
    session.feed("{\"half", 6);
    // closed() turns live view off, forgets the client and its queued command, and resets the
    // window's texts, bars, link status and info.
    session.closed();
    EXPECT_FALSE(link.sim->IsLiveViewOn());
    EXPECT_FALSE(link.shared.hasClient());
    EXPECT_FALSE(link.shared.hasQueuedCommand());
    const LinkDisplayState s = screen();
    EXPECT_EQ(s.batteryText, "Battery:");
    EXPECT_EQ(s.batteryLevel, 0);
    EXPECT_EQ(s.storageText, "Storage:");
    EXPECT_EQ(s.storageLevel, 0);
    EXPECT_EQ(s.linkStatus, kLinkDisconnectedText);
    EXPECT_EQ(s.info, "");
    // The next peer starts afresh: its bytes do not continue the half frame.
    session.opened();
    EXPECT_FALSE(session.authorised());
    EXPECT_EQ(reply(connectMessage(link.ctx.config)), Json({{"msg", "authorised"}}));
}

}  // namespace
