/*
 * Reads and writes whole files in binary mode, so the bytes pass unaltered.
 */
#include "tests/support/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik::test {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, which names no folder to create.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace tarvik::test
