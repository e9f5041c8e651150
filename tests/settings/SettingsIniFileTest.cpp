/*
 * Checks which text IniFile reads from a settings file and which bytes it leaves after a write.
 * Two tables, kReads and kWrites, feed parameterized tests that put starting bytes into a
 * temporary folder, act through IniFile and compare the outcome. The other tests cover what a
 * table row cannot show: one handle kept across several calls, files changed behind its back, and
 * writes that must be refused. Files are prepared and examined with WriteBytes and ReadBytes, past
 * IniFile, so a wrong kept text cannot hide a wrong file. The two tables depend on each other: a
 * write has to quote exactly those values that a read would otherwise trim or unquote.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "settings/IniFile.h"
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
class SettingsIniFile : public TempFolderTest {};

// Used for reading only; the test that writes works on a copy in its own folder, so the data file
// stays the same between runs.
const std::string kMessy = std::string(TARVIK_TEST_DATA) + "/ini-messy.ini";

// One row of kReads: the bytes of a whole file and what one lookup in it must give.
struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;  // read with the default "<default>"
};

// Failures show the row's name instead of a dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already brings the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second testing::Test base.
class SettingsIniFileRead : public TempFolderTest,
                            public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsIniFileRead, ReadsStringAsPrivateProfile) {
    const ReadCase& c = GetParam();
    WriteBytes(Path("t.ini"), c.content);
    // The default is a text that no row stores, so a missing key is told apart from a key with an
    // empty value.
    EXPECT_EQ(IniFile(Path("t.ini")).ReadString(c.section, c.key, "<default>"), c.expected);
}

// Names are matched without regard to case, blanks around names and values are dropped, and then
// one matching pair of quotes is removed. The first section and the first key of a name win, and a
// repeated section is not merged: in "[S] a=1 [S] b=2" the key b is not found. A header without
// its closing bracket is an ordinary line, so k=1 after "[T" still belongs to S. Values end at
// 2047 bytes, counted after unquoting: 2047 letters in quotes are 2049 bytes and come back whole,
// while 3000 letters are cut.
const ReadCase kReads[] = {
    {"Plain", "[S]\nk=v\n", "S", "k", "v"},
    {"SectionAndKeyIgnoreCase", "[Colors]\nBk=1\n", "COLORS", "bK", "1"},
    {"BlanksAroundNamesAndValue", "  [ S ]  \n \t k \t= \t v w \t\n", "S", "k", "v w"},
    {"DoubleQuotesRemoved", "[S]\nk=\"  v  \"\n", "S", "k", "  v  "},
    {"SingleQuotesRemoved", "[S]\nk='v'\n", "S", "k", "v"},
    {"OnlyOnePairRemoved", "[S]\nk=\"\"v\"\"\n", "S", "k", "\"v\""},
    {"MismatchedQuotesKept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
    {"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
    {"EmptyValueIsNotDefault", "[S]\nk=\n", "S", "k", ""},
    {"EmptyQuotedValue", "[S]\nk=\"\"\n", "S", "k", ""},
    {"ValueKeepsLaterEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"RawBytesKept", "[S]\nk=\xcf\xf0\xe8\xe2\xe5\xf2\x01\n", "S", "k",
     "\xcf\xf0\xe8\xe2\xe5\xf2\x01"},
    {"CrLfLines", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
    {"NoTrailingNewline", "[S]\nk=v", "S", "k", "v"},
    {"ByteOrderMarkBeforeFirstSection", "\xef\xbb\xbf[S]\nk=v\n", "S", "k", "v"},
    {"MissingKey", "[S]\nk=v\n", "S", "x", "<default>"},
    {"MissingSection", "[S]\nk=v\n", "T", "k", "<default>"},
    {"EmptyFile", "", "S", "k", "<default>"},
    {"KeyBeforeAnySection", "k=v\n[S]\n", "S", "k", "<default>"},
    {"KeyOfNextSectionNotSeen", "[S]\n[T]\nk=v\n", "S", "k", "<default>"},
    {"FirstDuplicateSectionWins", "[S]\na=1\n[S]\nb=2\n", "S", "b", "<default>"},
    {"FirstDuplicateKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"CommentLineIgnored", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
    {"LineWithoutEqualsIgnored", "[S]\nk\nk=2\n", "S", "k", "2"},
    {"BrokenHeaderOpensNoSection", "[S]\n[T\nk=1\n", "S", "k", "1"},
    {"MixedLineEnds", "[S]\r\nk=v\nj=w\r\n", "S", "j", "w"},
    {"LongValueCut", "[S]\nk=" + std::string(3000, 'a') + "\n", "S", "k", std::string(2047, 'a')},
    {"CutAfterQuotesRemoved", "[S]\nk=\"" + std::string(2047, 'b') + "\"\n", "S", "k",
     std::string(2047, 'b')},
};
// The row names become parts of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsIniFileRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsIniFileMessy, GarbageDuplicatesAndCommentsDoNotDisturbReads) {
    const IniFile ini(kMessy);
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    // The default "<d>" marks lookups that must find nothing, such as the text of a line without
    // an equals sign or the name in a broken header.
    const Case strings[] = {
        {"Startup", "LoadFileAtStartup", "0"},
        {"startup", "loadfilename", "  spaced name.txt  "},
        {"Startup", "this line has no equals sign", "<d>"},
        {"broken header", "x", "<d>"},
        {"Colors", "Bk", "$FF"},
        {"Colors", "Lo", "<d>"},
        {"Sort", "Auto", "yes"},
        {"Extra", "Quoted", "single"},
        {"Extra", "Half", "\"open"},
        {"Extra", "Inner", "a \"b\" c"},
        {"Extra", "Equals", "x=y"},
        {"Extra", "Last", "no newline"},
    };
    for (const Case& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<d>"), c.expected) << c.section << "/" << c.key;

    // A dollar sign starts a hexadecimal number, so "$FF" is 255.
    EXPECT_EQ(ini.ReadInteger("Colors", "Bk", 0), 255);
    EXPECT_EQ(ini.ReadInteger("Colors", "Hi", 7), 7);
    // Only 8 above the smallest 32-bit integer, so the sign and the full range must survive the
    // conversion.
    EXPECT_EQ(ini.ReadInteger("Colors", "Norm", 0), -2147483640);
    // The stored text is "yes", as the table above shows; it is no number, so the caller's default
    // 1 comes back.
    EXPECT_EQ(ini.ReadInteger("Sort", "Auto", 1), 1);
}

TEST_F(SettingsIniFile, UnreadableSourcesGiveTheDefault) {
    // A folder can exist under the file's name; it must count as no file rather than raise an
    // error.
    ASSERT_EQ(mkdir(Path("folder.ini").c_str(), 0755), 0);
    for (const std::string& path : {Path("missing.ini"), Path("folder.ini"), Path("no/such.ini")}) {
        EXPECT_EQ(IniFile(path).ReadString("S", "k", "dflt"), "dflt") << path;
        EXPECT_EQ(IniFile(path).ReadInteger("S", "k", -5), -5) << path;
    }
}

TEST_F(SettingsIniFile, EveryReadSeesTheFileAsItIsNow) {
    // The handle is made before the file exists, so construction must neither need the file nor
    // settle on its absence.
    const IniFile ini(Path("t.ini"));
    WriteBytes(Path("t.ini"), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    // Both contents are 8 bytes long and are written in quick succession, so the size cannot
    // reveal the change.
    WriteBytes(Path("t.ini"), "[S]\nk=2\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 2);
}

// Reads and writes through one handle parse the file once: the file read at the start, and what
// each write leaves is kept as written.
TEST_F(SettingsIniFile, OneParseServesEveryReadAndWrite) {
    // The long comment line makes the file large enough that reading it again for each call would
    // be a real cost.
    WriteBytes(Path("t.ini"), "[S]\nk=1\n; " + std::string(100000, 'x') + "\n[T]\nj=2\n");
    IniFile ini(Path("t.ini"));
    // Copied before the first read. The copy must still see what is later written through the
    // original, as the read of j below checks.
    const IniFile copy = ini;
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    EXPECT_EQ(copy.ReadInteger("T", "j", 0), 2);
    ini.WriteInteger("T", "j", 3);
    ini.WriteString("U", "new", "v");
    EXPECT_EQ(copy.ReadInteger("T", "j", 0), 3);
    EXPECT_EQ(ini.ReadString("U", "new", ""), "v");
    EXPECT_EQ(ini.Parses(), 1U);
    // The count alone would not show that the writes reached the disk. The key j is replaced in
    // its line, and the new section follows after one blank line.
    EXPECT_EQ(ReadBytes(Path("t.ini")),
              "[S]\nk=1\n; " + std::string(100000, 'x') + "\n[T]\nj=3\n\n[U]\nnew=v\n");
}

// A file of megabytes (kept in memory of its own kind) reads and writes as a small one does.
TEST_F(SettingsIniFile, LargeFileOfOtherLinesReadsAndWritesAsASmallOne) {
    // Each filler is 3,000,000 bytes of lines without an equals sign. One stands before the
    // section and one after it, so the wanted key lies in the middle of about 6 MB.
    std::string filler;
    for (int i = 0; i < 1500000; ++i) {
        filler += "a\n";
    }
    const std::string before = filler + "[S]\nk=1\n" + filler;
    WriteBytes(Path("big.ini"), before);
    IniFile ini(Path("big.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    ini.WriteString("S", "k", "22");
    // The second filler also belongs to S, since no header follows it. The new key still goes
    // directly after k, the last key line, and not after the filler.
    ini.WriteString("S", "j", "3");
    ini.WriteString("T", "x", "4");
    const std::string after = filler + "[S]\nk=22\nj=3\n" + filler + "\n[T]\nx=4\n";
    EXPECT_EQ(ReadBytes(Path("big.ini")), after);
    EXPECT_EQ(ini.ReadString("T", "x", ""), "4");
    // A new handle has nothing kept, so this value comes from the disk.
    EXPECT_EQ(IniFile(Path("big.ini")).ReadString("S", "j", ""), "3");
    EXPECT_EQ(ini.Parses(), 1U);
}

// Every change another program can make shows at the next read, whether or not it left the
// file's identity as it was. Right after a change the kept bytes are compared with the file's;
// two seconds on, the identity alone tells: each case changes one field of it (or none).
TEST_F(SettingsIniFile, ChangesOfAnotherProgramAreSeenByTheNextRead) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        std::string expected;
        // Parses in total once the changed file has been read, checked for settled files only. The
        // first read accounts for one of them.
        std::size_t parses;
    };
    // Runs a change and then puts back the access and modification times. The status change time
    // cannot be set by a program and still moves, so it remains as a trace of the change. The
    // lambda returns nothing because ASSERT macros need a void function; a failed one leaves the
    // lambda, not the test.
    const auto keepTimes = [](const std::string& file, const std::function<void()>& change) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        change();
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    // Unchanged costs no second parse. ModeChangedOnly costs one although the text is the same,
    // because the change of mode alters the identity. Removed stays at 1: there is no file left to
    // parse, and the read falls back to "gone".
    const Case cases[] = {
        {"Unchanged", [](const std::string&) {}, "1", 1},
        {"SameSizeInPlaceWithTimesRestored",
         [&](const std::string& f) { keepTimes(f, [&] { WriteBytes(f, "[S]\nk=2\n"); }); }, "2", 2},
        {"ReplacedBySameSizeFileWithSameTimes",
         [&](const std::string& f) {
             // The rename puts another file with a new inode under the old path, with equal size
             // and times.
             keepTimes(f, [&] {
                 WriteBytes(f + ".new", "[S]\nk=3\n");
                 ASSERT_EQ(rename((f + ".new").c_str(), f.c_str()), 0);
             });
         },
         "3", 2},
        {"ModeChangedOnly", [](const std::string& f) { ASSERT_EQ(chmod(f.c_str(), 0600), 0); }, "1",
         2},
        {"Removed", [](const std::string& f) { ASSERT_EQ(unlink(f.c_str()), 0); }, "gone", 1},
    };
    // The first pass changes the files at once, the second after they have aged. The suffix in the
    // file names keeps the passes from sharing files.
    for (const bool settled : {false, true}) {
        std::vector<IniFile> files;
        for (const Case& c : cases) {
            const std::string file = Path(std::string(c.name) + (settled ? ".settled" : ".fresh"));
            WriteBytes(file, "[S]\nk=1\n");
            files.emplace_back(file);
            ASSERT_EQ(files.back().ReadString("S", "k", ""), "1");
        }
        // A little over the two seconds after which the identity is relied on. The files of the
        // pass are prepared before it, so one wait serves them together.
        if (settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + (settled ? ", settled" : ", fresh"));
            // This read must not parse again: for settled files the totals leave no room for it.
            ASSERT_EQ(files[i].ReadString("S", "k", ""), "1");  // settles the kept text
            cases[i].change(files[i].Path());
            EXPECT_EQ(files[i].ReadString("S", "k", "gone"), cases[i].expected);
            if (settled)
                EXPECT_EQ(files[i].Parses(), cases[i].parses);
        }
    }
}

// A write that fails leaves nothing kept that the file does not hold.
TEST_F(SettingsIniFile, FailedWriteKeepsNothingOfIt) {
    // The first refused write would change an existing key, the second would add a section;
    // neither may show in later reads through the same handle.
    const std::string file = Path("ro.ini");
    WriteBytes(file, "[S]\nk=1\n");
    IniFile ini(file);
    ASSERT_EQ(ini.ReadString("S", "k", ""), "1");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_THROW(ini.WriteString("S", "k", "2"), IniWriteError);
    EXPECT_THROW(ini.WriteString("T", "j", "3"), IniWriteError);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("T", "j", "none"), "none");
    EXPECT_EQ(ReadBytes(file), "[S]\nk=1\n");
}

// One row of kWrites: the whole file before and after a single write. The texts that may hold a
// zero byte are std::string, since a C string would end there.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsIniFileWrite : public TempFolderTest,
                             public ::testing::WithParamInterface<WriteCase> {};

// Comparing the whole file catches a change to any other line. The read afterwards must return the
// value as it was given, which proves that quotes added for storage are taken off again.
TEST_P(SettingsIniFileWrite, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    WriteBytes(Path("t.ini"), c.before);
    IniFile ini(Path("t.ini"));
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadBytes(Path("t.ini")), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
}

// A replaced line keeps the key's spelling but loses the blanks around it: "  bK = 1 " becomes
// "bK=2". A new key goes after the section's last key line, before blank lines and comments, and
// takes over the file's line ends. A missing final newline stays missing on a replacement and is
// supplied when a line is appended. Values are quoted only if reading would alter them: " a b "
// would be trimmed and 'x' would lose its quotes, while a"b has no outer pair. In RawBytes the
// length 10 is 6 bytes up to the equals sign, 3 of value and a newline.
const WriteCase kWrites[] = {
    {"EmptyExistingFile", "", "S", "k", "v", "[S]\nk=v\n"},
    {"ReplaceInPlaceKeepsCommentsAndOrder", "; top\n[S]\na=1\n; mid\nk=old\nz=9\n[T]\nk=t\n", "S",
     "k", "new", "; top\n[S]\na=1\n; mid\nk=new\nz=9\n[T]\nk=t\n"},
    {"ReplaceKeepsSpellingOfKey", "[Colors]\n  bK = 1 \n", "COLORS", "Bk", "2", "[Colors]\nbK=2\n"},
    {"NewKeyAfterLastKeyBeforeBlankLines", "[S]\na=1\n\n; about T\n[T]\nb=2\n", "s", "c", "3",
     "[S]\na=1\nc=3\n\n; about T\n[T]\nb=2\n"},
    {"NewKeyInEmptySection", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
    {"NewKeyInLastSection", "[S]\na=1\n", "S", "b", "2", "[S]\na=1\nb=2\n"},
    {"NewSectionAtEnd", "[S]\na=1\n", "T", "k", "v", "[S]\na=1\n\n[T]\nk=v\n"},
    {"NewSectionAfterBlankLine", "[S]\na=1\n\n", "T", "k", "v", "[S]\na=1\n\n[T]\nk=v\n"},
    {"NoTrailingNewlineReplace", "[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
    {"NoTrailingNewlineAppend", "[S]\nk=1", "S", "j", "2", "[S]\nk=1\nj=2\n"},
    {"CrLfFileStaysCrLf", "[S]\r\nk=1\r\n", "S", "j", "2", "[S]\r\nk=1\r\nj=2\r\n"},
    {"CrLfNewSection", "[S]\r\nk=1\r\n", "T", "j", "2", "[S]\r\nk=1\r\n\r\n[T]\r\nj=2\r\n"},
    {"FirstDuplicateKeyWritten", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
    {"FirstDuplicateSectionWritten", "[S]\na=1\n[S]\nk=2\n", "S", "k", "3",
     "[S]\na=1\nk=3\n[S]\nk=2\n"},
    {"GarbageLinesKept", "[S]\n\x01\xff junk\nnoequals\n[broken\nk=1\n", "S", "k", "2",
     "[S]\n\x01\xff junk\nnoequals\n[broken\nk=2\n"},
    {"KeysBeforeSectionKept", "k=top\n[S]\n", "S", "k", "v", "k=top\n[S]\nk=v\n"},
    {"EmptyValue", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
    {"BlanksKeptByQuoting", "", "S", "k", " a b ", "[S]\nk=\" a b \"\n"},
    {"QuotedValueKeptByQuoting", "", "S", "k", "'x'", "[S]\nk=\"'x'\"\n"},
    {"InnerQuotesNotQuoted", "", "S", "k", "a\"b", "[S]\nk=a\"b\n"},
    {"RawBytes", "", "S", "k", std::string("\xcf\x00\xff", 3),
     std::string("[S]\nk=\xcf\x00\xff\n", 10)},
};
INSTANTIATE_TEST_SUITE_P(Cases, SettingsIniFileWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsIniFile, WriteIntoMessyFileTouchesOneLine) {
    const std::string before = ReadBytes(kMessy);
    ASSERT_FALSE(before.empty());
    WriteBytes(Path("m.ini"), before);
    IniFile ini(Path("m.ini"));
    ini.WriteInteger("Colors", "Lo", 7);
    // The last key line of Colors, which has no Lo yet. The new line belongs right behind it, with
    // the CR LF of its neighbours, and the tabs in this line must stay.
    const std::string anchor = "\tNorm\t=\t-2147483640\t\r\n";
    std::string expected = before;
    expected.insert(expected.find(anchor) + anchor.size(), "Lo=7\r\n");
    EXPECT_EQ(ReadBytes(Path("m.ini")), expected);
}

// The first write creates the file. Sections and keys stand in the order of the calls, with LF
// line ends and one blank line between sections.
TEST_F(SettingsIniFile, SevenKeysOnNewFileInWritingOrder) {
    IniFile ini(Path("tarvik.ini"));
    ini.WriteInteger("Startup", "LoadFileAtStartup", 1);
    ini.WriteString("Startup", "LoadFileName", "Tarvik.txt");
    ini.WriteInteger("Colors", "Bk", -2147483643);
    ini.WriteInteger("Colors", "Hi", 255);
    ini.WriteInteger("Colors", "Norm", -2147483640);
    ini.WriteInteger("Colors", "Lo", 8421504);
    ini.WriteInteger("Sort", "Auto", 0);
    EXPECT_EQ(ReadBytes(Path("tarvik.ini")),
              "[Startup]\nLoadFileAtStartup=1\nLoadFileName=Tarvik.txt\n\n"
              "[Colors]\nBk=-2147483643\nHi=255\nNorm=-2147483640\nLo=8421504\n\n"
              "[Sort]\nAuto=0\n");
}

TEST_F(SettingsIniFile, WriteIntegerIsPlainDecimal) {
    IniFile ini(Path("t.ini"));
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // The limits of the 32-bit range are included because the smallest value has no positive
    // counterpart, which breaks conversions that negate at the end.
    for (const Case& c : {Case{0, "0"}, Case{-1, "-1"}, Case{INT32_MIN, "-2147483648"},
                          Case{INT32_MAX, "2147483647"}}) {
        ini.WriteInteger("S", "k", c.value);
        EXPECT_EQ(ini.ReadString("S", "k", ""), c.text);
        // The default 42 is none of the values, so a failed conversion cannot pass for a correct
        // one.
        EXPECT_EQ(ini.ReadInteger("S", "k", 42), c.value);
    }
}

// Makes one write and returns the message of its IniWriteError. The text for a write that succeeds
// differs from the expected messages, so a missing refusal fails the comparison. Other exceptions
// pass through and fail the test.
std::string WriteErrorText(IniFile& ini, const std::string& key, const std::string& value,
                           const std::string& section = "S") {
    try {
        ini.WriteString(section, key, value);
    } catch (const IniWriteError& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(SettingsIniFile, FailedWritesNameTheFullPath) {
    ASSERT_EQ(mkdir(Path("folder.ini").c_str(), 0755), 0);
    WriteBytes(Path("t.ini"), "[S]\nk=1\n");
    // Opening a pipe normally waits for the other end, and nobody opens it here. Both the write
    // and the later read must therefore return without waiting.
    ASSERT_EQ(mkfifo(Path("pipe.ini").c_str(), 0644), 0);
    // The section has a default, so only the rows about section names give one. The refused names
    // would not survive a read: key "a=b" with value "v" would come back as key "a" with value
    // "b=v", and a value with a line break would spill onto a line of its own.
    struct Case {
        const char* name;
        std::string path;
        std::string key;
        std::string value;
        std::string section = "S";
    };
    // Names the reader would take for something else cannot be stored either.
    const Case cases[] = {
        {"FolderMissing", Path("no/such.ini"), "k", "v"},
        {"TargetIsAFolder", Path("folder.ini"), "k", "v"},
        {"TargetIsAPipe", Path("pipe.ini"), "k", "v"},
        {"LineBreakInValue", Path("t.ini"), "k", "a\nb"},
        {"EqualsInKey", Path("t.ini"), "a=b", "v"},
        {"BlankBeforeKey", Path("t.ini"), " k", "v"},
        {"TabAfterKey", Path("t.ini"), "k\t", "v"},
        {"KeyLikeAComment", Path("t.ini"), ";k", "v"},
        {"KeyLikeASection", Path("t.ini"), "[k", "v"},
        {"KeyStartingWithAByteOrderMark", Path("t.ini"), "\xEF\xBB\xBFk", "v"},
        {"BlankAfterSection", Path("t.ini"), "k", "v", "S "},
        {"TabBeforeSection", Path("t.ini"), "k", "v", "\tS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(c.path);
        // The message is the same whatever the reason, and names the file rather than the key.
        EXPECT_EQ(WriteErrorText(ini, c.key, c.value, c.section), "Unable to write to " + c.path);
    }
    EXPECT_EQ(IniFile(Path("pipe.ini")).ReadString("S", "k", "default"), "default");
    // Inner blanks and brackets read back as they were written.
    IniFile ini(Path("inner.ini"));
    // The position decides: a semicolon matters only at the start of a line, so "a;b" is a key,
    // and the bracket inside "S[1" does not end the header.
    for (const auto& [section, key] :
         {std::pair<std::string, std::string>{"S x", "k y"}, {"S[1", "k]"}, {"S", "a;b"}}) {
        ini.WriteString(section, key, "v");
        EXPECT_EQ(ini.ReadString(section, key, "none"), "v") << section << "/" << key;
    }
    // None of the refused names and values above may have left a partial line in this file.
    EXPECT_EQ(ReadBytes(Path("t.ini")), "[S]\nk=1\n");
}

TEST_F(SettingsIniFile, RelativePathReportedAsFullPath) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process. It is changed only around the write and
    // restored before the comparison, so that a failed comparison does not leave later tests in
    // the temporary folder.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    IniFile ini("no/such.ini");
    const std::string text = WriteErrorText(ini, "k", "v");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(text, "Unable to write to " + Path("no/such.ini"));
}

// A file without any write permission bit was made read-only on purpose: root is refused too.
TEST_F(SettingsIniFile, FileWithoutWriteBitsRefusedWhoeverWrites) {
    // The modes differ in read and execute bits but have no write bit in common, and only that
    // counts. A failure prints the mode in decimal: 0444 appears as 292.
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        const std::string file = Path("ro.ini");
        WriteBytes(file, "[S]\r\nk=1\r\n");
        chmod(file.c_str(), mode);
        IniFile ini(file);
        EXPECT_EQ(WriteErrorText(ini, "k", "2"), "Unable to write to " + file);
        // Write permission has to return before the next round, which writes the same path again;
        // with mode 0000 even the check below could not read the file otherwise.
        chmod(file.c_str(), 0644);
        EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
    }
}

TEST_F(SettingsIniFile, ReadOnlyFileRefusedAndUntouched) {
    const std::string file = Path("ro.ini");
    WriteBytes(file, "[S]\r\nk=1\r\n");
    chmod(file.c_str(), 0444);
    // The callback reports through its returned text, where an empty one means success, and the
    // expectation is checked outside it.
    const std::string msg = RunAsNobody([&] {
        IniFile ini(file);
        const std::string text = WriteErrorText(ini, "k", "2");
        if (text != "Unable to write to " + file)
            return text;
        // The read bits are still set, so the old value must remain readable after the refusal.
        // Both results are spelled as std::string because the returns of a lambda must agree in
        // type.
        return ini.ReadString("S", "k", "") == "1" ? std::string() : std::string("value lost");
    });
    EXPECT_EQ(msg, "");
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
}

}  // namespace
}  // namespace tarvik
