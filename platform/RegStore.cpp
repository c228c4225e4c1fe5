#include "platform/RegStore.h"

#include "platform/AtomicFile.h"
#include "platform/Locked.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace tamsel {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
const QString kRootKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString normaliseKeyPath(QString p) {
    p.replace('/', '\\');
    while (p.startsWith('\\')) p.remove(0, 1);
    while (p.endsWith('\\')) p.chop(1);
    return p;
}

std::atomic<int> storeLockWaitMs{5000};
std::atomic<int> overdueLockWaitMs{5000};

// How a wait for one of the store's locks ended.
enum class LockWait { Taken, NoLocks, Overdue };

// Tries fd's lock until it is taken or wait has passed, in short sleeps (flock has no wait of a
// bounded time). NoLocks: the file system takes no lock at all.
LockWait lockWithin(int fd, std::chrono::milliseconds wait) {
    constexpr std::chrono::milliseconds kLook{20};
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockWait::Taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return LockWait::NoLocks;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return LockWait::Overdue;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kLook));
    }
}

int openLockFile(const QString& file) {
    return ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Serialises writers of every key, across threads and programs. Another process that keeps the
// lock (a program stopped or hung, a home on a share that stopped answering) is waited for a
// bounded time; the writers whose wait ran out then take turns on a second lock among
// themselves, also waited for a bounded time, so that they do not lose each other's values. Should that one
// be kept as well (a writer stopped while it held it), the store goes on without a lock: a
// window that reads or writes settings never freezes for good. A writer held up with a lock, or
// without one, may so find the key file replaced when it goes on: it replaces it only while the
// file is still the one it read (RegKey::setValues). What is left at risk is a value another
// writer stores in the moment between that check and the rename; never a key file half written,
// as every write replaces the file by a rename. Each step that gives up a lock says so with a
// warning. A file system that takes no lock at all leaves the store to work without one at once.
class StoreLock {
public:
    StoreLock() {
        const QString root = regStoreRoot();
        QDir().mkpath(root);
        const std::chrono::milliseconds wait(storeLockWaitMs.load());
        const QString first = root + QStringLiteral("/.lock");
        fd_ = openLockFile(first);
        if (fd_ < 0 || lockWithin(fd_, wait) != LockWait::Overdue) return;
        ::close(fd_);
        const std::chrono::milliseconds overdueWait(overdueLockWaitMs.load());
        const QString second = root + QStringLiteral("/.lock-overdue");
        fd_ = openLockFile(second);
        if (fd_ >= 0 && lockWithin(fd_, overdueWait) == LockWait::Taken) {
            qWarning(
                "Settings: %s stayed locked by another writer for %lld ms; the writers that waited for it take "
                "turns on %s",
                qUtf8Printable(first), static_cast<long long>(wait.count()), qUtf8Printable(second));
            return;
        }
        qWarning(
            "Settings: %s and %s stayed locked by other writers for %lld and %lld ms; the settings are read and "
            "written without a lock",
            qUtf8Printable(first), qUtf8Printable(second), static_cast<long long>(wait.count()),
            static_cast<long long>(overdueWait.count()));
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

QString escapeString(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

QByteArray hexList(const QByteArray& bytes, int firstLineUsed) {
    // regedit wraps hex lists at about 80 columns with a trailing backslash.
    QByteArray out;
    int col = firstLineUsed;
    static const char kHex[] = "0123456789abcdef";
    out.reserve(bytes.size() * 3 + bytes.size() / 24 * 4);
    for (int i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
        col += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++col;
            if (col > 76) {
                out += "\\\n  ";
                col = 2;
            }
        }
    }
    return out;
}

QByteArray utf16le(const QString& s, bool terminate) {
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() & 0xff);
        b += char(c.unicode() >> 8);
    }
    if (terminate) b.append(2, '\0');
    return b;
}

// UTF-16 text as other software stored it: a surrogate without its partner (a lone high or low
// one, a pair in reverse order) reads as U+FFFD, so that every name and string read is text that
// the UTF-8 key file can hold, and a key written back reads as it was read. An odd last byte is
// dropped, and so are zero characters at the end. *whole, when given, is cleared when a
// surrogate was replaced or a byte dropped.
QString fromUtf16(const QByteArray& b, bool bigEndian, bool* whole = nullptr) {
    const int lo = bigEndian ? 1 : 0;
    const auto unit = [&b, lo](qsizetype i) {
        return char16_t(static_cast<unsigned char>(b[i + lo]) | (static_cast<unsigned char>(b[i + 1 - lo]) << 8));
    };
    QString s;
    s.reserve(b.size() / 2);
    bool replaced = b.size() % 2 != 0;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u) && i + 3 < b.size() && QChar::isLowSurrogate(unit(i + 2))) {
            s += QChar(u);
            s += QChar(unit(i + 2));
            i += 2;
        } else if (QChar::isSurrogate(u)) {
            s += QChar(QChar::ReplacementCharacter);
            replaced = true;
        } else {
            s += QChar(u);
        }
    }
    while (s.endsWith(QChar(0))) s.chop(1);
    if (whole && replaced) *whole = false;
    return s;
}

QString fromUtf16le(const QByteArray& b) { return fromUtf16(b, false); }

// The byte order of a UTF-16 key file without a mark, known from its first characters (a key
// file begins with its header, plain ASCII): each of them (up to eight) one zero byte and one
// ASCII character other than zero, in the same order. Nothing for any other file (UTF-8 text
// holds no such zeros).
std::optional<bool> unmarkedUtf16BigEndian(const QByteArray& b) {
    const qsizetype units = std::min<qsizetype>(b.size() / 2, 8);
    if (units == 0) return std::nullopt;
    const auto ascii = [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; };
    bool little = true, big = true;
    for (qsizetype i = 0; i < units; ++i) {
        const char first = b[2 * i], second = b[2 * i + 1];
        little = little && ascii(first) && second == 0;
        big = big && first == 0 && ascii(second);
    }
    if (little) return false;
    if (big) return true;
    return std::nullopt;
}

// The text of a key file. Our files are UTF-8; the registry editor saves its exports as UTF-16LE
// with a mark, and other software saves UTF-16 in either byte order, with or without its mark.
// *whole is cleared when some bytes are not text in the form found (they read as U+FFFD).
QString keyFileText(const QByteArray& bytes, bool* whole) {
    QString text;
    if (bytes.startsWith("\xff\xfe")) {
        text = fromUtf16(bytes.mid(2), false, whole);
    } else if (bytes.startsWith("\xfe\xff")) {
        text = fromUtf16(bytes.mid(2), true, whole);
    } else if (const std::optional<bool> big = unmarkedUtf16BigEndian(bytes)) {
        text = fromUtf16(bytes, *big, whole);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (whole && utf8.hasError()) *whole = false;
    }
    if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    return text;
}

// Where a line that starts at from ends: at the next CR or LF, or at the end of the text.
qsizetype lineEnd(QStringView text, qsizetype from) {
    const auto end = std::find_if(text.begin() + from, text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    return end - text.begin();
}

bool needsHexString(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20) return true;
    return false;
}

// Parses a quoted name or string starting at s[i] == '"'; i ends past the closing quote.
bool parseQuoted(QStringView s, qsizetype& i, QString& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        QChar c = s[i++];
        if (c == '\\' && i < s.size()) {
            out += s[i++];
        } else if (c == '"') {
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

int hexDigit(char16_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads the pieces of a value that continues over several lines as the one text they join to.
class PieceReader {
public:
    explicit PieceReader(std::span<const QStringView> pieces) : pieces_(pieces) { skipEmpty(); }
    bool atEnd() const { return k_ == pieces_.size(); }
    char16_t peek() const { return pieces_[k_][i_].unicode(); }
    void next() {
        if (++i_ == pieces_[k_].size()) {
            ++k_;
            i_ = 0;
            skipEmpty();
        }
    }
    bool atSpace() const { return !atEnd() && QChar(peek()).isSpace(); }

private:
    void skipEmpty() {
        while (k_ < pieces_.size() && pieces_[k_].isEmpty()) ++k_;
    }
    std::span<const QStringView> pieces_;
    std::size_t k_ = 0;
    qsizetype i_ = 0;
};

// A comma-separated list of hex bytes ("00,1f, a0"), given as the pieces it joins from; empty
// items are skipped, any other item that is not one hex byte fails the whole list. One pass, no
// allocation per item: values of megabytes are read in proportion to their length.
bool parseHexBytes(std::span<const QStringView> pieces, QByteArray& out) {
    qsizetype total = 0;
    for (QStringView p : pieces) total += p.size();
    out.resize(total / 2 + 1);  // "1,2,3": a byte takes two characters at the least
    char* w = out.data();
    PieceReader r(pieces);
    while (!r.atEnd()) {
        if (r.peek() == u',') {
            r.next();
            continue;
        }
        while (r.atSpace()) r.next();
        uint v = 0;
        int digits = 0;
        for (int d; !r.atEnd() && (d = hexDigit(r.peek())) >= 0; r.next(), ++digits)
            v = std::min(v * 16 + uint(d), 256u);
        while (r.atSpace()) r.next();
        if (digits == 0 || v > 255 || (!r.atEnd() && r.peek() != u',')) {
            out.clear();
            return false;
        }
        *w++ = char(v);
    }
    out.truncate(w - out.constData());
    return true;
}

// The value of a "hex" or "hex(N)" kind from its bytes; false for a kind not read.
bool hexValue(QStringView kind, const QByteArray& bytes, RegValue& v) {
    if (kind == QLatin1String("hex")) {
        v.type = RegType::Binary;
        v.bytes = bytes;
    } else if (kind == QLatin1String("hex(1)") || kind == QLatin1String("hex(2)")) {
        v.type = kind == QLatin1String("hex(1)") ? RegType::String : RegType::ExpandString;
        v.text = fromUtf16le(bytes);
        v.terminated = bytes.isEmpty() || (bytes.size() % 2 == 0 && bytes.endsWith(QByteArray(2, '\0')));
        if (!v.terminated) v.bytes = bytes;
    } else if (kind == QLatin1String("hex(7)")) {
        v.type = RegType::MultiString;
        v.text = fromUtf16le(bytes);
    } else if (kind == QLatin1String("hex(4)") && bytes.size() == 4) {
        v.type = RegType::Dword;
        for (int k = 0; k < 4; ++k) v.number |= std::uint64_t(static_cast<unsigned char>(bytes[k])) << (8 * k);
    } else if (kind == QLatin1String("hex(b)") && bytes.size() == 8) {
        v.type = RegType::Qword;
        for (int k = 0; k < 8; ++k) v.number |= std::uint64_t(static_cast<unsigned char>(bytes[k])) << (8 * k);
    } else {
        return false;
    }
    return true;
}

// One logical line of a key file: its first physical line, and for a hex value continued with
// "\\" the pieces of the lines that follow, as joining reads them (each trimmed, the backslash
// dropped). The value is parsed from the pieces in place, never joined into one copy.
struct LogicalLine {
    QStringView first;
    std::vector<QStringView> more;
};

// What reading a key file's lines found: understood is set by the header, a key's line and a
// value read; skipped by a line that is neither of them, a comment nor blank (a value of a form
// not read, the default value "@", text that is no key file's), and by a value read only in part.
struct LinesRead {
    bool understood = false;
    bool skipped = false;
};

// Reads one logical line into out.
void readLine(LogicalLine line, RegValueMap& out, LinesRead& read) {
    // Trimmed as the joined text would be: the front of the first piece, the back of the last
    // piece that is not blank.
    std::vector<QStringView>& more = line.more;
    while (!more.empty() && more.back().trimmed().isEmpty()) more.pop_back();
    QStringView first = line.first;
    if (more.empty()) {
        first = first.trimmed();
    } else {
        while (!first.isEmpty() && first.front().isSpace()) first = first.mid(1);
        while (more.back().back().isSpace()) more.back().chop(1);
    }
    // A hex value whose name and kind stand on its first line (as the registry editor writes a
    // continued one) is read across its pieces.
    qsizetype i = 0;
    QString name;
    const bool named = first.startsWith(u'"') && parseQuoted(first, i, name) && i < first.size() && first[i] == u'=';
    const QStringView rest = named ? first.mid(i + 1) : QStringView();
    const qsizetype colon = rest.indexOf(u':');
    if (rest.startsWith(QLatin1String("hex")) && colon >= 0) {
        more.insert(more.begin(), rest.mid(colon + 1));
        QByteArray bytes;
        RegValue v;
        if (parseHexBytes(more, bytes) && hexValue(rest.left(colon), bytes, v)) {
            out[name] = v;
            read.understood = true;
        } else {
            read.skipped = true;
        }
        return;
    }
    if (!more.empty()) {
        // Anything else that continues is read from the joined text.
        QString joined = first.toString();
        for (QStringView p : more) joined += p;
        readLine(LogicalLine{joined, {}}, out, read);
        return;
    }
    if (first == QLatin1String(kHeader) || first == QLatin1String("REGEDIT4") ||
        (first.startsWith(u'[') && first.endsWith(u']'))) {
        read.understood = true;
        return;
    }
    if (!named) {
        // Comments and blank lines hold nothing; anything else is not read.
        if (!first.isEmpty() && !first.startsWith(u';')) read.skipped = true;
        return;
    }
    RegValue v;
    if (rest.startsWith(u'"')) {
        qsizetype j = 0;
        if (!parseQuoted(rest, j, v.text)) {
            read.skipped = true;
            return;
        }
        if (!rest.mid(j).trimmed().isEmpty()) read.skipped = true;  // text after the string
        v.type = RegType::String;
    } else if (rest.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        v.number = rest.mid(6).toUInt(&ok, 16);
        if (!ok) {
            read.skipped = true;
            return;
        }
        v.type = RegType::Dword;
    } else {
        read.skipped = true;
        return;
    }
    out[name] = v;
    read.understood = true;
}

// Where the notices go (besides standard error), and what each key file's last notice was
// given for in this process: the digest of the bytes found and the copy kept of them (empty when
// none could be kept).
Locked<LogSink> noticeSink;
struct Noticed {
    QByteArray digest;
    QString copy;
};
Locked<std::map<QString, Noticed>> noticedFiles;

void addNotice(QStringList& notices, const QString& text) {
    qWarning("%s", qUtf8Printable(text));
    notices << text;
}

// Hands notices to the program's sink; called once the store has let go of its lock.
void tellNotices(const QStringList& notices) {
    if (notices.isEmpty()) return;
    const LogSink sink = noticeSink.get();
    if (!sink) return;
    for (const QString& text : notices) sink(text);
}

// A copy of bytes kept beside file already, or nothing.
QString keptCopyOf(const QString& file, const QByteArray& bytes) {
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(prefix)) continue;
        QFile copy(folder.filePath(name));
        if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes)
            return copy.fileName();
    }
    return QString();
}

// A key file that is not read whole (nothing in it understood, a line or value not read, bytes
// that are not text) is kept beside it, byte for byte, unless a copy of these very bytes is there
// already, and a notice names the copy: once a process for each content of the file while its
// copy is there, whether a read or a write finds it. False when no copy could be kept (said once
// a content by reads, at every write).
bool keepUnreadable(const QString& file, const QByteArray& bytes, bool understood, bool beforeWrite,
                    QStringList& notices) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const std::optional<QString> known =
        noticedFiles.with([&](std::map<QString, Noticed>& m) -> std::optional<QString> {
            const auto it = m.find(file);
            if (it == m.end() || it->second.digest != digest) return std::nullopt;
            return it->second.copy;
        });
    if (known && !known->isEmpty() && QFileInfo::exists(*known)) return true;
    if (known && known->isEmpty() && !beforeWrite) return false;
    QString copy = keptCopyOf(file, bytes);
    QString error;
    const bool kept = !copy.isEmpty() || keepUnreadableCopy(file, bytes, &copy, &error);
    noticedFiles.with([&](std::map<QString, Noticed>& m) { m[file] = Noticed{digest, kept ? copy : QString()}; });
    const QString what = understood ? QStringLiteral("Settings file %1 can be read only in part")
                                    : QStringLiteral("Settings file %1 cannot be read");
    if (!kept) {
        addNotice(notices, what.arg(file) +
                               QStringLiteral(", and no copy of it can be kept as %1 (%2)").arg(copy, error) +
                               (beforeWrite ? QStringLiteral("; it is not written over") : QString()));
        return false;
    }
    addNotice(notices, what.arg(file) + QStringLiteral("; a copy of it is kept as %1").arg(copy) +
                           (beforeWrite ? QStringLiteral(", and the settings written replace it") : QString()));
    return true;
}

// Reads the key file that a write is about to replace (under the store's lock) into values, and
// its bytes into *found (nothing when there is no file). A file that is not read whole is first
// kept beside it (keepUnreadable), so that the write loses nothing of it. False when the file is
// there but can be neither read nor kept: it must not be replaced.
bool readKeyFileBeforeWrite(const QString& file, RegValueMap& values, std::optional<QByteArray>* found,
                            QStringList& notices) {
    found->reset();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) && !f.exists()) return true;
    const QByteArray bytes = f.isOpen() ? f.readAll() : QByteArray();
    if (f.error() != QFileDevice::NoError) {  // not opened, or not read whole
        addNotice(
            notices,
            QStringLiteral("Settings file %1 cannot be read (%2); it is not written over").arg(file, f.errorString()));
        return false;
    }
    *found = bytes;
    bool whole = true;
    const bool understood = parseRegFile(bytes, values, &whole);
    return (understood && whole) || keepUnreadable(file, bytes, understood, true, notices);
}

// True while file holds the bytes read (found), or is still missing when it was (nothing found).
// Compared by content: a file another writer put in place may have the inode, size and time of
// the one it replaced (file systems hand a freed inode out again at once, and times are coarse).
// A file that cannot be read now counts as replaced.
bool stillAsRead(const QString& file, const std::optional<QByteArray>& found) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return !found && !f.exists();
    if (!found || f.size() != found->size()) return false;
    const QByteArray now = f.readAll();
    return f.error() == QFileDevice::NoError && now == *found;
}

// How often a write reads the key file again because another writer replaced it meanwhile,
// before it gives up.
constexpr int kWriteRounds = 8;

}  // namespace

RegStoreLockWaits setRegStoreLockWaits(RegStoreLockWaits waits) {
    return {std::chrono::milliseconds(storeLockWaitMs.exchange(int(waits.wait.count()))),
            std::chrono::milliseconds(overdueLockWaitMs.exchange(int(waits.overdueWait.count())))};
}

LogSink setRegStoreNoticeSink(LogSink sink) {
    return noticeSink.with([&sink](LogSink& current) { return std::exchange(current, std::move(sink)); });
}

RegStoreNoticeCollector::RegStoreNoticeCollector() : lines_(std::make_shared<Locked<QStringList>>()) {
    before_ = setRegStoreNoticeSink(
        [lines = lines_](const QString& line) { lines->with([&line](QStringList& l) { l << line; }); });
}

RegStoreNoticeCollector::~RegStoreNoticeCollector() { setRegStoreNoticeSink(std::move(before_)); }

QStringList RegStoreNoticeCollector::lines() const { return lines_->get(); }

QString regStoreRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/TamselSystems";
}

QByteArray formatRegFile(const QString& keyPath, const RegValueMap& values) {
    QByteArray out = kHeader;
    out += "\n\n[";
    out += (kRootKey + '\\' + normaliseKeyPath(keyPath)).toUtf8();
    out += "]\n";
    for (const auto& [name, v] : values) {
        QByteArray line = "\"" + escapeString(name).toUtf8() + "\"=";
        switch (v.type) {
        case RegType::String:
            if (!v.terminated) {
                line += "hex(1):";
                line += hexList(v.bytes, line.size());
            } else if (needsHexString(v.text)) {
                line += "hex(1):";
                line += hexList(utf16le(v.text, true), line.size());
            } else {
                line += "\"" + escapeString(v.text).toUtf8() + "\"";
            }
            break;
        case RegType::ExpandString:
            line += "hex(2):";
            line += hexList(v.terminated ? utf16le(v.text, true) : v.bytes, line.size());
            break;
        case RegType::MultiString:
            line += "hex(7):";
            line += hexList(utf16le(v.text + QChar(0), true), line.size());
            break;
        case RegType::Binary:
            line += "hex:";
            line += hexList(v.bytes, line.size());
            break;
        case RegType::Dword: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number & 0xffffffffu));
            line += buf;
            break;
        }
        case RegType::Qword: {
            QByteArray le;
            for (int i = 0; i < 8; ++i) le += char((v.number >> (8 * i)) & 0xff);
            line += "hex(b):";
            line += hexList(le, line.size());
            break;
        }
        case RegType::None: continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

bool parseRegFile(const QByteArray& text, RegValueMap& out, bool* whole) {
    out.clear();
    if (whole) *whole = true;
    const QString all = keyFileText(text, whole);
    // Continued hex lines make one logical line. Whether a line is a hex value is decided once,
    // on its first line, so that a long value costs time in proportion to its length.
    LinesRead read;
    LogicalLine line;
    bool continued = false;
    const QStringView wholeText(all);
    for (qsizetype from = 0; from <= wholeText.size();) {
        const qsizetype end = lineEnd(wholeText, from);
        const QStringView raw = wholeText.mid(from, end - from);
        from = end + (wholeText.mid(end, 2) == QLatin1String("\r\n") ? 2 : 1);
        QStringView l = continued ? raw.trimmed() : raw;
        const bool goesOn = l.endsWith(u'\\') && (continued || l.contains(QLatin1String("=hex")));
        if (goesOn) l.chop(1);
        if (continued)
            line.more.push_back(l);
        else
            line.first = l;
        continued = goesOn;
        if (goesOn) continue;
        readLine(std::move(line), out, read);
        line = LogicalLine();
    }
    if (continued) readLine(std::move(line), out, read);
    if (whole && read.skipped) *whole = false;
    return read.understood || all.trimmed().isEmpty();
}

RegKey RegKey::open(const QString& keyPath) {
    RegKey k;
    k.path_ = normaliseKeyPath(keyPath);
    const QString file = k.filePath();
    // An existing key is read as it stands (writers replace it by a rename); only a missing one
    // needs the lock, the folders and the empty file. The hub opens its event key ten times a second.
    if (!QFileInfo::exists(file)) {
        StoreLock lock;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::setPermissions(regStoreRoot(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Made only while still missing: a writer that passed this one's lock may have made it
        // meanwhile, and stored values in it.
        if (!QFileInfo::exists(file))
            writeFileAtomically(file, formatRegFile(k.path_, {}), kOwnerOnly,
                                [&file](int) { return !QFileInfo::exists(file); });
    }
    k.reload();
    k.valid_ = QFileInfo::exists(file);
    return k;
}

RegKey RegKey::openExisting(const QString& keyPath) {
    RegKey k;
    k.path_ = normaliseKeyPath(keyPath);
    k.valid_ = QFileInfo::exists(k.filePath());
    if (k.valid_) k.reload();
    return k;
}

QString regKeyFilePath(const QString& keyPath) {
    return regStoreRoot() + '/' + normaliseKeyPath(keyPath).replace('\\', '/') + ".reg";
}

QString RegKey::filePath() const { return regKeyFilePath(path_); }

void RegKey::reload() {
    const QString file = filePath();
    QFile f(file);
    values_.clear();
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    bool whole = true;
    const bool understood = parseRegFile(bytes, values_, &whole);
    if ((understood && whole) || f.error() != QFileDevice::NoError) return;
    QStringList notices;
    keepUnreadable(file, bytes, understood, false, notices);
    tellNotices(notices);
}

RegType RegKey::typeOf(const QString& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? RegType::None : it->second.type;
}

std::optional<RegValue> RegKey::value(const QString& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> RegKey::dword(const QString& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.type != RegType::Dword) return std::nullopt;
    return static_cast<std::uint32_t>(it->second.number);
}

std::optional<std::uint64_t> RegKey::qword(const QString& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.type != RegType::Qword) return std::nullopt;
    return it->second.number;
}

std::optional<QString> RegKey::string(const QString& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || (it->second.type != RegType::String && it->second.type != RegType::ExpandString))
        return std::nullopt;
    return it->second.text;
}

std::optional<QByteArray> RegKey::binary(const QString& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.type != RegType::Binary) return std::nullopt;
    return it->second.bytes;
}

bool RegKey::setValues(const RegValueMap& changes) {
    QStringList notices;
    bool ok = false;
    {
        StoreLock lock;
        const QString file = filePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The file is replaced only while it is still the one read: a writer held up while it
        // held the lock (a slow disk's sync, a stopped process) may have been passed by others,
        // which stored values meanwhile. Then it is read again and the changes are made to what
        // is there.
        for (int round = 1;; ++round) {
            RegValueMap current;
            std::optional<QByteArray> found;
            if (!readKeyFileBeforeWrite(file, current, &found, notices)) break;
            for (const auto& [name, v] : changes) {
                if (v.type == RegType::None)
                    current.erase(name);
                else
                    current[name] = v;
            }
            bool replaced = false;
            ok = writeFileAtomically(file, formatRegFile(path_, current), kOwnerOnly, [&](int) {
                replaced = !stillAsRead(file, found);
                return !replaced;
            });
            if (ok) values_ = std::move(current);
            if (ok || !replaced) break;
            if (round == kWriteRounds) {
                qWarning(
                    "Settings: %s was replaced by another writer each of the %d times this writer was about to replace "
                    "it; the values are not stored",
                    qUtf8Printable(file), kWriteRounds);
                break;
            }
        }
    }
    tellNotices(notices);
    return ok;
}

bool RegKey::setValue(const QString& name, const RegValue& v) { return setValues(RegValueMap{{name, v}}); }

bool RegKey::deleteValue(const QString& name) { return setValues(RegValueMap{{name, RegValue{}}}); }

}  // namespace tamsel
