// The state the hub's threads share: log time stamps, the print queue's duplicate rule and
// access from several threads at once.
#include "hub/service/HubState.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tamsel::hub;

namespace {

// The injected clock fixes the stamp: two-digit year, month and day, a space, then hours, minutes
// and seconds, and a colon. An empty message still gets its stamp.
TEST(HubState, LogLinesCarryTheLocalTimeStamp) {
    CHubState s;
    s.setClock([] { return QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)); });
    s.LogMessage("hello");
    s.LogMessage("");
    EXPECT_FALSE(s.logQueueEmpty());
    // TakeLogLines hands back every queued line in order and leaves the queue empty.
    EXPECT_EQ(s.TakeLogLines(), (QStringList{"270102 030405: hello", "270102 030405: "}));
    EXPECT_TRUE(s.logQueueEmpty());
}

// A path already waiting is not queued again, and the comparison is case-sensitive. Once a path
// has been taken it may be queued again, and it goes to the end of the queue.
TEST(HubState, PrintQueueKeepsOneEntryPerExactPath) {
    CHubState s;
    s.QueuePrintFile("/a/s1.xml");
    s.QueuePrintFile("/a/s2.xml");
    s.QueuePrintFile("/a/s1.xml");
    s.QueuePrintFile("/a/S1.xml");  // another path: letter case counts
    EXPECT_EQ(s.printQueue(), (QStringList{"/a/s1.xml", "/a/s2.xml", "/a/S1.xml"}));
    EXPECT_EQ(s.TakePrintFile(), "/a/s1.xml");
    s.QueuePrintFile("/a/s1.xml");  // printed once, may come again
    EXPECT_EQ(s.printQueue(), (QStringList{"/a/s2.xml", "/a/S1.xml", "/a/s1.xml"}));
}

TEST(HubState, FlagsAndDeviceListFlag) {
    CHubState s;
    EXPECT_FALSE(s.runWorkers());
    s.setRunWorkers(true);
    EXPECT_TRUE(s.runWorkers());
    EXPECT_FALSE(s.anyWorkerRunning());
    s.setRunning(CHubState::Worker::Purge, true);
    EXPECT_TRUE(s.anyWorkerRunning());
    EXPECT_TRUE(s.running(CHubState::Worker::Purge));
    EXPECT_FALSE(s.running(CHubState::Worker::Listener));
    s.SetDeviceListChanged(true);
    EXPECT_TRUE(s.TakeDeviceListChanged());
    EXPECT_FALSE(s.TakeDeviceListChanged());
}

// Eight threads each log 200 lines, queue print paths and report one device, while the main thread
// keeps draining the log at the same time.
TEST(HubState, ManyThreadsAtOnce) {
    CHubState s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 200; ++i) {
                s.LogMessage(QString::number(i));
                // i % 50 gives only 50 distinct paths, and nothing takes from the print queue
                // here, so the duplicate rule leaves exactly 50 entries.
                s.QueuePrintFile(QStringLiteral("/p/%1.xml").arg(i % 50));
                StatusMessage m;
                m.name = QString::number(t);
                // Each thread reports from its own address, so the device list ends with one entry
                // per thread, eight in all.
                s.ProcessStatus(0x0A000000u + t, m, 1000 + i);
            }
        });
    int taken = 0;
    while (taken < 8 * 200) taken += int(s.TakeLogLines().size());
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(taken, 1600);
    EXPECT_EQ(s.printQueue().size(), 50);
    // The device list is read while holding the state's lock.
    std::lock_guard lock(s.stateLock());
    EXPECT_EQ(s.devices().size(), 8);
}

}  // namespace
