// The syncs this test program makes, as a slow disk or a share that stopped answering would make
// them: its own fsync (FsyncStandIn.cpp), which every part of the program calls in place of the C
// library's, hands each call on to the C library, after the hook of a FsyncHook for the file.
#pragma once

#include <functional>
#include <string>

namespace tamsel::test {

// While it lives, each fsync of a new file that an atomic write to `target` makes
// (platform/AtomicWrite.h; the folder of target must exist) first calls `during` on the thread
// that syncs, outside the stand-in's lock; the syncs made inside `during` go on at once.
class FsyncHook {
public:
    FsyncHook(const std::string& target, std::function<void()> during);
    ~FsyncHook();
    FsyncHook(const FsyncHook&) = delete;
    FsyncHook& operator=(const FsyncHook&) = delete;
};

}  // namespace tamsel::test
