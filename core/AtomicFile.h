#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Replaces the file `path` with `data` so that it holds either its old content or the new one,
// whole: a temporary file in the same folder is written, flushed to disk and renamed over the
// target, then the folder is flushed. The target's permission bits are kept, a read-only target
// is refused (EACCES) and left untouched, and a symbolic link is written through to the file it
// names. Returns 0 on success or the errno value of the failure; no temporary is left behind.
int ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace tarvik
