#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolderTest.h"

namespace tarvik {
namespace {

using test::kNobody;
using test::ReadBytes;
using test::RunInChild;
using test::WriteBytes;

// Saves "new\r\n" over `file` in a child process (as the ordinary user when `asUser`); empty when
// the save succeeded, else the error it returned.
std::string SaveNewInChild(bool asUser, const std::string& file) {
    return RunInChild(asUser, [&] {
        const int err = ReplaceFileContents(file, "new\r\n");
        return err == 0 ? std::string() : "error " + std::to_string(err);
    });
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

// Every extended attribute of `path` but the system's security labels, with its value.
std::map<std::string, std::string> Attributes(const std::string& path) {
    std::map<std::string, std::string> out;
    char names[4096];
    const ssize_t n = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const std::string name = names + at;
        if (name.rfind("security.", 0) == 0)
            continue;
        char value[4096];
        const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        out[name] = size >= 0 ? std::string(value, static_cast<std::size_t>(size)) : "?";
    }
    return out;
}

// Runs a command of the acl or attr tools; false when it failed.
bool Tool(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// nobody must reach and write the folder in the unprivileged cases.
class CoreAtomicFile : public test::TempFolderTest {};

TEST_F(CoreAtomicFile, CreatesNewFileWithUmaskMode) {
    const mode_t old = umask(027);
    EXPECT_EQ(ReplaceFileContents(Path("new.txt"), "hello\r\n"), 0);
    umask(old);
    EXPECT_EQ(ReadBytes(Path("new.txt")), "hello\r\n");
    EXPECT_EQ(ModeOf(Path("new.txt")), 0640u);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"new.txt"});
}

TEST_F(CoreAtomicFile, ReplacesContentKeepingModeAndNoTemporary) {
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
        WriteBytes(file, "old content that is longer than some new ones");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(ReplaceFileContents(file, c.data), 0);
        EXPECT_EQ(ReadBytes(file), c.data);
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    EXPECT_EQ(Entries(dir_).size(), std::size(cases));
}

TEST_F(CoreAtomicFile, WritesThroughSymbolicLinks) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    WriteBytes(Path("real/file.txt"), "old");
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
        EXPECT_EQ(ReadBytes(Path("real/file.txt")), data);
        struct stat st {};
        ASSERT_EQ(lstat(Path(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(Entries(Path("real")), std::set<std::string>{"file.txt"});
}

TEST_F(CoreAtomicFile, DanglingLinkCreatesTheFileItNames) {
    ASSERT_EQ(symlink("made.txt", Path("link").c_str()), 0);
    EXPECT_EQ(ReplaceFileContents(Path("link"), "made"), 0);
    EXPECT_EQ(ReadBytes(Path("made.txt")), "made");
    struct stat st {};
    ASSERT_EQ(lstat(Path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(CoreAtomicFile, RefusedTargetsStayUntouched) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
    // With a reader waiting, a pipe would take the bytes; a rename would replace the pipe.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0666), 0);
    const int reader = open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink("/dev/null", Path("device").c_str()), 0);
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
        {"TargetIsAPipe", Path("pipe"), EACCES},
        {"TargetIsADevice", Path("device"), EACCES},
    };
    WriteBytes(Path("plain"), "plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceFileContents(c.path, "data"), c.error);
    }
    char got[8];
    EXPECT_LE(read(reader, got, sizeof got), 0) << "bytes went into the pipe";
    close(reader);
    struct stat st {};
    ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadBytes(Path("plain")), "plain");
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"device", "folder", "loop", "pipe", "plain"}));
}

// A file nobody may write was made read-only on purpose; root's power to open it anyway is no
// reason to.
TEST_F(CoreAtomicFile, FileWithoutWriteBitsRefusedWhoeverSaves) {
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        const std::string file = Path("ro.txt");
        WriteBytes(file, "keep me");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        EXPECT_EQ(ReplaceFileContents(file, "overwritten"), EACCES);
        EXPECT_EQ(ModeOf(file), mode);
        chmod(file.c_str(), 0644);
        EXPECT_EQ(ReadBytes(file), "keep me");
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"ro.txt"});
    }
}

TEST_F(CoreAtomicFile, ReadOnlyTargetRefusedForUnprivilegedUser) {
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
        WriteBytes(file, "keep me");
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
        EXPECT_EQ(ReadBytes(file), "keep me");
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    for (const std::string& name : Entries(dir_))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A save keeps what the file is: its owner, group, mode and other names. Where a rename would
// change one of them, or the folder takes no new file, the file is rewritten in place (it keeps
// its inode); otherwise it is replaced (a new inode). Run as an ordinary user, as these are.
TEST_F(CoreAtomicFile, SaveKeepsOwnerModeAndLinks) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making files of other owners needs root";
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0755), 0);   // root's: nobody may not add files
    ASSERT_EQ(mkdir(Path("sticky").c_str(), 01777), 0);  // like /tmp
    struct Case {
        const char* name;
        std::string file;
        uid_t owner;
        mode_t mode;
        std::string secondName;  // a hard link made beside it; empty: none
        bool inPlace;
    };
    const Case cases[] = {
        {"OwnFileInOwnFolder", Path("own.txt"), kNobody, 0640, "", false},
        {"ReadOnlyFolder", Path("locked/notes.txt"), kNobody, 0644, "", true},
        {"OthersFileInStickyFolder", Path("sticky/notes.txt"), 0, 0666, "", true},
        {"SecondHardLink", Path("linked.txt"), kNobody, 0644, Path("other-name.txt"), true},
        {"RootOwnedWritableFile", Path("roots.txt"), 0, 0666, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.file, "old bytes of the file, longer than the new ones");
        ASSERT_EQ(chown(c.file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
        if (!c.secondName.empty()) {
            ASSERT_EQ(link(c.file.c_str(), c.secondName.c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(stat(c.file.c_str(), &before), 0);

        const std::string msg = SaveNewInChild(true, c.file);
        EXPECT_EQ(msg, "");

        struct stat after {};
        ASSERT_EQ(stat(c.file.c_str(), &after), 0);
        EXPECT_EQ(ReadBytes(c.file), "new\r\n");
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.owner);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        if (!c.secondName.empty()) {
            EXPECT_EQ(ReadBytes(c.secondName), "new\r\n");
        }
    }
    for (const char* folder : {"", "/locked", "/sticky"}) {
        for (const std::string& name : Entries(dir_ + folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// The in-place route has no temporary to fall back on: a failure puts the old bytes back, and
// the modification time, so the file is what it was.
TEST_F(CoreAtomicFile, FailedInPlaceSaveRestoresTheFile) {
    const std::string file = Path("notes.txt");
    const std::string old(500, 'o');
    const struct timespec oldTimes[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    struct Case {
        const char* name;
        std::function<int(const ContentSink&)> producer;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"FileSizeLimit", [](const ContentSink& sink) { return sink(std::string(100000, 'n')); },
         "27"},
        {"ProducerFails",
         [](const ContentSink& sink) {
             (void)sink(std::string(2000, 'n'));
             return EIO;
         },
         "5"},
        {"ProducerThrows",
         [](const ContentSink& sink) -> int {
             (void)sink(std::string(2000, 'n'));
             throw std::runtime_error("no memory");
         },
         "threw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, old);
        unlink(Path("second.txt").c_str());
        ASSERT_EQ(link(file.c_str(), Path("second.txt").c_str()), 0);  // forces the route
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), oldTimes, 0), 0);
        const std::string msg = RunInChild(false, [&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1000, 1000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("setrlimit failed");
            try {
                return std::to_string(ReplaceFileStreamed(file, c.producer));
            } catch (const std::runtime_error&) {
                return std::string("threw");
            }
        });
        EXPECT_EQ(msg, c.outcome);
        EXPECT_EQ(ReadBytes(file), old);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, oldTimes[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, oldTimes[1].tv_nsec);
        EXPECT_EQ(Entries(dir_), (std::set<std::string>{"notes.txt", "second.txt"}));
    }
}

std::string HostTagOfThisMachine() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string tag = std::string(host).substr(0, 64);
    for (char& c : tag) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    }
    return tag.empty() ? "_" : tag;
}

// Only what a killed save of this program left on this machine is removed, and only once it is a
// minute old: a user's own ".tmp" files beside the notes, a save still running and one from
// another machine on a shared folder keep theirs.
TEST_F(CoreAtomicFile, RemovesOnlyTemporariesOfGoneSavesFromThisHost) {
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string host = HostTagOfThisMachine();
    const std::string ours = ".notes.txt.tarvik-save." + host + ".";
    const std::string dead = std::to_string(gone);
    char oldStyle[64];
    std::snprintf(oldStyle, sizeof oldStyle, ".notes.txt.%x.1.abc.tmp",
                  static_cast<unsigned>(gone));
    const std::set<std::string> kept = {
        ".notes.txt.cafe.tmp",
        ".notes.txt.bad.backup.tmp",
        oldStyle,
        ours + "1.deadbeef.tmp",              // init is alive
        ours + dead + ".deadbee.tmp",         // not the pattern
        ours + dead + ".DEADBEEF.tmp",        // not the pattern
        ours + "0" + dead + ".deadbeef.tmp",  // not the pattern
        ".notes.txt.tarvik-save.other-host." + dead + ".deadbeef.tmp",
        ".other.txt.tarvik-save." + host + "." + dead + ".deadbeef.tmp",
    };
    const std::string fresh = ours + dead + ".0badcafe.tmp";
    const std::string stale = ours + dead + ".deadbeef.tmp";
    const struct timespec twoMinutesAgo[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const std::string& name : kept) {
        WriteBytes(Path(name), "user data");
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), twoMinutesAgo, 0), 0);
    }
    WriteBytes(Path(stale), "left by a killed save");
    ASSERT_EQ(utimensat(AT_FDCWD, Path(stale).c_str(), twoMinutesAgo, 0), 0);
    WriteBytes(Path(fresh), "being written");

    ASSERT_EQ(ReplaceFileContents(Path("notes.txt"), "new"), 0);
    std::set<std::string> expected = kept;
    expected.insert({fresh, "notes.txt"});
    EXPECT_EQ(Entries(dir_), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadBytes(Path(name)), "user data") << name;
}

TEST_F(CoreAtomicFile, FailedWriteMidwayKeepsOldContent) {
    const std::string file = Path("notes.txt");
    const std::string old(4096, 'o');
    WriteBytes(file, old);
    const std::string msg = RunInChild(false, [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        const int err = ReplaceFileContents(file, std::string(100000, 'n'));
        return err == EFBIG ? std::string() : "error " + std::to_string(err);
    });
    EXPECT_EQ(msg, "");
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
}

// Every way a streamed save can end: the pieces land in order, and a producer that fails, keeps
// writing after a refused piece, or throws leaves the old file whole and no temporary behind.
TEST_F(CoreAtomicFile, StreamedSaveKeepsOldFileUnlessEveryPieceWasTaken) {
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
        WriteBytes(file, "old");
        if (c.throws) {
            EXPECT_THROW(ReplaceFileStreamed(file, c.producer), std::runtime_error);
        } else {
            EXPECT_EQ(ReplaceFileStreamed(file, c.producer), c.error);
        }
        EXPECT_EQ(ReadBytes(file), c.content);
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
    }
}

// The descriptors this process has open.
std::set<std::string> OpenDescriptors() {
    return Entries("/proc/self/fd");
}

// Every route of a save, finished or abandoned, closes every descriptor and folder it opened.
TEST_F(CoreAtomicFile, EveryRouteClosesWhatItOpened) {
    const auto fails = [](const ContentSink& sink) {
        (void)sink("half");
        return EIO;
    };
    const auto throws = [](const ContentSink& sink) -> int {
        (void)sink("half");
        throw std::runtime_error("no memory");
    };
    const auto writes = [](const ContentSink& sink) { return sink("new"); };
    struct Case {
        const char* name;
        // A second name makes the save rewrite the file in place.
        bool linked;
        std::function<int(const ContentSink&)> producer;
    };
    const std::vector<Case> cases = {
        {"rename", false, writes},
        {"rename, producer fails", false, fails},
        {"rename, producer throws", false, throws},
        {"in place", true, writes},
        {"in place, producer fails", true, fails},
        {"in place, producer throws", true, throws},
    };
    const std::string file = Path("notes.txt");
    const std::string second = Path("second name");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, "old");
        unlink(second.c_str());
        if (c.linked) {
            ASSERT_EQ(link(file.c_str(), second.c_str()), 0);
        }
        const std::set<std::string> before = OpenDescriptors();
        try {
            (void)ReplaceFileStreamed(file, c.producer);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
    unlink(file.c_str());
    const std::set<std::string> before = OpenDescriptors();
    EXPECT_EQ(ReplaceFileContents(file, "made"), 0);
    EXPECT_EQ(OpenDescriptors(), before) << "a new file";
}

// A producer that ignores a refused piece and reports success must not make a success of it.
TEST_F(CoreAtomicFile, StreamedSaveRefusedPieceFailsEvenIfProducerIgnoresIt) {
    const std::string file = Path("notes.txt");
    const std::string old(4096, 'o');
    WriteBytes(file, old);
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
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// A file's ACL and its user's attributes are what the file is as much as its mode: a save that
// drops them shuts out the users the ACL lets in and, with the ACL's mask turned into group
// bits, lets in the group. The save keeps the rename route for them, and drops what the new
// file would take from its folder (a default ACL) that the file did not have.
TEST_F(CoreAtomicFile, SaveKeepsAclAndExtendedAttributes) {
    const bool root = geteuid() == 0;
    const std::string probe = Path("probe");
    WriteBytes(probe, "");
    const bool userAttributes = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    const bool acls = Tool("setfacl -m u:" + std::to_string(kNobody) + ":r " + Quoted(probe));
    unlink(probe.c_str());
    if (!acls)
        GTEST_SKIP() << "the temporary folder keeps no ACL (or setfacl is missing)";
    const std::string nobody = std::to_string(kNobody);
    ASSERT_EQ(mkdir(Path("defaults").c_str(), 0755), 0);
    ASSERT_TRUE(Tool("setfacl -d -m u:" + nobody + ":rwx " + Quoted(Path("defaults"))));
    if (root) {
        ASSERT_EQ(chown(Path("defaults").c_str(), kNobody, kNobody), 0);
    }
    struct Case {
        const char* name;
        std::string file;
        std::string setUp;  // shell commands on the file, "%" standing for its quoted path
        bool needsUserAttributes;
    };
    const Case cases[] = {
        {"AccessAcl", Path("acl.txt"), "chmod 600 % && setfacl -m u:" + nobody + ":rw %", false},
        {"UserAttribute", Path("attr.txt"), "setfattr -n user.audit -v kept %", true},
        {"AclAndAttribute", Path("both.txt"),
         "chmod 600 % && setfacl -m u:" + nobody + ":rw,g::r % && setfattr -n user.audit -v kept %",
         true},
        {"FolderDefaultAclNotTaken", Path("defaults/plain.txt"), "setfacl -b %", false},
    };
    // Root saves the file of group users; an ordinary user saves its own.
    for (const bool asUser : {false, true}) {
        if (asUser && !root)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asUser ? " as a user" : " as root"));
            if (c.needsUserAttributes && !userAttributes) {
                std::printf("skipped %s: the temporary folder refuses user attributes\n", c.name);
                continue;
            }
            unlink(c.file.c_str());
            WriteBytes(c.file, "old bytes");
            if (root) {
                ASSERT_EQ(chown(c.file.c_str(), kNobody, asUser ? kNobody : 100), 0);
            }
            std::string setUp = c.setUp;
            for (std::size_t at; (at = setUp.find('%')) != std::string::npos;)
                setUp.replace(at, 1, Quoted(c.file));
            ASSERT_TRUE(Tool(setUp)) << setUp;
            struct stat before {};
            ASSERT_EQ(stat(c.file.c_str(), &before), 0);
            const auto attributes = Attributes(c.file);

            const std::string msg = SaveNewInChild(asUser, c.file);
            EXPECT_EQ(msg, "");

            struct stat after {};
            ASSERT_EQ(stat(c.file.c_str(), &after), 0);
            EXPECT_EQ(ReadBytes(c.file), "new\r\n");
            EXPECT_NE(after.st_ino, before.st_ino) << "not the rename route";
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Attributes(c.file), attributes);
        }
    }
    for (const char* folder : {"", "/defaults"}) {
        for (const std::string& name : Entries(dir_ + folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A save that knows which links its path had follows only those. A link met instead, such as
// one another user planted where the file was, is never written through: left alone with
// EEXIST, or replaced by the new file where the caller says so.
TEST_F(CoreAtomicFile, FollowsOnlyTheLinksItIsGiven) {
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0700), 0);  // another user's private folder
    WriteBytes(Path("locked/victim.txt"), "victim");
    WriteBytes(Path("own.txt"), "own");
    WriteBytes(Path("other.txt"), "other");
    struct Case {
        const char* name;
        std::vector<std::string> linkTexts;  // the chain at the path, the path's own first
        LinkPolicy policy;
        int error;
        std::string written;  // the entry holding the new bytes; empty: none
    };
    const Case cases[] = {
        {"PlantedLinkToAFileNotThereLeft", {"locked/new.txt"}, {{}, false}, EEXIST, ""},
        {"PlantedLinkToAFileLeft", {"locked/victim.txt"}, {{}, false}, EEXIST, ""},
        {"PlantedLinkReplacedWhenAgreed", {"locked/victim.txt"}, {{}, true}, 0, "path"},
        {"OwnLinkFollowed", {"own.txt"}, {{"own.txt"}, false}, 0, "own.txt"},
        {"OwnLinkNowElsewhereLeft", {"other.txt"}, {{"own.txt"}, false}, EEXIST, ""},
        {"OwnLinkNowElsewhereReplaced", {"other.txt"}, {{"own.txt"}, true}, 0, "path"},
        {"OwnChainFollowed", {"hop", "own.txt"}, {{"hop", "own.txt"}, false}, 0, "own.txt"},
        {"LinkAddedToOwnChainLeft", {"hop", "own.txt"}, {{"hop"}, false}, EEXIST, ""},
        {"OwnLinkToAFileNotThereMakesIt", {"made.txt"}, {{"made.txt"}, false}, 0, "made.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("notes.txt");
        unlink(path.c_str());
        unlink(Path("hop").c_str());
        ASSERT_EQ(symlink(c.linkTexts[0].c_str(), path.c_str()), 0);
        if (c.linkTexts.size() > 1) {
            ASSERT_EQ(symlink(c.linkTexts[1].c_str(), Path(c.linkTexts[0]).c_str()), 0);
        }
        const std::set<std::string> lockedBefore = Entries(Path("locked"));

        PathIdentity written;
        const int err = ReplaceFileFollowing(
            path, &c.policy, [](const ContentSink& sink) { return sink("new"); }, &written);
        EXPECT_EQ(err, c.error);

        EXPECT_EQ(Entries(Path("locked")), lockedBefore);
        EXPECT_EQ(ReadBytes(Path("locked/victim.txt")), "victim");
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.written != "path");
        if (!c.written.empty()) {
            EXPECT_EQ(ReadBytes(c.written == "path" ? path : Path(c.written)), "new");
            EXPECT_EQ(written, PathIdentityOf(path));
        }
        WriteBytes(Path("own.txt"), "own");
        unlink(Path("made.txt").c_str());
        for (const std::string& name : Entries(dir_))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// The identity a save gives is the file as it stands after the save, also where the rename or
// the putting back of the old bytes came after the last write: the next look finds no change.
TEST_F(CoreAtomicFile, IdentityIsTakenWhenTheSaveIsOver) {
    const std::string file = Path("notes.txt");
    // The change time moves in steps of a few milliseconds: a pause after the last write makes
    // the rename or the putting back fall in a later one.
    const auto slowly = [](int result) {
        return [result](const ContentSink& sink) {
            const int err = sink(std::string(100, 'n'));
            usleep(30000);
            return err != 0 ? err : result;
        };
    };
    struct Case {
        const char* name;
        bool secondName;  // forces the in-place route
        bool exists;
        int result;
    };
    const Case cases[] = {
        {"Renamed", false, true, 0},
        {"NewFile", false, false, 0},
        {"InPlace", true, true, 0},
        {"FailedInPlacePutBack", true, true, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(file.c_str());
        unlink(Path("second.txt").c_str());
        if (c.exists)
            WriteBytes(file, "old");
        if (c.secondName) {
            ASSERT_EQ(link(file.c_str(), Path("second.txt").c_str()), 0);
        }
        FileIdentity written;
        EXPECT_EQ(ReplaceFileStreamed(file, slowly(c.result), &written), c.result);
        EXPECT_EQ(written, IdentityOf(file));
        EXPECT_EQ(ReadBytes(file), c.result == 0 ? std::string(100, 'n') : "old");
    }
}

}  // namespace
}  // namespace tarvik
