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
std::size_t idleBytes = 0;  // idle blocks and the unused pages of lent ones, under poolLock
std::size_t usedBytes = 0;  // under poolLock
std::size_t peakBytes = 0;  // under poolLock

void countedLocked(std::size_t added, std::size_t removed) {
    usedBytes = usedBytes + added - std::min(removed, usedBytes + added);
    peakBytes = std::max(peakBytes, usedBytes);
}

void counted(std::size_t added, std::size_t removed) {
    std::lock_guard<std::mutex> g(poolLock);
    countedLocked(added, removed);
}

std::size_t pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// An idle block serves a want of at least four fifths of its size.
bool closeFit(std::size_t capacity, std::size_t want) { return capacity >= want && capacity - want <= capacity / 5; }
std::vector<std::pair<void*, std::size_t>>& idle() {
    static auto* blocks = new std::vector<std::pair<void*, std::size_t>>();  // lives as long as the process
    return *blocks;
}

// An idle block of pages handed to a growing request larger than it asked for: the request
// holds (and counts) only what it asked for, and grows into the rest without a copy or a fresh
// page. The rest stays counted as idle: those pages were resident before the request came.
struct Lent {
    void* block;
    std::size_t real;  // the pages mapped
};
std::vector<Lent>& lent() {
    static auto* blocks = new std::vector<Lent>();  // lives as long as the process
    return *blocks;
}
Lent* lentBlock(void* block) {
    for (Lent& l : lent())
        if (l.block == block) return &l;
    return nullptr;
}
void endLoan(Lent* l) { lent().erase(lent().begin() + (l - lent().data())); }

// Under poolLock: the smallest idle block that holds `want`, whole when it is a close fit, lent
// for a want of pages otherwise; or nullptr. *capacity receives what the taker holds.
void* takeIdleLocked(std::size_t want, std::size_t* capacity) {
    auto& blocks = idle();
    std::size_t best = blocks.size();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].second >= want && (best == blocks.size() || blocks[i].second < blocks[best].second)) best = i;
    if (best == blocks.size()) return nullptr;
    auto [p, cap] = blocks[best];
    const bool lend = !closeFit(cap, want);
    if (lend && !isMapped(want)) return nullptr;
    blocks.erase(blocks.begin() + std::ptrdiff_t(best));
    idleBytes -= cap;
    std::size_t held = cap;
    if (lend) {
        held = pages(want);
        lent().push_back({p, cap});
        idleBytes += cap - held;
    }
    countedLocked(held, 0);
    *capacity = held;
    return p;
}

}  // namespace

void* take(std::size_t* capacity) {
    const std::size_t want = *capacity;
    {
        std::lock_guard<std::mutex> g(poolLock);
        if (void* p = takeIdleLocked(want, capacity)) return p;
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
        std::size_t real = 0;
        {
            std::lock_guard<std::mutex> g(poolLock);
            if (Lent* l = lentBlock(block)) {
                if (l->real >= needed) {  // into pages it already has
                    const std::size_t cap = std::min(l->real, pages(needed));
                    idleBytes -= cap - before;
                    countedLocked(cap, before);
                    *capacity = cap;
                    return block;
                }
                real = l->real;
                idleBytes -= real - before;
                endLoan(l);
            }
        }
        const std::size_t mapped = std::max(real, before);
        const std::size_t cap = pages(needed);
        void* p = ::mremap(block, mapped, cap, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) {
            // Still the caller's block, with all its pages.
            if (real) {
                std::lock_guard<std::mutex> g(poolLock);
                lent().push_back({block, real});
                idleBytes += real - before;
            }
            throw std::bad_alloc();
        }
        *capacity = cap;
        counted(cap, before);
        return p;
    }
    if (isMapped(needed)) {
        std::size_t cap = needed;
        void* p = nullptr;
        {
            std::lock_guard<std::mutex> g(poolLock);
            p = takeIdleLocked(needed, &cap);
            if (p) countedLocked(0, before);
        }
        if (!p) {
            cap = needed;
            p = allocate(&cap);
            counted(cap, before);
        }
        std::memcpy(p, block, *capacity);
        std::free(block);
        *capacity = cap;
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
    {
        std::lock_guard<std::mutex> g(poolLock);
        countedLocked(0, capacity);
        if (isMapped(capacity)) {
            if (Lent* l = lentBlock(block)) {
                idleBytes -= l->real - capacity;
                capacity = l->real;
                endLoan(l);
            }
        }
        if (capacity <= kMaxBlock && idle().size() < kMaxIdle && idleBytes + capacity <= kMaxIdleBytes) {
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
