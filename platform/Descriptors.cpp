/*
 * Finds where an open descriptor leads through /proc/self/fd, tells whether a real path lies below
 * a folder, opens paths beneath a folder with openat2, and reads whole regular files up to a size
 * limit. descriptorBelow chains descriptorRealPath and realPathBelow; openBeneath shares one
 * process-wide flag that remembers a kernel without openat2.
 */
#include "platform/Descriptors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamsel {

namespace {
// Cleared after the first ENOSYS, so later calls fail at once without entering the kernel.
std::atomic<bool> haveOpenat2{true};
}  // namespace

std::string descriptorLink(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return link;
}

std::string descriptorRealPath(int fd) {
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(descriptorLink(fd).c_str(), target, PATH_MAX);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

bool realPathBelow(std::string_view real, std::string_view root) {
    if (root.empty()) return false;
    if (root == "/") return real.size() > 1 && real.front() == '/';
    // Example: root "/a" holds "/a/b" but neither "/ab" nor "/a" itself; the test on the character
    // after root keeps sibling names that share the prefix out.
    return real.size() > root.size() && real.substr(0, root.size()) == root && real[root.size()] == '/';
}

bool descriptorBelow(int fd, std::string_view root) {
    const std::string real = descriptorRealPath(fd);
    return !real.empty() && realPathBelow(real, root);
}

int openBeneath(int dirfd, const char* relative, int flags, std::uint64_t resolve) {
    if (!haveOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = std::uint64_t(flags);
    how.resolve = resolve;
    const long fd = ::syscall(SYS_openat2, dirfd, relative, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) haveOpenat2 = false;
    return int(fd);
}

RegularRead readOpenRegularFile(int fd, std::int64_t maxBytes, std::vector<char>& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return RegularRead::Unreadable;
    if (!S_ISREG(st.st_mode)) return RegularRead::NotRegular;
    if (st.st_size > maxBytes) return RegularRead::TooLarge;

    // One byte more than the reported size, so a full buffer reveals growth: a 10-byte file reads
    // 10 bytes into 11 and stops short.
    out.resize(size_t(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (std::int64_t(out.size()) > maxBytes) return RegularRead::TooLarge;  // it grew while read
            out.resize(out.size() * 2);
        }
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return RegularRead::Unreadable;
        }
        if (r == 0) break;
        got += size_t(r);
        if (got < out.size()) break;  // a regular file reads short only at its end
    }
    // Doubling can read past maxBytes: with maxBytes 15, a file grown to 18 bytes fills 11, reads
    // 7 more into 22, and is refused here.
    if (std::int64_t(got) > maxBytes) return RegularRead::TooLarge;
    out.resize(got);
    return RegularRead::Ok;
}

RegularRead readRegularFile(const char* path, std::int64_t maxBytes, std::vector<char>& out) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? RegularRead::Link : RegularRead::Unreadable;
    const RegularRead r = readOpenRegularFile(fd, maxBytes, out);
    ::close(fd);
    return r;
}

}  // namespace tamsel
