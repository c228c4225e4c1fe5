/*
 * Scans a base folder for report files and reads them in parallel. Walker resolves the folder's
 * real path, walks it depth first in name order, and records each ".xml" file twice: as a display
 * path in the ScanResult and as a path relative to that real root. It skips links, skip-listed
 * folders and trees past the depth limit. scanReportFolder then hands out file indexes through an
 * atomic counter to the calling thread and free job-pool threads. Each reader opens its file
 * confined below the root, parses and classifies it, updates the counters and calls the handler
 * with the index. Read failures are kept per index and become notes afterwards, in walk order.
 */
#include "hub/reports/ReportScan.h"

#include "common/JobPool.h"
#include "hub/sharing/RequestFile.h"
#include "platform/Descriptors.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::hub {

namespace {

// Folder trees deeper than this are not entered (a downloads tree is a few levels deep).
constexpr int kMaxDepth = 128;
// At most this many notes get a line of their own in the skipped-files section; the count on its
// first line still covers every note.
constexpr int kMaxNoteLines = 200;

// OR-ing with 0x20 lowers ASCII capitals, so "A.XML" and "a.Xml" match too. The dot is compared
// exactly, and names shorter than four characters never match.
bool endsWithXml(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'x' && (name[n - 2] | 0x20) == 'm' &&
           (name[n - 1] | 0x20) == 'l';
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    // Minus one means there is nothing to close; openInside fills this after construction.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Copying is refused so that each descriptor is closed exactly once.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Fills result_.files and localPaths together, so index i of both names the same file;
// scanReportFolder relies on that pairing.
class Walker {
public:
    Walker(const ScanOptions& options, const std::atomic<bool>& stop, ScanResult& result)
        : options_(options), stop_(stop), result_(result) {
        // base_ is only used for display paths. Trailing slashes are dropped but a lone "/" stays,
        // so "/data/dl//" becomes "/data/dl".
        base_ = options.folder;
        while (base_.size() > 1 && base_.endsWith(QLatin1Char('/'))) base_.chop(1);
    }

    // The real path of the base folder, under which every file must lie; empty when the
    // folder cannot be walked.
    QByteArray start() {
        // An empty folder text is reported as not found without calling realpath at all.
        if (options_.folder.isEmpty()) {
            result_.folderError = QStringLiteral("folder not found");
            return {};
        }
        // realpath resolves links and ".." in the given folder once, so root_ is the canonical
        // folder that every later read is confined to. Its malloc'd result is copied and then
        // freed.
        char* real = ::realpath(QFile::encodeName(options_.folder).constData(), nullptr);
        if (!real) {
            result_.folderError = QStringLiteral("folder not found");
            return {};
        }
        root_ = QByteArray(real);
        ::free(real);
        // walk takes ownership of this descriptor and closes it.
        const int fd = ::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            result_.folderError = QStringLiteral("folder cannot be read");
            return {};
        }
        // The root itself is depth 0 with an empty relative path.
        walk(fd, QByteArray(), 0);
        return root_;
    }

    // Raw bytes, not decoded names, so the reading step can open exactly the name the directory
    // listed.
    std::vector<QByteArray> localPaths;  // below root_, one per file found

private:
    struct Entry {
        QByteArray name;
        unsigned char type;
    };

    // Joins the display base and a relative path: "/data/dl" and "a/b.xml" give
    // "/data/dl/a/b.xml", while base "/" gives "/a/b.xml" with no double slash.
    QString display(const QByteArray& relative) const {
        const QString rel = QFile::decodeName(relative);
        if (base_.isEmpty()) return rel;
        return base_.endsWith(QLatin1Char('/')) ? base_ + rel : base_ + QLatin1Char('/') + rel;
    }

    // The reasons are ASCII literals, hence the Latin-1 decoding.
    void note(const char* reason, const QByteArray& relative) {
        result_.notes.push_back({QString::fromLatin1(reason), display(relative)});
    }

    // Compares only the entry's own name, ignoring case, so a skip-listed name is skipped at any
    // depth of the tree.
    bool skipped(const QByteArray& name) const {
        if (options_.skipFolders.isEmpty()) return false;
        const QString n = QFile::decodeName(name);
        for (const QString& s : options_.skipFolders)
            if (n.compare(s, Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    // Takes fd (an open folder) and closes it.
    void walk(int fd, const QByteArray& relative, int depth) {
        // On success fdopendir owns fd, and closedir closes it; on failure fd is still ours, hence
        // the explicit close.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            note("folder cannot be read", relative);
            return;
        }
        // Every entry is read before any is visited, so that the list can be sorted before
        // recursion starts.
        std::vector<Entry> entries;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            entries.push_back({QByteArray(e->d_name), e->d_type});
        }
        // Name order, so that a scan of the same tree always lists its files the same way.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        // Entries are opened and stat'ed relative to this descriptor, not by a path built from the
        // base.
        const int dfd = ::dirfd(dir);
        for (const Entry& e : entries) {
            // Stop is checked before each entry; the files listed so far stay in the result.
            if (stop_) {
                result_.stopped = true;
                break;
            }
            // For example, relative "a/b" and name "x.xml" give "a/b/x.xml"; at the top level the
            // path is just the name.
            const QByteArray path = relative.isEmpty() ? e.name : relative + '/' + e.name;
            unsigned char type = e.type;
            // Some file systems leave d_type unknown. AT_SYMLINK_NOFOLLOW makes a link show up as
            // a link. An entry that vanished is silently dropped, and other kinds such as FIFOs
            // fall through to the ".xml" test below.
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(dfd, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
            }
            if (type == DT_LNK) {
                // A link may lead out of the folder, or round in a circle: never followed. Links
                // that stand for a folder or a report file are named in the notes.
                struct stat st;
                // This stat follows the link only to decide whether to note it; the link's target
                // is never opened. A link whose target is missing is noted only when its name ends
                // in ".xml".
                const bool toFolder = ::fstatat(dfd, e.name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
                if (toFolder || endsWithXml(e.name.constData())) note("symbolic link, not followed", path);
                continue;
            }
            if (type == DT_DIR) {
                if (skipped(e.name)) continue;
                // The root is depth 0, so folders down to depth 128 are entered.
                if (depth + 1 > kMaxDepth) {
                    note("folder too deep, not entered", path);
                    continue;
                }
                // O_NOFOLLOW refuses a link swapped in since readdir. ELOOP (now a link) and
                // ENOTDIR (no longer a folder) are both noted as links not followed.
                const int sub = ::openat(dfd, e.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    note(errno == ELOOP || errno == ENOTDIR ? "symbolic link, not followed" : "folder cannot be read",
                         path);
                    continue;
                }
                // The child closes sub itself; a stop it saw ends this level too.
                walk(sub, path, depth + 1);
                if (result_.stopped) break;
                continue;
            }
            if (!endsWithXml(e.name.constData())) continue;
            // The display path and the local path are pushed together so that their indexes stay
            // paired.
            result_.files.push_back({display(path), QFile::decodeName(path)});
            localPaths.push_back(path);
        }
        ::closedir(dir);
    }

    // These are references, so a Walker must not outlive the options, the stop flag or the result
    // it was built with.
    const ScanOptions& options_;
    const std::atomic<bool>& stop_;
    ScanResult& result_;
    QString base_;
    QByteArray root_;
};

// Per-file outcome, kept in a vector indexed like result.files.
enum class ReadFailure { None, Link, NotRegular, TooLarge, Unreadable, Outside };

const char* failureText(ReadFailure f) {
    switch (f) {
    case ReadFailure::Link: return "symbolic link, not followed";
    case ReadFailure::NotRegular: return "not a regular file";
    case ReadFailure::TooLarge: return "file too large";
    case ReadFailure::Outside: return "outside the folder, not read";
    default: return "file cannot be read";
    }
}

// Opens a file below root without following a link anywhere on the way. With openat2 the
// kernel keeps the lookup beneath the folder itself (one call); without it the file is opened
// by its path, never through a link at its end, and taken only when the opened file really
// lies below root (a folder on the way could have been swapped for a link).
ReadFailure openInside(int rootFd, const QByteArray& root, const QByteArray& relative, Fd& f) {
    // O_NOFOLLOW refuses a link as the last component. O_NONBLOCK keeps the open of a FIFO named
    // ".xml" from waiting for a writer.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // rootFd is minus one when confinedOpen is off or the O_PATH open failed; those cases go
    // straight to the path-based open.
    if (rootFd >= 0) {
        f.fd = tamsel::openBeneath(rootFd, relative.constData(), kFlags,
                                   RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
        if (f.fd >= 0) return ReadFailure::None;
        // ELOOP and EXDEV are final answers. The four errno values listed next fall through to the
        // path-based open, and any other error is final.
        switch (errno) {
        case ELOOP: return ReadFailure::Link;
        case EXDEV: return ReadFailure::Outside;
        case ENOSYS:
        case EPERM:  // a sandbox that refuses calls it does not know
        case EINVAL:
        case E2BIG: break;
        default: return ReadFailure::Unreadable;
        }
    }

    // root is already a real path, so for example "/srv/dl" and "a/b.xml" give "/srv/dl/a/b.xml".
    const QByteArray full = root + '/' + relative;
    f.fd = ::open(full.constData(), kFlags);
    if (f.fd < 0) return errno == ELOOP ? ReadFailure::Link : ReadFailure::Unreadable;
    // (A path the kernel cannot tell is let pass, as before.)
    const std::string real = tamsel::descriptorRealPath(f.fd);
    if (!real.empty() && !tamsel::realPathBelow(real, std::string_view(root.constData(), std::size_t(root.size()))))
        return ReadFailure::Outside;
    return ReadFailure::None;
}

// Reads one regular file below root (see openInside) into out.
ReadFailure readInside(int rootFd, const QByteArray& root, const QByteArray& relative, qint64 maxBytes,
                       std::vector<char>& out) {
    // Fd closes the file on every return path.
    Fd f(-1);
    if (const ReadFailure opened = openInside(rootFd, root, relative, f); opened != ReadFailure::None) return opened;
    // Unreadable leaves the switch and reaches the final return, which also catches any value not
    // listed.
    switch (tamsel::readOpenRegularFile(f.fd, maxBytes, out)) {
    case tamsel::RegularRead::Ok: return ReadFailure::None;
    case tamsel::RegularRead::Link: return ReadFailure::Link;
    case tamsel::RegularRead::NotRegular: return ReadFailure::NotRegular;
    case tamsel::RegularRead::TooLarge: return ReadFailure::TooLarge;
    case tamsel::RegularRead::Unreadable: break;
    }
    return ReadFailure::Unreadable;
}

// GifFromVideo counts as a GIF session. None adds nothing, since the caller already counted the
// file in xmlFiles.
void count(ScanCounters& c, ReportFileType type) {
    switch (type) {
    case ReportFileType::Photo: ++c.photoSessions; break;
    case ReportFileType::Gif:
    case ReportFileType::GifFromVideo: ++c.gifSessions; break;
    case ReportFileType::Video: ++c.videoSessions; break;
    case ReportFileType::Email: ++c.emails; break;
    case ReportFileType::Text: ++c.texts; break;
    case ReportFileType::None: break;
    }
}

}  // namespace

// Only the four session kinds; Email and Text are share requests.
bool ReportFileKind::isSession() const {
    return type == ReportFileType::Photo || type == ReportFileType::Gif || type == ReportFileType::GifFromVideo ||
           type == ReportFileType::Video;
}

// The root tag must match exactly. The children are then tried in a fixed order and the first one
// present wins, so a file with both photo_information and gif_information is Photo. k.root stays
// null for a foreign root, and the caller then skips the handler; a suite root with none of the
// children keeps type None but still reaches the handler.
ReportFileKind classifyReportFile(const pugi::xml_document& doc) {
    ReportFileKind k;
    const pugi::xml_node root = doc.document_element();
    if (!root || std::string_view(root.name()) != kRequestRootTag) return k;
    k.root = root;
    if ((k.element = root.child("photo_information"))) {
        k.type = ReportFileType::Photo;
    } else if ((k.element = root.child("gif_information"))) {
        k.type = ReportFileType::Gif;
    } else if ((k.element = root.child("video_information"))) {
        // A video_information element with a photos child is a GIF made from video.
        k.type = k.element.child("photos") ? ReportFileType::GifFromVideo : ReportFileType::Video;
    } else if ((k.element = root.child("email_info"))) {
        k.type = ReportFileType::Email;
    } else if ((k.element = root.child("text_info"))) {
        k.type = ReportFileType::Text;
    }
    return k;
}

// Zeroes each counter before a new run reuses the same object.
void ScanCounters::reset() {
    xmlFiles = 0;
    gifSessions = 0;
    photoSessions = 0;
    videoSessions = 0;
    emails = 0;
    texts = 0;
}

// Honours the affinity mask, so a process pinned to 2 of 8 cores gets 2. If that call fails it
// uses the hardware thread count; either way the result is at least 1, since hardware_concurrency
// may return 0.
int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

ScanResult scanReportFolder(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop,
                            const std::function<void(size_t)>& listed, const ReportFileHandler& handler) {
    ScanResult result;
    Walker walker(options, stop, result);
    // The whole walk finishes before any read starts, so result.files and walker.localPaths are
    // final and the workers only read them.
    const QByteArray root = walker.start();
    const size_t n = result.files.size();
    // listed runs before any read, which lets scanIntoSlots size its slots before the handler
    // writes records[i].
    if (listed) listed(n);
    if (n == 0) return result;

    // A limit of zero or less means the request files' default limit.
    const qint64 maxBytes = options.maxFileBytes > 0 ? options.maxFileBytes : kDefaultMaxRequestFileBytes;
    // An O_PATH handle of the real root for openat2, or minus one to force the path-based open.
    // When the walk failed, n was 0 and the function has already returned.
    const Fd rootFd(options.confinedOpen ? ::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    // Indexed by file; next hands each index to exactly one worker.
    std::vector<ReadFailure> failures(n, ReadFailure::None);
    std::vector<bool> invalid(n, false);
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};

    // Each worker keeps its own document and buffer and reuses them for every file it takes.
    auto work = [&] {
        pugi::xml_document doc;
        std::vector<char> buffer;
        for (;;) {
            if (stop) {
                stopped = true;
                return;
            }
            // fetch_add gives every index to exactly one thread; an index of n or more means the
            // list is used up.
            const size_t i = next.fetch_add(1);
            if (i >= n) return;
            const ReportFile& file = result.files[i];
            // beforeFile may block (tests hold a scan there), so stop is checked again after it
            // returns.
            if (options.beforeFile) options.beforeFile(file.path);
            if (stop) {
                stopped = true;
                return;
            }
            // Counted before the read, so xmlFiles includes files that fail to read or parse.
            ++counters.xmlFiles;
            failures[i] = readInside(rootFd.fd, root, walker.localPaths[i], maxBytes, buffer);
            if (failures[i] != ReadFailure::None) continue;
            if (parseRequestBuffer(doc, buffer.data(), buffer.size()) != RequestLoad::Ok) {
                invalid[i] = true;
                continue;
            }
            const ReportFileKind kind = classifyReportFile(doc);
            // A file with a foreign root only counts as an XML file and never reaches the handler.
            if (!kind.root) continue;
            count(counters, kind.type);
            handler(i, file, kind);
        }
    };

    // This thread reads, and beside it as many threads of the job pool as are free, up to the
    // number asked for (the report itself runs on the pool).
    const int threads = int(std::min<size_t>(n, size_t(options.threads > 0 ? options.threads : availableProcessors())));
    if (threads <= 1)
        work();
    else
        JobPool::shared().runAlongside(threads - 1, work);
    if (stopped) result.stopped = true;

    // Notes are made after every worker has finished, in index order, so their order does not
    // depend on the threads.
    for (size_t i = 0; i < n; ++i) {
        if (failures[i] != ReadFailure::None)
            result.notes.push_back({QString::fromLatin1(failureText(failures[i])), result.files[i].path});
        else if (invalid[i])
            result.notes.push_back({QStringLiteral("invalid XML file"), result.files[i].path});
    }
    return result;
}

// For example, "folder not found" and "/x" give "Folder not found: /x".
QString folderErrorText(const QString& folderError, const QString& folder) {
    if (folderError.isEmpty()) return {};
    if (folder.isEmpty()) return QStringLiteral("No folder given");
    return folderError.left(1).toUpper() + folderError.mid(1) + QStringLiteral(": ") + folder;
}

// For example, "a\nb\n" trims to "a\nb", which has one line break and becomes "a\r\nb".
QString finishReportText(QString text) {
    text = std::move(text).trimmed();
    // "\r\n" line ends, in one pass (a report can be some million characters).
    const qsizetype lines = text.count(QLatin1Char('\n'));
    if (lines == 0) return text;
    // Exactly sized: each "\n" gains one "\r", so the output is size plus lines characters,
    // written through a raw pointer.
    QString out(text.size() + lines, Qt::Uninitialized);
    QChar* to = out.data();
    for (const QChar c : std::as_const(text)) {
        if (c == u'\n') *to++ = u'\r';
        *to++ = c;
    }
    return out;
}

// For example, "a\tb\nc" becomes "a b c".
QString reportCell(QString value) {
    for (QChar& c : value)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    return value;
}

std::vector<ScanNote> sortedNotes(std::vector<ScanNote> notes) {
    // Stable, so notes on one path keep the order in which they were added; paths compare by
    // QString code units.
    std::stable_sort(notes.begin(), notes.end(), [](const ScanNote& a, const ScanNote& b) { return a.path < b.path; });
    return notes;
}

QString skippedFilesSection(std::vector<ScanNote> notes) {
    if (notes.empty()) return {};
    notes = sortedNotes(std::move(notes));
    // The count on the first line covers every note, including those past the lines shown.
    QString text = QStringLiteral("Skipped files\t%1").arg(notes.size());
    const int shown = std::min<int>(int(notes.size()), kMaxNoteLines);
    for (int i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + notes[size_t(i)].reason + QLatin1Char('\t') + reportCell(notes[size_t(i)].path);
    // For example, 250 notes give 200 lines and "(and 50 more)".
    if (int(notes.size()) > shown) text += QStringLiteral("\n(and %1 more)").arg(int(notes.size()) - shown);
    return text;
}

}  // namespace tamsel::hub
