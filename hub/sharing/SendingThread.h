// The sending thread: about every 5 s, while sending is on, it walks the email folder and the
// text folder for XML files, looks at each new file once (its first sight), and a little
// later hands the requests among them to their sender, which writes the outcome back into the
// request file.
//
// Requests reach a sender through the RequestSender interface below; the thread keeps the
// bookkeeping (seen and pending maps, the 2 s rule, the back-off after a service failure) and
// the session counters. Each due request is claimed (RequestClaim.h) for its send and status
// write and read again under the claim (CheckRequest, and the ledger of unsaved statuses), so
// a request another hub is sending waits and one it has sent is dropped; one for which no claim
// can be had at all (a share that locks nothing) is sent without one. A scanned folder in which
// a request's lock cannot be taken is named once in the log, with each lock that failed. While
// another process keeps the ledger locked, a round waits for it a bounded while (a stop ends
// the wait) and sends nothing. Each XML file is looked at once per run, unless another file
// takes its path (the booth uploads the request again: a new inode or modification time); that
// one has a first sight of its own. A due request that the ledger's record holds as sent,
// unchanged (UnsavedStatusLedger::restoreSent), gets that "sent" entry back and does not go
// again, also in a later run; one that changed is a new request. Once the run flag goes (Close)
// no request is started and none tried again; the one under way ends (an SMTP session before
// its message has gone whole at once, SendOutcome::Stopped). Email requests go to the
// EmailSender (hub/email). Text requests go to the sender given with setTextSender(); without
// one, text requests are never looked at and stay in their files untouched. A text sender plugs
// in by implementing RequestSender:
//   CheckRequest(path)  - first look at an XML file of the text folder: true when it holds a
//                         text request still to be sent (it logs its own read failures); asked
//                         again under the claim before the request is sent;
//   SendRequest(path, firstSight, now, file) - sends one due request, writes its status entry
//                         (StatusWriter, RequestStatus.h) over the file it read only, and says
//                         what became of it and which file it left at the path.
//
// How the main dialog uses it:
//   SendingThread::Hooks h;  h.runWorkers = ...; h.log = ...; h.sent = ...;
//   thread = std::make_unique<SendingThread>(h, emailSender);
//   thread->setTextSender(textSender);     // before start()
//   thread->setConfig(config);             // switches and folders, whenever they change
//   thread->setSendingActive(on);          // the sending button, any time
//   thread->start();  ...  runWorkers = false; thread->join();
#pragma once

#include "hub/sharing/RequestFile.h"
#include "platform/LogSink.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "common/Waiter.h"

namespace tamsel::hub {

class UnsavedStatusLedger;

// What became of one request handed to a sender.
enum class SendOutcome {
    Sent,                // sent; its "sent" entry is written (or kept in the ledger)
    Failed,              // finished without sending; not tried again until the hub restarts
    RetryLater,          // stays pending and is tried again in the next walk (an attachment still arriving)
    ServiceUnavailable,  // the service could not be reached: the request stays pending, and this
                         // kind of request waits (with back-off) before the next attempt
    Stopped,             // the hub closed before the message was handed over: nothing written,
                         // the request stays pending (sent at the next start)
};

class RequestSender {
public:
    virtual ~RequestSender() = default;
    // First sight of an XML file: true when it is a request of this kind still to be sent.
    // Asked again, under the request's claim, right before it is sent.
    virtual bool CheckRequest(const QString& path) = 0;
    // One due request; firstSight and now in seconds since 1970. file comes in as the file the
    // thread knows at path, and goes out as the one the sender last read or wrote there: a file
    // the booth uploaded meanwhile, which the sender leaves alone, is never it.
    virtual SendOutcome SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp& file) = 0;
};

enum class RequestKind { Email, Text };

// The settings the thread reads, copied at the start of every round.
struct SendingConfig {
    bool sendEmails = false;
    bool sendTexts = false;
    QString emailFolder;  // tokens
    QString textFolder;   // tokens
    // Back-off after a service failure: the first wait, doubled for each further failure up
    // to the longest.
    int retrySeconds = 30;
    int retryMaxSeconds = 600;
};

class SendingThread {
public:
    struct Hooks {
        std::function<SendingConfig()> config;  // default: what setConfig() gave
        std::function<bool()> runWorkers;       // false ends the thread
        std::function<void(bool)> setRunning;   // sendThreadRunning
        LogSink log;                            // LogMessage
        std::function<void(RequestKind)> sent;  // raises the session counter
        std::function<qint64()> now;            // seconds since 1970; default: the clock
        // What the thread waits on between rounds; stopped by join(). Default: its own.
        std::shared_ptr<Waiter> waiter;
        std::function<QString(const QString&)> expandFolder;  // default: the hub's tokens
        std::shared_ptr<UnsavedStatusLedger> ledger;          // statuses that could not be written yet
    };
    SendingThread(Hooks hooks, std::shared_ptr<RequestSender> emailSender);
    ~SendingThread();  // join()

    void setTextSender(std::shared_ptr<RequestSender> sender);
    // The settings of the next round (any thread).
    void setConfig(const SendingConfig& config);
    // Turning sending on again (the sending button, the end of Preferences) also ends a wait
    // after a service failure: the operator has just mended the connection or the account.
    void setSendingActive(bool on);
    bool sendingActive() const { return sendingActive_; }

    void start() {
        thread_.start([this] { SendEmailsAndTextsThread(); });
    }
    void join() { thread_.join(*h_.waiter); }

    // The thread's body.
    void SendEmailsAndTextsThread();
    // One round: emails (scan, then walk), then texts, as the switches allow.
    void RunRound();

    void ScanEmailFolder(const QString& folder);
    void ScanTextFolder(const QString& folder);
    void SendPendingEmails();
    void SendPendingTexts();

    // The bookkeeping, for the window's tests.
    QStringList pendingEmails() const;
    QStringList pendingTexts() const;
    bool seenEmail(const QString& path) const;

private:
    struct Seen {
        qint64 firstSight = 0;
        QString root;           // the scanned folder it was found in
        FileStamp stamp;        // the file as this hub last knew it
        bool tried = false;     // handed to the sender in this run, and the file it left stands there
        bool sent = false;      // sent in this run
        int statusEntries = 0;  // status entries in the file after this hub's last try
    };
    struct Channel {
        RequestKind kind;
        const char* owner;  // the request element: email_info / text_info
        std::shared_ptr<RequestSender> sender;
        std::map<QString, Seen> seen;
        std::map<QString, qint64> pending;
        qint64 retryAt = 0;
        int failures = 0;
    };
    void scan(Channel& c, const QString& root, const QString& folder, int depth);
    void check(Channel& c, const QString& root, const QString& path);
    bool uploadedAgain(Channel& c, const QString& path, Seen& seen);
    void walk(Channel& c);
    // The hub wrote path (a status): each channel that knew the file as it was (before) knows it
    // as the hub left it (after), so the hub's own writes never count as a new upload, and a
    // file the booth put there meanwhile does.
    void wroteRequest(const QString& path, const FileStamp& before, const FileStamp& after);
    // Whether the unsaved-status ledger answers (holds the round when another process keeps
    // it locked; says so once).
    bool ledgerAnswered(bool answered);
    void log(const QString& text) const;

    Hooks h_;
    SendingConfig config_;  // this round's
    std::mutex pushedMutex_;
    SendingConfig pushed_;
    Channel emails_;
    Channel texts_;
    std::atomic<bool> sendingActive_{false};
    bool ledgerHeldElsewhere_ = false;   // this round: the ledger did not answer, nothing more is sent
    bool ledgerWaitSaid_ = false;        // logged, until the ledger answers again
    std::set<QString> unlockedFolders_;  // scanned folders where a request's lock failed, logged once each
    std::atomic<bool> retryNow_{false};
    WorkerThread thread_;
};

}  // namespace tamsel::hub
