/*
 * Thin wrappers over POSIX calls: a descriptor owner, a loop that reads a file to its end, and
 * helpers that split a path or make its folders. Close and ReadToEnd hand errno back to the
 * caller, while MakeFolders just stops at a failure.
 */
#include "core/PosixFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

FileDescriptor::~FileDescriptor() {
    Close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int FileDescriptor::Close() {
    if (fd_ < 0) {
        return 0;
    }
    // Release sets fd_ to -1 before the close, so even after a failure the destructor never closes
    // a number that may by then belong to another file.
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
}

void FolderClose::operator()(DIR* folder) const noexcept {
    ::closedir(folder);
}

std::optional<std::string> ReadToEnd(int fd, int& error) {
    error = 0;
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) {
            return data;
        }
        if (n < 0) {
            // A signal came before any data did, so the read is repeated.
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return std::nullopt;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
}

std::string FolderForCalls(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FilePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void MakeFolders(const std::string& folder, mode_t mode) {
    // For "/a/b" this makes "/a", then "/a/b": on the last pass find gives npos and substr takes
    // the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

}  // namespace tarvik
