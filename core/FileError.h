#pragma once

#include <string>

namespace tarvik {

// Error codes of file operations, in the numbering the program reports.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;

// "File not found", "Invalid filename", ... or "I/O error %d".
std::string FileErrorText(int code);

// Maps an errno value met while using `path` to the code above. ENOENT is told apart by whether
// the folder of `path` exists. Any other errno value is its own code ("I/O error %d"), except one
// that shares its number with a code above (EIO is 5): that one is given negated, and
// FileErrorText of a negative code reads "I/O error" with the value made positive.
int FileErrorFromErrno(int err, const std::string& path);

// Where file errors are shown: an error box with `text` under `caption`, modal over the whole
// program.
class IFileErrorReport {
public:
    virtual ~IFileErrorReport() = default;
    virtual void ShowFileError(const std::string& text, const std::string& caption) = 0;
};

}  // namespace tarvik
