// What tells the document's file from another: each field of the identity on its own, and the
// links at a path as the identity records them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/FileIdentity.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace tarvik {
namespace {

using test::WriteBytes;

// A change of any one field alone is a different file state; a check that skips a field (the
// nanoseconds of a time, the inode) would take another program's file for the document's.
TEST(CoreFileIdentity, EveryFieldAloneTellsStatesApart) {
    FileIdentity base;
    base.exists = true;
    base.device = 2049;
    base.inode = 1234567;
    base.size = 4096;
    base.mtimeSeconds = 1700000000;
    base.mtimeNanoseconds = 100;
    base.ctimeSeconds = 1700000001;
    base.ctimeNanoseconds = 200;
    struct Case {
        const char* name;
        std::function<void(FileIdentity&)> change;
    };
    const Case cases[] = {
        {"exists", [](FileIdentity& id) { id.exists = false; }},
        {"device", [](FileIdentity& id) { ++id.device; }},
        {"inode", [](FileIdentity& id) { ++id.inode; }},
        {"size", [](FileIdentity& id) { ++id.size; }},
        {"modification seconds", [](FileIdentity& id) { ++id.mtimeSeconds; }},
        {"modification nanoseconds", [](FileIdentity& id) { ++id.mtimeNanoseconds; }},
        {"change seconds", [](FileIdentity& id) { ++id.ctimeSeconds; }},
        {"change nanoseconds", [](FileIdentity& id) { ++id.ctimeNanoseconds; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileIdentity other = base;
        c.change(other);
        EXPECT_FALSE(other == base);
        PathIdentity path{{}, base};
        PathIdentity otherPath{{}, other};
        EXPECT_FALSE(otherPath == path);
    }
}

// The identity of a real file carries each field of its stat, the nanoseconds included.
TEST(CoreFileIdentity, TakesEveryFieldFromTheFile) {
    test::TempFolder folder;
    const std::string file = folder.Path("notes.txt");
    WriteBytes(file, "twelve bytes");
    const struct timespec times[2] = {{1600000000, 0}, {1600000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);

    const FileIdentity id = IdentityOf(file);
    EXPECT_TRUE(id.exists);
    EXPECT_EQ(id.device, st.st_dev);
    EXPECT_EQ(id.inode, st.st_ino);
    EXPECT_EQ(id.size, 12);
    EXPECT_EQ(id.mtimeSeconds, 1600000000);
    EXPECT_EQ(id.mtimeNanoseconds, 987654321);
    EXPECT_EQ(id.ctimeSeconds, st.st_ctim.tv_sec);
    EXPECT_EQ(id.ctimeNanoseconds, st.st_ctim.tv_nsec);
    EXPECT_EQ(PathIdentityOf(file), (PathIdentity{{}, id}));
}

// The path's own entry, not only the file it leads to: a link is recorded with its text, and a
// link that leads nowhere is not a vanished file.
TEST(CoreFileIdentity, RecordsTheLinksAtThePath) {
    test::TempFolder folder;
    WriteBytes(folder.Path("real.txt"), "notes");
    ASSERT_EQ(symlink("real.txt", folder.Path("link").c_str()), 0);
    ASSERT_EQ(symlink("link", folder.Path("chain").c_str()), 0);
    ASSERT_EQ(symlink("gone.txt", folder.Path("dangling").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> texts;
        bool file;
    };
    const Case cases[] = {
        {"file", "real.txt", {}, true},
        {"link", "link", {"real.txt"}, true},
        {"chain", "chain", {"link", "real.txt"}, true},
        {"dangling link", "dangling", {"gone.txt"}, false},
        {"nothing", "missing.txt", {}, false},
    };
    const FileIdentity real = IdentityOf(folder.Path("real.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathIdentity id = PathIdentityOf(folder.Path(c.path));
        EXPECT_EQ(LinkTexts(id.links), c.texts);
        EXPECT_EQ(id.file, c.file ? real : FileIdentity{});
        EXPECT_EQ(id.Vanished(), c.texts.empty() && !c.file);
        for (const LinkStep& step : id.links) EXPECT_TRUE(step.link.exists);
    }
}

}  // namespace
}  // namespace tarvik
