#include "hub/server/BufferPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace tamsel::hub::bufferpool {

namespace {

// Blocks from this size on are pages mapped for them alone: a block that grows (a bare JSON
// upload tells its size only at its end) is moved by the page tables instead of being copied.
constexpr std::size_t kMapped = 256 * 1024;
constexpr std::size_t kPage = 4096;

bool isMapped(std::size_t capacity) { return capacity >= kMapped; }

void* allocate(std::size_t* capacity) {
    if (isMapped(*capacity)) {
        const std::size_t cap = (*capacity + kPage - 1) / kPage * kPage;
        void* p = ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        *capacity = cap;
        return p;
    }
    void* p = std::malloc(*capacity);
    if (!p) throw std::bad_alloc();
    return p;
}

void release(void* block, std::size_t capacity) {
    if (isMapped(capacity))
        ::munmap(block, capacity);
    else
        std::free(block);
}

std::mutex poolLock;
std::size_t idleBytes = 0;
std::size_t usedBytes = 0;   // under poolLock
std::size_t peakBytes = 0;   // under poolLock

void counted(std::size_t added, std::size_t removed) {
    std::lock_guard<std::mutex> g(poolLock);
    usedBytes = usedBytes + added - std::min(removed, usedBytes + added);
    peakBytes = std::max(peakBytes, usedBytes);
}

// An idle block serves a want of at least four fifths of its size.
bool closeFit(std::size_t capacity, std::size_t want) {
    return capacity >= want && capacity - want <= capacity / 5;
}
std::vector<std::pair<void*, std::size_t>>& idle() {
    static auto* blocks = new std::vector<std::pair<void*, std::size_t>>();  // lives as long as the process
    return *blocks;
}

}  // namespace

void* take(std::size_t* capacity) {
    const std::size_t want = *capacity;
    {
        std::lock_guard<std::mutex> g(poolLock);
        auto& blocks = idle();
        std::size_t best = blocks.size();
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (closeFit(blocks[i].second, want) && (best == blocks.size() || blocks[i].second < blocks[best].second))
                best = i;
        if (best < blocks.size()) {
            auto [p, cap] = blocks[best];
            blocks.erase(blocks.begin() + std::ptrdiff_t(best));
            idleBytes -= cap;
            usedBytes += cap;
            peakBytes = std::max(peakBytes, usedBytes);
            *capacity = cap;
            return p;
        }
    }
    std::size_t cap = want;
    void* p = allocate(&cap);
    counted(cap, 0);
    *capacity = cap;
    return p;
}

void* grow(void* block, std::size_t* capacity, std::size_t needed) {
    if (!block) {
        std::size_t cap = needed;
        void* p = take(&cap);
        *capacity = cap;
        return p;
    }
    if (*capacity >= needed) return block;
    const std::size_t before = *capacity;
    if (isMapped(*capacity)) {
        const std::size_t cap = (needed + kPage - 1) / kPage * kPage;
        void* p = ::mremap(block, *capacity, cap, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        *capacity = cap;
        counted(cap, before);
        return p;
    }
    if (isMapped(needed)) {
        std::size_t cap = needed;
        void* p = allocate(&cap);
        std::memcpy(p, block, *capacity);
        std::free(block);
        *capacity = cap;
        counted(cap, before);
        return p;
    }
    void* p = std::realloc(block, needed);
    if (!p) throw std::bad_alloc();
    *capacity = needed;
    counted(needed, before);
    return p;
}

void give(void* block, std::size_t capacity) {
    if (!block) return;
    counted(0, capacity);
    if (capacity <= kMaxBlock) {
        std::lock_guard<std::mutex> g(poolLock);
        if (idle().size() < kMaxIdle && idleBytes + capacity <= kMaxIdleBytes) {
            idle().emplace_back(block, capacity);
            idleBytes += capacity;
            return;
        }
    }
    release(block, capacity);
}

std::size_t inUse() {
    std::lock_guard<std::mutex> g(poolLock);
    return usedBytes;
}

std::size_t peakInUse() {
    std::lock_guard<std::mutex> g(poolLock);
    return peakBytes;
}

void resetPeak() {
    std::lock_guard<std::mutex> g(poolLock);
    peakBytes = usedBytes;
}

}  // namespace tamsel::hub::bufferpool
