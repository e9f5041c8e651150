/*
 * Turns errno values, each with the path that failed, into error codes and checks the text that
 * each code reads as. The first test runs both conversions in a row, so a wrong code shows up only
 * through its text; the second passes codes straight to the text lookup.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/FileError.h"

using namespace tarvik;

TEST(CoreFileError, ErrnoValuesReadAsTheProgramsTexts) {
    struct Row {
        const char* name;
        int err;
        std::string path;
        std::string text;
    };
    // ENOENT alone does not settle the text: the path decides. With /tmp present, a missing name
    // in it is "File not found", while a path whose folder is missing is "Invalid filename". These
    // rows therefore depend on the real file system.
    const std::vector<Row> rows = {
        {"missing file in existing folder", ENOENT, "/tmp/no-such-tarvik-file.txt",
         "File not found"},
        {"missing file, relative name", ENOENT, "no-such-tarvik-file.txt", "File not found"},
        {"missing file at the root", ENOENT, "/no-such-tarvik-file.txt", "File not found"},
        {"missing folder", ENOENT, "/no-such-tarvik-folder/x.txt", "Invalid filename"},
        {"not a folder", ENOTDIR, "/etc/passwd/x", "Invalid filename"},
        {"name too long", ENAMETOOLONG, "x", "Invalid filename"},
        {"process file limit", EMFILE, "x", "Too many open files"},
        {"system file limit", ENFILE, "x", "Too many open files"},
        {"no permission", EACCES, "x", "File access denied"},
        {"not permitted", EPERM, "x", "File access denied"},
        {"read-only file system", EROFS, "x", "File access denied"},
        {"a folder", EISDIR, "x", "File access denied"},
        {"no space", ENOSPC, "x", "Disk full"},
        {"quota", EDQUOT, "x", "Disk full"},
        {"file too big", EFBIG, "x", "Disk full"},
        {"busy", EBUSY, "x", "I/O error 16"},
        {"device error shares 5 with access denied", EIO, "x", "I/O error 5"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FileErrorText(FileErrorFromErrno(r.err, r.path)), r.text) << r.name;
    }
}

TEST(CoreFileError, CodesWithoutAnErrno) {
    EXPECT_EQ(FileErrorText(kReadBeyondEnd), "Read beyond end of file");
    EXPECT_EQ(FileErrorText(kInvalidNumericInput), "Invalid numeric input");
    // A code with no text of its own falls back to its number.
    EXPECT_EQ(FileErrorText(32), "I/O error 32");
}
