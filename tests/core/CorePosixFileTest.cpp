/*
 * Checks how core/PosixFile.h splits a path into folder and file name, then takes one descriptor
 * through open, read, move, close and a second close, steps that depend on their order.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/PosixFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace tarvik {
namespace {

TEST(CorePosixFile, PathParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    };
    // A bare name gets "." as its folder, a name right under the root keeps "/", and a trailing
    // slash leaves the file part empty.
    const Case cases[] = {
        {"Tarvik.txt", ".", "Tarvik.txt"},
        {"/notes.txt", "/", "notes.txt"},
        {"/home/u/notes.txt", "/home/u", "notes.txt"},
        {"lists/notes.txt", "lists", "notes.txt"},
        {"/home/u/", "/home/u", ""},
        {"/home/u/notes.old.txt", "/home/u", "notes.old.txt"},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderForCalls(c.path), c.folder) << c.path;
        EXPECT_EQ(FilePart(c.path), c.file) << c.path;
    }
}

TEST(CorePosixFile, ReadToEndGivesEveryByteAndTheDescriptorClosesOnce) {
    const test::TempFolder folder;
    const std::string path = folder.Path("bytes.bin");
    std::string bytes(200'000, '\0');
    // Since 7 is odd, the pattern passes through all 256 byte values, zero and line ends included,
    // before it repeats.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    test::WriteBytes(path, bytes);

    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    int error = -1;
    EXPECT_EQ(ReadToEnd(file.Get(), error), bytes);
    EXPECT_EQ(error, 0);

    FileDescriptor moved(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    // Kept so that the kernel can be asked about the number itself after Close.
    const int fd = moved.Get();
    EXPECT_EQ(moved.Close(), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed";
    EXPECT_EQ(moved.Close(), 0) << "a second close does nothing";

    error = 0;
    EXPECT_EQ(ReadToEnd(-1, error), std::nullopt);
    EXPECT_EQ(error, EBADF);
}

}  // namespace
}  // namespace tarvik
