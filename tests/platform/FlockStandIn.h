// The file locks this test program takes, as the places it may run in would give them: its own
// flock (FlockStandIn.cpp), which every part of the program calls in place of the C library's,
// hands each call on to the C library unless a FlockFault lives, and notes the calls made while
// one does.
#pragma once

#include <string>
#include <vector>

namespace tamsel::test {

// The path of the file fd is open on (as /proc names it), or "".
std::string fileOfDescriptor(int fd);

// While it lives, flock fails with `error` (0: locks as the C library does) for the first
// `times` calls that take a lock (-1: every one); letting go always works.
class FlockFault {
public:
    explicit FlockFault(int error, int times = -1);
    ~FlockFault();
    FlockFault(const FlockFault&) = delete;
    FlockFault& operator=(const FlockFault&) = delete;

    struct Call {
        std::string file;  // the path of the file the descriptor is open on
        int operation = 0;
        int result = 0;
    };
    // The calls made since the fault began.
    std::vector<Call> calls() const;
};

}  // namespace tamsel::test
