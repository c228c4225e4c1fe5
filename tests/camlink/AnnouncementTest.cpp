// The CAMS datagram, its schedule and targets; the state the window and the link share.
#include "cam/link/Announcement.h"
#include "tests/camlink/LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

// The expected hash is the SHA-1 hex of the word, then t in decimal, then the suffix, joined with
// nothing between them, here "ghijkl" + "1700000000" + "-twenty-four-characters-".
TEST(AnnouncementTest, MembersInOrderWithTheirHash) {
    AnnouncementInput in;
    in.versionText = "1.0";
    in.buildDate = "Mar 21 2023";
    in.computerName = QString("BOOTH-PC");
    in.nowSecs = 1700000000;
    in.word = "ghijkl";
    in.suffix = "-twenty-four-characters-";
    const QByteArray plain = BuildAnnouncement(in);
    EXPECT_EQ(plain, QByteArray("{\"msg\":\"CAMS\",\"version\":\"Tamsel (Win) 1.0\",\"build\":\"Mar 21 2023\","
                                "\"computerName\":\"BOOTH-PC\",\"port\":5010,\"t\":1700000000,\"hash\":\"") +
                         HashSha1Hex("ghijkl1700000000-twenty-four-characters-").toUtf8() + "\"}");

    // With the computer name unset, its member is left out entirely, and connected_to and camera
    // come after hash.
    in.computerName.reset();
    in.connectedTo = "IPAD-9";
    in.camera = AnnouncementInput::Camera{"Canon EOS 5D Mark IV", "0000012345", "Ann"};
    const Json j = Json::parse(BuildAnnouncement(in).toStdString());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"msg", "version", "build", "port", "t", "hash", "connected_to", "camera"}));
    EXPECT_EQ(j["connected_to"], "IPAD-9");
    EXPECT_EQ(j["camera"].dump(), R"({"model":"Canon EOS 5D Mark IV","sn":"0000012345","artist":"Ann"})");
}

TEST(AnnouncementTest, TimeIsTheLow32BitsAsASignedNumber) {
    AnnouncementInput in;
    in.word = "w";
    // 0x1'8000'0001 keeps its low 32 bits, 0x80000001, which read as a signed 32-bit number is
    // -2147483647, and the hash is taken over that same signed decimal text after the word.
    in.nowSecs = 0x1'8000'0001LL;  // low 32 bits 0x80000001
    const Json j = Json::parse(BuildAnnouncement(in).toStdString());
    EXPECT_EQ(j["t"].get<qint64>(), qint64(qint32(0x80000001u)));
    EXPECT_EQ(QString::fromStdString(j["hash"]),
              HashSha1Hex(QByteArray("w") + QByteArray::number(qint32(0x80000001u))));
}

// The first call is due at once; after that, a call is due once more than 5 whole seconds have
// passed, so 5999 ms is not due and 6000 ms is. A change in the camera text is due at once, even
// 100 ms after the last announcement.
TEST(AnnouncementTest, Schedule) {
    AnnounceSchedule s(5);
    qint64 t = 1000000;
    EXPECT_TRUE(s.due(t, ""));          // the first pass announces
    EXPECT_FALSE(s.due(t + 5000, ""));  // 5 whole seconds: not yet
    EXPECT_FALSE(s.due(t + 5999, ""));
    EXPECT_TRUE(s.due(t + 6000, ""));       // about every 6 s
    EXPECT_TRUE(s.due(t + 6100, "EOS R"));  // a camera came: at once
    EXPECT_FALSE(s.due(t + 6200, "EOS R"));
    EXPECT_TRUE(s.due(t + 6300, ""));  // and went
}

// Without a client a queued command is dropped and the hook is not called. With a client, each
// queue call calls the hook, but only the latest command is kept, and taking it leaves an empty
// text behind.
TEST(CamSharedTest, CommandQueue) {
    CamShared s;
    int woken = 0;
    s.setCommandQueuedHook([&] { ++woken; });
    s.QueueCommand("start", true);  // no iPad: dropped
    EXPECT_FALSE(s.hasQueuedCommand());
    EXPECT_EQ(woken, 0);
    s.setClient(true);
    s.QueueCommand("start", true);
    s.QueueCommand("SCREEN", false);  // the later one wins
    EXPECT_EQ(woken, 2);
    const QueuedCommand c = s.TakeQueuedCommand();
    EXPECT_EQ(c.text, "SCREEN");
    EXPECT_FALSE(c.mustBeDefined);
    EXPECT_EQ(s.TakeQueuedCommand().text, "");
}

// The flag is set only when the list differs from the last one set, so empty after empty sets
// nothing. Taking the list hands it over once and clears the flag.
TEST(CamSharedTest, TouchscreenActionsChangeFlag) {
    CamShared s;
    s.SetTouchscreenActions({});
    EXPECT_FALSE(s.touchscreenActionsChanged());
    s.SetTouchscreenActions({"a", "b"});
    EXPECT_TRUE(s.touchscreenActionsChanged());
    s.SetTouchscreenActions({"a"});  // replaced while still unseen
    EXPECT_EQ(s.takeChangedTouchscreenActions(), QStringList{"a"});
    s.SetTouchscreenActions({"a"});
    EXPECT_FALSE(s.takeChangedTouchscreenActions());
    s.SetTouchscreenActions({"A"});  // exact comparison
    EXPECT_EQ(s.takeChangedTouchscreenActions(), QStringList{"A"});
}

// A kept photo is dropped only when now minus its time exceeds the age: 12000 - 2000 = 10000 keeps
// it, and 12001 - 2000 = 10001 drops it.
TEST(CamSharedTest, KeptPhoto) {
    CamShared s;
    auto first = std::make_unique<CDownloadedImage>();
    first->fileName = "IMG_1.JPG";
    auto second = std::make_unique<CDownloadedImage>();
    second->fileName = "IMG_2.JPG";
    s.keepPhoto(std::move(first), 1000);
    s.keepPhoto(std::move(second), 2000);  // replaces (and frees) the first
    EXPECT_FALSE(s.dropKeptPhotoOlderThan(12000, 10000));
    auto taken = s.takeKeptPhoto();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->fileName, "IMG_2.JPG");
    s.keepPhoto(std::move(taken), 2000);
    EXPECT_TRUE(s.dropKeptPhotoOlderThan(12001, 10000));
    EXPECT_FALSE(s.hasKeptPhoto());
}

}  // namespace
