// A save that runs out of room must not count as a save: the old file stays, the list stays
// changed, and a command that asked to save first does not go on to discard the list.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "Fakes.h"
#include "core/NotesFile.h"

namespace tarvik::test {
namespace {

constexpr rlim_t kFileSizeLimit = 4096;

// Runs `body` in a child process whose files may not grow past kFileSizeLimit, with SIGXFSZ
// ignored so that the write fails with EFBIG instead of killing the process. Gives the child's
// exit code: 0 when every check held; the child names what failed on stderr.
int InSizeLimitedChild(const std::function<bool()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit, so that a body can lift it again.
        const rlimit limit{kFileSizeLimit, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(2);
        }
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

bool Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed in the child: %s\n", what);
    }
    return ok;
}

struct Case {
    const char* name;
    // Runs the command in the child; false when the command's own outcome is wrong.
    std::function<bool(Harness&)> command;
};

TEST(DocumentSaveFaults, DiskFullKeepsOldFileAndChangedList) {
    const Case cases[] = {
        {"Save",
         [](Harness& h) {
             h.doc.btnSaveClick();
             return true;
         }},
        {"CloseAnsweredYesStaysOpen",
         [](Harness& h) {
             h.window.question = SaveAnswer::Yes;
             return Check(!h.doc.FormCloseQuery(), "the window may close");
         }},
        {"NewAnsweredYesKeepsList",
         [](Harness& h) {
             h.window.question = SaveAnswer::Yes;
             h.doc.btnNewClick();
             return Check(h.notes.Count() == 2 && h.view.RowCount() == 2, "the list was cleared");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const std::string file = h.dir.Path("notes.txt");
        const std::string oldBytes = NotesBytes({{"old", 1}});
        WriteBytes(file, oldBytes);
        h.doc.LoadNotes(file);
        h.AddByUser(std::string(2 * kFileSizeLimit, 'n'));
        const std::string caption = h.window.caption;
        ASSERT_EQ(caption, "Tarvik - notes.txt (*)");

        const int rc = InSizeLimitedChild([&] {
            const bool commandOk = c.command(h);
            const ShownDialog diskFull{"file error", "Disk full",
                                       std::string(kWriteErrorCaption) + file};
            return commandOk &&
                   Check(!h.window.shown.empty() && h.window.shown.back() == diskFull,
                         "no \"Disk full\" report") &&
                   Check(h.doc.Modified(), "Modified was cleared") &&
                   Check(h.window.caption == caption, "the caption changed") &&
                   Check(h.doc.CurrentFileName() == file, "the file name changed");
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ReadBytes(file), oldBytes);
        std::vector<std::string> entries;
        for (const auto& e : std::filesystem::directory_iterator(h.dir.Path())) {
            entries.push_back(e.path().filename().string());
        }
        EXPECT_EQ(entries, std::vector<std::string>{"notes.txt"}) << "a temporary was left";
    }
}

// A failed in-place save puts the old bytes and modification time back, which moves the file's
// change time. That is still the document's file: the next save writes it without asking whether
// another program changed it.
TEST(DocumentSaveFaults, FileRestoredAfterAFailedInPlaceSaveIsStillTheDocumentsOwn) {
    Harness h;
    const std::string file = h.dir.Path("notes.txt");
    const std::string oldBytes = NotesBytes({{"old", 1}});
    WriteBytes(file, oldBytes);
    ASSERT_EQ(link(file.c_str(), h.dir.Path("second.txt").c_str()), 0);  // the in-place route
    h.doc.LoadNotes(file);
    h.AddByUser(std::string(2 * kFileSizeLimit, 'n'));
    const int rc = InSizeLimitedChild([&] {
        usleep(30000);  // the change time moves in steps of a few milliseconds
        h.doc.btnSaveClick();
        if (!Check(h.doc.Modified() && ReadBytes(file) == oldBytes, "the failed save changed"))
            return false;
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        if (!Check(setrlimit(RLIMIT_FSIZE, &none) == 0, "the limit stayed"))
            return false;
        h.window.shown.clear();
        h.doc.btnSaveClick();
        return Check(h.window.shown.empty(), "asked or failed again") &&
               Check(!h.doc.Modified(), "not saved") &&
               Check(ReadBytes(file) == ReadBytes(h.dir.Path("second.txt")), "not in place");
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace tarvik::test
