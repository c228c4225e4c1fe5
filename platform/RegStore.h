// Per-user typed settings store that stands in for the registry.
//
// One file per key path below SOFTWARE\TamselSystems, in the registry editor's export
// format, under <XDG config home>/TamselSystems. Value types are kept apart (a DWORD is
// not a string), because callers check them. Every write re-reads the file under a lock
// and replaces it atomically, so threads and other programs sharing a key never lose a
// value written by someone else.
//
// A process that keeps the store's lock (a program stopped or hung) holds up writes only for a
// bounded time (setRegStoreLockWaits); the writers whose wait ran out then take turns on a second
// lock among themselves, also for a bounded time, and past that go on without a lock; each with a
// warning. Therefore a write replaces the key file only while it still holds what the writer read
// (compared by content, right before the rename): a writer that was held up while others stored
// values reads the file again and makes its changes to what is there, a few times at the most
// before its write fails with a warning. The file is only ever replaced whole.
//
// Key files are read as UTF-8 or UTF-16 (either byte order, with or without a mark) with LF,
// CR LF or CR line ends; the store writes UTF-8 with LF. A key file that the store cannot read
// whole (nothing in it read as a key file, a line or a value it does not read, bytes that are not
// text) is kept beside it, byte for byte, as "<file>.unreadable-<yyyyMMdd-HHmmss>" when a read or
// a write first finds it so, with a notice naming the copy (setRegStoreNoticeSink); one that
// cannot be opened for reading is not written over.
#pragma once

#include "platform/Locked.h"
#include "platform/LogSink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tamsel {

enum class RegType { None, String, ExpandString, Binary, Dword, Qword, MultiString };

struct RegValue {
    RegType type = RegType::None;
    QString text;              // String, ExpandString, MultiString (entries joined by '\0')
    QByteArray bytes;          // Binary
    std::uint64_t number = 0;  // Dword, Qword
    // String and ExpandString: false when the stored data (a hex form written by other
    // software) is of odd length or lacks its terminating zero character; bytes then keep the
    // data as stored, so that rewriting the key leaves it as it was.
    bool terminated = true;

    static RegValue fromDword(std::uint32_t v) { return {RegType::Dword, {}, {}, v}; }
    static RegValue fromQword(std::uint64_t v) { return {RegType::Qword, {}, {}, v}; }
    static RegValue fromString(const QString& s) { return {RegType::String, s, {}, 0}; }
    static RegValue fromExpandString(const QString& s) { return {RegType::ExpandString, s, {}, 0}; }
    static RegValue fromBinary(const QByteArray& b) { return {RegType::Binary, {}, b, 0}; }
    bool operator==(const RegValue&) const = default;
};

// Value names compare without regard to case, as the registry's do.
struct RegNameLess {
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};
using RegValueMap = std::map<QString, RegValue, RegNameLess>;

class RegKey {
public:
    // Opens the key with read and write access, creating it (empty) when it is missing.
    // keyPath is below SOFTWARE\TamselSystems, with "\" or "/" between parts,
    // e.g. "TamselHub\100" or "Event Info".
    static RegKey open(const QString& keyPath);
    // Opens the key only when it exists, never creating it: isValid() is false for a missing one.
    static RegKey openExisting(const QString& keyPath);

    const QString& keyPath() const { return path_; }
    QString filePath() const;
    bool isValid() const { return valid_; }

    // Re-reads the file (values other writers stored since open()).
    void reload();

    RegType typeOf(const QString& name) const;
    std::optional<RegValue> value(const QString& name) const;
    std::optional<std::uint32_t> dword(const QString& name) const;  // only when stored as DWORD
    std::optional<std::uint64_t> qword(const QString& name) const;  // only when stored as QWORD
    std::optional<QString> string(const QString& name) const;       // String or ExpandString
    std::optional<QByteArray> binary(const QString& name) const;    // only when stored as Binary
    const RegValueMap& values() const { return values_; }

    // Each write is stored at once; false when the file could not be written (or was replaced
    // by other writers each time this one was about to replace it).
    bool setValue(const QString& name, const RegValue& v);
    bool setDword(const QString& name, std::uint32_t v) { return setValue(name, RegValue::fromDword(v)); }
    bool setQword(const QString& name, std::uint64_t v) { return setValue(name, RegValue::fromQword(v)); }
    bool setString(const QString& name, const QString& v) { return setValue(name, RegValue::fromString(v)); }
    bool setBinary(const QString& name, const QByteArray& v) { return setValue(name, RegValue::fromBinary(v)); }
    bool deleteValue(const QString& name);
    // Several values in one atomic write.
    bool setValues(const RegValueMap& changes);

private:
    QString path_;
    bool valid_ = false;
    RegValueMap values_;
};

// How long a write, and the making of a missing key, waits for another process to let go of the
// store's lock (wait), and then for the second lock of the writers whose wait ran out
// (overdueWait), before it goes on without them, with a warning (qWarning): 5 s each unless set.
// The second lock is held only by writers at work, each for one read and write of a key, so its
// wait is the queue of those; it ends only for one that stopped or hung while it held it. Returns
// the waits set before.
struct RegStoreLockWaits {
    std::chrono::milliseconds wait{5000};
    std::chrono::milliseconds overdueWait{5000};
};
RegStoreLockWaits setRegStoreLockWaits(RegStoreLockWaits waits);

// Where the store tells the program what its operator should know of a settings file: a file not
// read whole, kept beside as a copy (the text names the file and the copy), or one that cannot be
// read and is therefore not written over. Each program sets its own log (or a collector of its
// own while it starts); every notice also goes to standard error (qWarning), and only there while
// no sink is set (the default). Called on the thread that read or wrote the key, once the store
// has let go of its lock. Returns the sink set before.
LogSink setRegStoreNoticeSink(LogSink sink);

// Collects the store's notices for its life, in place of the sink set before, which it puts
// back as it goes: for a program's start, while its log or window is not yet ready.
class RegStoreNoticeCollector {
public:
    RegStoreNoticeCollector();
    ~RegStoreNoticeCollector();
    RegStoreNoticeCollector(const RegStoreNoticeCollector&) = delete;
    RegStoreNoticeCollector& operator=(const RegStoreNoticeCollector&) = delete;
    // The notices so far, in the order they came.
    QStringList lines() const;

private:
    std::shared_ptr<Locked<QStringList>> lines_;
    LogSink before_;
};

// The folder holding the key files: <XDG config home>/TamselSystems.
QString regStoreRoot();
// The file of a key (keyPath as RegKey::open takes it), e.g. <root>/TamselHub/100.reg.
QString regKeyFilePath(const QString& keyPath);

// The export text of a key and its parser (exposed for tests and tools). parseRegFile is true
// when the text reads as a key file: a header, a key's line or a value understood, or nothing
// but blanks; *whole, when given, is false when some bytes are not text in the form found
// (read as U+FFFD), or a line is not read: one that is neither a header, a key's line, a value
// read, a comment nor blank (a value of a form not read, the default value "@"), or a value
// followed by more text.
QByteArray formatRegFile(const QString& keyPath, const RegValueMap& values);
bool parseRegFile(const QByteArray& text, RegValueMap& out, bool* whole = nullptr);

}  // namespace tamsel
