/*
 * Checks how note bytes are judged to be Windows-1251 or UTF-8, converted between the two and cut
 * at a length. One table of byte strings goes through the incremental reader at several block
 * sizes, then through the whole-buffer function for the rows where both must agree. The remaining
 * tests cover conversion both ways, including characters without a counterpart, and the cut
 * position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/NotesFile.h"
#include "core/TextEncoding.h"

using namespace tarvik;
using namespace std::string_literals;

namespace {

constexpr auto k1251 = TextEncoding::Windows1251;
constexpr auto kUtf8 = TextEncoding::Utf8;

struct DetectCase {
    const char* name;
    std::string bytes;
    FileEncoding expected;
};

// Without a leading mark, UTF-8 needs at least one multi-byte sequence and no invalid one,
// counting only what precedes byte 26. A literal is split after \xBF where "Call" follows, since
// the hex escape would take in the C and the a.
const std::vector<DetectCase>& DetectCases() {
    static const std::vector<DetectCase> cases = {
        {"empty file", "", {k1251, false}},
        {"pure ASCII", "Call Ann[||][||][||]0\r\n", {k1251, false}},
        {"1251 Cyrillic", "\xCA\xF3\xEF\xE8\xF2\xFC \xF5\xEB\xE5\xE1\r\n", {k1251, false}},
        // Р (D0) and Я (DF) are UTF-8 lead bytes; а (E0) is no continuation byte.
        {"1251 lead byte then no continuation", "\xD0\xE0\xE7\r\n", {k1251, false}},
        {"1251 that is valid UTF-8 too", "\xDF\x97\r\n", {kUtf8, false}},
        {"UTF-8 Cyrillic", "Купить хлеб[||]в магазине[||][||]1\r\n", {kUtf8, false}},
        {"UTF-8 beyond the code page", "café ✓ 日本 😀\r\n", {kUtf8, false}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "Call Ann\r\n",
         {kUtf8, true}},
        {"byte order mark alone", "\xEF\xBB\xBF", {kUtf8, true}},
        {"byte order mark before invalid UTF-8", "\xEF\xBB\xBF\xCA\xF3\r\n", {kUtf8, true}},
        {"UTF-8 with one 1251 byte", "café, \xEF\xEE\xF2\xEE\xEC\r\n", {k1251, false}},
        {"overlong form",
         "\xC0\xAF"
         "é\r\n",
         {k1251, false}},
        {"overlong three bytes",
         "\xE0\x80\xAF"
         "é\r\n",
         {k1251, false}},
        {"surrogate",
         "\xED\xA0\x80"
         "é\r\n",
         {k1251, false}},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80"
         "é\r\n",
         {k1251, false}},
        {"lone continuation byte", "é\x80\r\n", {k1251, false}},
        {"sequence cut short at the end", "é\xE6\x97", {k1251, false}},
        {"sequence cut by a line end", "\xE6\x97\r\n\xA5\r\n", {k1251, false}},
        {"multi-byte only after byte 26",
         "abc\x1A"
         "é",
         {k1251, false}},
        {"invalid only after byte 26", "é\x1A\xFF", {kUtf8, false}},
    };
    return cases;
}

FileEncoding ReadInBlocks(const std::string& bytes, std::size_t block) {
    NoteList list;
    NotesReader reader(list);
    std::string_view rest = bytes;
    // Feed returning false ends the loop early. The last block may be longer than what is left,
    // and remove_prefix past the end is undefined, hence the min.
    while (!rest.empty() && reader.Feed(rest.substr(0, block))) {
        rest.remove_prefix(std::min(block, rest.size()));
    }
    reader.Finish();
    return reader.Encoding();
}

}  // namespace

TEST(CoreTextEncoding, ReaderTellsTheEncodingInAnyBlockSize) {
    for (const auto& c : DetectCases()) {
        EXPECT_EQ(ReadInBlocks(c.bytes, c.bytes.size() + 1), c.expected) << c.name;
        for (const std::size_t block : {1, 2, 3, 5}) {
            EXPECT_EQ(ReadInBlocks(c.bytes, block), c.expected) << c.name << ", block " << block;
        }
        // The whole-buffer verdict differs where the mark or byte 26 settles the matter: é, 1A, FF
        // is UTF-8 up to the 1A, but the FF makes the full string invalid.
        if (!c.expected.byteOrderMark && c.bytes.find('\x1A') == std::string::npos) {
            EXPECT_EQ(DetectEncoding(c.bytes), c.expected.encoding) << c.name;
        }
    }
}

TEST(CoreTextEncoding, EveryWindows1251ByteSurvivesUtf8AndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = Windows1251ToUtf8(all);
    EXPECT_EQ(DetectEncoding(utf8), kUtf8);
    EXPECT_EQ(Utf8ToWindows1251(utf8), all);
    // Byte 98 has no character in the code page, so it travels as U+0098, which is C2 98 in UTF-8;
    // a question mark would lose it on the way back.
    EXPECT_EQ(Windows1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2 \xB9\x98"), "Привет №\xC2\x98");
}

// One question mark stands for one character, not one byte: the four bytes of 😀 give one. Invalid
// bytes count singly, so FF and the unfinished C3 give two.
TEST(CoreTextEncoding, Utf8ToWindows1251MarksWhatTheCodePageLacks) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string bytes;
    } rows[] = {
        {"outside the code page", "café ✓ 日本 😀", "caf? ? ?? ?"},
        {"Cyrillic and signs", "ёЁ №€—«»", "\xB8\xA8 \xB9\x88\x97\xAB\xBB"},
        {"invalid bytes", "a\xFF\xC3", "a??"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Utf8ToWindows1251(r.utf8), r.bytes) << r.name;
    }
}

// A cut inside a sequence falls back to its start: "a😀" with limit 4 is cut at 1. Stray
// continuation bytes do not pull it back, so "a" and four 80 bytes are cut at the limit, 3.
TEST(CoreTextEncoding, CutsNeverSplitAUtf8Sequence) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t limit;
        TextEncoding encoding;
        std::size_t cut;
    } rows[] = {
        {"1251 anywhere", "\xD0\x9F\xD0", 1, k1251, 1},
        {"ASCII", "abcdef", 3, kUtf8, 3},
        {"before a two-byte sequence", "aП", 1, kUtf8, 1},
        {"inside a two-byte sequence", "aП", 2, kUtf8, 1},
        {"after a two-byte sequence", "aПb", 3, kUtf8, 3},
        {"inside a three-byte sequence", "a日", 3, kUtf8, 1},
        {"inside a four-byte sequence", "a😀", 4, kUtf8, 1},
        {"past the end", "a😀", 9, kUtf8, 5},
        {"stray continuation bytes", "a\x80\x80\x80\x80", 3, kUtf8, 3},
        {"invalid lead", "a\xFF\x80", 2, kUtf8, 2},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CharBoundary(r.text, r.limit, r.encoding), r.cut) << r.name;
    }
}
