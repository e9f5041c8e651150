#pragma once

#include <filesystem>
#include <string>

namespace tarvik::test {

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    // Under `base`: a test that saves thousands of times picks a memory file system there, where
    // the flushes of an atomic replace cost nothing.
    explicit TempFolder(const std::filesystem::path& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // `name` inside the folder; the folder itself, with a trailing slash, for no name.
    std::string Path(const std::string& name = "") const;
    const std::filesystem::path& Folder() const { return path_; }
    // Root's own files refuse nobody nothing, so cases about refused access run as nobody in a
    // child; the folder becomes nobody's so that such a child can work in it.
    bool GiveToNobody() const;

private:
    std::filesystem::path path_;
};

}  // namespace tarvik::test
