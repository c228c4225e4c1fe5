#include "tests/platform/FlockStandIn.h"

#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>

namespace tamsel::test {

namespace {

struct FlockStandInState {
    std::mutex mutex;
    bool active = false;
    int error = 0;
    // -1 never reaches 0, because only positive counts go down, so every lock call fails.
    int times = -1;
    std::vector<FlockFault::Call> calls;
};

FlockStandInState& flockStandIn() {
    static FlockStandInState state;
    return state;
}

}  // namespace

std::string fileOfDescriptor(int fd) {
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string();
}

FlockFault::FlockFault(int error, int times) {
    FlockStandInState& s = flockStandIn();
    std::lock_guard lock(s.mutex);
    s.active = true;
    s.error = error;
    s.times = times;
    s.calls.clear();
}

FlockFault::~FlockFault() {
    FlockStandInState& s = flockStandIn();
    std::lock_guard lock(s.mutex);
    s.active = false;
    s.calls.clear();
}

std::vector<FlockFault::Call> FlockFault::calls() const {
    FlockStandInState& s = flockStandIn();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

}  // namespace tamsel::test

extern "C" int flock(int fd, int operation) noexcept {
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    tamsel::test::FlockStandInState& s = tamsel::test::flockStandIn();
    bool active = false;
    bool fails = false;
    int error = 0;
    {
        std::lock_guard lock(s.mutex);
        active = s.active;
        // A call with LOCK_UN set never fails, and error 0 fails nothing. With times 2, the first
        // two lock calls fail and the third reaches the C library.
        fails = s.error != 0 && s.times != 0 && !(operation & LOCK_UN);
        if (fails && s.times > 0) --s.times;
        error = s.error;
    }
    if (!active) return real(fd, operation);
    // The C library's call is made outside the stand-in's mutex: it may wait for the lock.
    const int result = fails ? -1 : real(fd, operation);
    // errno is saved before the mutex and readlink run and is put back at the end, so the caller
    // sees its own call's error.
    if (!fails) error = errno;
    std::lock_guard lock(s.mutex);
    if (s.active) s.calls.push_back({tamsel::test::fileOfDescriptor(fd), operation, result});
    errno = error;
    return result;
}
