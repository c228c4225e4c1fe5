// Large request and file buffers kept for the next connection, so that a busy hub does not map,
// zero and unmap megabytes of fresh memory for every upload. At most kMaxIdle blocks of at most
// kMaxBlock bytes, kMaxIdleBytes in all, stay idle (enough for the two blocks each of eight
// photo uploads at once); everything else goes back to the system. A large block grows
// without being copied. An idle block serves a want close to its size; a want of a quarter MiB
// or more with no such block gets the smallest idle block that holds it, but holds and counts
// only what it asked for and grows into the rest without a copy or a fresh page (the rest stays
// counted as idle). So what a request holds stays what it asked for, and a busy hub's uploads
// reuse resident pages.
#pragma once

#include <cstddef>

namespace tamsel::hub::bufferpool {

inline constexpr std::size_t kMaxIdle = 16;
inline constexpr std::size_t kMaxBlock = 32u * 1024 * 1024;
inline constexpr std::size_t kMaxIdleBytes = 128u * 1024 * 1024;

// A block of at least *capacity bytes (uninitialised); *capacity receives its real size.
// Throws std::bad_alloc when memory is short.
void* take(std::size_t* capacity);
// Grows a block taken here (contents kept), as realloc does.
void* grow(void* block, std::size_t* capacity, std::size_t needed);
// Returns a block (nullptr is ignored).
void give(void* block, std::size_t capacity);

// Bytes of the blocks taken and not given back (their capacities), and the most there were
// since the last resetPeak().
std::size_t inUse();
std::size_t peakInUse();
void resetPeak();

}  // namespace tamsel::hub::bufferpool
