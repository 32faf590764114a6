#pragma once
// The process's peak resident memory so far, as the kernel counts it
// (VmHWM); 0 where it cannot be read.

#include <cstdint>
#include <fstream>
#include <string>

namespace bench {

inline std::uint64_t high_water_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace bench
