#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// What tells one state of a file from another without reading it: the same device, inode, size
// and modification time (to the nanosecond) mean the file was not replaced or rewritten in
// between, as far as the file system can tell.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The file `path` names, through symbolic links; `exists` is false when it cannot be looked at.
FileIdentity IdentityOf(const std::string& path);

// The open file `fd`; `exists` is false when fstat fails.
FileIdentity IdentityOfOpenFile(int fd);

}  // namespace tarvik
