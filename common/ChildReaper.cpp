#include "common/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>

namespace tamsel {

namespace {

// How often children without a pidfd are looked at.
constexpr int kTurnMs = 200;

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Close-on-exec from the start, so no command run later inherits it.
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

ChildReaper::ChildReaper() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper& ChildReaper::shared() {
    static ChildReaper* reaper = new ChildReaper;
    return *reaper;
}

void ChildReaper::adopt(pid_t pid, std::function<void(int status)> ended) {
    const int pidfd = openPidfd(pid);
    std::lock_guard lock(mutex_);
    children_.push_back({pid, pidfd, std::move(ended)});
    if (running_) {
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
        }
        return;
    }
    running_ = true;
    try {
        std::thread([this] { threadMain(); }).detach();
    } catch (...) {
        // No thread to be had: the child waits (as a zombie once it ends) until the next one
        // adopted starts the thread.
        running_ = false;
    }
}

void ChildReaper::threadMain() {
    std::vector<pollfd> fds;
    std::vector<int> ready;
    // The callers' ends of the children collected in a round, run once the lock is let go.
    std::vector<std::pair<std::function<void(int)>, int>> ends;
    for (;;) {
        bool turns = wakeFd_ < 0;
        fds.clear();
        {
            std::lock_guard lock(mutex_);
            if (children_.empty()) {
                // A child adopted from now on starts a new thread.
                running_ = false;
                return;
            }
            if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
            for (const Child& c : children_) {
                if (c.pidfd >= 0)
                    fds.push_back({c.pidfd, POLLIN, 0});
                else
                    turns = true;
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), turns ? kTurnMs : -1) < 0) continue;  // EINTR
        ready.clear();
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == wakeFd_) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
            } else {
                ready.push_back(p.fd);
            }
        }
        {
            std::lock_guard lock(mutex_);
            std::erase_if(children_, [&](Child& c) {
                if (c.pidfd >= 0 && std::find(ready.begin(), ready.end(), c.pidfd) == ready.end()) return false;
                int status = 0;
                const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
                // Still running, or interrupted: looked at again later. Collected, or not a
                // child to wait for any more (SIGCHLD ignored): done.
                if (r == 0 || (r < 0 && errno == EINTR)) return false;
                if (c.pidfd >= 0) ::close(c.pidfd);
                if (c.ended) ends.emplace_back(std::move(c.ended), r == c.pid ? status : -1);
                return true;
            });
        }
        for (auto& [ended, status] : ends) ended(status);
        ends.clear();
    }
}

}  // namespace tamsel
