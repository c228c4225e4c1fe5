// The hub's sending as it meets the places it works in, with its email sender on the real SMTP
// peer and its sending thread on a clock the tests move: request folders on shares that lock
// otherwise or not at all, another process keeping the unsaved-status ledger locked, and a
// request the booth uploads again after it failed.
//
// The shares' locks are played by this test program's own flock (below), which every part of
// the program calls in place of the C library's; it hands on to the C library unless a test
// sets a fault.
#include "hub/email/EmailSender.h"
#include "hub/sharing/RequestClaim.h"
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"

#include "common/Cipher.h"
#include "common/Waiter.h"
#include "platform/AtomicFile.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

enum class FlockFault {
    None,
    // NFS takes flock as a write lock: a descriptor opened for reading gets EBADF.
    NeedsWriteAccess,
    // A share that locks nothing, not even the atomic writer's temporary files.
    NoLocks,
};
std::atomic<FlockFault> flockFault{FlockFault::None};

// Sets a fault for the life of the object.
class FlockFaults {
public:
    explicit FlockFaults(FlockFault fault) { flockFault = fault; }
    ~FlockFaults() { flockFault = FlockFault::None; }
    FlockFaults(const FlockFaults&) = delete;
    FlockFaults& operator=(const FlockFaults&) = delete;
};

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    const FlockFault fault = flockFault;
    if (fault == FlockFault::NeedsWriteAccess && (operation & LOCK_EX) &&
        (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    if (fault == FlockFault::NoLocks && !(operation & LOCK_UN)) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, operation);
}

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Another process's hold on a lock file (a descriptor of its own: flock holds between two
// descriptors of one process as between two processes). It lets go by itself after a minute at
// the latest, so a hub that waits for it does not wait for ever.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            done_.wait_for(lock, std::chrono::minutes(1), [this] { return !held_; });
            letGo();
        });
    }
    ~LockHolder() {
        release();
        watchdog_.join();
    }
    bool holding() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Whether the path still names the file held (nobody removed or replaced it).
    bool stillNamed(const QString& path) const {
        std::lock_guard lock(mutex_);
        struct stat mine {
        }, named{};
        return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
               mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            letGo();
        }
        done_.notify_all();
    }

private:
    void letGo() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }
    mutable std::mutex mutex_;
    std::condition_variable done_;
    int fd_ = -1;
    bool held_ = false;
    std::thread watchdog_;
};

class HubSending : public ::testing::Test {
protected:
    // One run of a hub: its ledger, its email sender and its sending thread.
    struct Hub {
        std::shared_ptr<UnsavedStatusLedger> ledger;
        std::shared_ptr<EmailSender> sender;
        std::unique_ptr<SendingThread> thread;
    };

    void SetUp() override {
        peers = MailPeers::get();
        ASSERT_NE(peers, nullptr) << "the mail peers did not start";
        peers->clear();
        folder = freshSenderTestFolder("hub-sending");
        emails = folder + "/emails";
        ledgerFile = folder + "/unsaved_status.json";
    }

    // A hub started (again) on the email folder. waiter: what its thread and its ledger wait on.
    std::unique_ptr<Hub> start(std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>(),
                               int ledgerWaitMs = UnsavedStatusLedger::kDefaultLockWaitMs) {
        auto hub = std::make_unique<Hub>();
        hub->ledger = std::make_shared<UnsavedStatusLedger>(ledgerFile, waiter, ledgerWaitMs);
        EmailSender::Hooks eh;
        eh.log = [this](const QString& t) { log(t); };
        eh.ledger = hub->ledger;
        hub->sender = std::make_shared<EmailSender>(eh, serviceFor(*peers));
        hub->sender->setConfig(
            EmailConfig{"127.0.0.1", peers->smtpPort, "hub", EncryptString("s3cret"), "booth@example.com", false});
        SendingThread::Hooks h;
        h.config = [this] { return SendingConfig{true, false, emails, {}}; };
        h.now = [this] { return clock.load(); };
        h.log = [this](const QString& t) { log(t); };
        h.expandFolder = [](const QString& f) { return f; };
        h.ledger = hub->ledger;
        h.waiter = std::move(waiter);
        hub->thread = std::make_unique<SendingThread>(h, hub->sender);
        hub->thread->setSendingActive(true);
        return hub;
    }
    // A round that sees what is new and one that sends it.
    void rounds(Hub& hub) {
        hub.thread->RunRound();
        clock += 3;
        hub.thread->RunRound();
    }

    // An email request to guest in the email folder, with attachment (in its folder) when given.
    QString request(const QString& rel, const QString& guest, const QString& attachment = {}) {
        const QString path = emails + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString files = attachment.isEmpty() ? QString() : "<file index=\"1\">" + attachment + "</file>";
        writeFile(path,
                  ("<tamsel_systems_photobooth><email_info><subject>Your photo</subject>"
                   "<html_text>Hello</html_text><to>" +
                   guest + "</to><attachments>" + files + "</attachments></email_info></tamsel_systems_photobooth>")
                      .toUtf8());
        return path;
    }
    void log(const QString& text) {
        std::lock_guard lock(logMutex);
        logged << text;
    }
    int linesWith(const QString& part) {
        std::lock_guard lock(logMutex);
        return int(std::count_if(logged.begin(), logged.end(), [&](const QString& l) { return l.contains(part); }));
    }

    MailPeers* peers = nullptr;
    QString folder, emails, ledgerFile;
    std::atomic<qint64> clock{1000000};
    std::mutex logMutex;
    QStringList logged;
};

// Folders on shares whose locks the claim cannot take as it took them before: each request
// goes out once and gets "sent" (one another hub holds waits for it, where locks work at all); a
// scanned folder where no lock holds is named once in the log, with each lock and why; the lock
// file a hub on another computer holds there stays; and a hub started again sends nothing more.
TEST_F(HubSending, FoldersThatCannotBeLockedStillSendEachRequestOnce) {
    struct Case {
        const char* name;
        FlockFault fault;
        bool logged;
    };
    for (const Case& k : {Case{"a share that locks only for writers (NFS)", FlockFault::NeedsWriteAccess, false},
                          Case{"a share that locks nothing", FlockFault::NoLocks, true}}) {
        SCOPED_TRACE(k.name);
        peers->clear();
        QDir(emails).removeRecursively();
        QDir(UnsavedStatusLedger(ledgerFile).sentRecordFolder()).removeRecursively();  // each case a hub of its own
        {
            std::lock_guard lock(logMutex);
            logged.clear();
        }
        const QStringList requests = {request("ipad1/email_1.xml", "guest1@example.com"),
                                      request("ipad1/email_2.xml", "guest2@example.com"),
                                      request("ipad2/email_3.xml", "guest3@example.com")};
        // A hub on another computer, whose mount of the share locks, holds a folder's lock.
        const QString heldLock = emails + "/ipad2/.tamselhub-claim.lock";
        std::optional<LockHolder> otherComputer;
        if (k.fault == FlockFault::NoLocks) otherComputer.emplace(heldLock);
        const FlockFaults faults(k.fault);
        auto hub = start();
        {
            const RequestClaim other(requests[2]);  // another hub sends the third now, where a claim can be had
            rounds(*hub);
            EXPECT_EQ(peers->received().size(), other.held() ? 2u : 3u);
        }
        hub->thread->RunRound();
        EXPECT_EQ(peers->guestsReached(),
                  (QStringList{"guest1@example.com", "guest2@example.com", "guest3@example.com"}));
        for (const QString& r : requests) EXPECT_EQ(requestStatuses(r), QStringList{"sent"}) << r.toStdString();
        EXPECT_EQ(linesWith("unable to lock the request folders in "), k.logged ? 1 : 0);
        if (k.logged) {
            const QRegularExpression line(
                "^Send email thread: unable to lock the request folders in " + QRegularExpression::escape(emails) +
                ": " + QRegularExpression::escape(emails + "/ipad1/.tamselhub-claim.lock") + ": No locks available; " +
                QRegularExpression::escape(RequestClaim::defaultOwnFolder() + "/") +
                "[0-9a-f]{64}\\.lock: No locks available; their requests are sent without a claim$");
            std::lock_guard lock(logMutex);
            EXPECT_EQ(logged.filter(line).size(), 1) << logged.join("\n").toStdString();
        }
        if (otherComputer) {
            EXPECT_TRUE(otherComputer->stillNamed(heldLock));
        }
        rounds(*start());
        EXPECT_EQ(peers->received().size(), 3u);
    }
}

// Another process keeps the ledger locked: a hub still starts, its rounds wait a while and send
// nothing (said once), its Close ends the wait at once, and once the lock is free the request
// that waited goes out once.
TEST_F(HubSending, ALedgerLockedElsewhereHoldsOnlyTheSending) {
    const QString r = request("ipad1/email_1.xml", "guest1@example.com");
    LockHolder holder(ledgerFile + ".lock");
    ASSERT_TRUE(holder.holding());
    auto hub = start(std::make_shared<Waiter>(), 200);
    EXPECT_TRUE(holder.holding());  // making the hub's ledger waited for nothing
    rounds(*hub);
    hub->thread->RunRound();
    EXPECT_TRUE(holder.holding());
    EXPECT_TRUE(peers->received().empty());
    EXPECT_EQ(linesWith("locked by another program; nothing is sent until it is free"), 1);

    // A hub whose thread waits for the lock (without a bound of its own here) is closed.
    std::atomic<int> pauses{0};
    auto closing = start(std::make_shared<Waiter>([&](int) {
                             ++pauses;
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         }),
                         3600 * 1000);
    closing->thread->start();
    ASSERT_TRUE(waitUntil([&] { return pauses >= 3; }));  // the first round begins with the ledger
    closing->thread->join();
    EXPECT_TRUE(holder.holding());  // the stop ended the wait, not the holder
    closing.reset();

    holder.release();
    rounds(*hub);
    hub->thread->RunRound();
    EXPECT_EQ(peers->guestsReached(), QStringList{"guest1@example.com"});
    EXPECT_EQ(requestStatuses(r), QStringList{"sent"});
}

// The booth's photo upload failed, so its request fails on the missing photo; the booth uploads
// the photo and the request again (a new file at the same path), and the email goes out in the
// same run, once. A request that failed and stays as it is (the hub's own status write aside)
// waits for the next start.
TEST_F(HubSending, ARequestUploadedAgainIsANewRequest) {
    const QString again = request("ipad1/email_1.xml", "guest1@example.com", "IMG_1.jpg");
    const QString refused = request("ipad1/email_2.xml", "reject@example.com");
    auto hub = start();
    rounds(*hub);
    EXPECT_EQ(linesWith("Attachment 'IMG_1.jpg' not found, XML file: " + again), 1);
    EXPECT_EQ(requestStatuses(refused).size(), 1);
    EXPECT_TRUE(peers->received().empty());

    ASSERT_TRUE(writeJpeg(emails + "/ipad1/IMG_1.jpg", quadrantImage(64, 48)));
    ASSERT_TRUE(writeFileAtomically(again, readFile(again)));  // as an upload is stored: a new file at the path
    hub->thread->RunRound();
    EXPECT_TRUE(peers->received().empty());  // seen anew: it waits its time
    clock += 3;
    hub->thread->RunRound();
    EXPECT_EQ(peers->guestsReached(), QStringList{"guest1@example.com"});
    EXPECT_EQ(requestStatuses(again), QStringList{"sent"});

    clock += 5;
    rounds(*hub);
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(requestStatuses(refused).size(), 1);
    EXPECT_EQ(linesWith("Recipient address rejected"), 1);
}

// The booth did not hear that the hub sent its request (weak Wi-Fi) and uploads it again
// unchanged: the new file gets the "sent" entry the hub gave the first and goes no second time,
// whether it lands while the hub runs or while it is closed. Uploaded again with another
// address, it is a new request and goes once.
TEST_F(HubSending, ARequestUploadedAgainAfterItWentGoesOnlyWhenItChanged) {
    const QString r = request("ipad1/email_1.xml", "guest1@example.com");
    const QByteArray booth = readFile(r);
    auto hub = start();
    rounds(*hub);
    ASSERT_EQ(peers->received().size(), 1u);
    const QByteArray sent = readFile(r);

    ASSERT_TRUE(writeFileAtomically(r, booth));  // while the hub runs
    rounds(*hub);
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(readFile(r), sent);
    EXPECT_EQ(linesWith(" and uploaded again unchanged, not sent again: " + r), 1);

    hub.reset();
    ASSERT_TRUE(writeFileAtomically(r, booth));  // while it is closed
    hub = start();
    rounds(*hub);
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(readFile(r), sent);

    QByteArray changed = booth;
    changed.replace("guest1@", "guest2@");
    ASSERT_TRUE(writeFileAtomically(r, changed));
    rounds(*hub);
    rounds(*start());
    EXPECT_EQ(peers->guestsReached(), (QStringList{"guest1@example.com", "guest2@example.com"}));
    EXPECT_EQ(requestStatuses(r), QStringList{"sent"});
}

// The mail server stores the message and answers its end only after the stall limit (it checks
// what it took first): the hub waits for that answer, so the guest gets one email, the request
// reads "sent", and a hub started again sends nothing.
TEST_F(HubSending, AServerSlowToAnswerTheMessageGetsItOnce) {
    const QString r = request("ipad1/email_1.xml", "guest1@example.com");
    peers->setControl({{"delay_data", serviceFor(*peers).transport.stallSeconds + 2}});
    rounds(*start());
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(requestStatuses(r), QStringList{"sent"});
    peers->setControl(nlohmann::json::object());
    rounds(*start());
    EXPECT_EQ(peers->received().size(), 1u);
}

// The booth uploads the request again while the mail server has yet to answer the end of its
// message: a guest corrected the address, or the booth did not hear back. The hub's "sent" goes
// into no file but the one it read: the booth's stays as it was uploaded, and the next rounds
// handle it as any request uploaded again: corrected, it goes once; unchanged, it gets its "sent"
// back. Each address gets one email, and a hub started again sends nothing.
TEST_F(HubSending, ARequestUploadedAgainWhileItIsSentIsLeftAsTheBoothWroteIt) {
    for (const bool corrected : {true, false}) {
        SCOPED_TRACE(corrected ? "corrected" : "unchanged");
        peers->clear();
        const QString r = request(corrected ? "ipad1/email_c.xml" : "ipad1/email_u.xml", "guest1@example.com");
        QByteArray booth = readFile(r);
        if (corrected) booth.replace("guest1@", "guest2@");
        const QStringList reached =
            corrected ? QStringList{"guest1@example.com", "guest2@example.com"} : QStringList{"guest1@example.com"};
        peers->setControl({{"hold_data", true}});
        auto hub = start();
        hub->thread->RunRound();
        clock += 3;
        std::thread sending([&] { hub->thread->RunRound(); });
        const bool held = waitUntil([&] { return peers->dataWaiting() == 1; }, 30000);
        const bool uploaded = writeFileAtomically(r, booth);  // stored as an upload is: a new file at the path
        peers->releaseData();
        sending.join();
        ASSERT_TRUE(held);
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(readFile(r), booth);
        EXPECT_EQ(linesWith("uploaded again while it was sent; the new file is left as the booth wrote it and "
                            "looked at anew: " +
                            r),
                  1);

        rounds(*hub);
        EXPECT_EQ(peers->guestsReached(), reached);
        EXPECT_EQ(requestStatuses(r), QStringList{"sent"});
        hub.reset();
        rounds(*start());
        EXPECT_EQ(peers->guestsReached(), reached);
    }
}

}  // namespace
