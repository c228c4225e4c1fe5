#include "platform/AtomicWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace tamsel {

namespace {

constexpr std::string_view kTempSuffix = ".tamsel-tmp";
constexpr std::size_t kMaxNameBytes = 200;  // of the target's name inside the temporary name

bool isRandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The process's umask, read without changing it (umask() itself would change it for a moment
// under other threads that create files).
mode_t processUmask() {
    static const mode_t mask = [] {
        mode_t m = 022;
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "Umask:", 6) == 0) {
                    m = mode_t(std::strtoul(line + 6, nullptr, 8)) & 0777;
                    break;
                }
            std::fclose(f);
        }
        return m;
    }();
    return mask;
}

// The file a link leads to (a link to a file that does not exist yet: where it points).
std::string resolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    std::string target(std::size_t(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return path;
    target.resize(std::size_t(n));
    const std::size_t slash = path.find_last_of('/');
    return target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

// The first bytes of name, at most kMaxNameBytes, not cutting a UTF-8 sequence apart.
std::string cutName(const std::string& name) {
    if (name.size() <= kMaxNameBytes) return name;
    std::size_t n = kMaxNameBytes;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// Removes name in the folder dfd when it is a temporary file (of any name) that no writer holds:
// our own regular file whose lock can be taken, still under the same name.
bool removeIfStale(int dfd, const char* name) {
    const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    struct stat now {};
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                       now.st_ino == st.st_ino && now.st_dev == st.st_dev;
    const bool removed = stale && ::unlinkat(dfd, name, 0) == 0;
    ::close(fd);
    return removed;
}

int removeStaleBelow(int dfd, const std::function<bool()>& keepGoing) {
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return 0;
    }
    int count = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (keepGoing && !keepGoing()) break;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (isAtomicWriteTempName(name)) {
            if (removeIfStale(dfd, e->d_name)) ++count;
            continue;
        }
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
        const int sub = ::openat(dfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) count += removeStaleBelow(sub, keepGoing);
    }
    ::closedir(dir);
    return count;
}

// Removes the temporary files of this form in folder that no writer holds any more: left by
// a process that ended between writing and renaming. Each folder is looked at once per process
// (such files come only from processes that ended; this one removes its own on failure).
void removeStaleTemps(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        std::lock_guard lock(mutex);
        if (!seen.insert(folder).second) return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir))
        if (isAtomicWriteTempName(e->d_name)) removeIfStale(dfd, e->d_name);
    ::closedir(dir);
}

// True while path names the file st describes (a cleaner may have removed it since it was made).
bool namesFile(const std::string& path, const struct stat& st) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

bool isAtomicWriteTempName(std::string_view name) {
    // "." + name + "." + six letters or digits + suffix
    const std::size_t fixed = 1 + 1 + 6 + kTempSuffix.size();
    if (name.size() <= fixed || name[0] != '.' || !name.ends_with(kTempSuffix)) return false;
    const std::size_t random = name.size() - kTempSuffix.size() - 6;
    if (name[random - 1] != '.') return false;
    for (std::size_t i = random; i < random + 6; ++i)
        if (!isRandomChar(name[i])) return false;
    return true;
}

std::string atomicWriteTargetName(std::string_view name) {
    if (!isAtomicWriteTempName(name)) return {};
    return std::string(name.substr(1, name.size() - kTempSuffix.size() - 7 - 1));
}

bool removeStaleAtomicWriteTemp(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!isAtomicWriteTempName(name)) return false;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    const bool removed = removeIfStale(dfd, name.c_str());
    ::close(dfd);
    return removed;
}

int removeStaleAtomicWriteTemps(const std::string& folder, const std::function<bool()>& keepGoing) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dfd < 0 ? 0 : removeStaleBelow(dfd, keepGoing);
}

bool writeFileAtomicallyRaw(const std::string& path, const char* data, std::size_t size,
                            const AtomicWriteOptions& options, std::string* error) {
    auto fail = [error](int err) {
        if (error) *error = std::strerror(err);
        return false;
    };
    const std::string target = resolveLink(path);
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return fail(EISDIR);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && options.refuseReadOnly && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return fail(EACCES);
    const mode_t mode = options.mode >= 0               ? mode_t(options.mode) & 07777
                        : exists && S_ISREG(st.st_mode) ? st.st_mode & 07777
                                                        : 0666 & ~processUmask();

    removeStaleTemps(folder);

    // mkostemps makes the file owner-only. The lock tells cleaners in other processes that the
    // file is being written; one that took the file between its making and the lock removes it,
    // and the next name is tried. A name given up is removed here too (while it still names the
    // file made for it), so no attempt leaves a temporary file behind.
    //
    // A file system that takes no lock at all (a share: ENOLCK, EOPNOTSUPP, or EBADF and EINVAL
    // where locks are emulated) has the file written without one; otherwise nothing could ever
    // be saved there. Cleaners whose lock fails there too take nothing for stale. What it costs:
    // a cleaner in another process whose lock does work on that folder (another machine's mount
    // of the share, say) could remove the file while it is being written; the rename then fails,
    // and with it the write, cleanly: the target is never touched.
    const std::string prefix =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + cutName(name);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = prefix + ".XXXXXX" + std::string(kTempSuffix);
        fd = ::mkostemps(temp.data(), int(kTempSuffix.size()), O_CLOEXEC);
        if (fd < 0) return fail(errno);
        int locked;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        const bool taken = locked != 0 && errno == EWOULDBLOCK;  // by a cleaner
        struct stat mine {};
        const bool made = ::fstat(fd, &mine) == 0;
        const bool named = made && namesFile(temp, mine);
        if (!taken && named) break;
        if (named || !made) ::unlink(temp.c_str());
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return fail(EAGAIN);

    bool ok = writeAll(fd, data, size);
    int saved = errno;
    if (ok && options.sync && ::fsync(fd) != 0) ok = false, saved = errno;
    if (ok && ::fchmod(fd, mode) != 0) ok = false, saved = errno;
    if (ok && options.beforeReplace && !options.beforeReplace(fd)) ok = false, saved = ECANCELED;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, saved = errno;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);  // only now: the lock keeps cleaners away until the temporary name is gone
    return ok ? true : fail(saved);
}

}  // namespace tamsel
