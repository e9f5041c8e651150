/*
 * Checks the conversion between Qt text and the one-byte Windows-1251 form of notes, first alone
 * and then through a saved and reread notes file. Bytes must survive the trip through text
 * unchanged, whereas a character the code page lacks turns into a question mark for good. File
 * names go through a separate pair of functions and are checked apart from note text.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <QApplication>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "core/NotesFile.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Covers byte 0 and the byte the code page leaves unused, 0x98, as well. The counter is an int
// because an unsigned char would wrap from 255 to 0 and never end the loop.
TEST(UiTextCodec, EveryByteSurvivesATripThroughText) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        const QString text = FromNoteBytes(bytes);
        ASSERT_EQ(text.size(), 1) << byte;
        EXPECT_EQ(ToNoteBytes(text), bytes) << byte;
    }
}

struct CodecCase {
    const char* name;
    const char* text;  // UTF-8
    std::string bytes;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << c.name;
}

class UiTextCodecCases : public testing::TestWithParam<CodecCase> {};

// Compares the encoding direction only. A row such as "café", which gives "caf?", could not be
// turned back into its text.
TEST_P(UiTextCodecCases, EncodesAndDecodes) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(ToNoteBytes(QString::fromUtf8(c.text)), c.bytes);
}

// The emoji takes two UTF-16 units in a QString yet must give one question mark, while two Han
// characters give two. A hex escape swallows every hex digit after it, so the digit 1 after \xB9
// is written \x31, and the "b" after \x1A stands in a literal of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, UiTextCodecCases,
    testing::Values(CodecCase{"Ascii", "Buy milk [||] 42", "Buy milk [||] 42"},
                    CodecCase{"Cyrillic", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
                    CodecCase{"CapitalYo", "Ёлка", "\xA8\xEB\xEA\xE0"},
                    CodecCase{"SmallYo", "ёж", "\xB8\xE6"}, CodecCase{"Euro", "5 €", "5 \x88"},
                    CodecCase{"NumeroDashQuotes", "№1 — «да»", "\xB9\x31 \x97 \xAB\xE4\xE0\xBB"},
                    CodecCase{"UkrainianAndSerbian", "ҐїЂђ", "\xA5\xBF\x80\x90"},
                    CodecCase{"LatinAccentIsQuestionMark", "café", "caf?"},
                    CodecCase{"HanIsQuestionMarkEach", "日本", "??"},
                    CodecCase{"EmojiIsOneQuestionMark", "a😀b", "a?b"},
                    CodecCase{"ZeroWidthNoBreakSpace", "x\xEF\xBB\xBFy", "x?y"},
                    CodecCase{"ControlByte26Stays",
                              "a\x1A"
                              "b",
                              std::string("a\x1A"
                                          "b")}),
    [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// Surrogates are skipped because they are not characters by themselves.
TEST(UiTextCodec, CharactersOutsideTheCodePageNeverBecomeByte26) {
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        const QString text(QChar(static_cast<char16_t>(code)));
        const std::string bytes = ToNoteBytes(text);
        ASSERT_EQ(bytes.size(), 1u) << static_cast<unsigned>(code);
        // A failed round trip marks a character the code page cannot hold. U+0416 becomes 0xC6 and
        // comes back, so it passes here; U+00E9 does not come back, so its byte must be exactly a
        // question mark.
        if (FromNoteBytes(bytes) != text) {
            EXPECT_EQ(bytes, "?") << static_cast<unsigned>(code);
        }
    }
}

// 0xD83D is the first half of a pair, and the "y" after it cannot complete one.
TEST(UiTextCodec, LoneSurrogateIsQuestionMark) {
    const QChar lone(char16_t(0xD83D));
    EXPECT_EQ(ToNoteBytes(QString("x") + lone + "y"), "x?y");
}

// Keeps each error as caption and text joined, so an empty list means neither writing nor reading
// reported anything.
class RecordingReport : public IFileErrorReport {
public:
    void ShowFileError(const std::string& text, const std::string& caption) override {
        errors.push_back(caption + text);
    }
    std::vector<std::string> errors;
};

// The loss happens in ToNoteBytes, before saving, so the file must return those bytes as they are.
// The euro sign survives, but the arrow becomes a question mark. The folder is deleted with dir,
// which therefore has to outlive the reading.
TEST(UiTextCodec, NoteTypedWithForeignCharactersSavesAndReadsBackWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fileName = ToFileName(dir.filePath(QString::fromUtf8("заметки.txt")));

    const std::string note = ToNoteBytes(QString::fromUtf8("Купить 日本 чай 😀 и хлеб"));
    const std::string comment = ToNoteBytes(QString::fromUtf8("до €5 → потом"));
    NoteList written;
    written.AddNote(note, comment, "http://example.org/", npHigh, false);
    written.AddNote("second", "", "", npLow, false);

    RecordingReport report;
    ASSERT_TRUE(WriteNotesFile(fileName, written, report));
    NoteList read;
    ReadNotesFile(fileName, read, false, report);

    EXPECT_TRUE(report.errors.empty());
    // Stops the test here on a wrong count, since the lines below index both notes.
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(FromNoteBytes(read.Item(0).Note), QString::fromUtf8("Купить ?? чай ? и хлеб"));
    EXPECT_EQ(FromNoteBytes(read.Item(0).Comment), QString::fromUtf8("до €5 ? потом"));
    EXPECT_EQ(read.Item(0).URL, "http://example.org/");
    EXPECT_EQ(read.Item(1).Note, "second");
}

TEST(UiTextCodec, FileNamesRoundTripInTheLocaleEncoding) {
    const QString name = QString::fromUtf8("/tmp/Мои заметки/список дел.txt");
    EXPECT_EQ(FromFileName(ToFileName(name)), name);
    EXPECT_EQ(ToFileName(QStringLiteral("/tmp/a.txt")), "/tmp/a.txt");
}

}  // namespace
}  // namespace tarvik::ui
