#include "core/AtomicFile.h"

#include "core/PosixFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

namespace tarvik {
namespace {

// Linux gives up on link chains longer than this; so do we.
constexpr int kMaxLinkDepth = 40;
// Room for the rest of a temporary name within the 255 bytes a name may have.
constexpr std::size_t kMaxBaseInTempName = 120;
constexpr std::size_t kMaxHostInTempName = 64;
constexpr int kHexDigitsInTempName = 8;
// A save's temporary older than this whose process is gone was left by a killed save.
constexpr std::time_t kStaleTempAge = 60;
// How much written data waits before the disk is set to work on it: large enough for few calls,
// small enough that the disk starts early.
constexpr std::int64_t kWritebackStep = 8 << 20;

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
        resolved = (!target.empty() && target[0] == '/') ? target
                                                         : FolderForCalls(resolved) + "/" + target;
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

// The host part of temporary names: the host name with anything but letters, digits, "-" and "_"
// made "_", so that it can neither hold a "/" nor be taken for the name's other parts.
std::string HostTag() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "_";
    std::string tag(host, std::min(std::char_traits<char>::length(host), kMaxHostInTempName));
    for (char& c : tag) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    return tag;
}

std::string TempPrefix(const std::string& target) {
    return "." + FilePart(target).substr(0, kMaxBaseInTempName) + std::string(kTempTag);
}

// A name in the target's folder that no other writer picks: O_EXCL settles any clash.
int CreateTemp(const std::string& target, std::string& tempPath) {
    static unsigned counter = 0;
    const std::string start = FolderForCalls(target) + "/" + TempPrefix(target) + HostTag() + "." +
                              std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x",
                      static_cast<unsigned>(ticks) ^ (++counter * 0x9E3779B9u));
        tempPath = start + hex + ".tmp";
        const int fd =
            open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether `rest` (a temporary name after its prefix) is "<host>.<pid>.<8 hex>.tmp" with this
// host; gives the process id.
bool ParseTempRest(std::string_view rest, const std::string& host, pid_t& pid) {
    constexpr std::string_view kSuffix = ".tmp";
    if (rest.size() <= host.size() + 1 || !rest.starts_with(host) || rest[host.size()] != '.' ||
        !rest.ends_with(kSuffix))
        return false;
    rest = rest.substr(host.size() + 1, rest.size() - host.size() - 1 - kSuffix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 9 || rest[0] == '0')
        return false;
    const std::string_view digits = rest.substr(0, dot);
    const std::string_view hex = rest.substr(dot + 1);
    if (hex.size() != kHexDigitsInTempName)
        return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pid = static_cast<pid_t>(value);
    return value > 0;
}

// Removes what killed saves of this target left on this host. A save that is still running, or
// one from another machine sharing the folder, keeps its file.
void RemoveStaleTemps(const std::string& target) {
    const std::string prefix = TempPrefix(target);
    const std::string host = HostTag();
    DIR* folder = opendir(FolderForCalls(target).c_str());
    if (folder == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        pid_t pid = 0;
        if (!name.starts_with(prefix) || !ParseTempRest(name.substr(prefix.size()), host, pid) ||
            pid == getpid())
            continue;
        struct stat st;
        if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || now - st.st_mtim.tv_sec < kStaleTempAge)
            continue;
        if (kill(pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

// Only a regular file with a write permission bit is written. The bits are checked by hand
// because root's open would ignore them; a file nobody may write was made read-only on purpose.
int CheckTarget(const std::string& target, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
        return EACCES;
    const FileDescriptor file(open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return file.IsOpen() ? 0 : errno;
}

// Gives the temporary the target's owner, group and permission bits, and tells whether that
// worked. Owner first: chown clears set-id bits that the mode then puts back.
bool TakeOverOwnerAndMode(int fd, const struct stat& st) {
    struct stat mine;
    if (fstat(fd, &mine) != 0)
        return false;
    if (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)
        (void)fchown(fd, st.st_uid, st.st_gid);
    (void)fchmod(fd, st.st_mode & 07777);
    if (fstat(fd, &mine) != 0)
        return false;
    return mine.st_uid == st.st_uid && mine.st_gid == st.st_gid &&
           (mine.st_mode & 07777) == (st.st_mode & 07777);
}

int SyncFolder(const std::string& dir) {
    const FileDescriptor folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return errno;
    int err = SyncFd(folder.Get());
    // Some file systems cannot flush a folder at all; the rename has happened regardless.
    if (err == EINVAL)
        err = 0;
    return err;
}

// Sets the disk to work on bytes already written while later ones are still being produced, so
// that the closing fsync waits for the last stretch rather than for the whole file. Only a hint:
// it waits for nothing and leaves any write error to that fsync, which flushes either way.
void StartWriteback(int fd, std::int64_t from, std::int64_t length) {
#ifdef __linux__
    (void)sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)length;
#endif
}

// Runs the producer with a sink writing to `fd`. The sink keeps the first failure, so a producer
// that goes on writing after it cannot turn a failed save into a success.
int Produce(int fd, const std::function<int(const ContentSink&)>& producer, std::int64_t& total) {
    int sinkErr = 0;
    total = 0;
    std::int64_t started = 0;  // bytes handed to the disk so far
    const ContentSink sink = [fd, &sinkErr, &total, &started](std::string_view piece) {
        if (sinkErr != 0)
            return sinkErr;
        sinkErr = WriteAll(fd, piece);
        if (sinkErr == 0) {
            total += static_cast<std::int64_t>(piece.size());
            if (total - started >= kWritebackStep) {
                StartWriteback(fd, started, total - started);
                started = total;
            }
        }
        return sinkErr;
    };
    const int err = producer(sink);
    return err != 0 ? err : sinkErr;
}

// The rename route: the temporary `fd` at `temp` is filled, flushed and renamed over `target`.
int WriteByRename(const std::string& target, const std::string& temp, int fd,
                  const std::function<int(const ContentSink&)>& producer, FileIdentity* written) {
    int err = 0;
    try {
        std::int64_t total = 0;
        err = Produce(fd, producer, total);
    } catch (...) {
        // A producer that throws abandons the save like one that fails.
        close(fd);
        unlink(temp.c_str());
        throw;
    }
    if (err == 0)
        err = SyncFd(fd);
    const FileIdentity identity = IdentityOfOpenFile(fd);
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
    err = SyncFolder(FolderForCalls(target));
    if (err == 0 && written != nullptr)
        *written = identity;
    return err;
}

int ReadOldBytes(int fd, std::string& old) {
    old.clear();
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        old.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

// Puts the file back as it was before a failed in-place write: bytes, length and modification
// time. Best effort: there is nothing further to fall back on.
void RestoreInPlace(int fd, const std::string& old, const struct stat& before) {
    std::string_view rest = old;
    for (off_t at = 0; !rest.empty();) {
        const ssize_t n = pwrite(fd, rest.data(), rest.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    (void)ftruncate(fd, static_cast<off_t>(old.size()));
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    (void)futimens(fd, times);
    (void)SyncFd(fd);
}

// The in-place route, for a file a rename would change: owner, group, mode and links stay as they
// are because the file itself is rewritten.
int WriteInPlace(const std::string& target, const std::function<int(const ContentSink&)>& producer,
                 FileIdentity* written) {
    const int fd = open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat before;
    int err = fstat(fd, &before) != 0 ? errno : 0;
    // The name may have been given to something else since it was looked at.
    if (err == 0 && !S_ISREG(before.st_mode))
        err = EACCES;
    if (err != 0) {
        close(fd);
        return err;
    }
    std::string old;
    err = ReadOldBytes(fd, old);
    if (err == 0 && lseek(fd, 0, SEEK_SET) != 0)
        err = errno;
    if (err != 0) {
        close(fd);
        return err;
    }
    std::int64_t total = 0;
    try {
        err = Produce(fd, producer, total);
    } catch (...) {
        RestoreInPlace(fd, old, before);
        close(fd);
        throw;
    }
    if (err == 0 && ftruncate(fd, static_cast<off_t>(total)) != 0)
        err = errno;
    if (err == 0)
        err = SyncFd(fd);
    if (err != 0) {
        RestoreInPlace(fd, old, before);
        close(fd);
        return err;
    }
    if (written != nullptr)
        *written = IdentityOfOpenFile(fd);
    close(fd);
    return 0;
}

}  // namespace

int ReplaceFileContents(const std::string& path, std::string_view data, FileIdentity* written) {
    return ReplaceFileStreamed(
        path, [data](const ContentSink& sink) { return sink(data); }, written);
}

int ReplaceFileStreamed(const std::string& path,
                        const std::function<int(const ContentSink&)>& producer,
                        FileIdentity* written) {
    std::string target;
    if (int err = ResolveLinks(path, target); err != 0)
        return err;

    std::optional<struct stat> old;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (int err = CheckTarget(target, st); err != 0)
            return err;
        old = st;
    } else if (errno != ENOENT) {
        return errno;
    }

    // A second name would keep the old content after a rename.
    if (old && old->st_nlink > 1)
        return WriteInPlace(target, producer, written);

    std::string temp;
    const int fd = CreateTemp(target, temp);
    if (fd < 0) {
        // A folder that takes no new entry still lets an existing file be rewritten.
        return old ? WriteInPlace(target, producer, written) : errno;
    }
    if (old && !TakeOverOwnerAndMode(fd, *old)) {
        close(fd);
        unlink(temp.c_str());
        return WriteInPlace(target, producer, written);
    }
    return WriteByRename(target, temp, fd, producer, written);
}

}  // namespace tarvik
