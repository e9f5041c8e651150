/*
 * Takes snapshots of files and of the symbolic links leading to them, so that two looks at a path
 * can be compared. WalkLinks does the central work, resolving the last component one link at a
 * time with lstat and readlink and recording each link it follows; PathIdentityOf runs it without
 * a filter and adds the identity of the entry reached.
 */
#include "core/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/PosixFile.h"

namespace tarvik {
namespace {

// Linux gives up on link chains longer than this; so do we.
constexpr int kMaxLinkDepth = 40;

// The text of the link at `path`, whose lstat gave `size`; false with errno set when it cannot be
// read or grew while it was read.
bool ReadLinkText(const std::string& path, const struct stat& st, std::string& text) {
    // The spare byte reveals a link that grew after lstat, since readlink cuts off silently: for a
    // size of 10 the buffer is 11, so 10 bytes read is whole and 11 is refused with EAGAIN. A
    // reported size of 0 gets room for 255.
    text.assign(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), text.data(), text.size());
    if (n < 0)
        return false;
    if (static_cast<std::size_t>(n) >= text.size()) {
        errno = EAGAIN;
        return false;
    }
    text.resize(static_cast<std::size_t>(n));
    return true;
}

}  // namespace

FileIdentity IdentityFromStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    id.ctimeSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    id.ctimeNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return id;
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? IdentityFromStat(st) : FileIdentity{};
}

FileIdentity IdentityOfOpenFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? IdentityFromStat(st) : FileIdentity{};
}

int WalkLinks(const std::string& path, const std::vector<std::string>* follow, LinkWalk& walk,
              struct stat* entryStat) {
    walk = LinkWalk{path, {}, false, false};
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat st {};
        // ENOENT after a followed link means a dangling link: `entry` names the absent target, and
        // `entryStat` still holds the link's own stat, so use it only when `exists` is set.
        if (lstat(walk.entry.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        walk.exists = true;
        if (entryStat != nullptr)
            *entryStat = st;
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::string text;
        if (!ReadLinkText(walk.entry, st, text))
            return errno;
        const std::size_t at = walk.links.size();
        // Texts are matched by position, so an empty list stops at the first link.
        if (follow != nullptr && (at >= follow->size() || (*follow)[at] != text)) {
            walk.stoppedAtLink = true;
            return 0;
        }
        // Forty links have been followed by now, at depths 0 to 39; this pass may still accept a
        // file, but not a 41st link.
        if (depth == kMaxLinkDepth)
            break;
        walk.links.push_back({IdentityFromStat(st), text});
        walk.entry =
            (!text.empty() && text[0] == '/') ? text : FolderForCalls(walk.entry) + "/" + text;
        walk.exists = false;
    }
    return ELOOP;
}

PathIdentity PathIdentityOf(const std::string& path) {
    LinkWalk walk;
    struct stat st {};
    PathIdentity id;
    // A dangling link leaves `file` empty but keeps its links, so Vanished() is false for it.
    if (WalkLinks(path, nullptr, walk, &st) == 0 && walk.exists)
        id.file = IdentityFromStat(st);
    id.links = std::move(walk.links);
    return id;
}

std::vector<std::string> LinkTexts(const std::vector<LinkStep>& links) {
    std::vector<std::string> texts;
    texts.reserve(links.size());
    for (const LinkStep& step : links) texts.push_back(step.text);
    return texts;
}

}  // namespace tarvik
