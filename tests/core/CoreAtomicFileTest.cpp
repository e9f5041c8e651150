#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "tests/support/ChildProcess.h"

namespace tarvik {
namespace {

using testing_support::kNobody;
using testing_support::RunInChild;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "atomicXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // nobody must reach and write the folder in the unprivileged cases.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        }
        chmod(dir_.c_str(), 0755);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(AtomicFileTest, CreatesNewFileWithUmaskMode) {
    const mode_t old = umask(027);
    EXPECT_EQ(ReplaceFileContents(Path("new.txt"), "hello\r\n"), 0);
    umask(old);
    EXPECT_EQ(ReadFile(Path("new.txt")), "hello\r\n");
    EXPECT_EQ(ModeOf(Path("new.txt")), 0640u);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"new.txt"});
}

TEST_F(AtomicFileTest, ReplacesContentKeepingModeAndNoTemporary) {
    struct Case {
        const char* name;
        mode_t mode;
        std::string data;
    };
    const Case cases[] = {
        {"PrivateFile", 0600, "new content"},
        {"GroupReadable", 0640, std::string("nul\0byte", 8)},
        {"Executable", 0755, ""},
        {"Sticky", 01604, std::string(1 << 20, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.name);
        WriteFile(file, "old content that is longer than some new ones");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(ReplaceFileContents(file, c.data), 0);
        EXPECT_EQ(ReadFile(file), c.data);
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    EXPECT_EQ(Entries(dir_).size(), std::size(cases));
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinks) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    WriteFile(Path("real/file.txt"), "old");
    struct Case {
        const char* name;
        std::string link;
        std::string target;  // what the link holds
    };
    const Case cases[] = {
        {"Relative", "rel", "real/file.txt"},
        {"Absolute", "abs", Path("real/file.txt")},
        {"Chain", "chain", "rel"},
    };
    for (const Case& c : cases) ASSERT_EQ(symlink(c.target.c_str(), Path(c.link).c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = std::string("via ") + c.name;
        EXPECT_EQ(ReplaceFileContents(Path(c.link), data), 0);
        EXPECT_EQ(ReadFile(Path("real/file.txt")), data);
        struct stat st {};
        ASSERT_EQ(lstat(Path(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(Entries(Path("real")), std::set<std::string>{"file.txt"});
}

TEST_F(AtomicFileTest, DanglingLinkCreatesTheFileItNames) {
    ASSERT_EQ(symlink("made.txt", Path("link").c_str()), 0);
    EXPECT_EQ(ReplaceFileContents(Path("link"), "made"), 0);
    EXPECT_EQ(ReadFile(Path("made.txt")), "made");
    struct stat st {};
    ASSERT_EQ(lstat(Path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AtomicFileTest, RefusedTargetsStayUntouched) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"FolderMissing", Path("missing/file.txt"), ENOENT},
        {"ParentIsAFile", Path("plain/file.txt"), ENOTDIR},
        {"TargetIsAFolder", Path("folder"), EISDIR},
        {"LinkLoop", Path("loop"), ELOOP},
    };
    WriteFile(Path("plain"), "plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceFileContents(c.path, "data"), c.error);
    }
    EXPECT_EQ(ReadFile(Path("plain")), "plain");
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"folder", "loop", "plain"}));
}

TEST_F(AtomicFileTest, ReadOnlyTargetRefusedForUnprivilegedUser) {
    // nobody owns the folder, so only the file's own permission can stop the write.
    struct Case {
        const char* name;
        mode_t mode;
        bool ownedByRoot;
    };
    const Case cases[] = {
        {"OwnReadOnly", 0444, false},
        {"OthersFile", 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.name);
        WriteFile(file, "keep me");
        chmod(file.c_str(), c.mode);
        if (geteuid() != 0 && c.ownedByRoot)
            continue;  // only root can hand a file in nobody's folder to someone else
        if (geteuid() == 0 && !c.ownedByRoot) {
            ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        }
        const std::string msg = RunInChild(true, [&] {
            const int err = ReplaceFileContents(file, "overwritten");
            return err == EACCES ? std::string() : "error " + std::to_string(err);
        });
        EXPECT_EQ(msg, "");
        EXPECT_EQ(ReadFile(file), "keep me");
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    for (const std::string& name : Entries(dir_))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(AtomicFileTest, UnwritableFolderRefusesAndKeepsFile) {
    // The replacement needs a new entry in the folder; a writable file alone is not enough.
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0755), 0);
    const std::string file = Path("locked/file.txt");
    WriteFile(file, "keep me");
    chmod(file.c_str(), 0666);
    const std::string msg = RunInChild(true, [&] {
        const int err = ReplaceFileContents(file, "overwritten");
        return err == EACCES ? std::string() : "error " + std::to_string(err);
    });
    EXPECT_EQ(msg, "");
    EXPECT_EQ(ReadFile(file), "keep me");
}

TEST_F(AtomicFileTest, FailedWriteMidwayKeepsOldContent) {
    const std::string file = Path("notes.txt");
    const std::string old(4096, 'o');
    WriteFile(file, old);
    const std::string msg = RunInChild(false, [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        const int err = ReplaceFileContents(file, std::string(100000, 'n'));
        return err == EFBIG ? std::string() : "error " + std::to_string(err);
    });
    EXPECT_EQ(msg, "");
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
}

// Every way a streamed save can end: the pieces land in order, and a producer that fails, keeps
// writing after a refused piece, or throws leaves the old file whole and no temporary behind.
TEST_F(AtomicFileTest, StreamedSaveKeepsOldFileUnlessEveryPieceWasTaken) {
    struct Case {
        const char* name;
        std::function<int(const ContentSink&)> producer;
        int error;
        bool throws;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"pieces in order",
         [](const ContentSink& sink) {
             for (const char* piece : {"one\r\n", "", "two\r\n", "three"}) {
                 if (const int err = sink(piece); err != 0)
                     return err;
             }
             return 0;
         },
         0, false, "one\r\ntwo\r\nthree"},
        {"producer's own error",
         [](const ContentSink& sink) {
             (void)sink("half");
             return EIO;
         },
         EIO, false, "old"},
        {"producer throws",
         [](const ContentSink& sink) -> int {
             (void)sink("half");
             throw std::runtime_error("no memory");
         },
         0, true, "old"},
    };
    const std::string file = Path("notes.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, "old");
        if (c.throws) {
            EXPECT_THROW(ReplaceFileStreamed(file, c.producer), std::runtime_error);
        } else {
            EXPECT_EQ(ReplaceFileStreamed(file, c.producer), c.error);
        }
        EXPECT_EQ(ReadFile(file), c.content);
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
    }
}

// A producer that ignores a refused piece and reports success must not make a success of it.
TEST_F(AtomicFileTest, StreamedSaveRefusedPieceFailsEvenIfProducerIgnoresIt) {
    const std::string file = Path("notes.txt");
    const std::string old(4096, 'o');
    WriteFile(file, old);
    const std::string msg = RunInChild(false, [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        std::vector<int> seen;
        const int err = ReplaceFileStreamed(file, [&seen](const ContentSink& sink) {
            for (int i = 0; i < 3; ++i) seen.push_back(sink(std::string(800, 'n')));
            return 0;
        });
        if (err != EFBIG)
            return "error " + std::to_string(err);
        return seen == std::vector<int>{0, EFBIG, EFBIG} ? std::string() : "sink went on writing";
    });
    EXPECT_EQ(msg, "");
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace tarvik
