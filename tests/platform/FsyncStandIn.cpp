#include "tests/platform/FsyncStandIn.h"

#include "platform/AtomicWrite.h"
#include "tests/platform/FlockStandIn.h"

#include <dlfcn.h>
#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace tamsel::test {

namespace {

struct FsyncHookState {
    std::mutex mutex;
    std::string folder;  // of the target, as /proc names files; empty while no hook lives
    std::string name;    // of the target
    std::shared_ptr<const std::function<void()>> during;
};

FsyncHookState& fsyncHook() {
    static FsyncHookState state;
    return state;
}

thread_local bool inHook = false;

// The folder part and the name part of a path.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // A bare name counts as being in ".", so "k.reg" splits into "." and "k.reg".
    if (slash == std::string::npos) return {".", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string realFolder(const std::string& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return folder;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The hook for a sync of fd, or nothing.
std::shared_ptr<const std::function<void()>> hookFor(int fd) {
    FsyncHookState& s = fsyncHook();
    std::lock_guard lock(s.mutex);
    // An empty folder means no hook lives. inHook stops a sync made by the callback from calling
    // it again.
    if (s.folder.empty() || inHook) return nullptr;
    const auto [folder, name] = splitPath(fileOfDescriptor(fd));
    return folder == s.folder && atomicWriteTargetName(name) == s.name ? s.during : nullptr;
}

}  // namespace

FsyncHook::FsyncHook(const std::string& target, std::function<void()> during) {
    const auto [folder, name] = splitPath(target);
    FsyncHookState& s = fsyncHook();
    std::lock_guard lock(s.mutex);
    // Resolved because /proc names files by their real path. If the folder cannot be resolved, it
    // is kept as given.
    s.folder = realFolder(folder);
    s.name = name;
    s.during = std::make_shared<const std::function<void()>>(std::move(during));
}

FsyncHook::~FsyncHook() {
    FsyncHookState& s = fsyncHook();
    std::lock_guard lock(s.mutex);
    s.folder.clear();
    s.name.clear();
    s.during.reset();
}

}  // namespace tamsel::test

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    if (const auto during = tamsel::test::hookFor(fd)) {
        tamsel::test::inHook = true;
        (*during)();
        tamsel::test::inHook = false;
    }
    return real(fd);
}
