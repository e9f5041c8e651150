// Saving under faults: a process killed mid-save, a file-size limit, a full filesystem. In each
// case the notes file must hold either its old or its new content, whole.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/NotesFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace tarvik;

namespace {

// Collects errors so that a test can count them; texts[i] and captions[i] come from the same call.
struct Report : IFileErrorReport {
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    void ShowFileError(const std::string& text, const std::string& caption) override {
        texts.push_back(text);
        captions.push_back(caption);
    }
};

// The fixed seed makes the same list on each run. Texts are 10 to 79 characters long, odd notes
// have a comment, and notes whose index is a multiple of 3 have no link.
void FillList(NoteList& list, int count, char fill, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        std::string text(10 + rng() % 70, fill);
        list.AddNote(text, i % 2 ? "comment" : "", i % 3 ? "http://example.org" : "",
                     static_cast<TNotePriority>(rng() % 3), false);
    }
}

// The expected bytes come from WriteNotesFile itself, so the tests that use them judge whether a
// file is whole, not whether its format is right.
std::string Bytes(const NoteList& list, const fs::path& scratch) {
    Report report;
    EXPECT_TRUE(WriteNotesFile(scratch.string(), list, report));
    return tarvik::test::ReadBytes(scratch);
}

// Every entry of `dir` except `keep`.
std::vector<std::string> Strays(const fs::path& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename() != keep)
            out.push_back(e.path().filename().string());
    }
    return out;
}

class CoreSaveFaults : public ::testing::Test {
protected:
    // Declared before `dir`, which refers to it: members are initialised in declaration order.
    tarvik::test::TempFolder folder_;
    tarvik::test::TempFolder scratchFolder_;
    const fs::path& dir = folder_.Folder();
    // Outside `dir`, whose entries the tests count.
    const fs::path scratch = scratchFolder_.Folder() / "scratch.txt";
};

TEST_F(CoreSaveFaults, KilledSaveLeavesOldOrNewContentWhole) {
    NoteList oldList, newList;
    FillList(oldList, 20000, 'o', 1);
    FillList(newList, 60000, 'n', 2);
    const std::string oldBytes = Bytes(oldList, scratch);
    const std::string newBytes = Bytes(newList, scratch);
    const fs::path target = dir / "notes.txt";

    // Time one save so the kills land before, inside and after it.
    auto t0 = std::chrono::steady_clock::now();
    {
        Report report;
        ASSERT_TRUE(WriteNotesFile((dir / "timing.txt").string(), newList, report));
    }
    fs::remove(dir / "timing.txt");
    // The floor of 200 keeps the range of delays from shrinking to nothing, or the modulo below
    // from dividing by zero. A measured 30000 gives delays of 0 to 59999 microseconds, up to about
    // twice the length of a save.
    const auto saveMicros = std::max<long long>(
        200,
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count());

    std::mt19937 rng(20261215);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 40; ++round) {
        {
            // Each round starts from the old content again, as an earlier save may have finished.
            // The stream closes before the fork, so its bytes are in the file and no unwritten
            // buffer is copied into the child.
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out << oldBytes;
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Report report;
            WriteNotesFile(target.string(), newList, report);
            // Leaves without running destructors or exit handlers, which belong to the parent, and
            // keeps the child from going on with the test.
            _exit(0);
        }
        usleep(static_cast<useconds_t>(rng() % (saveMicros * 2)));
        // The child may have finished already; until waitpid collects it, its process id cannot be
        // reused. The wait also ensures that nothing is still writing when the file is read.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string now = tarvik::test::ReadBytes(target);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "round " << round << ": " << now.size() << " bytes";
        (now == oldBytes ? sawOld : sawNew)++;
    }
    EXPECT_GT(sawOld + sawNew, 0);

    // What the killed saves left are their own temporaries; a later save removes them once they
    // are a minute old (a save that is merely slow must keep its file until then).
    Report report;
    ASSERT_TRUE(WriteNotesFile(target.string(), newList, report));
    EXPECT_EQ(tarvik::test::ReadBytes(target), newBytes);
    const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::seconds(61);
    for (const std::string& stray : Strays(dir, "notes.txt")) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(stray.rfind(".notes.txt.tarvik-save.", 0), 0u) << stray;
        // Backdating by 61 seconds takes the file just past the one-minute age without waiting for
        // it.
        fs::last_write_time(dir / stray, aMinuteAgo);
    }
    ASSERT_TRUE(WriteNotesFile(target.string(), newList, report));
    EXPECT_EQ(Strays(dir, "notes.txt"), std::vector<std::string>{});
}

// Runs `body` in a child and gives its exit code.
template <typename F>
int InChild(F body) {
    pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A signal is given as 100 plus its number, so SIGKILL (9) becomes 109. Bodies must return
    // codes below 100 to stay distinct.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(CoreSaveFaults, FileSizeLimitReportsDiskFullAndKeepsOldFile) {
    NoteList oldList, newList;
    FillList(oldList, 10, 'o', 3);
    FillList(newList, 5000, 'n', 4);
    const fs::path target = dir / "limited.txt";
    const std::string oldBytes = Bytes(oldList, scratch);
    {
        std::ofstream out(target, std::ios::binary);
        out << oldBytes;
    }

    // 1: reported as "Disk full" under the write caption, 2: wrong text, 3: claimed success.
    int rc = InChild([&] {
        // By default this signal kills the process that exceeds the limit; ignored, the write
        // fails with an error that the save can report. The signal setting and the limit apply to
        // the whole process, so they are made in a child, and the verdict returns as an exit code
        // because a failed expectation recorded there would not reach the parent.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Report report;
        if (WriteNotesFile(target.string(), newList, report))
            return 3;
        if (report.texts.size() != 1 || report.texts[0] != "Disk full")
            return 2;
        if (report.captions[0] != std::string(kWriteErrorCaption) + target.string())
            return 2;
        return 1;
    });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(tarvik::test::ReadBytes(target), oldBytes);
    EXPECT_EQ(Strays(dir, "limited.txt"), std::vector<std::string>{});
}

TEST_F(CoreSaveFaults, FullFilesystemReportsDiskFullAndKeepsOldFile) {
    const fs::path mnt = dir / "small";
    fs::create_directories(mnt);
    // Mounting normally needs privileges, so the test is skipped where it is refused.
    if (mount("tarvik-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    // Unmounts on each way out of the test, a failed ASSERT included, and before the fixture's
    // folder is destroyed. MNT_DETACH takes the mount out of the tree even if it is still in use.
    struct Unmount {
        fs::path p;
        ~Unmount() { umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};

    NoteList oldList, newList;
    FillList(oldList, 10, 'o', 5);
    // Far more than 64k: the texts come to at least 50000 bytes, the 2500 comments to 17500 and
    // the 3333 links to 59994.
    FillList(newList, 5000, 'n', 6);
    const fs::path target = mnt / "full.txt";
    const std::string oldBytes = Bytes(oldList, scratch);
    {
        std::ofstream out(target, std::ios::binary);
        out << oldBytes;
    }

    Report report;
    EXPECT_FALSE(WriteNotesFile(target.string(), newList, report));
    ASSERT_EQ(report.texts.size(), 1u);
    EXPECT_EQ(report.texts[0], "Disk full");
    EXPECT_EQ(tarvik::test::ReadBytes(target), oldBytes);
    // Unlike a killed save, a save that fails while still running removes its own temporary.
    EXPECT_EQ(Strays(mnt, "full.txt"), std::vector<std::string>{});
}

}  // namespace
