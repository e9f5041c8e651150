#pragma once

#include <string>

namespace tarvik::test {

// A file's bytes as they are on disk; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// Replaces the file with `bytes`, making the folders on its way.
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace tarvik::test
