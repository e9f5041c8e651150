/*
 * Checks that a SessionState survives being turned into text and back, that bad text yields only
 * its usable parts, and that reading and writing the state file cope with awkward paths.
 * FormatSessionState and ParseSessionState are tested on strings first, then ChooseStateFilePath
 * on folder names alone. The last tests use real files, where ReadSessionState reports trouble as
 * an empty state and WriteSessionState as a nonzero result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "settings/SessionState.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolderTest.h"

namespace tarvik {
namespace {

using test::ReadBytes;
using test::RunAsNobody;
using test::WriteBytes;

SessionState Full() {
    SessionState s;
    s.hasSize = true;
    s.width = 640;
    s.height = 480;
    s.hasPosition = true;
    // A negative coordinate is a valid place and must not be dropped the way a negative size is.
    s.x = -1200;
    s.y = 35;
    s.maximized = true;
    // These bytes are not valid UTF-8, so the folder has to be carried as plain bytes.
    s.folder = "/home/u/\xD0\xE0\xE1\xEE\xF2\xE0";
    return s;
}

TEST(SettingsSessionState, EveryStateComesBackAsItWasWritten) {
    SessionState sizeOnly;
    sizeOnly.hasSize = true;
    sizeOnly.width = 413;
    sizeOnly.height = 253;
    SessionState oddFolder;
    // Each odd byte could upset the line format: a raw line feed would end the entry early, and
    // the second equals sign must stay in the value. The text %41 must come back as those three
    // characters, not as the letter A, so the percent sign itself needs escaping.
    oddFolder.folder = "/tmp/a\nb%41\r\x01\x7F\xFF c=d";
    const struct {
        const char* name;
        SessionState state;
    } cases[] = {
        {"nothing", {}},
        {"everything", Full()},
        {"size without a place (Wayland)", sizeOnly},
        {"a folder with line breaks, percent signs and any byte", oddFolder},
    };
    for (const auto& c : cases) {
        const std::string text = FormatSessionState(c.state);
        EXPECT_EQ(ParseSessionState(text), c.state) << c.name << ":\n" << text;
    }
}

// A damaged, older or newer file gives what it can; a bad value never gives a wrong one.
TEST(SettingsSessionState, ValuesThatMakeNoSenseArePassedOver) {
    const struct {
        const char* name;
        const char* text;
        bool hasSize;
        bool hasPosition;
        const char* folder;
    } cases[] = {
        {"width without height", "width=800\nx=1\ny=2\n", false, true, ""},
        {"zero and negative sizes", "width=0\nheight=-5\n", false, false, ""},
        {"not numbers", "width=8OO\nheight=600\nx=\ny=1e3\n", false, false, ""},
        {"beyond any screen", "width=2000000\nheight=600\nx=0\ny=99999999999\n", false, false, ""},
        {"a CR from another system", "width=800\r\nheight=600\r\n", false, false, ""},
        {"unknown keys and lines without a key", "colour=red\njunk\n\nwidth=8\nheight=9\n", true,
         false, ""},
        {"a broken escape in the folder", "folder=/a%4\n", false, false, ""},
        {"an escaped NUL in the folder", "folder=/a%00b\n", false, false, ""},
        {"no final line end", "folder=/srv/notes", false, false, "/srv/notes"},
    };
    for (const auto& c : cases) {
        const SessionState state = ParseSessionState(c.text);
        EXPECT_EQ(state.hasSize, c.hasSize) << c.name;
        EXPECT_EQ(state.hasPosition, c.hasPosition) << c.name;
        EXPECT_EQ(state.folder, c.folder) << c.name;
        EXPECT_FALSE(state.maximized) << c.name;
    }
}

// With neither folder known the path is empty, a value that the file functions must accept and
// treat as failure, as the last test checks.
TEST(SettingsSessionState, LivesInTheUsersStateFolder) {
    const struct {
        const char* name;
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"XDG_STATE_HOME", "/x/state", "/home/u", "/x/state/tarvik/state"},
        {"default", "", "/home/u", "/home/u/.local/state/tarvik/state"},
        {"relative XDG_STATE_HOME is ignored", "state", "/home/u",
         "/home/u/.local/state/tarvik/state"},
        {"no folder at all", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseStateFilePath(c.xdg, c.home), c.path) << c.name;
    }
}

class SettingsSessionStateFile : public test::TempFolderTest {};

TEST_F(SettingsSessionStateFile, WritingMakesThePrivateFolderAndReadingGivesItBack) {
    const std::string path = Path("state/deeper/tarvik/state");
    ASSERT_EQ(WriteSessionState(path, Full()), 0);
    struct stat info {};
    ASSERT_EQ(stat(Path("state/deeper/tarvik").c_str(), &info), 0);
    // The mask leaves out the file type bits; 0700 keeps the new folder to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadSessionState(path), Full());
    EXPECT_EQ(ReadBytes(path), FormatSessionState(Full()));
}

// A state file that cannot be read gives the empty state at once; one that cannot be written
// is only a returned error. Neither throws.
TEST_F(SettingsSessionStateFile, AnyFileThatIsNoStateFileIsIgnored) {
    EXPECT_EQ(ReadSessionState(Path("missing")), SessionState{});
    EXPECT_EQ(ReadSessionState(""), SessionState{});
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    EXPECT_EQ(ReadSessionState(Path("folder")), SessionState{});
    EXPECT_NE(WriteSessionState(Path("folder"), Full()), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    EXPECT_EQ(ReadSessionState(Path("pipe")), SessionState{});  // and does not wait for a writer
    // The text starts with a valid size, so an empty result shows that an oversized file is
    // refused as a whole, not read up to a limit.
    WriteBytes(Path("huge"), "width=800\nheight=600\n" + std::string(100 * 1024, '#'));
    EXPECT_EQ(ReadSessionState(Path("huge")), SessionState{});
    // A plain file stands where a folder is needed, so the path below it cannot be created.
    WriteBytes(Path("blocker"), "");
    EXPECT_NE(WriteSessionState(Path("blocker/tarvik/state"), Full()), 0);
    EXPECT_NE(WriteSessionState("", Full()), 0);

    WriteBytes(Path("locked"), FormatSessionState(Full()));
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    const std::string path = Path("locked");
    // Mode 0 does not stop root, hence the other user. The file holds a full state, so an empty
    // result proves that nothing was read.
    EXPECT_EQ(RunAsNobody([&] {
                  const bool readNothing = ReadSessionState(path) == SessionState{};
                  const bool writeRefused = WriteSessionState(path, SessionState{}) != 0;
                  return std::string(readNothing && writeRefused ? "ignored" : "used");
              }),
              "ignored");
}

}  // namespace
}  // namespace tarvik
