#include "core/AtomicFile.h"

#include "core/PosixFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

// Room for the rest of a temporary name within the 255 bytes a name may have.
constexpr std::size_t kMaxBaseInTempName = 120;
constexpr std::size_t kMaxHostInTempName = 64;
constexpr int kHexDigitsInTempName = 8;
// A save's temporary older than this whose process is gone was left by a killed save.
constexpr std::time_t kStaleTempAge = 60;
// How much written data waits before the disk is set to work on it: large enough for few calls,
// small enough that the disk starts early.
constexpr std::int64_t kWritebackStep = 8 << 20;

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

// A name in the target's folder that no other writer picks: O_EXCL settles any clash. Not open,
// with errno set, when it cannot be made.
FileDescriptor CreateTemp(const std::string& target, std::string& tempPath) {
    static unsigned counter = 0;
    const std::string start = FolderForCalls(target) + "/" + TempPrefix(target) + HostTag() + "." +
                              std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x",
                      static_cast<unsigned>(ticks) ^ (++counter * 0x9E3779B9u));
        tempPath = start + hex + ".tmp";
        FileDescriptor file(
            open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (file.IsOpen() || errno != EEXIST)
            return file;
    }
    errno = EEXIST;
    return FileDescriptor();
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
    const OpenFolder folder(opendir(FolderForCalls(target).c_str()));
    if (folder == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        pid_t pid = 0;
        if (!name.starts_with(prefix) || !ParseTempRest(name.substr(prefix.size()), host, pid) ||
            pid == getpid())
            continue;
        struct stat st;
        if (fstatat(dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || now - st.st_mtim.tv_sec < kStaleTempAge)
            continue;
        if (kill(pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(folder.get()), entry->d_name, 0);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a regular file with a write permission bit is written. The bits are checked by hand
// because root's open would ignore them; a file nobody may write was made read-only on purpose.
// `st` is what the name showed (lstat); the file opened must still be it, and `st` becomes its
// fstat. `file` is left open for its attributes.
int CheckTarget(const std::string& target, struct stat& st, FileDescriptor& file) {
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
        return EACCES;
    file = FileDescriptor(
        open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!file.IsOpen())
        return errno;
    struct stat now;
    if (fstat(file.Get(), &now) != 0)
        return errno;
    // The name was given to something else since it was looked at.
    if (!S_ISREG(now.st_mode) || !SameFile(now, st))
        return EAGAIN;
    st = now;
    return 0;
}

// The security namespace belongs to the system's policy, which labels a new file itself.
bool LeftToSystem(std::string_view name) {
    return name.starts_with("security.");
}

// The names of the extended attributes of `fd` that a save carries over; none where the file
// system keeps no attributes. False when they cannot be listed.
bool ListAttributes(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string all;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return size == 0 || errno == ENOTSUP;
        all.resize(static_cast<std::size_t>(size));
        const ssize_t n = flistxattr(fd, all.data(), all.size());
        if (n >= 0) {
            all.resize(static_cast<std::size_t>(n));
            break;
        }
        if (errno != ERANGE)
            return errno == ENOTSUP;
    }
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        std::string name = all.substr(at, end - at);
        if (!name.empty() && !LeftToSystem(name))
            names.push_back(std::move(name));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return true;
}

// The value of attribute `name` of `fd`; 0 or the errno value (ENODATA: removed meanwhile).
int ReadAttribute(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t n = fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// Makes the temporary's extended attributes the file's: the user's own attributes and the ACL
// are copied, and what the temporary took from its folder (a default ACL) and the file does not
// have is removed. False when the two cannot be made the same.
bool CopyAttributes(int fileFd, int tempFd) {
    std::vector<std::string> theirs, mine;
    if (!ListAttributes(fileFd, theirs) || !ListAttributes(tempFd, mine))
        return false;
    for (const std::string& name : mine) {
        if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() &&
            fremovexattr(tempFd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    for (const std::string& name : theirs) {
        std::string value;
        const int err = ReadAttribute(fileFd, name, value);
        if (err == ENODATA)
            continue;
        if (err != 0 || fsetxattr(tempFd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Gives the temporary the file's owner, group, extended attributes and permission bits, and tells
// whether that worked. Owner first: chown clears set-id bits that the mode then puts back. The
// mode last: an ACL's mask is the mode's group bits, and setting the ACL changes those bits.
bool TakeOverAttributes(int tempFd, int fileFd, const struct stat& st) {
    struct stat mine;
    if (fstat(tempFd, &mine) != 0)
        return false;
    if (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)
        (void)fchown(tempFd, st.st_uid, st.st_gid);
    if (!CopyAttributes(fileFd, tempFd))
        return false;
    (void)fchmod(tempFd, st.st_mode & 07777);
    if (fstat(tempFd, &mine) != 0)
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

// How the temporary takes the target's name: over the file there, or only where nothing stands.
enum class Placement { Replace, NoReplace };

// Puts the temporary at `target` only where nothing stands, so that a link planted there since
// the name was looked at is neither replaced nor followed: renameat2 refuses to replace, and
// where a file system knows no such rename, a second name made with link() refuses the same. A
// file system without either (some network and user-space ones) gets a plain rename after one
// more look, which leaves a moment between the two.
int PlaceNew(const std::string& temp, const std::string& target) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (link(temp.c_str(), target.c_str()) == 0) {
        (void)unlink(temp.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The rename route: the temporary `file` at `temp` is filled, flushed and renamed to `target`.
int WriteByRename(const std::string& target, const std::string& temp, FileDescriptor file,
                  Placement placement, const std::function<int(const ContentSink&)>& producer,
                  FileIdentity* written) {
    int err = 0;
    try {
        std::int64_t total = 0;
        err = Produce(file.Get(), producer, total);
    } catch (...) {
        // A producer that throws abandons the save like one that fails.
        file.Close();
        unlink(temp.c_str());
        throw;
    }
    if (err == 0)
        err = SyncFd(file.Get());
    if (err == 0) {
        if (placement == Placement::NoReplace)
            err = PlaceNew(temp, target);
        else if (rename(temp.c_str(), target.c_str()) != 0)
            err = errno;
    }
    // The rename set the file's change time: the identity is taken after it, from the file
    // itself, whatever stands at the name by now.
    const FileIdentity identity = IdentityOfOpenFile(file.Get());
    // After EINTR the descriptor is gone all the same and the data was already flushed.
    if (const int closed = file.Close(); closed != 0 && err == 0 && closed != EINTR)
        err = closed;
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

// The in-place route, for a file a rename would change: owner, group, mode, attributes and links
// stay as they are because the file itself is rewritten. `checked` is the file the name showed.
int WriteInPlace(const std::string& target, const struct stat& checked,
                 const std::function<int(const ContentSink&)>& producer, FileIdentity* written) {
    const FileDescriptor file(
        open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!file.IsOpen())
        return errno;
    const int fd = file.Get();
    struct stat before;
    int err = fstat(fd, &before) != 0 ? errno : 0;
    // The name may have been given to something else since it was looked at.
    if (err == 0 && (!S_ISREG(before.st_mode) || !SameFile(before, checked)))
        err = EAGAIN;
    if (err != 0)
        return err;
    std::string old;
    err = ReadOldBytes(fd, old);
    if (err == 0 && lseek(fd, 0, SEEK_SET) != 0)
        err = errno;
    if (err != 0)
        return err;
    std::int64_t total = 0;
    try {
        err = Produce(fd, producer, total);
    } catch (...) {
        RestoreInPlace(fd, old, before);
        throw;
    }
    if (err == 0 && ftruncate(fd, static_cast<off_t>(total)) != 0)
        err = errno;
    if (err == 0)
        err = SyncFd(fd);
    if (err != 0)
        RestoreInPlace(fd, old, before);
    // Putting the old bytes and time back changed the file's change time: the caller compares
    // with the file as it is now, which holds no change of another program's.
    // The bytes were flushed, or put back after a failure: the close has nothing left to report.
    if (written != nullptr)
        *written = IdentityOfOpenFile(fd);
    return err;
}

// A file that is not there yet, or a link met that is not followed and may be replaced: the new
// file is the temporary as the folder makes it, put at `target`.
int WriteNewFile(const std::string& target, Placement placement,
                 const std::function<int(const ContentSink&)>& producer, FileIdentity* written) {
    std::string temp;
    FileDescriptor file = CreateTemp(target, temp);
    if (!file.IsOpen())
        return errno;
    return WriteByRename(target, temp, std::move(file), placement, producer, written);
}

int Replace(const std::string& path, const LinkPolicy* policy,
            const std::function<int(const ContentSink&)>& producer, PathIdentity& written) {
    LinkWalk walk;
    struct stat st {};
    if (int err = WalkLinks(path, policy ? &policy->follow : nullptr, walk, &st); err != 0)
        return err;
    written.links = walk.links;
    FileIdentity* const file = &written.file;
    const std::string& target = walk.entry;
    if (walk.stoppedAtLink) {
        return policy->replaceOther ? WriteNewFile(target, Placement::Replace, producer, file)
                                    : EEXIST;
    }
    if (!walk.exists)
        return WriteNewFile(target, Placement::NoReplace, producer, file);

    FileDescriptor old;
    if (int err = CheckTarget(target, st, old); err != 0)
        return err;
    // A second name would keep the old content after a rename.
    if (st.st_nlink > 1)
        return WriteInPlace(target, st, producer, file);
    std::string temp;
    FileDescriptor made = CreateTemp(target, temp);
    // A folder that takes no new entry still lets an existing file be rewritten.
    if (!made.IsOpen())
        return WriteInPlace(target, st, producer, file);
    if (!TakeOverAttributes(made.Get(), old.Get(), st)) {
        made.Close();
        unlink(temp.c_str());
        return WriteInPlace(target, st, producer, file);
    }
    old.Close();
    return WriteByRename(target, temp, std::move(made), Placement::Replace, producer, file);
}

}  // namespace

int ReplaceFileContents(const std::string& path, std::string_view data, FileIdentity* written) {
    return ReplaceFileStreamed(
        path, [data](const ContentSink& sink) { return sink(data); }, written);
}

int ReplaceFileStreamed(const std::string& path,
                        const std::function<int(const ContentSink&)>& producer,
                        FileIdentity* written) {
    PathIdentity identity;
    const int err = Replace(path, nullptr, producer, identity);
    if (written != nullptr)
        *written = identity.file;
    return err;
}

int ReplaceFileFollowing(const std::string& path, const LinkPolicy* links,
                         const std::function<int(const ContentSink&)>& producer,
                         PathIdentity* written) {
    PathIdentity identity;
    const int err = Replace(path, links, producer, identity);
    if (written != nullptr)
        *written = std::move(identity);
    return err;
}

}  // namespace tarvik
