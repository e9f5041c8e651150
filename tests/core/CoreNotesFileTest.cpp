/*
 * Checks how note lists are read from and written to delimited text: lines and fields, priority
 * numbers, the byte that ends reading, encodings, streaming and file errors. One table of inputs
 * drives both the in-memory reader, fed in blocks of several sizes, and the file reader, so the
 * two must agree on notes and conversion errors. Bad priorities surface as exceptions, while file
 * errors go to a report object that records them. File tests work in the fixture's temporary
 * folder and, where the display matters, compare a fake row view with the list. Writer tests
 * compare output byte for byte.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/NoteBlock.h"
#include "core/NotesFile.h"
#include "tests/support/FakeRowView.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace tarvik {
// Printing for the expectations; only this test needs it.
std::ostream& operator<<(std::ostream& os, const TNote& n) {
    // PrintToString escapes unprintable bytes, so a failed comparison of raw note text stays
    // readable; int{} makes the priority print as a number.
    return os << "{" << testing::PrintToString(n.Note) << ", " << testing::PrintToString(n.Comment)
              << ", " << testing::PrintToString(n.URL) << ", " << int{n.Priority} << "}";
}

}  // namespace tarvik

namespace fs = std::filesystem;
using namespace tarvik;
using tarvik::test::FakeRowView;
using tarvik::test::ReadBytes;
using tarvik::test::WriteBytes;

namespace {

using namespace std::string_literals;

struct Reported {
    std::string text;
    std::string caption;
};

// Calls pile up for as long as the object lives. A test that uses one report for two operations
// therefore finds the second message at index 1, and most tests make a new report for each case.
struct RecordingReport : IFileErrorReport {
    std::vector<Reported> calls;
    void ShowFileError(const std::string& text, const std::string& caption) override {
        calls.push_back({text, caption});
    }
};

// Turns the list's items into plain TNote values, so that an expectation compares all four fields
// and the order at once and prints them through the operator above.
std::vector<TNote> Notes(const NoteList& list) {
    std::vector<TNote> out;
    for (int i = 0; i < list.Count(); ++i) {
        out.push_back(list.Item(i).ToNote());
    }
    return out;
}

class CoreNotesFile : public testing::Test {
protected:
    // Must stay declared before dir_: members are initialised in declaration order, and dir_ is a
    // reference to what folder_ returns.
    tarvik::test::TempFolder folder_;
    const fs::path& dir_ = folder_.Folder();
};

// One input and its outcome. When the reading stops at an error, the notes before it still count:
// with "2 " as the priority of the second of three lines, the list ends up holding the first note
// alone, and the third line is not reached.
struct ReadCase {
    const char* name;
    // Inputs that contain a NUL need the s suffix on their literals; built from a plain literal,
    // the string would end at the first zero byte.
    std::string bytes;
    std::vector<TNote> notes;
    // Holds the field's text as it stands in the input, blanks and LF included. No value means the
    // reading ended without an error; an empty priority field is no error either, it counts as 1.
    std::optional<std::string> badField;  // the conversion error stops the reading there
};

// The rows fix what ends a line: CR does, together with one LF right after it, while a lone LF is
// an ordinary byte. So "a\r\r\nb" holds three lines, the middle one empty, and "a\n\rb" holds two,
// the first being "a\n". Byte 26 ends the input: text before it on its line still makes a note,
// but at the start of a line it adds none. One byte order mark at the start is skipped; a second
// one belongs to the text.
const std::vector<ReadCase>& ReadCases() {
    // Fields are note, comment, URL and priority. Missing ones are empty, a missing priority is 1,
    // and what follows a fourth delimiter is dropped. Priorities keep their low eight bits: -1
    // gives 255, 257 gives 1, and $102, which is 258, gives 2. Leading blanks are accepted,
    // trailing ones are not. The table is static, so it is built once and the returned reference
    // stays valid for both tests that walk through it.
    static const std::vector<ReadCase> cases = {
        {"empty file", "", {}, {}},
        {"three delimiters and 1", "[||][||][||]1\r\n", {{"", "", "", 1}}, {}},
        {"no delimiter", "just a line\r\n", {{"just a line", "", "", 1}}, {}},
        {"two fields", "a[||]b\r\n", {{"a", "b", "", 1}}, {}},
        {"empty priority", "a[||]b[||]c[||]\r\n", {{"a", "b", "c", 1}}, {}},
        {"fifth field dropped", "a[||]b[||]c[||]2[||]e[||]\r\n", {{"a", "b", "c", 2}}, {}},
        {"priority forms",
         "a[||][||][||] 2\r\nb[||][||][||]+1\r\nc[||][||][||]$2\r\nd[||][||][||]0x2\r\n"
         "e[||][||][||]007\r\nf[||][||][||]-1\r\ng[||][||][||]257\r\nh[||][||][||]$102\r\n"
         "i[||][||][||]256\r\n",
         {{"a", "", "", 2},
          {"b", "", "", 1},
          {"c", "", "", 2},
          {"d", "", "", 2},
          {"e", "", "", 7},
          {"f", "", "", 255},
          {"g", "", "", 1},
          {"h", "", "", 2},
          {"i", "", "", 0}},
         {}},
        {"trailing blank", "a[||][||][||]1\r\nb[||][||][||]2 \r\nc\r\n", {{"a", "", "", 1}}, "2 "},
        {"blanks only", "a[||][||][||]   \r\n", {}, "   "},
        {"sign before hex", "a[||][||][||]+$2\r\n", {}, "+$2"},
        {"letters", "a[||][||][||]abc\r\n", {}, "abc"},
        {"300 digits", "a[||][||][||]" + std::string(300, '9') + "\r\n", {}, std::string(300, '9')},
        {"CR only", "a\rb[||]c\r", {{"a", "", "", 1}, {"b", "c", "", 1}}, {}},
        {"LF only is one line", "a[||][||][||]0\nb[||][||][||]1\n", {}, "0\nb"},
        {"single note ended by LF", "a[||][||][||]0\n", {}, "0\n"},
        {"LF inside a field", "a\nb[||]c\r\n", {{"a\nb", "c", "", 1}}, {}},
        {"CR CR LF gives an empty line",
         "a\r\r\nb",
         {{"a", "", "", 1}, {"", "", "", 1}, {"b", "", "", 1}},
         {}},
        {"LF CR", "a\n\rb", {{"a\n", "", "", 1}, {"b", "", "", 1}}, {}},
        {"byte 26 mid line",
         "a\r\nbc\x1A"
         "de\r\nf\r\n",
         {{"a", "", "", 1}, {"bc", "", "", 1}},
         {}},
        {"byte 26 at line start",
         "a\r\n\x1A"
         "b\r\n",
         {{"a", "", "", 1}},
         {}},
        {"byte 26 after lone CR", "a\r\x1A", {{"a", "", "", 1}}, {}},
        {"last line without line end",
         "a\r\nb[||][||][||]0",
         {{"a", "", "", 1}, {"b", "", "", 0}},
         {}},
        {"empty line at the end", "a\r\n\r\n", {{"a", "", "", 1}, {"", "", "", 1}}, {}},
        {"byte order mark, no part of the note",
         "\xEF\xBB\xBF"
         "a\r\n",
         {{"a", "", "", 1}},
         {}},
        {"byte order mark twice",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a\r\n",
         {{"\xEF\xBB\xBF"
           "a",
           "", "", 1}},
         {}},
        {"byte order mark cut short", "\xEF\xBB", {{"\xEF\xBB", "", "", 1}}, {}},
        {"byte order mark then byte 26",
         "\xEF\xBB\xBF\x1A"
         "a\r\n",
         {},
         {}},
        {"start like a byte order mark", "\xEF\xBBx\r\n", {{"\xEF\xBBx", "", "", 1}}, {}},
        {"NUL and tab bytes", "a\0b[||]\t[||]\0\r\n"s, {{"a\0b"s, "\t", "\0"s, 1}}, {}},
        {"delimiter in the text", "x[||]y[||]c[||]u[||]1\r\n", {}, "u"},
        {"binary garbage", "\xFF\x00\x01\x1B\r\n"s, {{"\xFF\x00\x01\x1B"s, "", "", 1}}, {}},
        {"brackets that open no delimiter",
         "[a[[||]b[|[||]c[||]2\r\n",
         {{"[a[", "b[|", "c", 2}},
         {}},
        {"delimiter cut by a line end",
         "a[|\r||]b\r\n",
         {{"a[|", "", "", 1}, {"||]b", "", "", 1}},
         {}},
        {"delimiters overlapping", "a[||]|]b[||[||]\r\n", {{"a", "|]b[||", "", 1}}, {}},
        {"long fields",
         std::string(37, 'n') + "[" + std::string(20, 'o') + "[||]" + std::string(16, 'c') +
             "[||]" + std::string(33, 'u') + "[||]2\r\n" + std::string(40, 'x') + "\r\n",
         {{std::string(37, 'n') + "[" + std::string(20, 'o'), std::string(16, 'c'),
           std::string(33, 'u'), 2},
          {std::string(40, 'x'), "", "", 1}},
         {}},
        {"long line after the fourth delimiter",
         "a[||]b[||]c[||]0[||]" + std::string(50, '[') + "\r\nd\r\n",
         {{"a", "b", "c", 0}, {"d", "", "", 1}},
         {}},
    };
    return cases;
}

// The caller sets `field` when it catches a ConversionError, so an error that fails to come and
// one that comes unexpectedly both show up in the second comparison.
void ExpectCase(const ReadCase& c, const NoteList& list, const std::optional<std::string>& field,
                const std::string& how) {
    EXPECT_EQ(Notes(list), c.notes) << c.name << " " << how;
    EXPECT_EQ(field, c.badField) << c.name << " " << how;
}

}  // namespace

// Blocks of 1, 2 and 3 bytes are shorter than the four-byte delimiter, so the reader has to carry
// a half-seen delimiter from one Feed to the next: in blocks of 3, "a[||]b" arrives as "a[|" and
// "|]b". Size 0 stands for handing over the whole text to ParseNotes.
TEST(CoreNotesReading, BytesInAnyBlockSizeGiveTheSameNotes) {
    for (const auto& c : ReadCases()) {
        for (std::size_t block :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            NoteList list;
            std::optional<std::string> field;
            try {
                if (block == 0) {
                    ParseNotes(c.bytes, list);
                } else {
                    // The loop ends when the bytes run out or Feed returns false. Finish must
                    // follow, because a last line without a CR is known to be complete only when
                    // no more bytes can come.
                    NotesReader reader(list);
                    std::string_view rest = c.bytes;
                    while (!rest.empty() && reader.Feed(rest.substr(0, block))) {
                        // A string_view may not drop more bytes than it has, so the step is
                        // limited for a shorter last block: five bytes in blocks of two end with a
                        // block of one.
                        rest.remove_prefix(std::min(block, rest.size()));
                    }
                    reader.Finish();
                }
            } catch (const ConversionError& e) {
                // The exception may come out of ParseNotes, Feed or Finish. The list lives outside
                // the try block, so the notes added before the error can still be compared.
                field = e.Field();
            }
            ExpectCase(c, list, field, "block " + std::to_string(block));
        }
    }
}

// Runs the same table through a real file, with a view attached to the list, so that the rows
// shown are checked along with the notes.
TEST_F(CoreNotesFile, ReadingAFileEndsWithRowsShowingTheNotes) {
    for (const auto& c : ReadCases()) {
        const fs::path file = dir_ / "case.txt";
        WriteBytes(file, c.bytes);
        FakeRowView view;
        NoteList list(&view);
        RecordingReport report;
        std::optional<std::string> field;
        try {
            ReadNotesFile(file.string(), list, false, report);
        } catch (const ConversionError& e) {
            field = e.Field();
            EXPECT_EQ(std::string(e.what()), "'" + e.Field() + "' is not a valid integer value");
        }
        ExpectCase(c, list, field, "file");
        EXPECT_TRUE(report.calls.empty()) << c.name;
        // Also after the conversion error, the one full rebuild shows exactly the notes read.
        EXPECT_EQ(view.rows, test::NoteTexts(list)) << c.name;
        EXPECT_EQ(
            std::count_if(view.log.begin(), view.log.end(),
                          [](const std::string& entry) { return entry.starts_with("rebuild"); }),
            1)
            << c.name;
    }
}

TEST_F(CoreNotesFile, SplitLine) {
    struct Row {
        const char* name;
        std::string line;
        std::string delimiter;
        int count;
        std::vector<std::string> fields;
    };
    // The search takes the leftmost delimiter, and a bracket that merely precedes one stays in the
    // field: "x[[||]y[||]z" gives "x[" and "y". The result has `count` entries in these rows,
    // since short lines are padded with empty strings and the rest of a long line is dropped.
    const std::vector<Row> rows = {
        {"exact", "a[||]b[||]c[||]d", "[||]", 4, {"a", "b", "c", "d"}},
        {"missing fields empty", "a", "[||]", 4, {"a", "", "", ""}},
        {"rest dropped with its delimiter", "a[||]b[||]", "[||]", 2, {"a", "b"}},
        {"leftmost occurrence", "x[[||]y[||]z", "[||]", 2, {"x[", "y"}},
        {"empty line", "", "[||]", 3, {"", "", ""}},
        {"case-sensitive", "aXb", "x", 2, {"aXb", ""}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SplitLine(r.line, r.delimiter, r.count), r.fields) << r.name;
    }
}

TEST_F(CoreNotesFile, ReadAppendsToTheListAndSortsWhenAsked) {
    const fs::path file = dir_ / "notes.txt";
    WriteBytes(file, "b[||][||][||]1\r\nz[||][||][||]0\r\na[||][||][||]1\r\n");
    for (bool autoSort : {false, true}) {
        FakeRowView view;
        NoteList list(&view);
        list.AddNote("kept", "", "", npLow, false);
        RecordingReport report;
        ReadNotesFile(file.string(), list, autoSort, report);
        // Smaller priority values sort first: z has 0, then a and b share 1 and are ordered by
        // their text, and "kept" comes last with npLow. The sort covers the whole list, including
        // the note that was there before the read; without it, notes are appended in file order.
        const std::vector<std::string> expected =
            autoSort ? std::vector<std::string>{"z", "a", "b", "kept"}
                     : std::vector<std::string>{"kept", "b", "z", "a"};
        EXPECT_EQ(test::NoteTexts(list), expected) << autoSort;
        EXPECT_EQ(view.rows, expected) << autoSort;
        EXPECT_EQ(view.log.back().substr(0, 7), "rebuild") << autoSort;
        // Leaves out the entry logged by AddNote above and expects one other. Reading may
        // therefore neither insert rows singly nor rebuild once for the read and again for the
        // sort.
        EXPECT_EQ(std::count_if(view.log.begin(), view.log.end(),
                                [](const std::string& entry) { return entry != "insert 0 kept"; }),
                  1)
            << "one rebuild";
    }
}

TEST_F(CoreNotesFile, ConversionErrorSkipsTheSort) {
    const fs::path file = dir_ / "notes.txt";
    // The third line's priority "x" is no number, so "d" is not read. The two notes before it stay
    // in file order, b then a, although sorting was asked for.
    WriteBytes(file, "b[||][||][||]1\r\na[||][||][||]1\r\nc[||][||][||]x\r\nd\r\n");
    FakeRowView view;
    NoteList list(&view);
    RecordingReport report;
    EXPECT_THROW(ReadNotesFile(file.string(), list, true, report), ConversionError);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(view.rows, test::NoteTexts(list));
}

TEST_F(CoreNotesFile, FixtureWithMixedLineEnds) {
    FakeRowView view;
    NoteList list(&view);
    RecordingReport report;
    // TARVIK_TEST_DATA has to be a string literal defined by the build, since the compiler joins
    // it to the file name.
    ReadNotesFile(TARVIK_TEST_DATA "/notes-mixed.txt", list, false, report);
    const std::vector<TNote> expected = {
        {"\xCA\xF3\xEF\xE8\xF2\xFC \xF5\xEB\xE5\xE1", "\xE1\xE5\xEB\xFB\xE9", "", npNormal},
        {"Call Ann", "", "", npHigh},
        {"Read the manual", "chapter 3", "https://example.org/manual", npLow},
        {"Odd value from another tool", "", "", 7},
        {"after a lone CR", "", "", npNormal},
        {"last before Ctrl+Z", "", "", npNormal},
    };
    EXPECT_EQ(Notes(list), expected);
    EXPECT_TRUE(report.calls.empty());
}

TEST_F(CoreNotesFile, WritesTheExactBytes) {
    struct Row {
        const char* name;
        std::vector<TNote> notes;
        std::string bytes;
    };
    const std::vector<Row> rows = {
        {"empty list", {}, ""},
        {"one high note", {{"Call Ann", "", "", npHigh}}, "Call Ann[||][||][||]0\r\n"},
        {"all fields",
         {{"a", "b", "c", npLow}, {"", "", "", 255}},
         "a[||]b[||]c[||]2\r\n[||][||][||]255\r\n"},
    };
    for (const auto& r : rows) {
        NoteList list;
        for (const auto& n : r.notes) {
            list.AddNote(n.Note, n.Comment, n.URL, n.Priority, false);
        }
        const fs::path file = dir_ / "out.txt";
        // The file starts with eleven bytes of other text, so a writer that did not cut it would
        // leave some behind. The empty list shows this best: its file must end up with no bytes.
        WriteBytes(file, "old content");
        RecordingReport report;
        EXPECT_TRUE(WriteNotesFile(file.string(), list, report)) << r.name;
        EXPECT_TRUE(report.calls.empty()) << r.name;
        EXPECT_EQ(ReadBytes(file), r.bytes) << r.name;
        EXPECT_EQ(FormatNotes(list), r.bytes) << r.name;
    }
}

// Every byte but CR and 26 survives, NUL and a lone LF included, with every priority value.
TEST_F(CoreNotesFile, EveryByteValueSurvivesARoundTrip) {
    // CR and 26 are left out because the format has no way to write them inside a field: one would
    // end the line, the other the reading.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != 26) {
            all.push_back(static_cast<char>(b));
        }
    }
    NoteList list;
    for (int p = 0; p < 256; ++p) {
        // `all` holds 254 bytes, so p from 0 to 253 puts a different byte first each time, and 254
        // and 255 repeat the first two rotations. The note that begins with LF comes right after
        // the previous line's CR LF, so the reader must count one LF, not two, as part of the line
        // end.
        std::string rotated = all.substr(p % all.size()) + all.substr(0, p % all.size());
        // No field may contain the full delimiter, which would split it on reading. `all` has each
        // byte once and so cannot contain one, but the URL comes close: the rotation that starts
        // with | makes it "[||}~".
        list.AddNote(rotated, std::string(rotated.rbegin(), rotated.rend()),
                     "[|" + rotated.substr(0, 3), static_cast<TNotePriority>(p), false);
    }
    list.AddNote("", "", "", npNormal, false);
    const fs::path file = dir_ / "all.txt";
    RecordingReport report;
    ASSERT_TRUE(WriteNotesFile(file.string(), list, report));
    NoteList back;
    ReadNotesFile(file.string(), back, false, report);
    EXPECT_TRUE(report.calls.empty());
    EXPECT_EQ(Notes(back), Notes(list));
}

TEST_F(CoreNotesFile, LinesLongerThanAReadBlock) {
    constexpr std::size_t kBlock = std::size_t{2} << 20;
    const std::string first(kBlock - 1, 'x');  // its CR ends the first block, LF opens the next
    const std::string second(3 * kBlock + 7, '\xE9');  // spans several blocks
    const fs::path file = dir_ / "long.txt";
    // After the second line's CR LF comes one more LF, which is not part of a line end and becomes
    // a note of its own.
    WriteBytes(file, first + "\r\n" + second + "[||]c[||]u[||]2\r\n\n");
    NoteList list;
    RecordingReport report;
    ReadNotesFile(file.string(), list, false, report);
    const std::vector<TNote> expected = {
        {first, "", "", 1}, {second, "c", "u", 2}, {"\n", "", "", 1}};
    ASSERT_EQ(list.Count(), 3);
    // EXPECT_TRUE keeps a failure short; EXPECT_EQ would print several megabytes of text through
    // the operator above.
    EXPECT_TRUE(Notes(list) == expected);
}

// A file of many megabytes is read into room made ready for it ahead of the reader; notes whose
// blocks take more than their lines (fields left out) go on past that room. Either way every note
// is there, and the list holds little more than its notes and their order.
TEST_F(CoreNotesFile, LargeFilesFillTheRoomMadeReadyForThem) {
    struct Case {
        const char* name;
        const char* lineFormat;  // the note's number, then the rest of its line
        const char* comment;
        const char* url;
        TNotePriority priority;
    };
    const Case cases[] = {
        {"blocks smaller than lines",
         "%08d \xCA\xF3\xEF\xE8\xF2\xFC bread[||]and milk[||]www.example.com[||]2\r\n", "and milk",
         "www.example.com", 2},
        {"blocks larger than lines", "%08d\r\n", "", "", 1},
    };
    // Enough for over a million of the short lines: at 10 bytes each, 12582912 bytes take 1258292
    // lines, whose numbers still fit the eight digits of the format.
    constexpr std::size_t kFileBytes = std::size_t{12} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        char line[128];
        int count = 0;
        while (bytes.size() < kFileBytes) {
            // Both arguments are evaluated before append runs, so `line` is already filled when it
            // is copied. snprintf returns the length without the closing NUL; a longer format must
            // still fit the 128 bytes of `line`.
            bytes.append(line, static_cast<std::size_t>(
                                   std::snprintf(line, sizeof line, c.lineFormat, count++)));
        }
        const fs::path file = dir_ / "large.txt";
        WriteBytes(file, bytes);
        NoteList list;
        RecordingReport report;
        ReadNotesFile(file.string(), list, false, report);
        ASSERT_EQ(list.Count(), count);
        std::size_t blocks = 0;
        for (const int i : {0, count / 2, count - 1}) {
            std::snprintf(line, sizeof line, c.lineFormat, i);
            // Cuts the line back to its note text: up to the first delimiter where there is one,
            // otherwise up to the CR.
            const std::string text(line, std::strcspn(line, c.comment[0] != 0 ? "[" : "\r"));
            EXPECT_EQ(list.Item(i).ToNote(), (TNote{text, c.comment, c.url, c.priority})) << i;
            // The three samples have fields of equal length, as the number is padded to eight
            // digits, so the size from the last one can stand for the others in the limit below.
            blocks = block::Size(list.Item(i));
        }
        // One pointer per note plus a sixteenth for spare room: with 8-byte pointers, 1258292
        // notes may take 10695482 bytes. The limit below adds 8 MiB on top of this and the blocks.
        const std::size_t order = static_cast<std::size_t>(count) * sizeof(const char*) * 17 / 16;
        EXPECT_LE(list.BytesHeld(), static_cast<std::size_t>(count) * blocks + order + (8 << 20));
        EXPECT_TRUE(report.calls.empty());
    }
}

// Pieces of any size join into exactly the formatted bytes, and none is larger than asked unless
// it holds one text longer than that.
TEST_F(CoreNotesFile, StreamedPiecesJoinIntoTheFormattedBytes) {
    NoteList list;
    list.AddNote("short", "", "", npHigh, false);
    list.AddNote(std::string(300, 'L'), "comment", "url", 200, false);
    list.AddNote("", "", "", npLow, false);
    const std::string whole = FormatNotes(list);
    // The sizes run from one byte to more than the whole output. 299 is one short of the longest
    // text, the 300 letters L, which is why the largest piece may reach 300 even when less was
    // asked for.
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{24},
                             std::size_t{299}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        std::string joined;
        std::size_t largest = 0;
        EXPECT_EQ(StreamNotes(
                      list,
                      [&](std::string_view piece) {
                          EXPECT_FALSE(piece.empty());
                          joined.append(piece);
                          largest = std::max(largest, piece.size());
                          // Zero asks for the next piece; another value would end the stream.
                          return 0;
                      },
                      size),
                  0);
        EXPECT_EQ(joined, whole);
        EXPECT_LE(largest, std::max<std::size_t>(size, 300));
    }
}

// The first refusal ends the stream and is what it returns.
TEST_F(CoreNotesFile, StreamStopsAtTheFirstRefusedPiece) {
    NoteList list;
    // The lines come to 1190 bytes, which is at least 19 pieces of 64, so there is plenty left to
    // send when the third call refuses.
    for (int i = 0; i < 50; ++i) {
        list.AddNote("note " + std::to_string(i), "c", "u", npNormal, false);
    }
    int calls = 0;
    EXPECT_EQ(StreamNotes(
                  list, [&calls](std::string_view) { return ++calls == 3 ? ENOSPC : 0; }, 64),
              ENOSPC);
    EXPECT_EQ(calls, 3);
}

// The pieces are written on a thread of their own while the next ones are formed: the sink is
// still called once at a time, in order, and what it throws leaves the stream there.
TEST_F(CoreNotesFile, StreamHandsPiecesOneAtATimeAndPassesOnWhatTheSinkThrows) {
    NoteList list;
    for (int i = 0; i < 200; ++i) {
        list.AddNote("note " + std::to_string(i), "c", "u", npNormal, false);
    }
    // Counts the calls under way. If two overlapped, the second would see 2 here; the short sleep
    // in the sink widens the time in which that could happen.
    std::atomic<int> inside = 0;
    int calls = 0;
    std::string joined;
    const auto sink = [&](std::string_view piece) {
        EXPECT_EQ(++inside, 1);
        // `joined` and `calls` are plain variables, which works because the sink runs one call at
        // a time and StreamNotes is done with it before the checks below read them.
        joined.append(piece);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --inside;
        // Thrown after the piece was appended, so `joined` holds five pieces, and the check at the
        // end still expects them to be the start of the formatted text.
        if (++calls == 5) {
            throw std::runtime_error("refused");
        }
        return 0;
    };
    EXPECT_THROW(StreamNotes(list, sink, 64), std::runtime_error);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(FormatNotes(list).starts_with(joined));
}

TEST_F(CoreNotesFile, FileErrorsAreReportedUnderTheirCaption) {
    struct Row {
        const char* name;
        fs::path path;
        std::string text;
    };
    fs::create_directories(dir_ / "folder");
    const std::vector<Row> rows = {
        {"missing file", dir_ / "missing.txt", "File not found"},
        {"missing folder", dir_ / "nofolder" / "notes.txt", "Invalid filename"},
        {"a folder", dir_ / "folder", "File access denied"},
        {"a file as folder", dir_ / "plain" / "x.txt", "Invalid filename"},
    };
    // Has to exist before the loop: the last row uses this regular file as if it were a folder.
    WriteBytes(dir_ / "plain", "a\r\n");
    for (const auto& r : rows) {
        FakeRowView view;
        NoteList list(&view);
        list.AddNote("kept", "", "", npNormal, true);
        RecordingReport report;
        ReadNotesFile(r.path.string(), list, true, report);
        ASSERT_EQ(report.calls.size(), 1u) << r.name;
        EXPECT_EQ(report.calls[0].text, r.text) << r.name;
        // The read caption has a blank before its line break, unlike the write caption in the
        // tests further down.
        EXPECT_EQ(report.calls[0].caption, "Ошибка чтения файла \r\n" + r.path.string()) << r.name;
        EXPECT_EQ(test::NoteTexts(list), std::vector<std::string>{"kept"}) << r.name;
        EXPECT_EQ(view.rows, test::NoteTexts(list)) << r.name;
    }
}

// Whether a read reached the file's end decides whether a save may go over the file: what was
// not read would be lost.
TEST_F(CoreNotesFile, ReadTellsWhetherTheWholeFileWasRead) {
    constexpr std::size_t kBlock = 1 << 20;
    const std::string line = "a[||][||][||]1\r\n";
    // A byte 26 that ends the reader's first block: only looking further tells the two apart.
    std::string block(kBlock - 1, 'x');
    block += '\x1a';
    struct Row {
        const char* name;
        std::string bytes;
        ReadEnd end;
    };
    const std::vector<Row> rows = {
        {"plain file", line + line, ReadEnd::Whole},
        {"empty file", "", ReadEnd::Whole},
        {"byte 26 as the last byte", line + "\x1a", ReadEnd::Whole},
        {"bytes after a byte 26", line + "\x1a" + line, ReadEnd::Cut},
        {"byte 26 ending a block, file ends", block, ReadEnd::Whole},
        {"byte 26 ending a block, more follows", block + "y", ReadEnd::Cut},
    };
    for (const auto& r : rows) {
        const fs::path file = dir_ / "notes.txt";
        WriteBytes(file, r.bytes);
        NoteList list;
        RecordingReport report;
        const ReadResult result = ReadNotesFile(file.string(), list, false, report);
        EXPECT_EQ(result.end, r.end) << r.name;
        EXPECT_TRUE(result.file.file.exists) << r.name;
        // The size is that of the file, not of the part read: two 16-byte lines with a byte 26
        // between them give 33, although reading stops after the first line.
        EXPECT_EQ(result.file.file.size, static_cast<std::int64_t>(r.bytes.size())) << r.name;
        EXPECT_TRUE(report.calls.empty()) << r.name;
    }
    NoteList list;
    RecordingReport report;
    EXPECT_EQ(ReadNotesFile((dir_ / "missing.txt").string(), list, false, report).end,
              ReadEnd::Missing);
    // A folder exists but cannot be read as notes, so it counts as Cut and not as Missing.
    EXPECT_EQ(ReadNotesFile(dir_.string(), list, false, report).end, ReadEnd::Cut);
}

// A pipe named like a notes file would hold the program in open() until a writer came; a device
// could hand out bytes forever. Both are refused at once.
TEST_F(CoreNotesFile, PipesAndDevicesAreRefusedWithoutWaiting) {
    const fs::path pipe = dir_ / "x.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    ::alarm(20);  // a read that blocks ends the test program instead of hanging the suite
    for (const fs::path& path : {pipe, fs::path("/dev/zero")}) {
        FakeRowView view;
        NoteList list(&view);
        RecordingReport report;
        const ReadResult result = ReadNotesFile(path.string(), list, false, report);
        EXPECT_EQ(result.end, ReadEnd::Cut) << path;
        ASSERT_EQ(report.calls.size(), 1u) << path;
        EXPECT_EQ(report.calls[0].text, "File access denied") << path;
        EXPECT_EQ(report.calls[0].caption, "Ошибка чтения файла \r\n" + path.string());
        EXPECT_EQ(list.Count(), 0) << path;
    }
    ::alarm(0);
}

// Also whoever runs the program: a file nobody may write, and a pipe or device, are refused.
TEST_F(CoreNotesFile, WriteErrorsAreReportedAndTheOldFileStays) {
    NoteList list;
    list.AddNote("new", "", "", npNormal, false);
    // Mode 0444 gives nobody the right to write. The kernel would still let root open the file for
    // writing, so for root the refusal has to come from looking at the mode.
    const fs::path readOnly = dir_ / "readonly.txt";
    WriteBytes(readOnly, "old\r\n");
    ::chmod(readOnly.c_str(), 0444);
    const fs::path pipe = dir_ / "x.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const struct {
        fs::path path;
        std::string text;
    } rows[] = {
        {dir_ / "nofolder" / "notes.txt", "Invalid filename"},
        {readOnly, "File access denied"},
        {pipe, "File access denied"},
        {"/dev/null", "File access denied"},
    };
    for (const auto& r : rows) {
        RecordingReport report;
        EXPECT_FALSE(WriteNotesFile(r.path.string(), list, report)) << r.path;
        ASSERT_EQ(report.calls.size(), 1u) << r.path;
        EXPECT_EQ(report.calls[0].text, r.text) << r.path;
        EXPECT_EQ(report.calls[0].caption, "Ошибка записи в файл\r\n" + r.path.string());
    }
    EXPECT_EQ(ReadBytes(readOnly), "old\r\n");
    // A save that put a new file in place of the old one would leave a regular file here.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Root may write anything: the refusals are checked in a child that has become nobody.
TEST_F(CoreNotesFile, PermissionsAreRefusedForAnOrdinaryUser) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody";
    }
    // The two files are refused for different reasons: the first has no write permission for
    // anybody, the second belongs to nobody but with mode 0200, which allows writing and not
    // reading. The folder is opened to everyone, so the refusals rest on the files' own modes.
    const fs::path readOnly = dir_ / "readonly.txt";
    const fs::path unreadable = dir_ / "unreadable.txt";
    WriteBytes(readOnly, "old\r\n");
    WriteBytes(unreadable, "secret\r\n");
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(unreadable.c_str(), 0200);
    ::chmod(dir_.c_str(), 0777);
    ::chown(unreadable.c_str(), nobody->pw_uid, nobody->pw_gid);
    ::chmod(unreadable.c_str(), 0200);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Expectations that fail in the child would not reach the parent, so the child answers with
    // its exit code: 10 for the change of user, 11 for a write that went through, 12 for a wrong
    // write report, 13 for a wrong read. It leaves through _exit, which skips destructors;
    // otherwise its copy of the fixture could clean up the folder the parent still uses.
    if (child == 0) {
        // The group has to change first: after setuid has given up root, setgid would no longer be
        // permitted.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(10);
        }
        NoteList list;
        list.AddNote("new", "", "", npNormal, false);
        RecordingReport report;
        if (WriteNotesFile(readOnly.string(), list, report))
            ::_exit(11);
        if (report.calls.size() != 1 || report.calls[0].text != "File access denied" ||
            report.calls[0].caption != "Ошибка записи в файл\r\n" + readOnly.string()) {
            ::_exit(12);
        }
        NoteList read;
        ReadNotesFile(unreadable.string(), read, false, report);
        // The report is shared with the write above, so the read's message is the second one.
        if (report.calls.size() != 2 || report.calls[1].text != "File access denied" ||
            report.calls[1].caption != "Ошибка чтения файла \r\n" + unreadable.string() ||
            read.Count() != 0) {
            ::_exit(13);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code to look at, so this comes before the check of the
    // code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(readOnly), "old\r\n");
}

// A file read and written again keeps its bytes in either encoding, the byte-order mark included.
TEST_F(CoreNotesFile, BothEncodingsRoundTripByteForByte) {
    struct Row {
        const char* name;
        std::string bytes;
        FileEncoding encoding;
    };
    // DF 97 is also a valid two-byte UTF-8 sequence, so the last row is expected to be taken for
    // UTF-8; its bytes still come back unchanged. In the row with two marks, the first sets the
    // flag and the second stays in the note's text.
    const std::vector<Row> rows = {
        {"Windows-1251",
         "\xCA\xF3\xEF\xE8\xF2\xFC \xF5\xEB\xE5\xE1[||]\xE1\xE5\xEB\xFB\xE9[||][||]1\r\n"
         "Call Ann[||][||][||]0\r\n",
         {TextEncoding::Windows1251, false}},
        {"UTF-8",
         "café ✓ 日本 😀[||]Купить[||]https://example.org/café/日本[||]2\r\n",
         {TextEncoding::Utf8, false}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF\xEF\xBB\xBFЁлка[||][||][||]1\r\n[||][||][||]7\r\n",
         {TextEncoding::Utf8, true}},
        {"Windows-1251 that is valid UTF-8",
         "\xDF\x97[||][||][||]1\r\n",
         {TextEncoding::Utf8, false}},
    };
    for (const auto& r : rows) {
        const fs::path file = dir_ / "round.txt";
        WriteBytes(file, r.bytes);
        NoteList list;
        RecordingReport report;
        const ReadResult read = ReadNotesFile(file.string(), list, false, report);
        EXPECT_EQ(read.encoding, r.encoding) << r.name;
        // The mark is not part of any note, so the flag from the read has to be handed to the
        // writer; without it, the file would come back three bytes shorter.
        ASSERT_TRUE(WriteNotesFile(file.string(), list, report, nullptr, nullptr,
                                   read.encoding.byteOrderMark))
            << r.name;
        EXPECT_EQ(ReadBytes(file), r.bytes) << r.name;
        EXPECT_EQ(FormatNotes(list, read.encoding.byteOrderMark), r.bytes) << r.name;
        EXPECT_TRUE(report.calls.empty()) << r.name;
    }
}

// Reading that stops at a priority that is no number still tells what the bytes read were.
TEST_F(CoreNotesFile, ConversionErrorStillTellsTheEncoding) {
    const fs::path file = dir_ / "bad.txt";
    WriteBytes(file, "Ёлка[||][||][||]1\r\nx[||][||][||]abc\r\n");
    NoteList list;
    RecordingReport report;
    // Passed as an output argument because the exception leaves no ReadResult to take the encoding
    // from.
    FileEncoding encoding;
    EXPECT_THROW(ReadNotesFile(file.string(), list, false, report, &encoding), ConversionError);
    EXPECT_EQ(encoding, (FileEncoding{TextEncoding::Utf8, false}));
    EXPECT_EQ(list.Count(), 1);
}
