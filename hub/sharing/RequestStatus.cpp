#include "hub/sharing/RequestStatus.h"

#include "common/Utf8.h"
#include "common/Waiter.h"
#include "hub/sharing/RequestClaim.h"
#include "hub/sharing/RequestFile.h"
#include "platform/AtomicFile.h"
#include "platform/RegStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace tamsel::hub {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

// Another hub (one still closing, or one started again) may keep the same ledger: every use
// reads it again and adds what this one has not seen, under a lock on a file beside it that is
// never replaced (the ledger itself is, by every write). What this hub kept but could not write
// stays in memory and goes with the next write. The lock is waited for a bounded time, in short
// looks between waits on the waiter, so a stop (the hub's Close) ends the wait at once; a file
// system that takes no lock at all leaves the ledger to work without one.
class UnsavedStatusLedger::FileLock {
public:
    FileLock(const QString& ledger, Waiter& waiter, int maxWaitMs) {
        QDir().mkpath(QFileInfo(ledger).absolutePath());
        fd_ =
            ::open(QFile::encodeName(ledger + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;  // no locks here: go on without
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited >= std::chrono::milliseconds(maxWaitMs) || !waiter.waitFor(kLookMs)) {
                ::close(fd_);
                fd_ = -1;
                had_ = false;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when another process held the lock for the whole wait.
    bool had() const { return had_; }

private:
    static constexpr int kLookMs = 50;
    int fd_ = -1;
    bool had_ = true;
};

UnsavedStatusLedger::UnsavedStatusLedger(QString filePath, std::shared_ptr<Waiter> waiter, int lockWaitMs)
    : file_(std::move(filePath)),
      waiter_(waiter ? std::move(waiter) : std::make_shared<Waiter>()),
      lockWaitMs_(lockWaitMs) {}

void UnsavedStatusLedger::merge() {
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_array()) return;
    for (const auto& e : j) {
        if (!e.is_object()) continue;
        const Entry entry{jsonString(e, "owner"), jsonString(e, "path"), jsonString(e, "text"), jsonString(e, "date"),
                          jsonString(e, "time")};
        if (!entries_.contains(entry)) entries_.append(entry);
    }
}

bool UnsavedStatusLedger::catchUp(const FileLock& shared) {
    if (!shared.had()) return false;
    merge();
    if (unsaved_) persist();
    return true;
}

QString UnsavedStatusLedger::defaultPath() { return regStoreRoot() + QStringLiteral("/TamselHub/unsaved_status.json"); }

bool UnsavedStatusLedger::persist() {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const Entry& e : entries_)
        j.push_back({{"owner", utf8(e.owner)},
                     {"path", utf8(e.path)},
                     {"text", utf8(e.text)},
                     {"date", utf8(e.date)},
                     {"time", utf8(e.time)}});
    QDir().mkpath(QFileInfo(file_).absolutePath());
    if (entries_.isEmpty() && !QFileInfo::exists(file_)) {
        unsaved_ = false;
        return true;
    }
    const std::string text = j.dump();
    unsaved_ = !writeFileAtomically(file_, QByteArray(text.data(), qsizetype(text.size())), kOwnerOnly);
    return !unsaved_;
}

bool UnsavedStatusLedger::add(const QString& owner, const QString& requestPath, const QString& text,
                              const QDateTime& localTime) {
    std::lock_guard lock(mutex_);
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    if (shared.had()) merge();
    entries_.append({owner, requestPath, text, statusDate(localTime), statusTime(localTime)});
    unsaved_ = true;
    return shared.had() && persist();
}

UnsavedStatusLedger::Listed UnsavedStatusLedger::contains(const QString& owner, const QString& requestPath) {
    std::lock_guard lock(mutex_);
    const auto listed = [&] {
        for (const Entry& e : entries_)
            if (e.owner == owner && e.path == requestPath) return true;
        return false;
    };
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    const bool caughtUp = catchUp(shared);
    if (listed()) return Listed::Yes;
    return caughtUp ? Listed::No : Listed::Unknown;
}

std::optional<int> UnsavedStatusLedger::size() {
    std::lock_guard lock(mutex_);
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    if (!catchUp(shared)) return std::nullopt;
    return int(entries_.size());
}

std::optional<int> UnsavedStatusLedger::retryWrites() {
    std::lock_guard lock(mutex_);
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    if (!catchUp(shared)) return std::nullopt;
    if (entries_.isEmpty()) return 0;
    const qsizetype before = entries_.size();
    for (qsizetype i = 0; i < entries_.size();) {
        const Entry& e = entries_[i];
        bool done = !QFileInfo::exists(e.path);
        // Written under the request's claim, as a sender writes it; a request claimed
        // elsewhere keeps its entry for a later try. Where no claim can be had at all it is
        // written without one.
        std::optional<RequestClaim> claim;
        if (!done) claim.emplace(e.path);
        if (!done && claim->state() != RequestClaim::State::Busy) {
            pugi::xml_document doc;
            if (loadRequestFile(doc, e.path) == RequestLoad::Ok) {
                pugi::xml_node owner = doc.document_element().child(e.owner.toUtf8().constData());
                if (!owner) {
                    done = true;  // no longer a request of this kind
                } else {
                    pugi::xml_node status = ensureSendStatus(owner);
                    if (hasStatusEntry(status, QStringLiteral("sent"))) {
                        done = true;
                    } else {
                        pugi::xml_node entry = status.append_child("status");
                        entry.append_attribute("date").set_value(e.date.toUtf8().constData());
                        entry.append_attribute("time").set_value(e.time.toUtf8().constData());
                        entry.append_child(pugi::node_pcdata).set_value(e.text.toUtf8().constData());
                        done = saveRequestFile(doc, e.path);
                    }
                }
            }
        }
        if (done)
            entries_.removeAt(i);
        else
            ++i;
    }
    if (entries_.size() != before) persist();
    return int(entries_.size());
}

RequestSaver defaultRequestSaver() {
    return [](const pugi::xml_document& doc, const QString& path) { return saveRequestFile(doc, path); };
}

namespace {

int elementIndex(pugi::xml_node parent, pugi::xml_node child) {
    int i = 0;
    for (pugi::xml_node n : parent.children()) {
        if (n.type() != pugi::node_element) continue;
        if (n == child) return i;
        ++i;
    }
    return -1;
}

}  // namespace

pugi::xml_node RunStatusEntries::find(const QString& path, pugi::xml_node sendStatus) const {
    std::lock_guard lock(mutex_);
    const auto it = written_.find(path);
    if (it == written_.end()) return {};
    const Written& w = it->second;
    int i = 0;
    for (pugi::xml_node n : sendStatus.children()) {
        if (n.type() != pugi::node_element) continue;
        if (i++ != w.index) continue;
        // Only the entry exactly as this run left it: anything else belongs to someone else.
        const bool same = std::string_view(n.name()) == "status" && elementText(n) == w.text &&
                          QString::fromUtf8(n.attribute("date").value()) == w.date &&
                          QString::fromUtf8(n.attribute("time").value()) == w.time;
        return same ? n : pugi::xml_node();
    }
    return {};
}

void RunStatusEntries::remember(const QString& path, pugi::xml_node sendStatus, pugi::xml_node entry) {
    Written w;
    w.index = elementIndex(sendStatus, entry);
    w.text = elementText(entry);
    w.date = QString::fromUtf8(entry.attribute("date").value());
    w.time = QString::fromUtf8(entry.attribute("time").value());
    std::lock_guard lock(mutex_);
    written_[path] = w;
}

StatusWriter::StatusWriter(QString kindWord, LogSink log, RequestSaver save,
                           std::shared_ptr<UnsavedStatusLedger> ledger)
    : kind_(std::move(kindWord)),
      log_(std::move(log)),
      save_(save ? std::move(save) : defaultRequestSaver()),
      ledger_(std::move(ledger)) {}

bool StatusWriter::write(pugi::xml_document& doc, pugi::xml_node sendStatus, const QString& path, const QString& text,
                         const QDateTime& localTime) {
    pugi::xml_node entry = run_.find(path, sendStatus);
    if (entry)
        setStatusEntry(entry, text, localTime);
    else
        entry = appendStatusEntry(sendStatus, text, localTime);
    if (save_(doc, path)) {
        // Remembered only once it stands in the file: a failed write leaves the run's entry as it was.
        run_.remember(path, sendStatus, entry);
        return true;
    }
    const bool sent = text == QLatin1String("sent");
    if (log_)
        log_(QStringLiteral("Error adding ") + (sent ? QStringLiteral("sent") : QStringLiteral("error")) +
             QStringLiteral(" status to ") + kind_ + QStringLiteral(" XML file ") + path);
    if (sent && ledger_) ledger_->add(QString::fromUtf8(sendStatus.parent().name()), path, text, localTime);
    return false;
}

}  // namespace tamsel::hub
