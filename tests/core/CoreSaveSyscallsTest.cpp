// The system calls of a save and of a read, seen through link-time wrappers of fsync, rename,
// sync_file_range, read, renameat2, link, flistxattr and fsetxattr (see CMakeLists.txt): faults
// that leave every file looking right until the power fails, that only a failing disk or an
// unusual file system shows, or that need another program to act in the middle of a save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/NotesFile.h"
#include "tests/support/FakeRowView.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

bool g_recording = false;
std::vector<std::string> g_calls;
std::string g_failReadsOf;  // the file whose reads fail after the first one
int g_readsOfFile = 0;
int g_renameat2Error = 0;  // what renameat2 fails with; 0: it works
int g_linkError = 0;       // what link fails with; 0: it works
int g_listAttrError = 0;   // what flistxattr fails with; 0: it works
int g_setAttrError = 0;    // what fsetxattr fails with; 0: it works

std::string PathOf(int fd) {
    char buf[4096];
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_sync_file_range(int fd, off_t from, off_t length, unsigned flags);
ssize_t __real_read(int fd, void* buf, size_t count);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
ssize_t __real_flistxattr(int fd, char* list, size_t size);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (g_recording) {
        g_calls.push_back(std::string("renameat2 ") + from + " " + to);
    }
    if (g_renameat2Error != 0) {
        errno = g_renameat2Error;
        return -1;
    }
    return __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_link(const char* from, const char* to) {
    if (g_recording) {
        g_calls.push_back(std::string("link ") + from + " " + to);
    }
    if (g_linkError != 0) {
        errno = g_linkError;
        return -1;
    }
    return __real_link(from, to);
}

ssize_t __wrap_flistxattr(int fd, char* list, size_t size) {
    if (g_listAttrError != 0) {
        errno = g_listAttrError;
        return -1;
    }
    return __real_flistxattr(fd, list, size);
}

int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    if (g_setAttrError != 0) {
        errno = g_setAttrError;
        return -1;
    }
    return __real_fsetxattr(fd, name, value, size, flags);
}

int __wrap_fsync(int fd) {
    if (g_recording) {
        g_calls.push_back("fsync " + PathOf(fd));
    }
    return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
    if (g_recording) {
        g_calls.push_back(std::string("rename ") + from + " " + to);
    }
    return __real_rename(from, to);
}

int __wrap_sync_file_range(int fd, off_t from, off_t length, unsigned flags) {
    if (g_recording) {
        g_calls.push_back("writeback " + PathOf(fd));
    }
    return __real_sync_file_range(fd, from, length, flags);
}

ssize_t __wrap_read(int fd, void* buf, size_t count) {
    if (!g_failReadsOf.empty() && PathOf(fd) == g_failReadsOf && ++g_readsOfFile > 1) {
        errno = EIO;
        return -1;
    }
    return __real_read(fd, buf, count);
}
}

namespace tarvik {
namespace {

namespace fs = std::filesystem;

struct Report : IFileErrorReport {
    std::vector<std::string> texts, captions;
    void ShowFileError(const std::string& text, const std::string& caption) override {
        texts.push_back(text);
        captions.push_back(caption);
    }
};

class CoreSaveSyscalls : public ::testing::Test {
protected:
    void TearDown() override {
        g_recording = false;
        g_calls.clear();
        g_failReadsOf.clear();
        g_renameat2Error = g_linkError = g_listAttrError = g_setAttrError = 0;
    }
    tarvik::test::TempFolder folder_;
    const fs::path& dir_ = folder_.Folder();
};

// A power cut right after Save must find the old file or the new one: the new bytes reach the
// disk before the rename makes them the file, and the rename reaches it before Save ends.
TEST_F(CoreSaveSyscalls, NewContentIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
    const std::string target = (dir_ / "notes.txt").string();
    std::ofstream(target) << "old\r\n";
    NoteList list;
    list.AddNote("new", "", "", npNormal, false);
    Report report;
    g_recording = true;
    ASSERT_TRUE(WriteNotesFile(target, list, report));
    g_recording = false;

    ASSERT_EQ(g_calls.size(), 3u) << ::testing::PrintToString(g_calls);
    const std::string flushed = g_calls[0].substr(std::string("fsync ").size());
    EXPECT_EQ(flushed.rfind((dir_ / ".notes.txt.tarvik-save.").string(), 0), 0u) << flushed;
    EXPECT_EQ(g_calls[1], "rename " + flushed + " " + target);
    EXPECT_EQ(g_calls[2], "fsync " + dir_.string());
}

// A large file is handed to the disk in stretches while it is written; those hints come before
// the flush that makes the save safe and take nothing from it.
TEST_F(CoreSaveSyscalls, LargeSaveStartsWritebackEarlyAndStillFlushesBeforeTheRename) {
    const std::string target = (dir_ / "notes.txt").string();
    std::ofstream(target) << "old\r\n";
    std::string expected;
    g_recording = true;
    const int err = ReplaceFileStreamed(target, [&expected](const ContentSink& sink) {
        for (int i = 0; i < 40; ++i) {
            const std::string piece(512 * 1024 + static_cast<std::size_t>(i),
                                    static_cast<char>('a' + i % 26));
            expected += piece;
            if (const int e = sink(piece); e != 0) {
                return e;
            }
        }
        return 0;
    });
    g_recording = false;
    ASSERT_EQ(err, 0);

    ASSERT_GE(g_calls.size(), 4u) << ::testing::PrintToString(g_calls);
    const std::vector<std::string> last(g_calls.end() - 3, g_calls.end());
    const std::string temp = last[0].substr(std::string("fsync ").size());
    EXPECT_EQ(last, (std::vector<std::string>{"fsync " + temp, "rename " + temp + " " + target,
                                              "fsync " + dir_.string()}));
    for (auto call = g_calls.begin(); call != g_calls.end() - 3; ++call) {
        EXPECT_EQ(*call, "writeback " + temp);
    }
    EXPECT_TRUE(test::ReadBytes(target) == expected);
}

// Written in place (a second name keeps the file from being replaced), the file itself is
// flushed before the save counts as done, and nothing is renamed.
TEST_F(CoreSaveSyscalls, InPlaceSaveFlushesTheFile) {
    const std::string target = (dir_ / "notes.txt").string();
    std::ofstream(target) << "old\r\n";
    ASSERT_EQ(link(target.c_str(), (dir_ / "second.txt").c_str()), 0);
    g_recording = true;
    ASSERT_EQ(ReplaceFileContents(target, "new\r\n"), 0);
    g_recording = false;
    EXPECT_EQ(g_calls, std::vector<std::string>{"fsync " + target});
}

// A read that fails after the first block: the error is reported under the read caption, and
// the rows show exactly the notes read before it.
TEST_F(CoreSaveSyscalls, ReadFailureAfterTheFirstBlockShowsTheNotesRead) {
    constexpr std::size_t kBlock = std::size_t{2} << 20;  // the reader's block
    const std::string target = (dir_ / "notes.txt").string();
    std::string bytes;
    std::size_t whole = 0;  // lines that end within the first block
    for (int i = 0; bytes.size() < 3 * kBlock; ++i) {
        bytes += "note " + std::to_string(i) + "[||]comment[||]http://example.org[||]1\r\n";
        if (bytes.size() <= kBlock) {
            ++whole;
        }
    }
    std::ofstream(target, std::ios::binary) << bytes;
    test::FakeRowView view;
    NoteList list(&view);
    Report report;
    g_failReadsOf = target;
    g_readsOfFile = 0;
    const ReadResult result = ReadNotesFile(target, list, true, report);
    g_failReadsOf.clear();

    EXPECT_EQ(result.end, ReadEnd::Cut);
    EXPECT_EQ(report.texts, std::vector<std::string>{"I/O error 5"});
    EXPECT_EQ(report.captions, std::vector<std::string>{"Ошибка чтения файла \r\n" + target});
    ASSERT_EQ(list.Count(), static_cast<int>(whole));
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Item(i).Note, "note " + std::to_string(i));  // read order, not sorted
        texts.emplace_back(list.Item(i).Note);
    }
    EXPECT_EQ(view.rows, texts);
}

// Whether a file in `dir` can hold an ACL; set up with setfacl, as a user would.
bool FolderKeepsAcls(const fs::path& dir) {
    const std::string probe = (dir / "probe").string();
    std::ofstream(probe) << "";
    const bool ok = std::system(("setfacl -m u:65534:r '" + probe + "' 2>/dev/null").c_str()) == 0;
    fs::remove(probe);
    return ok;
}

std::string AclOf(const std::string& path) {
    char value[1024];
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n >= 0 ? std::string(value, static_cast<std::size_t>(n)) : "none";
}

// An attribute of the file that the temporary cannot take sends the save in place, where the
// file keeps it; a file system that keeps no attributes at all keeps the rename route.
TEST_F(CoreSaveSyscalls, AttributeTheTemporaryCannotTakeSendsTheSaveInPlace) {
    if (!FolderKeepsAcls(dir_)) {
        GTEST_SKIP() << "the temporary folder keeps no ACL (or setfacl is missing)";
    }
    struct Case {
        const char* name;
        bool acl;
        int listError, setError;
        bool inPlace;
    };
    const Case cases[] = {
        {"SettingRefused", true, 0, EPERM, true},
        {"SettingUnsupported", true, 0, ENOTSUP, true},
        {"NoAttributesAnywhere", false, ENOTSUP, ENOTSUP, false},
    };
    const std::string target = (dir_ / "notes.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        std::ofstream(target) << "old\r\n";
        if (c.acl) {
            ASSERT_EQ(
                std::system(("chmod 600 '" + target + "' && setfacl -m u:65534:rw '" + target + "'")
                                .c_str()),
                0);
        }
        struct stat before {};
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        const std::string acl = AclOf(target);
        g_listAttrError = c.listError;
        g_setAttrError = c.setError;
        g_recording = true;
        EXPECT_EQ(ReplaceFileContents(target, "new\r\n"), 0);
        g_recording = false;
        g_listAttrError = g_setAttrError = 0;

        struct stat after {};
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(AclOf(target), acl);
        EXPECT_EQ(test::ReadBytes(target), "new\r\n");
        EXPECT_EQ(g_calls.size(), c.inPlace ? 1u : 3u) << ::testing::PrintToString(g_calls);
        g_calls.clear();
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(dir_)) {
            entries.push_back(e.path().filename().string());
        }
        EXPECT_EQ(entries, std::vector<std::string>{"notes.txt"});
    }
}

// A file that was not there takes its name only where nothing stands by then, on every file
// system: a link planted while the bytes are written is neither replaced nor followed.
TEST_F(CoreSaveSyscalls, NewFileTakesItsNameOnlyWhereNothingStands) {
    struct Case {
        const char* name;
        int renameat2Error, linkError;
        std::vector<std::string> calls;  // how the name was taken: "<call> <temp> <target>"
    };
    const Case cases[] = {
        {"Renameat2", 0, 0, {"renameat2"}},
        {"LinkWhereRenameat2IsRefused", EINVAL, 0, {"renameat2", "link"}},
        {"LastLookWhereNeitherIsKnown", EINVAL, EPERM, {"renameat2", "link", "rename"}},
    };
    const std::string target = (dir_ / "notes.txt").string();
    const std::string victim = (dir_ / "victim.txt").string();
    for (const Case& c : cases) {
        for (const bool planted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (planted ? ", link planted" : ""));
            fs::remove(target);
            g_renameat2Error = c.renameat2Error;
            g_linkError = c.linkError;
            g_recording = true;
            const int err = ReplaceFileStreamed(target, [&](const ContentSink& sink) {
                if (planted) {
                    EXPECT_EQ(symlink(victim.c_str(), target.c_str()), 0);
                }
                return sink("new");
            });
            g_recording = false;
            g_renameat2Error = g_linkError = 0;

            std::vector<std::string> names;
            for (const std::string& call : g_calls) {
                if (call.rfind("fsync", 0) != 0) {
                    names.push_back(call.substr(0, call.find(' ')));
                }
            }
            g_calls.clear();
            std::vector<std::string> calls = c.calls;
            if (planted && calls.back() == "rename") {
                calls.pop_back();  // the last look found the link
            }
            EXPECT_EQ(names, calls);
            EXPECT_FALSE(fs::exists(victim));
            std::vector<std::string> entries;
            for (const auto& e : fs::directory_iterator(dir_)) {
                entries.push_back(e.path().filename().string());
            }
            EXPECT_EQ(entries, std::vector<std::string>{"notes.txt"});
            if (planted) {
                EXPECT_EQ(err, EEXIST);
                EXPECT_TRUE(fs::is_symlink(target));
            } else {
                EXPECT_EQ(err, 0);
                EXPECT_EQ(test::ReadBytes(target), "new");
                struct stat st {};
                ASSERT_EQ(lstat(target.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_nlink, 1u);
            }
        }
    }
}

}  // namespace
}  // namespace tarvik
