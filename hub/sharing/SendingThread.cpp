#include "hub/sharing/SendingThread.h"

#include "hub/core/HubLogic.h"
#include "hub/sharing/RequestClaim.h"
#include "hub/sharing/RequestStatus.h"
#include "platform/Locked.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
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
    if (!h_.expandFolder) h_.expandFolder = [](const QString& text) { return toLocalPath(expandHubTokens(text)); };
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
    if (retryNow_.exchange(false))
        for (Channel* c : {&emails_, &texts_}) {
            c->retryAt = 0;
            c->failures = 0;
        }
    // Statuses that could not be written before go into their files first.
    if (h_.ledger) h_.ledger->retryWrites();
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

void SendingThread::ScanEmailFolder(const QString& folder) { scan(emails_, folder, 0); }

void SendingThread::ScanTextFolder(const QString& folder) { scan(texts_, folder, 0); }

void SendingThread::SendPendingEmails() { walk(emails_); }

void SendingThread::SendPendingTexts() { walk(texts_); }

void SendingThread::scan(Channel& c, const QString& folder, int depth) {
    if (folder.isEmpty() || depth > kMaxScanDepth) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            if (!fi.isSymLink()) scan(c, fi.absoluteFilePath(), depth + 1);  // a link could lead round in a circle
            continue;
        }
        if (fi.fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) check(c, fi.absoluteFilePath());
    }
}

void SendingThread::check(Channel& c, const QString& path) {
    if (c.seen.count(path)) return;
    const qint64 now = h_.now();
    c.seen.emplace(path, now);
    // A request whose "sent" could not be written yet was sent.
    if (h_.ledger && h_.ledger->contains(QString::fromLatin1(c.owner), path)) return;
    if (c.sender->CheckRequest(path)) c.pending.emplace(path, now);
}

void SendingThread::walk(Channel& c) {
    if (c.pending.empty()) return;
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
        if (!claim.held()) {
            log(QStringLiteral("Send ") + kindName(c.kind) + QStringLiteral(" thread: unable to lock the folder of ") +
                it->first + QStringLiteral(": ") + claim.error());
            it = c.pending.erase(it);
            continue;
        }
        if ((h_.ledger && h_.ledger->contains(owner, it->first)) || !c.sender->CheckRequest(it->first)) {
            it = c.pending.erase(it);  // sent meanwhile, or no longer a request to send
            continue;
        }
        switch (c.sender->SendRequest(it->first, it->second, now)) {
        case SendOutcome::Sent:
            c.failures = 0;
            if (h_.sent) h_.sent(c.kind);
            it = c.pending.erase(it);
            break;
        case SendOutcome::Failed:
            c.failures = 0;
            it = c.pending.erase(it);
            break;
        case SendOutcome::RetryLater: ++it; break;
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
