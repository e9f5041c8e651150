#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stat;

namespace tarvik {

// What tells one state of a file from another without reading it: the same device, inode, size,
// modification time and change time (both to the nanosecond) mean the file was not replaced or
// rewritten in between, as far as the file system can tell. The change time is the one no
// ordinary program can set back, so a rewrite that restored the modification time still shows.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    std::int64_t ctimeSeconds = 0;
    std::int64_t ctimeNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityFromStat(const struct stat& st);

// The file `path` names, through symbolic links; `exists` is false when it cannot be looked at.
FileIdentity IdentityOf(const std::string& path);

// The open file `fd`; `exists` is false when fstat fails.
FileIdentity IdentityOfOpenFile(int fd);

// One symbolic link on the way from a path to its file: the link itself (lstat) and its text.
struct LinkStep {
    FileIdentity link;
    std::string text;

    bool operator==(const LinkStep&) const = default;
};

// A path as the document knows it: the symbolic links met at its last component, in order, and
// the file they end in (the path's own entry when it is no link). A path that is a link now and
// was a file before, or whose link names something else now, differs even when the file does not.
struct PathIdentity {
    std::vector<LinkStep> links;
    FileIdentity file;

    // Nothing stands at the path itself any more.
    bool Vanished() const { return links.empty() && !file.exists; }
    bool operator==(const PathIdentity&) const = default;
};

// Where the links at a path lead: the entry they end in, looked at without following it.
struct LinkWalk {
    std::string entry;  // the path of the entry reached
    std::vector<LinkStep> links;
    bool exists = false;         // something stands at `entry`
    bool stoppedAtLink = false;  // `entry` is a link that was not to be followed
};

// Follows the symbolic links at the last component of `path`, each relative one from the folder
// of the link that holds it. With `follow` given, only links whose texts are these, in this
// order, are followed, and the walk stops at any other link. Gives 0 or the errno value of a
// failed look (ENOENT of the last entry is no failure: it does not exist); ELOOP after 40 links.
int WalkLinks(const std::string& path, const std::vector<std::string>* follow, LinkWalk& walk,
              struct stat* entryStat = nullptr);

// The path's links and the file they end in, looked at now.
PathIdentity PathIdentityOf(const std::string& path);

// The texts of `links`, as WalkLinks takes them.
std::vector<std::string> LinkTexts(const std::vector<LinkStep>& links);

}  // namespace tarvik
