#pragma once

#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace tarvik::test {

// A settings file of its own in a fresh folder, so no test reads or writes the real one.
class TempSettings {
public:
    explicit TempSettings(const std::string& iniText) : path_(WriteFile("tarvik.ini", iniText)) {}
    const std::string& Path() const { return path_; }
    // Writes `bytes` to `name` inside the folder and gives the file's full path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string file = folder_.Path(name);
        WriteBytes(file, bytes);
        return file;
    }

private:
    TempFolder folder_;
    std::string path_;
};

}  // namespace tarvik::test
