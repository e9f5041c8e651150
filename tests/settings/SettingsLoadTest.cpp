/*
 * Checks how stored settings are read and where the settings file is placed. The load tests write
 * a small INI text into the fixture's folder, open it as an IniFile, pass that to LoadSettings and
 * compare the result with a table row. The path tests go from building the name, through choosing
 * between the executable's folder and the user's, to a real write into a new configuration folder.
 * Where mode bits decide the outcome, the code runs through RunAsNobody.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolderTest.h"

namespace tarvik {
namespace {

using test::ReadBytes;
using test::RunAsNobody;
using test::TempFolderTest;
using test::WriteBytes;

// Each case in a fresh folder of its own.
class SettingsLoad : public TempFolderTest {};

// Values no file below holds, so "kept the previous value" is visible.
Settings Previous() {
    Settings s;
    s.ColorBk = 0x111111;
    s.ColorHi = 0x222222;
    s.ColorNorm = 0x333333;
    s.ColorLo = 0x444444;
    return s;
}

// For a text that must be refused, expected repeats that field's number from Previous(), so
// accepted and refused rows share the same checks.
struct ColorCase {
    const char* name;
    const char* key;
    const char* text;
    TColor expected;
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the
// struct's raw bytes, so it must stay in the same namespace as ColorCase.
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsLoadColor : public TempFolderTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(SettingsLoadColor, ReadsOneColourAndKeepsTheOthers) {
    const ColorCase& c = GetParam();
    // Lines end in CR LF here, while the AutoSort table uses a bare LF; the CR must not become
    // part of the value.
    WriteBytes(Path("t.ini"), std::string("[Colors]\r\n") + c.key + "=" + c.text + "\r\n");
    Settings s = Previous();
    LoadSettings(s, IniFile(Path("t.ini")));

    Settings expected = Previous();
    // Any key other than Bk, Hi or Norm counts as Lo, so a row for a new key needs its own branch
    // here.
    TColor* slot = std::string(c.key) == "Bk"     ? &expected.ColorBk
                   : std::string(c.key) == "Hi"   ? &expected.ColorHi
                   : std::string(c.key) == "Norm" ? &expected.ColorNorm
                                                  : &expected.ColorLo;
    *slot = c.expected;
    EXPECT_EQ(s.ColorBk, expected.ColorBk);
    EXPECT_EQ(s.ColorHi, expected.ColorHi);
    EXPECT_EQ(s.ColorNorm, expected.ColorNorm);
    EXPECT_EQ(s.ColorLo, expected.ColorLo);
}

// Hex is taken as a 32-bit pattern, decimal as a signed number: $80000005 is 2147483653, and less
// 4294967296 that gives -2147483643, the same colour as the decimal row. Hence $FFFFFFFF is -1
// while decimal 4294967295 is refused, as is $100000000, which needs 33 bits. Blanks may stand
// before the number, but not behind it or after the sign.
const ColorCase kColors[] = {
    {"BkDollar", "Bk", "$FF", clRed},
    {"BkLowerX", "Bk", "xFF", clRed},
    {"BkUpperX", "Bk", "XFF", clRed},
    {"BkZeroX", "Bk", "0xFF", clRed},
    {"BkZeroUpperX", "Bk", "0XFF", clRed},
    {"BkDecimal", "Bk", "255", clRed},
    {"BkPlus", "Bk", "+255", clRed},
    {"BkWindowDecimal", "Bk", "-2147483643", clWindow},
    {"BkWindowHex", "Bk", "$80000005", clWindow},
    {"BkWindowHex0x", "Bk", "0x80000005", clWindow},
    {"HiUnsignedMaxFails", "Hi", "4294967295", 0x222222},
    {"HiJustOverFails", "Hi", "2147483648", 0x222222},
    {"HiNineHexDigitsFails", "Hi", "$100000000", 0x222222},
    {"HiAllOnes", "Hi", "$FFFFFFFF", -1},
    {"NormEmptyFails", "Norm", "", 0x333333},
    {"NormWordFails", "Norm", "clRed", 0x333333},
    {"LoSignedHexFails", "Lo", "-$10", 0x444444},
    {"LoSignApartFails", "Lo", "- 5", 0x444444},
    {"LoLeadingBlanks", "Lo", "\"   42\"", 42},
    {"LoBlack", "Lo", "0", clBlack},
    {"LoTrailingBlankInQuotesFails", "Lo", "\"42 \"", 0x444444},
};
// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoadColor, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

struct AutoCase {
    const char* name;
    const char* content;  // nullptr: no settings file at all
    bool expected;
};

void PrintTo(const AutoCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsLoadAutoSort : public TempFolderTest,
                             public ::testing::WithParamInterface<AutoCase> {};

// A missing file, a missing section and an empty value all read as on, and so does text that is
// not wholly an integer: 0a is unreadable, not 0. A readable integer switches sorting on only when
// it is 1, so 2 and -1 mean off. HexOne also shows that section and key match in any letter case.
TEST_P(SettingsLoadAutoSort, OnlyTheIntegerOneOrAnUnreadableValueSwitchesItOn) {
    const AutoCase& c = GetParam();
    if (c.content)
        WriteBytes(Path("t.ini"), c.content);
    const IniFile ini(Path("t.ini"));
    Settings s;
    LoadSettings(s, ini);
    EXPECT_EQ(s.AutoSort, c.expected);
    EXPECT_EQ(ReadAutoSort(ini), c.expected);
}

const AutoCase kAutos[] = {
    {"NoFile", nullptr, true},
    {"NoSection", "[Colors]\nBk=1\n", true},
    {"One", "[Sort]\nAuto=1\n", true},
    {"HexOne", "[sort]\nauto=$1\n", true},
    {"Two", "[Sort]\nAuto=2\n", false},
    {"MinusOne", "[Sort]\nAuto=-1\n", false},
    {"Zero", "[Sort]\nAuto=0\n", false},
    {"Yes", "[Sort]\nAuto=yes\n", true},
    {"True", "[Sort]\nAuto=true\n", true},
    {"Empty", "[Sort]\nAuto=\n", true},
    {"OneThenLetter", "[Sort]\nAuto=1a\n", true},
    {"ZeroThenLetter", "[Sort]\nAuto=0a\n", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoadAutoSort, ::testing::ValuesIn(kAutos),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsLoad, NoFileGivesBuiltInDefaults) {
    Settings s;
    const IniFile ini(Path("absent.ini"));
    LoadSettings(s, ini);
    EXPECT_EQ(s.ColorBk, clWindow);
    EXPECT_EQ(s.ColorHi, clRed);
    EXPECT_EQ(s.ColorNorm, clWindowText);
    EXPECT_EQ(s.ColorLo, clGray);
    EXPECT_TRUE(s.AutoSort);
    EXPECT_EQ(ini.ReadInteger(kSectionStartup, kKeyLoadFileAtStartup, kDefaultLoadFileAtStartup),
              1);
    EXPECT_EQ(ini.ReadString(kSectionStartup, kKeyLoadFileName, kDefaultLoadFileName),
              "Tarvik.txt");
}

// A key with nothing after the equals sign holds a real empty string, so the default name must not
// replace it. For an integer, yes is unreadable and the default 1 comes back.
TEST_F(SettingsLoad, EmptyLoadFileNameIsNotReplacedByTheDefault) {
    WriteBytes(Path("t.ini"), "[Startup]\nLoadFileName=\nLoadFileAtStartup=yes\n");
    const IniFile ini(Path("t.ini"));
    EXPECT_EQ(ini.ReadString(kSectionStartup, kKeyLoadFileName, kDefaultLoadFileName), "");
    EXPECT_EQ(ini.ReadInteger(kSectionStartup, kKeyLoadFileAtStartup, kDefaultLoadFileAtStartup),
              1);
}

TEST(SettingsPath, ExtensionReplacedOrAppended) {
    struct Case {
        const char* exe;
        const char* ini;
    };
    const Case cases[] = {
        {"build/tarvik", "build/tarvik.ini"},
        {"/home/u/a.b/tarvik", "/home/u/a.b/tarvik.ini"},
        {"x/tarvik.bin", "x/tarvik.ini"},
        {"/opt/v1.2/tarvik.x.y", "/opt/v1.2/tarvik.x.ini"},
        {"/usr/bin/tarvik.", "/usr/bin/tarvik.ini"},
        {"tarvik", "tarvik.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsPathForExecutable(c.exe), c.ini) << c.exe;
}

TEST(SettingsPath, RunningProgramUsesFileBesideItsWritableFolder) {
    std::string exe(4096, '\0');
    // readlink adds no terminating zero and returns the number of bytes stored, so the buffer must
    // be cut to n before it serves as a path.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    ASSERT_GT(n, 0);
    exe.resize(static_cast<std::size_t>(n));
    // Appending .ini fits only while the test program's own name has no dot, since an extension
    // would be replaced.
    EXPECT_EQ(SettingsFilePath(), exe + ".ini");
}

TEST_F(SettingsLoad, SettingsBesideExecutableOrInUserConfiguration) {
    // Root can write anywhere, so the locked cases run as nobody in a root-owned folder.
    ASSERT_EQ(mkdir(Path("open").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0555), 0);
    // Writable at first, because the INI file has to go in before the folder is locked with 0555.
    ASSERT_EQ(mkdir(Path("portable").c_str(), 0755), 0);
    WriteBytes(Path("portable/tarvik.ini"), "[Sort]\nAuto=0\n");
    chmod(Path("portable").c_str(), 0555);
    if (geteuid() == 0) {
        // Only root can hand the folder over; without this, nobody could not write to it and the
        // WritableFolder row would fail.
        ASSERT_EQ(chown(Path("open").c_str(), test::kNobody, 0), 0);
    }
    struct Case {
        const char* name;
        std::string exe;
        std::string xdg;
        std::string expected;
    };
    // A file already beside the executable stays in use even in a locked folder. With neither a
    // file nor write access the choice moves to the XDG folder, and an empty or relative XDG value
    // gives way to .config under the home folder.
    const Case cases[] = {
        {"WritableFolder", Path("open/tarvik"), "/cfg", Path("open/tarvik.ini")},
        {"ExistingFileInLockedFolder", Path("portable/tarvik"), "/cfg",
         Path("portable/tarvik.ini")},
        {"LockedFolderUsesXdg", Path("locked/tarvik"), "/cfg", "/cfg/tarvik/tarvik.ini"},
        {"LockedFolderNoXdg", Path("locked/tarvik"), "", "/home/u/.config/tarvik/tarvik.ini"},
        {"RelativeXdgIgnored", Path("locked/tarvik"), "cfg", "/home/u/.config/tarvik/tarvik.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = RunAsNobody([&] {
            const std::string got = ChooseSettingsPath(c.exe, c.xdg, "/home/u", {});
            return got == c.expected ? std::string() : got;
        });
        EXPECT_EQ(msg, "");
    }
}

// The installed program never uses a file beside itself, whoever runs it and even when an
// earlier version left one there; any other copy does, wherever it lies.
TEST_F(SettingsLoad, InstalledProgramUsesTheUserFolderBuildTreeItsOwn) {
    for (const char* folder : {"usr/bin", "usr/local/src/tarvik/build", "portable"}) {
        ASSERT_TRUE(std::filesystem::create_directories(Path(folder)));
    }
    WriteBytes(Path("usr/bin/tarvik.ini"), "[Sort]\nAuto=0\n");
    WriteBytes(Path("portable/tarvik.ini"), "[Sort]\nAuto=0\n");
    // The folder now has two names, so comparing path text alone would miss the match in either
    // direction.
    ASSERT_EQ(symlink(Path("usr/bin").c_str(), Path("bin").c_str()), 0);
    // usr/local/bin is not created here, so a listed folder that does not exist must not disturb
    // the match with the next one.
    const std::vector<std::string> installed = {Path("usr/local/bin"), Path("usr/bin")};
    struct Case {
        const char* name;
        std::string exe;
        std::vector<std::string> bins;
        std::string expected;
    };
    // The executable's own folder has to be in the list; lying somewhere under usr, as the build
    // tree does, is not enough.
    const Case cases[] = {
        {"Installed", Path("usr/bin/tarvik"), installed, "/cfg/tarvik/tarvik.ini"},
        {"InstalledThroughALinkedFolder", Path("bin/tarvik"), installed, "/cfg/tarvik/tarvik.ini"},
        {"InstalledListedThroughALink",
         Path("usr/bin/tarvik"),
         {Path("bin")},
         "/cfg/tarvik/tarvik.ini"},
        {"BuildTreeUnderUsr", Path("usr/local/src/tarvik/build/tarvik"), installed,
         Path("usr/local/src/tarvik/build/tarvik.ini")},
        {"PortableCopy", Path("portable/tarvik"), installed, Path("portable/tarvik.ini")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSettingsPath(c.exe, "/cfg", "/home/u", c.bins), c.expected);
    }
}

TEST(SettingsPath, InstallFoldersAreTheConfiguredOnes) {
    const std::vector<std::string> bins = InstallBinFolders();
    ASSERT_FALSE(bins.empty());
    for (const std::string& bin : bins) {
        EXPECT_EQ(bin.front(), '/') << bin;
        EXPECT_EQ(bin.substr(bin.size() - 4), "/bin") << bin;
    }
}

TEST_F(SettingsLoad, InstalledProgramWritesIntoNewConfigurationFolder) {
    ASSERT_EQ(mkdir(Path("usr").c_str(), 0555), 0);
    const std::string msg = RunAsNobody([&] {
        const std::string path = PrepareSettingsPath(Path("usr/tarvik"), "", Path("home"), {});
        if (path != Path("home/.config/tarvik/tarvik.ini"))
            return "chose " + path;
        // Choosing a path must leave no file behind; the file may appear only with the write
        // below.
        if (access(path.c_str(), F_OK) == 0)
            return std::string("file made before any write");
        IniFile ini(path);
        // Zero is the telling value: a missing file or key reads as on, so ReadAutoSort gives
        // false only if the 0 was kept.
        ini.WriteInteger(kSectionSort, kKeyAuto, 0);
        return ReadAutoSort(ini) ? std::string("not written") : std::string();
    });
    EXPECT_EQ(msg, "");
    struct stat st {};
    ASSERT_EQ(stat(Path("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace tarvik
