#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace tarvik::bench {

// A field of this process's /proc status in KiB ("VmRSS", "VmHWM"), or -1 when it is not there.
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

}  // namespace tarvik::bench
