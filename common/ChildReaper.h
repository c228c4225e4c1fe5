// Collects the exit of the child processes that nobody waits for (a command run without
// waiting, such as the hub's command on every downloaded file), so that none stays behind as a
// zombie. One thread serves every such child of the program: it waits in poll() on a pidfd of
// each (or, where the kernel gives none, looks at them about five times a second) and collects
// each exit with waitpid on that child's own pid, never on "any child", so the children that
// other code waits for (QProcess, CUPS, a test's own) keep their exit status. The thread runs
// only while it has children to wait for, and a command that never ends holds no more than its
// pid and one descriptor.
//
//   pid_t pid; posix_spawn(&pid, ...);
//   ChildReaper::shared().adopt(pid);      // nobody else may wait for pid from here on
//
// A caller that wants to hear how the child ended passes ended: it runs on the reaper's thread
// once the exit is collected (bring what it finds to the window with postToGui).
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <vector>

namespace tamsel {

class ChildReaper {
public:
    // The program's reaper. It is never torn down.
    static ChildReaper& shared();

    // Takes pid, a child of this process, and collects its exit once it ends. ended, when
    // given, then runs on the reaper's thread with the child's wait status as waitpid gives it
    // (WIFEXITED, WEXITSTATUS...), or with -1 when the exit could not be collected (SIGCHLD
    // ignored: the system collected it).
    void adopt(pid_t pid, std::function<void(int status)> ended = {});

private:
    ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;
    void threadMain();

    struct Child {
        pid_t pid;
        int pidfd;  // -1: none to be had, looked at in turns
        std::function<void(int status)> ended;
    };
    std::mutex mutex_;
    std::vector<Child> children_;
    bool running_ = false;
    int wakeFd_ = -1;  // an eventfd: a new child for the running thread
};

}  // namespace tamsel
