#include "hub/sharing/SendingThread.h"

#include "hub/core/HubLogic.h"
#include "hub/sharing/RequestClaim.h"
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "platform/Locked.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace tamsel::hub {

namespace {

// Folder trees deeper than this are not followed (a downloads tree is a few levels deep).
constexpr int kMaxScanDepth = 64;

QString kindName(RequestKind kind) {
    return kind == RequestKind::Email ? QStringLiteral("email") : QStringLiteral("text");
}

}  // namespace

SendingThread::SendingThread(Hooks hooks, std::shared_ptr<RequestSender> emailSender) : h_(std::move(hooks)) {
    emails_.kind = RequestKind::Email;
    emails_.owner = "email_info";
    emails_.sender = std::move(emailSender);
    texts_.kind = RequestKind::Text;
    texts_.owner = "text_info";
    if (!h_.now) h_.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    WorkerThread::bindToWaiter(h_.waiter, h_.runWorkers);
    if (!h_.config) h_.config = [this] { return lockedCopy(pushedMutex_, pushed_); };
    if (!h_.expandFolder) h_.expandFolder = expandHubFolder;
}

SendingThread::~SendingThread() { join(); }

void SendingThread::setTextSender(std::shared_ptr<RequestSender> sender) { texts_.sender = std::move(sender); }

void SendingThread::setConfig(const SendingConfig& config) { lockedAssign(pushedMutex_, pushed_, config); }

void SendingThread::setSendingActive(bool on) {
    if (on && !sendingActive_.exchange(on))
        retryNow_ = true;
    else
        sendingActive_ = on;
}

void SendingThread::log(const QString& text) const {
    if (h_.log) h_.log(text);
}

void SendingThread::SendEmailsAndTextsThread() {
    if (h_.setRunning) h_.setRunning(true);
    while (h_.runWorkers()) {
        RunRound();
        if (!h_.runWorkers() || !h_.waiter->waitFor(5000)) break;
    }
    if (h_.setRunning) h_.setRunning(false);
}

void SendingThread::RunRound() {
    config_ = h_.config();
    ledgerHeldElsewhere_ = false;
    if (retryNow_.exchange(false))
        for (Channel* c : {&emails_, &texts_}) {
            c->retryAt = 0;
            c->failures = 0;
        }
    // Statuses that could not be written before go into their files first. While another
    // process keeps the ledger locked nothing is sent: a request it names may have gone already.
    if (h_.ledger && !ledgerAnswered(h_.ledger->retryWrites().has_value())) return;
    if (config_.sendEmails && sendingActive_ && emails_.sender && h_.runWorkers()) {
        ScanEmailFolder(h_.expandFolder(config_.emailFolder));
        SendPendingEmails();
    }
    // A close during the emails starts no texts.
    if (config_.sendTexts && sendingActive_ && texts_.sender && h_.runWorkers()) {
        ScanTextFolder(h_.expandFolder(config_.textFolder));
        SendPendingTexts();
    }
}

bool SendingThread::ledgerAnswered(bool answered) {
    if (answered) {
        ledgerWaitSaid_ = false;
        return true;
    }
    if (!ledgerWaitSaid_ && h_.runWorkers())
        log(QStringLiteral("Send email/text thread: waiting for ") + h_.ledger->lockPath() +
            QStringLiteral(", locked by another program; nothing is sent until it is free"));
    ledgerWaitSaid_ = true;
    ledgerHeldElsewhere_ = true;
    return false;
}

void SendingThread::ScanEmailFolder(const QString& folder) { scan(emails_, folder, folder, 0); }

void SendingThread::ScanTextFolder(const QString& folder) { scan(texts_, folder, folder, 0); }

void SendingThread::SendPendingEmails() { walk(emails_); }

void SendingThread::SendPendingTexts() { walk(texts_); }

void SendingThread::scan(Channel& c, const QString& root, const QString& folder, int depth) {
    if (folder.isEmpty() || depth > kMaxScanDepth) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (ledgerHeldElsewhere_) return;
        if (fi.isDir()) {
            if (!fi.isSymLink())
                scan(c, root, fi.absoluteFilePath(), depth + 1);  // a link could lead round in a circle
            continue;
        }
        if (fi.fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) check(c, root, fi.absoluteFilePath());
    }
}

void SendingThread::check(Channel& c, const QString& root, const QString& path) {
    if (const auto it = c.seen.find(path); it != c.seen.end()) {
        if (!uploadedAgain(c, path, it->second)) return;
        c.seen.erase(it);  // a new request at a known path: its first sight is now
    }
    const FileStamp stamp = FileStamp::of(path);
    // A request whose "sent" could not be written yet was sent.
    const UnsavedStatusLedger::Listed listed =
        h_.ledger ? h_.ledger->contains(QString::fromLatin1(c.owner), path) : UnsavedStatusLedger::Listed::No;
    if (!ledgerAnswered(listed != UnsavedStatusLedger::Listed::Unknown)) return;  // looked at in a later round
    const qint64 now = h_.now();
    Seen seen;
    seen.firstSight = now;
    seen.root = root;
    seen.stamp = stamp;
    c.seen.emplace(path, seen);
    if (listed == UnsavedStatusLedger::Listed::No && c.sender->CheckRequest(path)) c.pending.emplace(path, now);
}

namespace {

// Status entries in a request file, of every kind; -1 when it cannot be read.
int statusEntriesIn(const QString& path) {
    pugi::xml_document doc;
    if (loadRequestFile(doc, path) != RequestLoad::Ok) return -1;
    int n = 0;
    for (pugi::xml_node info : doc.document_element().children()) n += statusEntryCount(info.child("send_status"));
    return n;
}

}  // namespace

// A file at a known path that is another file now (the booth uploaded the request again) is
// looked at anew: a request that changed is a new one, one sent as it stands gets its "sent"
// back from the ledger's record when it is due (without a ledger, one this hub sent in this run
// is left alone). What a hub writes into a request it tried only adds status entries (or brings
// its own up to date): a file this hub tried that holds fewer entries than it left, or none, is
// the booth's. Requests still pending are read afresh when they go.
bool SendingThread::uploadedAgain(Channel& c, const QString& path, Seen& seen) {
    if ((seen.sent && !h_.ledger) || c.pending.count(path)) return false;
    const FileStamp now = FileStamp::of(path);
    if (now == seen.stamp) return false;
    if (seen.tried) {
        const int entries = statusEntriesIn(path);
        if (entries > 0 && entries >= seen.statusEntries) {
            seen.stamp = now;  // written by another hub, or by the ledger
            seen.statusEntries = entries;
            return false;
        }
    }
    return true;
}

void SendingThread::wroteRequest(const QString& path, const FileStamp& before, const FileStamp& after) {
    if (after == before) return;
    for (Channel* c : {&emails_, &texts_})
        if (const auto it = c->seen.find(path); it != c->seen.end() && it->second.stamp == before)
            it->second.stamp = after;
}

void SendingThread::walk(Channel& c) {
    if (c.pending.empty() || ledgerHeldElsewhere_) return;
    const qint64 now = h_.now();
    if (now < c.retryAt) return;  // the service failed a short while ago
    const QString owner = QString::fromLatin1(c.owner);
    for (auto it = c.pending.begin(); it != c.pending.end();) {
        // Nothing new starts once sending is paused or the hub closes (a retry neither): the
        // request that was under way has ended by now.
        if (!sendingActive_ || !h_.runWorkers()) break;
        if (!(it->second < now - 2)) {
            ++it;
            continue;
        }
        // The request is claimed for its send and its status write, and read again under the
        // claim: another hub (one closing, or started again) may be sending it or have sent it
        // since this one first saw it.
        const RequestClaim claim(it->first);
        if (claim.state() == RequestClaim::State::Busy) {
            ++it;  // being sent elsewhere: looked at again in a later walk
            continue;
        }
        // A scanned folder where a request's folder cannot be locked (a share that locks
        // nothing) is said once, with each lock that failed; its requests go under this
        // computer's lock, and where even that fails, without a claim.
        Seen& seen = c.seen[it->first];
        if (!claim.folderError().isEmpty() && unlockedFolders_.insert(seen.root).second)
            log(QStringLiteral("Send ") + kindName(c.kind) +
                QStringLiteral(" thread: unable to lock the request folders in ") + seen.root + QStringLiteral(": ") +
                claim.failures() +
                (claim.held() ? QString() : QStringLiteral("; their requests are sent without a claim")));
        const UnsavedStatusLedger::Listed listed =
            h_.ledger ? h_.ledger->contains(owner, it->first) : UnsavedStatusLedger::Listed::No;
        if (!ledgerAnswered(listed != UnsavedStatusLedger::Listed::Unknown)) break;  // stays pending
        if (listed == UnsavedStatusLedger::Listed::Yes || !c.sender->CheckRequest(it->first)) {
            seen.stamp = FileStamp::of(it->first);
            it = c.pending.erase(it);  // sent meanwhile, or no longer a request to send
            continue;
        }
        const FileStamp before = FileStamp::of(it->first);
        // The file this hub left at the path (read, or written with its status). One the booth
        // put there meanwhile is not it: that one is looked at anew in the next round.
        FileStamp left = before;
        const auto noteWritten = [&] {
            wroteRequest(it->first, before, left);
            seen.stamp = left;
            seen.tried = FileStamp::of(it->first) == left;
            seen.statusEntries = seen.tried ? qMax(0, statusEntriesIn(it->first)) : 0;
        };
        // A request sent before as it stands now (its booth uploaded it again, not having heard
        // that it went) gets that "sent" entry back and does not go a second time.
        if (h_.ledger) {
            QString sentOn;
            const UnsavedStatusLedger::Listed again = h_.ledger->restoreSent(owner, it->first, &sentOn, &left);
            if (!ledgerAnswered(again != UnsavedStatusLedger::Listed::Unknown)) break;  // stays pending
            if (again == UnsavedStatusLedger::Listed::Yes) {
                log(QStringLiteral("Send ") + kindName(c.kind) + QStringLiteral(" thread: sent on ") + sentOn +
                    QStringLiteral(" and uploaded again unchanged, not sent again: ") + it->first);
                noteWritten();
                seen.sent = true;
                it = c.pending.erase(it);
                continue;
            }
        }
        const SendOutcome outcome = c.sender->SendRequest(it->first, it->second, now, left);
        noteWritten();
        switch (outcome) {
        case SendOutcome::Sent:
            seen.sent = true;
            c.failures = 0;
            if (h_.sent) h_.sent(c.kind);
            it = c.pending.erase(it);
            break;
        case SendOutcome::Failed:
            c.failures = 0;
            it = c.pending.erase(it);
            break;
        case SendOutcome::RetryLater: ++it; break;
        case SendOutcome::Stopped: return;
        case SendOutcome::ServiceUnavailable: {
            // The rest waits too: the next request would only meet the same failure.
            const qint64 first = qMax(1, config_.retrySeconds);
            const qint64 longest = qMax<qint64>(first, config_.retryMaxSeconds);
            qint64 wait = first;
            for (int i = 0; i < c.failures && wait < longest; ++i) wait *= 2;
            wait = qMin(wait, longest);
            ++c.failures;
            c.retryAt = h_.now() + wait;
            log(QStringLiteral("Send %1 thread: trying again in %2 seconds").arg(kindName(c.kind)).arg(wait));
            return;
        }
        }
    }
}

QStringList SendingThread::pendingEmails() const {
    QStringList out;
    for (const auto& [path, t] : emails_.pending) out << path;
    return out;
}

QStringList SendingThread::pendingTexts() const {
    QStringList out;
    for (const auto& [path, t] : texts_.pending) out << path;
    return out;
}

bool SendingThread::seenEmail(const QString& path) const { return emails_.seen.count(path) != 0; }

}  // namespace tamsel::hub
