// Writing the outcome of a send back into its request file, so that nothing is sent twice: a
// "sent" entry that cannot be written to its file is kept in a small ledger beside the hub's
// settings until it can be, and a request the ledger names counts as sent. Beside it the ledger
// keeps a record of the requests sent, so that one the booth uploads again unchanged (it did not
// hear the hub's answer) gets its "sent" entry back instead of going out a second time.
#pragma once

#include "hub/sharing/RequestFile.h"
#include "platform/LogSink.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <utility>

namespace tamsel {
class Waiter;
}

namespace tamsel::hub {

// Statuses that could not be written into their request files yet. Kept in an owner-only
// file, rewritten atomically on every change; entries leave once they are in their file. Two
// hubs of one user share it: each use reads the file again under a lock beside it. Nothing is
// read or locked when the ledger is made (the hub's window makes it); a use waits for the lock
// at most a while, and no longer once its waiter is stopped (the hub's Close). A use that did
// not get the lock says so (Unknown, nullopt, false): what it would have added stays in memory and goes
// with the next write. Nothing of it is lost in silence: a file of the ledger or of its record that
// is there but cannot be read (cut short, say) is kept beside as a copy before it is written over
// (keepUnreadableCopy; one that can be neither read nor kept is not written over), and a file that
// cannot be written is named in the log with the reason, once until a write succeeds.
class UnsavedStatusLedger {
public:
    // The longest a use waits for another process to let go of the lock.
    static constexpr int kDefaultLockWaitMs = 2000;
    // waiter: what the waits for the lock wait on (stopped: they end); none: a waiter of its own.
    // log: where the ledger says what it could not read or write (LogMessage).
    explicit UnsavedStatusLedger(QString filePath, std::shared_ptr<Waiter> waiter = {},
                                 int lockWaitMs = kDefaultLockWaitMs, LogSink log = {});
    // <settings store>/TamselHub/unsaved_status.json
    static QString defaultPath();
    QString lockPath() const { return file_ + QStringLiteral(".lock"); }

    // owner: the request element the status belongs under (email_info, text_info); digest:
    // the request's (requestDigest), empty for any request at the path. False when the ledger
    // itself could not be written (the entry is kept in memory).
    bool add(const QString& owner, const QString& requestPath, const QString& text, const QDateTime& localTime,
             const QString& digest = {});
    enum class Listed { No, Yes, Unknown };  // Unknown: the lock was not had, and it may be in the file
    // Yes when an entry names the path, unless the file holds a request of another digest now
    // (the booth replaced the one the entry was for).
    Listed contains(const QString& owner, const QString& requestPath);
    std::optional<int> size();
    // Tries to write every kept entry into its request file; entries whose file is gone, no
    // longer holds their request or already holds a "sent" entry leave too. Returns how many
    // are left (nullopt: the lock was not had).
    std::optional<int> retryWrites();

    // The record of requests sent (in sentRecordFolder()): per request element and path the
    // last request sent, its digest and the date and time of its "sent" entry. The record is
    // spread over 256 small files by a hash of element and path, so that a use reads and writes
    // one of them; entries whose request file is gone leave at the first use of their file in a
    // run. False when the record could not be written (the entry is kept in memory and goes with
    // the next use).
    bool recordSent(const QString& owner, const QString& requestPath, const QString& digest,
                    const QDateTime& localTime);
    // Under the request's claim: when the record holds the request now in the file (the same
    // digest), that "sent" entry is written into the file again (over the file read only), or
    // kept in the ledger when the file cannot take it, and the answer is Yes (sentOn: its date
    // and time; left: the file read, or written). Unknown: the lock was not had.
    Listed restoreSent(const QString& owner, const QString& requestPath, QString* sentOn = nullptr,
                       FileStamp* left = nullptr);
    // The ledger's path with ".sent" in place of ".json".
    QString sentRecordFolder() const;

private:
    struct Entry {
        QString owner, path, text, date, time;
        QString digest;  // of the request; empty: any
        bool operator==(const Entry&) const = default;
    };
    class FileLock;
    void merge();  // adds the entries of the file that this ledger does not hold
    bool persist();
    // The entries of a file of the ledger or its record (what: how the log names it; an entry
    // without a text is a "sent"): none when the file is missing. A file that is there but does
    // not read as such a list is kept beside as a copy and the log says so. False when it can be
    // neither read nor kept: it must not be written over.
    bool readShared(const QString& path, const QString& what, QList<Entry>& entries);
    // Writes a file of the ledger or its record; a failure is logged (once until a write works).
    bool writeShared(const QString& path, const QString& what, const QByteArray& data);
    // Under the file's lock (when shared had it): the file's entries merged in and what this
    // ledger could not write before written. False when another process held the lock.
    bool catchUp(const FileLock& shared);
    // One file of the record of requests sent, as last read or written.
    struct SentFile {
        QList<Entry> entries;  // text "sent"
        QList<Entry> unsaved;  // what this ledger could not write to it yet
        FileStamp stamp;       // which file entries were read from
        bool pruned = false;   // entries of gone requests dropped in this run
        bool keep = false;     // the file can be neither read nor kept as a copy: not written over
    };
    // The record's file of a request (owner, path), and its path.
    std::pair<QString, SentFile*> sentFileOf(const QString& owner, const QString& requestPath);
    // Under the lock (when shared had it): the record's file read again when it changed, what
    // this ledger could not write to it before put in and written, gone requests dropped once a
    // run. False when another process held the lock.
    bool catchUpSent(const FileLock& shared, const QString& path, SentFile& record);
    // Puts e in list in place of the entry of the same request element and path.
    static void putSent(QList<Entry>& list, const Entry& e);
    mutable std::mutex mutex_;
    QString file_;
    std::shared_ptr<Waiter> waiter_;
    int lockWaitMs_;
    LogSink log_;
    QList<Entry> entries_;
    bool unsaved_ = false;   // entries_ holds what the file does not
    bool keepFile_ = false;  // the ledger's file can be neither read nor kept: not written over
    struct Unreadable {
        FileStamp stamp;  // the file the log named
        bool kept;        // kept beside as a copy (it may be written over)
    };
    std::map<QString, Unreadable> unreadable_;  // by path
    std::set<QString> unwritable_;              // paths whose last write failed (logged)
    std::map<QString, SentFile> sent_;          // by the file's path
};

// The status entry each request got in this run of the hub. A request tried again in the same
// run (a server out of reach for a while) has that entry brought up to date rather than a new
// one added, so the entries of a request count the runs that tried it, not the retries.
class RunStatusEntries {
public:
    // The entry written for path in this run, when it still stands in sendStatus as written.
    pugi::xml_node find(const QString& path, pugi::xml_node sendStatus) const;
    // entry (a child of sendStatus) now holds this run's outcome for path.
    void remember(const QString& path, pugi::xml_node sendStatus, pugi::xml_node entry);

private:
    struct Written {
        int index = -1;  // among the element children of send_status
        QString text, date, time;
    };
    mutable std::mutex mutex_;
    std::map<QString, Written> written_;
};

// Writes a request file over the file it was read from (saveRequestFileOver).
using RequestSaver = std::function<RequestWrite(const pugi::xml_document&, const QString& path, FileStamp& file)>;
// The default saver: saveRequestFileOver.
RequestSaver defaultRequestSaver();

// What a sender (email, text) is given by the window: its log, its clock for the status
// entries, how it saves a request file and where it keeps statuses it could not write.
struct SenderHooks {
    LogSink log;                     // LogMessage
    std::function<QDateTime()> now;  // local time of the status entries
    RequestSaver save;               // default: saveRequestFileOver
    std::shared_ptr<UnsavedStatusLedger> ledger;
    // True once the hub closes: a send that has not handed its message over yet ends
    // (SendOutcome::Stopped). None: sends run to their end.
    std::function<bool()> closing;
};

// Writes the outcomes of one sender's requests back into their files. One writer serves one
// sender for one run of the hub: it keeps the entry each request got in the run (see
// RunStatusEntries).
//   StatusWriter status("email", log, save, ledger);
//   status.write(doc, sendStatus, path, file, "sent", time);
class StatusWriter {
public:
    // kindWord names the requests in the log ("email", "text"); an empty save is
    // saveRequestFileOver; without a ledger a "sent" that cannot be written is only logged.
    StatusWriter(QString kindWord, LogSink log, RequestSaver save, std::shared_ptr<UnsavedStatusLedger> ledger);

    // Appends the status entry (text, date and time of localTime) to sendStatus, or brings
    // the entry of this run up to date, and writes the document to path over file, the file
    // it was read from (saveRequestFileOver; file is then the one written). A "sent" is on
    // the ledger's record of requests sent first. When another file stands at path now (the
    // booth uploaded the request again while it was sent), that one is left as the booth wrote
    // it, and the log says so: the sending thread looks at it anew, and unchanged it gets its
    // "sent" back from the record. When the write fails it logs "Error adding sent status to
    // <kind> XML file " (or "error status") + path and, for "sent", keeps the entry in the
    // ledger.
    RequestWrite write(pugi::xml_document& doc, pugi::xml_node sendStatus, const QString& path, FileStamp& file,
                       const QString& text, const QDateTime& localTime);

private:
    const QString kind_;
    const LogSink log_;
    const RequestSaver save_;
    const std::shared_ptr<UnsavedStatusLedger> ledger_;
    RunStatusEntries run_;
};

}  // namespace tamsel::hub
