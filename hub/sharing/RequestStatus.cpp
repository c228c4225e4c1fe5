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
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace tamsel::hub {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A status entry as the ledger keeps it: its date and time as they were written.
void appendKeptStatus(pugi::xml_node sendStatus, const QString& text, const QString& date, const QString& time) {
    pugi::xml_node entry = sendStatus.append_child("status");
    entry.append_attribute("date").set_value(date.toUtf8().constData());
    entry.append_attribute("time").set_value(time.toUtf8().constData());
    entry.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

// The digest of the request element owner in the file at path ("" when there is none to read).
QString digestInFile(const QString& path, const QString& owner) {
    pugi::xml_document doc;
    if (loadRequestFile(doc, path) != RequestLoad::Ok) return {};
    const pugi::xml_node info = requestInfo(doc, owner.toUtf8().constData());
    return info ? requestDigest(info) : QString();
}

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

UnsavedStatusLedger::UnsavedStatusLedger(QString filePath, std::shared_ptr<Waiter> waiter, int lockWaitMs, LogSink log)
    : file_(std::move(filePath)),
      waiter_(waiter ? std::move(waiter) : std::make_shared<Waiter>()),
      lockWaitMs_(lockWaitMs),
      log_(std::move(log)) {}

bool UnsavedStatusLedger::readShared(const QString& path, const QString& what, QList<Entry>& entries) {
    entries.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) && !f.exists()) return true;
    const QByteArray bytes = f.isOpen() ? f.readAll() : QByteArray();
    const bool opened = f.error() == QFileDevice::NoError;
    const nlohmann::ordered_json j =
        opened ? nlohmann::ordered_json::parse(bytes.toStdString(), nullptr, false) : nlohmann::ordered_json();
    if (j.is_array()) {
        for (const auto& e : j)
            if (e.is_object())
                entries.append({jsonString(e, "owner"), jsonString(e, "path"),
                                e.contains("text") ? jsonString(e, "text") : QStringLiteral("sent"),
                                jsonString(e, "date"), jsonString(e, "time"), jsonString(e, "digest")});
        return true;
    }
    // Cut short, say: what it holds is kept for the operator before the file is written anew, once
    // for each file found so.
    const FileStamp stamp = f.isOpen() ? FileStamp::ofOpen(f.handle()) : FileStamp::of(path);
    if (const auto it = unreadable_.find(path); it != unreadable_.end() && it->second.stamp == stamp)
        return it->second.kept;
    QString copy, error, text;
    bool kept = false;
    if (!opened)
        text = QStringLiteral(" cannot be read (") + f.errorString() + QStringLiteral("); it is not written over");
    else if (!(kept = keepUnreadableCopy(path, bytes, &copy, &error)))
        text = QStringLiteral(" cannot be read, and no copy of it can be kept as ") + copy + QStringLiteral(" (") +
               error + QStringLiteral("); it is not written over");
    else
        text = QStringLiteral(" cannot be read; a copy of it is kept as ") + copy;
    unreadable_[path] = {stamp, kept};
    if (log_) log_(QStringLiteral("Send email/text thread: ") + what + path + text);
    return kept;
}

bool UnsavedStatusLedger::writeShared(const QString& path, const QString& what, const QByteArray& data) {
    QString error;
    if (writeFileAtomically(path, data, kOwnerOnly, &error)) {
        unwritable_.erase(path);
        return true;
    }
    if (unwritable_.insert(path).second && log_)
        log_(QStringLiteral("Send email/text thread: unable to write ") + what + path + QStringLiteral(": ") + error);
    return false;
}

void UnsavedStatusLedger::merge() {
    QList<Entry> kept;
    keepFile_ = !readShared(file_, QStringLiteral("the ledger of unsaved statuses "), kept);
    for (const Entry& entry : kept)
        if (!entries_.contains(entry)) entries_.append(entry);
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
    for (const Entry& e : entries_) {
        nlohmann::ordered_json entry = {{"owner", utf8(e.owner)},
                                        {"path", utf8(e.path)},
                                        {"text", utf8(e.text)},
                                        {"date", utf8(e.date)},
                                        {"time", utf8(e.time)}};
        if (!e.digest.isEmpty()) entry["digest"] = utf8(e.digest);
        j.push_back(entry);
    }
    QDir().mkpath(QFileInfo(file_).absolutePath());
    if (entries_.isEmpty() && !QFileInfo::exists(file_)) {
        unsaved_ = false;
        return true;
    }
    if (keepFile_) return !(unsaved_ = true);  // a file that can be neither read nor kept stays
    const std::string text = j.dump();
    unsaved_ = !writeShared(file_, QStringLiteral("the ledger of unsaved statuses "),
                            QByteArray(text.data(), qsizetype(text.size())));
    return !unsaved_;
}

bool UnsavedStatusLedger::add(const QString& owner, const QString& requestPath, const QString& text,
                              const QDateTime& localTime, const QString& digest) {
    std::lock_guard lock(mutex_);
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    if (shared.had()) merge();
    entries_.append({owner, requestPath, text, statusDate(localTime), statusTime(localTime), digest});
    unsaved_ = true;
    return shared.had() && persist();
}

UnsavedStatusLedger::Listed UnsavedStatusLedger::contains(const QString& owner, const QString& requestPath) {
    std::lock_guard lock(mutex_);
    const auto listed = [&] {
        std::optional<QString> inFile;
        for (const Entry& e : entries_) {
            if (e.owner != owner || e.path != requestPath) continue;
            if (e.digest.isEmpty()) return true;
            if (!inFile) inFile = digestInFile(requestPath, owner);
            if (inFile->isEmpty() || *inFile == e.digest) return true;  // unless another request stands there
        }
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
        // written without one. A file the booth replaced between the read and the write is left
        // as it is and looked at in a later try.
        std::optional<RequestClaim> claim;
        if (!done) claim.emplace(e.path);
        if (!done && claim->state() != RequestClaim::State::Busy) {
            pugi::xml_document doc;
            FileStamp file;
            if (loadRequestFile(doc, e.path, kDefaultMaxRequestFileBytes, &file) == RequestLoad::Ok) {
                pugi::xml_node owner = doc.document_element().child(e.owner.toUtf8().constData());
                if (!owner || (!e.digest.isEmpty() && requestDigest(owner) != e.digest)) {
                    done = true;  // no longer a request of this kind, or another request (the booth's)
                } else {
                    pugi::xml_node status = ensureSendStatus(owner);
                    if (hasStatusEntry(status, QStringLiteral("sent"))) {
                        done = true;
                    } else {
                        appendKeptStatus(status, e.text, e.date, e.time);
                        done = saveRequestFileOver(doc, e.path, file) == RequestWrite::Written;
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

QString UnsavedStatusLedger::sentRecordFolder() const {
    QString base = file_;
    if (base.endsWith(QLatin1String(".json"))) base.chop(5);
    return base + QStringLiteral(".sent");
}

void UnsavedStatusLedger::putSent(QList<Entry>& list, const Entry& e) {
    for (Entry& kept : list)
        if (kept.owner == e.owner && kept.path == e.path) {
            kept = e;
            return;
        }
    list.append(e);
}

std::pair<QString, UnsavedStatusLedger::SentFile*> UnsavedStatusLedger::sentFileOf(const QString& owner,
                                                                                   const QString& requestPath) {
    const QByteArray key = QCryptographicHash::hash((owner + u'\n' + requestPath).toUtf8(), QCryptographicHash::Sha256);
    const QString path = sentRecordFolder() + u'/' + QString::fromLatin1(key.left(1).toHex()) + QStringLiteral(".json");
    return {path, &sent_[path]};
}

bool UnsavedStatusLedger::catchUpSent(const FileLock& shared, const QString& path, SentFile& record) {
    if (!shared.had()) return false;
    // Read again when another hub wrote it since.
    if (const FileStamp stamp = FileStamp::of(path); stamp != record.stamp || !stamp.exists()) {
        record.stamp = stamp;
        record.keep = !readShared(path, QStringLiteral("the record of requests sent "), record.entries);
    }
    bool changed = !record.unsaved.isEmpty();
    for (const Entry& e : record.unsaved) putSent(record.entries, e);
    if (!record.pruned) {
        record.pruned = true;
        changed |= record.entries.removeIf([](const Entry& e) { return !QFileInfo::exists(e.path); }) > 0;
    }
    if (!changed || record.keep) return true;
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const Entry& e : record.entries)
        j.push_back({{"owner", utf8(e.owner)},
                     {"path", utf8(e.path)},
                     {"digest", utf8(e.digest)},
                     {"date", utf8(e.date)},
                     {"time", utf8(e.time)}});
    const QString folder = sentRecordFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string text = j.dump();
    if (writeShared(path, QStringLiteral("the record of requests sent "),
                    QByteArray(text.data(), qsizetype(text.size())))) {
        record.stamp = FileStamp::of(path);
        record.unsaved.clear();
    }
    return true;
}

bool UnsavedStatusLedger::recordSent(const QString& owner, const QString& requestPath, const QString& digest,
                                     const QDateTime& localTime) {
    std::lock_guard lock(mutex_);
    const auto [path, record] = sentFileOf(owner, requestPath);
    putSent(record->unsaved,
            {owner, requestPath, QStringLiteral("sent"), statusDate(localTime), statusTime(localTime), digest});
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    return catchUpSent(shared, path, *record) && record->unsaved.isEmpty();
}

UnsavedStatusLedger::Listed UnsavedStatusLedger::restoreSent(const QString& owner, const QString& requestPath,
                                                             QString* sentOn, FileStamp* left) {
    std::lock_guard lock(mutex_);
    const auto [path, record] = sentFileOf(owner, requestPath);
    const FileLock shared(file_, *waiter_, lockWaitMs_);
    if (!catchUpSent(shared, path, *record)) return Listed::Unknown;
    const auto it = std::find_if(record->entries.cbegin(), record->entries.cend(),
                                 [&](const Entry& e) { return e.owner == owner && e.path == requestPath; });
    if (it == record->entries.cend()) return Listed::No;
    const Entry sent = *it;
    pugi::xml_document doc;
    FileStamp file;
    if (loadRequestFile(doc, requestPath, kDefaultMaxRequestFileBytes, &file) != RequestLoad::Ok) return Listed::No;
    const pugi::xml_node info = requestInfo(doc, owner.toUtf8().constData());
    if (!info || requestDigest(info) != sent.digest) return Listed::No;  // another request: to be sent
    appendKeptStatus(ensureSendStatus(info), sent.text, sent.date, sent.time);
    // A file the booth put there meanwhile stays as it is: the sending thread looks at it anew.
    if (saveRequestFileOver(doc, requestPath, file) == RequestWrite::Failed) {
        merge();
        entries_.append(sent);  // until the file can take it
        unsaved_ = true;
        persist();
    }
    if (left) *left = file;
    if (sentOn) *sentOn = sent.date + QStringLiteral(" at ") + sent.time;
    return Listed::Yes;
}

RequestSaver defaultRequestSaver() {
    return [](const pugi::xml_document& doc, const QString& path, FileStamp& file) {
        return saveRequestFileOver(doc, path, file);
    };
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

RequestWrite StatusWriter::write(pugi::xml_document& doc, pugi::xml_node sendStatus, const QString& path,
                                 FileStamp& file, const QString& text, const QDateTime& localTime) {
    const bool sent = text == QLatin1String("sent");
    const QString owner = QString::fromUtf8(sendStatus.parent().name());
    // A request sent is on record before its file says so: should the hub end before the
    // write, the request is still known as sent at the next start.
    const QString digest = sent && ledger_ ? requestDigest(sendStatus.parent()) : QString();
    if (sent && ledger_) ledger_->recordSent(owner, path, digest, localTime);
    pugi::xml_node entry = run_.find(path, sendStatus);
    if (entry)
        setStatusEntry(entry, text, localTime);
    else
        entry = appendStatusEntry(sendStatus, text, localTime);
    const RequestWrite written = save_(doc, path, file);
    switch (written) {
    case RequestWrite::Written:
        // Remembered only once it stands in the file: a failed write leaves the run's entry as it was.
        run_.remember(path, sendStatus, entry);
        break;
    case RequestWrite::Replaced:
        if (log_)
            log_(QStringLiteral("Send ") + kind_ +
                 QStringLiteral(" thread: the request was uploaded again while it was sent; the new file is left as "
                                "the booth wrote it and looked at anew: ") +
                 path);
        break;
    case RequestWrite::Failed:
        if (log_)
            log_(QStringLiteral("Error adding ") + (sent ? QStringLiteral("sent") : QStringLiteral("error")) +
                 QStringLiteral(" status to ") + kind_ + QStringLiteral(" XML file ") + path);
        if (sent && ledger_) ledger_->add(owner, path, text, localTime, digest);
        break;
    }
    return written;
}

}  // namespace tamsel::hub
