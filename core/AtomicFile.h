#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

// Replaces the file `path` with `data` so that it holds either its old content or the new one,
// whole: a temporary file in the same folder is written, flushed to disk and renamed over the
// target, then the folder is flushed. The target's permission bits are kept, a read-only target
// is refused (EACCES) and left untouched, and a symbolic link is written through to the file it
// names. Returns 0 on success or the errno value of the failure; no temporary is left behind.
int ReplaceFileContents(const std::string& path, std::string_view data);

// Takes the next piece of the new content and returns 0, or the errno value of a failed write;
// after a failure every later piece is refused with the same value.
using ContentSink = std::function<int(std::string_view)>;

// Hands the sink to the producer, which passes it the new content piece by piece and returns 0 or
// the first non-zero value (a sink's error, or an errno value of its own, which abandons the
// save). Otherwise the same as ReplaceFileContents, which is this with one piece; a large file
// thus never has to be formed whole in memory.
int ReplaceFileStreamed(const std::string& path,
                        const std::function<int(const ContentSink&)>& producer);

}  // namespace tarvik
