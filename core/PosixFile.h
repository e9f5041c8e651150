#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

// Small pieces of POSIX file handling that every layer below ui/ shares.
namespace tarvik {

// Owns an open file descriptor and closes it once, also when what reads it throws.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    // Closes now and gives close's errno (0 when it worked): a write is only sure once the
    // close has said so.
    int Close();

private:
    int fd_;
};

// Owns a folder opened for reading its entries (opendir) and closes it once.
struct FolderClose {
    void operator()(DIR* folder) const noexcept;
};
using OpenFolder = std::unique_ptr<DIR, FolderClose>;

// The rest of an open file, read to its end; nothing, with errno in `error`, when a read fails.
std::optional<std::string> ReadToEnd(int fd, int& error);

// The folder to hand to system calls for a file at `path`: "." for a bare name, "/" for a file
// in the root folder.
std::string FolderForCalls(const std::string& path);

// The text after the last "/" of `path`, or the whole path when it has none.
std::string FilePart(const std::string& path);

// Makes every missing folder on the way to `folder` (an absolute path) with `mode`. Failures are
// left to the caller's next step on the folder, which reports them.
void MakeFolders(const std::string& folder, mode_t mode);

}  // namespace tarvik
