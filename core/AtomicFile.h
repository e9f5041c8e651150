#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileIdentity.h"

namespace tarvik {

// Replaces the file `path` with `data` and keeps what the file is: its owner, group, permission
// bits, extended attributes (its ACL among them) and other names (hard links). Normally a
// temporary file in the same folder is given the file's owner, group and attributes, written,
// flushed to disk and renamed over the target, then the folder is flushed, so that the file holds
// either its old content or the new one, whole, even when the process is killed. When a rename
// would not keep the file what it is (another owner or group, more than one name, an attribute
// the temporary cannot take) or the folder cannot take a temporary file, the file is written in
// place instead: its old bytes are kept in memory, the new ones written and flushed, and on any
// failure the old bytes (and modification time) are put back. That route is not safe against a
// kill part-way. A file that did not exist is put in place only where nothing stands by then.
//
// Only a regular file is written: a folder, pipe or device is refused (EISDIR, EACCES), and so is
// a file without any write permission bit (EACCES), whoever runs the program. A symbolic link is
// written through to the file it names. Returns 0 on success or the errno value of the failure;
// no temporary file is left behind. `written`, when given, receives the identity of the file as
// written on success, and of the file as put back after a failed in-place save.
int ReplaceFileContents(const std::string& path, std::string_view data,
                        FileIdentity* written = nullptr);

// Takes the next piece of the new content and returns 0, or the errno value of a failed write;
// after a failure every later piece is refused with the same value.
using ContentSink = std::function<int(std::string_view)>;

// Hands the sink to the producer, which passes it the new content piece by piece and returns 0 or
// the first non-zero value (a sink's error, or an errno value of its own, which abandons the
// save). Otherwise the same as ReplaceFileContents, which is this with one piece; a large file
// thus never has to be formed whole in memory on the rename route.
int ReplaceFileStreamed(const std::string& path,
                        const std::function<int(const ContentSink&)>& producer,
                        FileIdentity* written = nullptr);

// Which symbolic links a save may follow at its path: those the caller saw there when it last
// read or wrote the file, so that a link planted since is never written through.
struct LinkPolicy {
    // The links' texts in the order they are met, the path's own first; empty: follow none.
    std::vector<std::string> follow;
    // Whether another link met instead may be replaced by the new file. It is never followed;
    // without this the save stops with EEXIST and leaves it.
    bool replaceOther = false;
};

// ReplaceFileStreamed that follows only the links of `links` (every link when null); `written`
// also gets the links followed.
int ReplaceFileFollowing(const std::string& path, const LinkPolicy* links,
                         const std::function<int(const ContentSink&)>& producer,
                         PathIdentity* written = nullptr);

// The temporary files of a save are named ".<name>.tarvik-save.<host>.<pid>.<8 hex digits>.tmp"
// beside the target. A save killed before its rename leaves one behind; a later save of the same
// file removes those made on this host by a process that is gone, once they are a minute old.
inline constexpr std::string_view kTempTag = ".tarvik-save.";

}  // namespace tarvik
