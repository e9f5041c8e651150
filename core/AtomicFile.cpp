#include "core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tarvik {
namespace {

// Linux gives up on link chains longer than this; so do we.
constexpr int kMaxLinkDepth = 40;

std::string DirName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links in the last component, so that the file a link names is
// replaced and the link itself stays. A dangling link resolves to the path it names, which is
// then created, as writing through the link would.
int ResolveLinks(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st;
        if (lstat(resolved.c_str(), &st) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(resolved.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= target.size())
            continue;  // link changed meanwhile
        target.resize(static_cast<std::size_t>(n));
        resolved =
            (!target.empty() && target[0] == '/') ? target : DirName(resolved) + "/" + target;
    }
    return ELOOP;
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int SyncFd(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A name in the target's folder that no other writer picks: O_EXCL settles any clash.
int CreateTemp(const std::string& target, std::string& tempPath) {
    static unsigned counter = 0;
    const std::string dir = DirName(target);
    const std::string base = BaseName(target).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%x.%x.%llx.tmp", static_cast<unsigned>(getpid()),
                      ++counter, static_cast<unsigned long long>(ticks) & 0xFFFFFFull);
        tempPath = dir + "/." + base + suffix;
        const int fd =
            open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The rename alone would replace a file we may not write, so ask the file itself first.
int CheckWritable(const std::string& target, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

// Owner first: chown clears set-id bits that the mode then puts back. A group or owner this
// process may not give away is left as it falls; the permission bits are what the user set.
int CopyOwnerAndMode(int fd, const struct stat& st) {
    struct stat mine;
    if (fstat(fd, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)) {
        (void)fchown(fd, st.st_uid, st.st_gid);
    }
    return fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

int SyncFolder(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = SyncFd(fd);
    close(fd);
    // Some file systems cannot flush a folder at all; the rename has happened regardless.
    if (err == EINVAL)
        err = 0;
    return err;
}

// The sink keeps the first failure, so a producer that goes on writing after it cannot turn a
// failed save into a success.
int WriteTemp(int fd, const std::function<int(const ContentSink&)>& producer,
              const std::optional<struct stat>& old) {
    int err = old ? CopyOwnerAndMode(fd, *old) : 0;
    if (err != 0)
        return err;
    int sinkErr = 0;
    const ContentSink sink = [fd, &sinkErr](std::string_view piece) {
        if (sinkErr == 0)
            sinkErr = WriteAll(fd, piece);
        return sinkErr;
    };
    err = producer(sink);
    if (err == 0)
        err = sinkErr;
    if (err == 0)
        err = SyncFd(fd);
    return err;
}

// A save that was killed before its rename leaves its temporary behind. Its name carries the
// saving process's id; once that process is gone, nothing can still be writing the file.
void RemoveStaleTemps(const std::string& target) {
    const std::string dir = DirName(target);
    std::string prefix = ".";
    prefix.append(BaseName(target), 0, 200).append(".");
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - 4) != ".tmp")
            continue;
        char* end = nullptr;
        const std::string digits(name.substr(prefix.size()));
        const unsigned long pid = std::strtoul(digits.c_str(), &end, 16);
        if (end == digits.c_str() || *end != '.' || pid == 0 ||
            pid == static_cast<unsigned long>(getpid()))
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

}  // namespace

int ReplaceFileContents(const std::string& path, std::string_view data) {
    return ReplaceFileStreamed(path, [data](const ContentSink& sink) { return sink(data); });
}

int ReplaceFileStreamed(const std::string& path,
                        const std::function<int(const ContentSink&)>& producer) {
    std::string target;
    if (int err = ResolveLinks(path, target); err != 0)
        return err;

    std::optional<struct stat> old;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (int err = CheckWritable(target, st); err != 0)
            return err;
        old = st;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string temp;
    const int fd = CreateTemp(target, temp);
    if (fd < 0)
        return errno;

    int err = 0;
    try {
        err = WriteTemp(fd, producer, old);
    } catch (...) {
        // A producer that throws abandons the save like one that fails.
        close(fd);
        unlink(temp.c_str());
        throw;
    }
    // After EINTR the descriptor is gone all the same and the data was already flushed.
    if (close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err == 0 && rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        unlink(temp.c_str());
        return err;
    }
    RemoveStaleTemps(target);
    return SyncFolder(DirName(target));
}

}  // namespace tarvik
