#include "core/FileIdentity.h"

#include <sys/stat.h>

namespace tarvik {
namespace {

FileIdentity FromStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? FromStat(st) : FileIdentity{};
}

FileIdentity IdentityOfOpenFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? FromStat(st) : FileIdentity{};
}

}  // namespace tarvik
