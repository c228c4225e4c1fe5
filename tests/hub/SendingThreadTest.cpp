// The sending thread's bookkeeping with scripted senders and a clock the tests move: first
// sight once per run, the 2 s rule, the pause switch, retries, the back-off after a service
// failure, the ledger of unsaved statuses, text requests left alone without a text sender, the
// claim on a request being sent, and a close in the middle of a round.
#include "hub/sharing/RequestClaim.h"
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"
#include "platform/AtomicFile.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <deque>
#include <mutex>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Takes every XML file that is there and whose name contains "request"; answers sends from a
// script (Sent when the script is empty).
class ScriptedSender : public RequestSender {
public:
    bool CheckRequest(const QString& path) override {
        checked << path;
        return path.contains("request") && !sentElsewhere.contains(path) && QFileInfo::exists(path);
    }
    SendOutcome SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp&) override {
        sends << path;
        times << qMakePair(firstSight, now);
        if (onSend) onSend();
        if (script.empty()) return SendOutcome::Sent;
        const SendOutcome o = script.front();
        script.pop_front();
        return o;
    }
    QStringList checked;
    QStringList sentElsewhere;  // by another hub, after the first look
    QStringList sends;
    QList<QPair<qint64, qint64>> times;
    std::deque<SendOutcome> script;
    std::function<void()> onSend;
};

// Writes "sent" into each request of its kind it is handed, as the senders do (a StatusWriter
// with the ledger); a request is one whose element holds no "sent" entry.
class WritingSender : public RequestSender {
public:
    WritingSender(const char* owner, std::shared_ptr<UnsavedStatusLedger> ledger)
        : owner_(owner), status_("text", {}, {}, std::move(ledger)) {}
    bool CheckRequest(const QString& path) override {
        pugi::xml_document doc;
        if (loadRequestFile(doc, path) != RequestLoad::Ok) return false;
        const pugi::xml_node info = requestInfo(doc, owner_);
        return info && !hasStatusEntry(info.child("send_status"), "sent");
    }
    SendOutcome SendRequest(const QString& path, qint64, qint64, FileStamp& file) override {
        sends << path;
        pugi::xml_document doc;
        EXPECT_EQ(loadRequestFile(doc, path, kDefaultMaxRequestFileBytes, &file), RequestLoad::Ok);
        status_.write(doc, ensureSendStatus(requestInfo(doc, owner_)), path, file, "sent",
                      QDateTime(QDate(2024, 5, 31), QTime(8, 9, 10)));
        return SendOutcome::Sent;
    }
    QStringList sends;

private:
    const char* owner_;
    StatusWriter status_;
};

class SendingRounds : public ::testing::Test {
protected:
    void SetUp() override {
        root = testHome() + "/sending-" +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/emails/ipad1/sub");
        QDir().mkpath(root + "/texts");
        config.sendEmails = true;
        config.sendTexts = true;
        config.emailFolder = root + "/emails";
        config.textFolder = root + "/texts";
        config.retrySeconds = 30;
        config.retryMaxSeconds = 100;
        ledger = std::make_shared<UnsavedStatusLedger>(root + "/ledger.json");
        SendingThread::Hooks h;
        h.config = [this] { return config; };
        h.runWorkers = [this] { return run; };
        h.now = [this] { return clock; };
        h.log = [this](const QString& t) { logged << t; };
        h.sent = [this](RequestKind k) { (k == RequestKind::Email ? sentEmails : sentTexts)++; };
        h.expandFolder = [](const QString& f) { return f; };
        h.ledger = ledger;
        thread = std::make_unique<SendingThread>(h, emails);
        thread->setSendingActive(true);
    }
    QString file(const QString& rel) {
        const QString p = root + "/" + rel;
        writeFile(p, "<x/>");
        return p;
    }
    QString root;
    SendingConfig config;
    bool run = true;
    qint64 clock = 1000000;
    QStringList logged;
    int sentEmails = 0, sentTexts = 0;
    std::shared_ptr<ScriptedSender> emails = std::make_shared<ScriptedSender>();
    std::shared_ptr<UnsavedStatusLedger> ledger;
    std::unique_ptr<SendingThread> thread;
};

TEST_F(SendingRounds, FirstSightThenSendNoEarlierThanThreeSeconds) {
    const QString a = file("emails/ipad1/request_a.xml");
    const QString b = file("emails/ipad1/sub/REQUEST_B.XML");
    file("emails/ipad1/summary.xml");
    file("emails/ipad1/photo.jpg");
    thread->RunRound();
    EXPECT_EQ(emails->checked.size(), 3);                  // the three XML files, sub-folders included
    EXPECT_EQ(thread->pendingEmails(), (QStringList{a}));  // REQUEST_B does not contain "request"
    EXPECT_TRUE(emails->sends.isEmpty());                  // just found
    clock += 2;
    thread->RunRound();
    EXPECT_TRUE(emails->sends.isEmpty());  // 2 s is not more than 2 s
    clock += 1;
    thread->RunRound();
    EXPECT_EQ(emails->sends, QStringList{a});
    EXPECT_EQ(emails->times[0], qMakePair(qint64(1000000), qint64(1000003)));
    EXPECT_EQ(sentEmails, 1);
    EXPECT_TRUE(thread->pendingEmails().isEmpty());
    // Each file is looked at once per run, and a request once more right before it goes.
    EXPECT_EQ(emails->checked.size(), 4);
    thread->RunRound();
    EXPECT_EQ(emails->checked.size(), 4);
    EXPECT_TRUE(thread->seenEmail(b));
    EXPECT_EQ(emails->sends.size(), 1);
}

TEST_F(SendingRounds, FailedOnceMeansNotAgainUntilRestart) {
    const QString a = file("emails/request_a.xml");
    emails->script = {SendOutcome::Failed};
    thread->RunRound();
    clock += 3;
    thread->RunRound();
    thread->RunRound();
    EXPECT_EQ(emails->sends, QStringList{a});
    EXPECT_EQ(sentEmails, 0);
}

TEST_F(SendingRounds, RetryLaterStaysPendingForTheNextWalk) {
    const QString a = file("emails/request_a.xml");
    emails->script = {SendOutcome::RetryLater, SendOutcome::RetryLater};
    thread->RunRound();
    for (int i = 0; i < 3; ++i) {
        clock += 5;
        thread->RunRound();
    }
    EXPECT_EQ(emails->sends, (QStringList{a, a, a}));
    EXPECT_EQ(sentEmails, 1);
}

TEST_F(SendingRounds, ServiceFailureWaitsWithBackOffAndHoldsTheRest) {
    const QString a = file("emails/request_a.xml");
    const QString b = file("emails/request_b.xml");
    emails->script = {SendOutcome::ServiceUnavailable, SendOutcome::ServiceUnavailable, SendOutcome::ServiceUnavailable,
                      SendOutcome::ServiceUnavailable};
    thread->RunRound();
    clock += 3;
    thread->RunRound();  // a fails: b is not tried, the next attempt waits 30 s
    EXPECT_EQ(emails->sends, QStringList{a});
    EXPECT_EQ(logged.last(), "Send email thread: trying again in 30 seconds");
    clock += 29;
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 1);
    // Every failure doubles the wait up to the longest.
    for (int expected : {60, 100, 100}) {
        clock += 1000;
        thread->RunRound();
        EXPECT_EQ(logged.last(), QString("Send email thread: trying again in %1 seconds").arg(expected));
    }
    // The service is back: both go, a first.
    clock += 1000;
    thread->RunRound();
    EXPECT_EQ(emails->sends.mid(4), (QStringList{a, b}));
    EXPECT_EQ(sentEmails, 2);
    // And a new failure starts again at the first wait.
    emails->script = {SendOutcome::ServiceUnavailable};
    file("emails/request_c.xml");
    thread->RunRound();
    clock += 3;
    thread->RunRound();
    EXPECT_EQ(logged.last(), "Send email thread: trying again in 30 seconds");
}

TEST_F(SendingRounds, StartingSendingAgainEndsTheBackOff) {
    const QString a = file("emails/request_a.xml");
    emails->script = {SendOutcome::ServiceUnavailable, SendOutcome::ServiceUnavailable};
    thread->RunRound();
    clock += 3;
    thread->RunRound();
    clock += 3;
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 1);  // waiting its 30 s
    // The same state pushed again (a settings sync) changes nothing.
    thread->setSendingActive(true);
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 1);
    // Stop, then start (or Preferences closed): tried at once, and a new failure waits the
    // first wait again.
    thread->setSendingActive(false);
    thread->setSendingActive(true);
    thread->RunRound();
    EXPECT_EQ(emails->sends, (QStringList{a, a}));
    EXPECT_EQ(logged.last(), "Send email thread: trying again in 30 seconds");
    thread->setSendingActive(false);
    thread->setSendingActive(true);
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 3);
    EXPECT_EQ(sentEmails, 1);
}

TEST_F(SendingRounds, PausingStopsTheWalkBeforeTheNextRequest) {
    for (const char* n : {"emails/request_1.xml", "emails/request_2.xml", "emails/request_3.xml"}) file(n);
    thread->RunRound();
    clock += 3;
    emails->onSend = [this] { thread->setSendingActive(false); };
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 1);
    EXPECT_EQ(thread->pendingEmails().size(), 2);
    // While paused nothing is scanned or sent; a file found later waits its 2 s after being seen.
    emails->onSend = nullptr;
    const QString late = file("emails/request_4.xml");
    thread->RunRound();
    EXPECT_FALSE(thread->seenEmail(late));
    thread->setSendingActive(true);
    thread->RunRound();
    EXPECT_EQ(emails->sends.size(), 3);
    EXPECT_TRUE(thread->pendingEmails().contains(late));
}

TEST_F(SendingRounds, CloseDuringASendStartsNothingMore) {
    config.textFolder = config.emailFolder;
    auto texts = std::make_shared<ScriptedSender>();
    thread->setTextSender(texts);
    const QString first = file("emails/request_1.xml");
    file("emails/request_2.xml");
    emails->script = {SendOutcome::RetryLater};
    thread->RunRound();
    clock += 3;
    emails->onSend = [this] { run = false; };  // the hub closes while the first is sent
    thread->RunRound();
    clock += 5;
    thread->RunRound();
    EXPECT_EQ(emails->sends, QStringList{first});  // the second not started, the first not tried again
    EXPECT_TRUE(texts->sends.isEmpty());
    EXPECT_EQ(thread->pendingEmails().size(), 2);
}

// A due request is claimed and read again under the claim: one another hub is sending waits,
// one it has sent meanwhile (in its file or in the ledger) is dropped.
TEST_F(SendingRounds, ClaimedElsewhereWaitsAndSentElsewhereIsDropped) {
    const QString a = file("emails/ipad1/request_a.xml");
    const QString b = file("emails/ipad2/request_b.xml");
    const QString c = file("emails/ipad2/request_c.xml");
    const QString d = file("emails/ipad3/request_d.xml");
    writeFile(c, "not xml");  // its ledger entry cannot go into it, so the entry stays
    thread->RunRound();
    clock += 3;
    ASSERT_TRUE(ledger->add("email_info", c, "sent", QDateTime::currentDateTime()));
    QDir(root + "/emails/ipad3").removeRecursively();
    {
        const RequestClaim other(a);  // another hub sends a now
        ASSERT_TRUE(other.held());
        thread->RunRound();
        EXPECT_EQ(emails->sends, QStringList{b});
        EXPECT_EQ(thread->pendingEmails(), QStringList{a});
        EXPECT_TRUE(logged.contains("Send email thread: unable to lock the request folders in " + root + "/emails: " +
                                    root + "/emails/ipad3/.tamselhub-claim.lock: No such file or directory"));
        emails->sentElsewhere << a;
    }
    thread->RunRound();
    EXPECT_EQ(emails->sends, QStringList{b});
    EXPECT_TRUE(thread->pendingEmails().isEmpty());
    EXPECT_EQ(sentEmails, 1);
}

TEST_F(SendingRounds, SwitchesAndFolders) {
    file("emails/request_a.xml");
    config.sendEmails = false;
    thread->RunRound();
    EXPECT_TRUE(emails->checked.isEmpty());
    config.sendEmails = true;
    config.emailFolder = root + "/missing";
    thread->RunRound();
    EXPECT_TRUE(emails->checked.isEmpty());
    EXPECT_TRUE(logged.isEmpty());  // a folder that is not there says nothing
}

TEST_F(SendingRounds, TextRequestsWaitForATextSender) {
    const QString t = file("texts/request_text.xml");
    const QByteArray before = readFile(t);
    thread->RunRound();
    clock += 10;
    thread->RunRound();
    EXPECT_TRUE(thread->pendingTexts().isEmpty());
    EXPECT_EQ(readFile(t), before);

    auto texts = std::make_shared<ScriptedSender>();
    SendingThread::Hooks h;
    h.config = [this] { return config; };
    h.now = [this] { return clock; };
    h.sent = [this](RequestKind k) { (k == RequestKind::Email ? sentEmails : sentTexts)++; };
    h.expandFolder = [](const QString& f) { return f; };
    SendingThread withTexts(h, emails);
    withTexts.setTextSender(texts);
    withTexts.setSendingActive(true);
    withTexts.RunRound();
    clock += 3;
    withTexts.RunRound();
    EXPECT_EQ(texts->sends, QStringList{t});
    EXPECT_EQ(sentTexts, 1);
}

TEST_F(SendingRounds, SameFolderGivesEachKindItsLook) {
    config.textFolder = config.emailFolder;
    auto texts = std::make_shared<ScriptedSender>();
    thread->setTextSender(texts);
    const QString both = file("emails/request_both.xml");
    thread->RunRound();
    clock += 3;
    thread->RunRound();
    EXPECT_EQ(emails->sends, QStringList{both});
    EXPECT_EQ(texts->sends, QStringList{both});
    EXPECT_EQ(sentEmails, 1);
    EXPECT_EQ(sentTexts, 1);
}

// The ledger: a "sent" that could not be written makes the request count as sent, also in a
// later run, until its file takes the entry.
TEST_F(SendingRounds, LedgerKeepsSentRequestsFromGoingTwice) {
    const QString path = root + "/emails/request_sent.xml";
    writeFile(path,
              "<tamsel_systems_photobooth><email_info><subject>s</subject></email_info></tamsel_systems_photobooth>");
    const QDateTime t(QDate(2024, 5, 31), QTime(9, 8, 7));
    ASSERT_TRUE(ledger->add("email_info", path, "sent", t));
    EXPECT_EQ(UnsavedStatusLedger(root + "/ledger.json").contains("email_info", path),
              UnsavedStatusLedger::Listed::Yes);  // it lasts
    EXPECT_EQ(ledger->contains("text_info", path), UnsavedStatusLedger::Listed::No);

    // A round first writes what the ledger holds: the entry lands in the file and leaves.
    thread->RunRound();
    EXPECT_EQ(ledger->size(), 0);
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    const pugi::xml_node status = doc.document_element().child("email_info").child("send_status");
    EXPECT_TRUE(hasStatusEntry(status, "sent"));
    EXPECT_STREQ(status.child("status").attribute("date").value(), "2024/05/31");
    EXPECT_STREQ(status.child("status").attribute("time").value(), "09:08:07");

    // A file that cannot take it yet keeps it in the ledger, and the request is not sent.
    const QString gone = root + "/emails/request_gone.xml";
    ASSERT_TRUE(ledger->add("email_info", root + "/emails/missing.xml", "sent", t));
    EXPECT_EQ(ledger->retryWrites(), 0);  // its file is gone: nothing left to protect
    writeFile(gone, "not xml");
    ASSERT_TRUE(ledger->add("email_info", gone, "sent", t));
    EXPECT_EQ(ledger->retryWrites(), 1);
    // A new run (after a restart) does not even look at it.
    SendingThread::Hooks h;
    h.config = [this] { return config; };
    h.now = [this] { return clock; };
    h.expandFolder = [](const QString& f) { return f; };
    h.ledger = std::make_shared<UnsavedStatusLedger>(root + "/ledger.json");
    SendingThread fresh(h, emails);
    fresh.setSendingActive(true);
    fresh.RunRound();
    clock += 3;
    fresh.RunRound();
    EXPECT_FALSE(emails->sends.contains(gone));
    EXPECT_FALSE(emails->checked.contains(gone));
}

// A text request the booth uploads again unchanged after it went gets its "sent" entry back,
// in the same run and in a later one, and is not sent again; uploaded again changed, it goes.
TEST_F(SendingRounds, ATextUploadedAgainAfterItWentGoesOnlyWhenItChanged) {
    const QString path = root + "/texts/ipad1/text_1.xml";
    const QByteArray booth =
        "<tamsel_systems_photobooth><text_info><to>+15550100</to><message>Hi</message>"
        "</text_info></tamsel_systems_photobooth>";
    writeFile(path, booth);
    auto texts = std::make_shared<WritingSender>("text_info", ledger);
    thread->setTextSender(texts);
    const auto rounds = [this](SendingThread& t) {
        t.RunRound();
        clock += 3;
        t.RunRound();
    };
    rounds(*thread);
    ASSERT_EQ(texts->sends, QStringList{path});
    const QByteArray sent = readFile(path);

    ASSERT_TRUE(writeFileAtomically(path, booth));
    rounds(*thread);
    EXPECT_EQ(texts->sends.size(), 1);
    EXPECT_EQ(readFile(path), sent);
    EXPECT_TRUE(
        logged.contains("Send text thread: sent on 2024/05/31 at 08:09:10 and uploaded again unchanged, "
                        "not sent again: " +
                        path));

    // A later run, with the ledger read anew from its file.
    SendingThread::Hooks h;
    h.config = [this] { return config; };
    h.now = [this] { return clock; };
    h.expandFolder = [](const QString& f) { return f; };
    h.sent = [this](RequestKind k) { (k == RequestKind::Email ? sentEmails : sentTexts)++; };
    h.ledger = std::make_shared<UnsavedStatusLedger>(root + "/ledger.json");
    SendingThread later(h, emails);
    auto laterTexts = std::make_shared<WritingSender>("text_info", h.ledger);
    later.setTextSender(laterTexts);
    later.setSendingActive(true);
    ASSERT_TRUE(writeFileAtomically(path, booth));
    rounds(later);
    EXPECT_TRUE(laterTexts->sends.isEmpty());
    EXPECT_EQ(readFile(path), sent);

    ASSERT_TRUE(writeFileAtomically(path, QByteArray(booth).replace("0100", "0199")));
    rounds(later);
    EXPECT_EQ(laterTexts->sends, QStringList{path});
    EXPECT_EQ(sentTexts, 2);
}

TEST(SendingThreadRun, RoundsUntilTheRunFlagGoes) {
    auto sender = std::make_shared<ScriptedSender>();
    std::mutex m;
    bool run = true;
    bool running = false;
    int rounds = 0;
    const QString folder = testHome() + "/sending-run";
    QDir().mkpath(folder);
    SendingThread::Hooks h;
    h.config = [&] {
        std::lock_guard lock(m);
        ++rounds;
        SendingConfig c;
        c.sendEmails = true;
        c.emailFolder = folder;
        return c;
    };
    h.runWorkers = [&] {
        std::lock_guard lock(m);
        return run;
    };
    h.setRunning = [&](bool r) {
        std::lock_guard lock(m);
        running = r;
    };
    h.waiter = std::make_shared<Waiter>([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    SendingThread t(h, sender);
    t.setSendingActive(true);
    t.start();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(m);
        return rounds >= 3 && running;
    }));
    {
        std::lock_guard lock(m);
        run = false;
    }
    t.join();
    std::lock_guard lock(m);
    EXPECT_FALSE(running);
}

}  // namespace

TEST(SendingThreadRun, JoinEndsTheWaitBetweenRoundsEvenWhileTheRunFlagStaysOn) {
    // join() stops the thread's waiter: no round's pause holds the close, whatever the flag says.
    auto sender = std::make_shared<ScriptedSender>();
    std::atomic<int> rounds{0};
    std::atomic<bool> running{false};
    SendingThread::Hooks h;
    h.config = [&] {
        ++rounds;
        return SendingConfig{};
    };
    h.setRunning = [&](bool r) { running = r; };
    SendingThread t(h, sender);
    t.start();
    ASSERT_TRUE(waitUntil([&] { return rounds >= 1; }));
    t.join();  // the run flag never goes: only the stopped waiter ends the thread
    EXPECT_FALSE(running);
}
