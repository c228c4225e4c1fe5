// Memory figures of the running benchmark, read from /proc/self/status.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tamsel::bench {

// A figure of /proc/self/status ("VmHWM:", "VmRSS:", ...) in MB; -1 when it cannot be read.
inline double processStatusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    const size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0) return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    return -1;
}

// The peak resident memory since the start or the last resetPeakMemory(), in MB.
inline double peakMemoryMb() { return processStatusMb("VmHWM:"); }

// The resident memory now, in MB.
inline double residentMemoryMb() { return processStatusMb("VmRSS:"); }

// Starts the peak count afresh from what is resident now (so what a run made beforehand, or an
// earlier run, stays out of the next figure).
inline void resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}  // namespace tamsel::bench
