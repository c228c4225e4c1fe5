#include "hub/server/BufferPool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tamsel::hub::bufferpool {

namespace {
std::mutex poolLock;
std::size_t idleBytes = 0;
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
            if (best == blocks.size() || blocks[i].second > blocks[best].second) best = i;
        if (best < blocks.size()) {
            auto [p, cap] = blocks[best];
            blocks.erase(blocks.begin() + std::ptrdiff_t(best));
            idleBytes -= cap;
            if (cap >= want) {
                *capacity = cap;
                return p;
            }
            std::free(p);
        }
    }
    void* p = std::malloc(want);
    if (!p) throw std::bad_alloc();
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
    void* p = std::realloc(block, needed);
    if (!p) throw std::bad_alloc();
    *capacity = needed;
    return p;
}

void give(void* block, std::size_t capacity) {
    if (!block) return;
    if (capacity <= kMaxBlock) {
        std::lock_guard<std::mutex> g(poolLock);
        if (idle().size() < kMaxIdle && idleBytes + capacity <= kMaxIdleBytes) {
            idle().emplace_back(block, capacity);
            idleBytes += capacity;
            return;
        }
    }
    std::free(block);
}

}  // namespace tamsel::hub::bufferpool
