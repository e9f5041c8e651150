/*
 * Turns errno values into the program's error codes, and codes into message text. Both kinds share
 * one int: an errno value without a case of its own passes through unchanged unless the table uses
 * its number, and then it is negated. A negative code matches no case in FileErrorText and so
 * reaches its default branch.
 */
#include "core/FileError.h"

#include "core/PosixFile.h"

#include <sys/stat.h>

#include <cerrno>

namespace tarvik {

namespace {

// Must list the same codes as the switch in FileErrorText; with one missing here, an errno value
// of that number would get the table's text.
bool IsTableCode(int code) {
    switch (code) {
        case kFileNotFound:
        case kPathNotFound:
        case kTooManyOpenFiles:
        case kAccessDenied:
        case kReadBeyondEnd:
        case kDiskFull:
        case kInvalidNumericInput:
            return true;
        default:
            return false;
    }
}

bool FolderOfPathExists(const std::string& path) {
    // A failed stat, for whatever reason, counts as no folder, so ENOENT then becomes
    // kPathNotFound.
    struct stat st {};
    return ::stat(FolderForCalls(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string FileErrorText(int code) {
    switch (code) {
        case kFileNotFound:
            return "File not found";
        case kPathNotFound:
            return "Invalid filename";
        case kTooManyOpenFiles:
            return "Too many open files";
        case kAccessDenied:
            return "File access denied";
        case kReadBeyondEnd:
            return "Read beyond end of file";
        case kDiskFull:
            return "Disk full";
        case kInvalidNumericInput:
            return "Invalid numeric input";
        default:
            // Negative codes carry an errno value that shares its number with a code above.
            return "I/O error " + std::to_string(code < 0 ? -code : code);
    }
}

int FileErrorFromErrno(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return FolderOfPathExists(path) ? kFileNotFound : kPathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kPathNotFound;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDiskFull;
        // On Linux EINTR is 4, so it becomes -4 and reads "I/O error 4", while EINVAL (22) is not
        // in the table and stays 22.
        default:
            // EIO is 5 on Linux: it must not read as "File access denied".
            return IsTableCode(err) ? -err : err;
    }
}

}  // namespace tarvik
