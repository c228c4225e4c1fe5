// Open descriptors and where they lead: the kernel's own record of an opened file's real path,
// and lookups the kernel keeps beneath a folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// "/proc/self/fd/N": the kernel's name for an open descriptor (opening it again through this
// name reopens the very file, also one held with O_PATH).
std::string descriptorLink(int fd);

// The real path of what fd names; empty when it cannot be read.
std::string descriptorRealPath(int fd);

// True when the real path `real` lies below the real folder `root` (not root itself; every
// path but "/" lies below "/"). An empty root holds nothing.
bool realPathBelow(std::string_view real, std::string_view root);

// True when the file fd names lies below the real folder root; false when that cannot be told.
bool descriptorBelow(int fd, std::string_view root);

// openat2(dirfd, relative, flags, resolve): the descriptor, or -1 with errno as the kernel set
// it. A kernel without openat2 (before Linux 5.6) gives ENOSYS, remembered for later calls.
int openBeneath(int dirfd, const char* relative, int flags, std::uint64_t resolve);

// Reading a whole file that must be a regular one: a pipe, a device or a socket is refused
// before anything is read, so that nothing a folder holds can make a reader wait.
enum class RegularRead { Ok, Link, NotRegular, TooLarge, Unreadable };

// Reads the open descriptor fd (opened with O_NONBLOCK) into out, at most maxBytes.
RegularRead readOpenRegularFile(int fd, std::int64_t maxBytes, std::vector<char>& out);

// Opens path without blocking (a link at its end is followed) and reads it as above.
RegularRead readRegularFile(const char* path, std::int64_t maxBytes, std::vector<char>& out);

}  // namespace tamsel
