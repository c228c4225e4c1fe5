#include "platform/Descriptors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamsel {

namespace {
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

}  // namespace tamsel
