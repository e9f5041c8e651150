// The document's encoding: taken from the file, written back with it, and changed to UTF-8 when
// the user brings characters a Windows-1251 list lacks and agrees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "core/NotesFile.h"

namespace tarvik::test {
namespace {

constexpr auto k1251 = TextEncoding::Windows1251;
constexpr auto kUtf8 = TextEncoding::Utf8;

// "Купить хлеб" and "батон" in Windows-1251.
const std::string kBuy1251 = "\xCA\xF3\xEF\xE8\xF2\xFC \xF5\xEB\xE5\xE1";
const std::string kLoaf1251 = "\xE1\xE0\xF2\xEE\xED";

// Copies the notes out of the list, so that a state taken before a conversion can still be
// compared once the list has changed.
std::vector<TNote> NotesOf(const Harness& h) {
    std::vector<TNote> out;
    for (int i = 0; i < h.notes.Count(); ++i) {
        out.push_back(h.notes.Item(i).ToNote());
    }
    return out;
}

// A file opened and saved without a change keeps its bytes, in either encoding.
TEST(DocumentEncoding, FileKeepsItsEncodingThroughOpenAndSave) {
    struct Row {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    } rows[] = {
        {"Windows-1251", kBuy1251 + "[||]" + kLoaf1251 + "[||][||]1\r\n", k1251},
        {"UTF-8", "café ✓ 日本 😀[||][||]https://example.org/café/日本[||]0\r\n", kUtf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFЁлка[||][||][||]1\r\n", kUtf8},
        {"Windows-1251 that is valid UTF-8", "\xDF\x97[||][||][||]1\r\n", kUtf8},
    };
    // The last row holds DF 97, two Windows-1251 characters that also form one valid UTF-8
    // sequence. It is taken for UTF-8, yet the file survives, because the bytes are written back
    // as they were read.
    for (const auto& r : rows) {
        Harness h;
        const std::string file = h.dir.Path("list.txt");
        WriteBytes(file, r.bytes);
        h.doc.LoadNotes(file);
        EXPECT_EQ(h.window.encoding, r.encoding) << r.name;
        EXPECT_EQ(h.doc.Encoding().encoding, r.encoding) << r.name;
        // Sets the modified flag without touching a note, so the bytes compared below come from an
        // unedited list.
        h.doc.MarkModified();
        h.doc.btnSaveClick();
        EXPECT_EQ(ReadBytes(file), r.bytes) << r.name;
        // The encoding belongs to the list, not to the session: after a UTF-8 file, a new list is
        // back at Windows-1251.
        h.doc.btnNewClick();
        EXPECT_EQ(h.window.encoding, k1251) << r.name << ": a new list";
    }
}

// One accepted add leaves two undo steps, first the conversion of the old notes and then the new
// note. Undoing once therefore removes the note but keeps the list in UTF-8; undoing again
// restores the Windows-1251 bytes.
TEST(DocumentEncoding, YesMakesTheListUtf8AsOneStepOfItsOwn) {
    Harness h;
    h.Fill({{kBuy1251, kLoaf1251, "", npNormal}, {"Call Ann", "", "", npHigh}});
    const std::vector<TNote> before = NotesOf(h);
    h.editors.scripts.push_back({true, "café ✓ 日本 😀", "", "https://example.org/café/日本", 1});
    h.doc.btnAddClick();

    // The note and its URL both hold characters the code page lacks, but the question is asked
    // once for the whole add.
    ASSERT_EQ(h.window.shown.size(), 1u);
    EXPECT_EQ(h.window.shown[0],
              (ShownDialog{"utf8",
                           "Список содержит символы, которых нет в кодировке Windows-1251. "
                           "Сохранять его в UTF-8?",
                           "Tarvik"}));
    EXPECT_EQ(h.window.encoding, kUtf8);
    EXPECT_TRUE(h.doc.Modified());
    const std::vector<TNote> converted = {
        {"Купить хлеб", "батон", "", npNormal},
        {"Call Ann", "", "", npHigh},
        {"café ✓ 日本 😀", "", "https://example.org/café/日本", 1}};
    EXPECT_EQ(NotesOf(h), converted);
    // The conversion changes the bytes of notes already listed, so their rows have to be replaced
    // too, not just the new one appended.
    EXPECT_EQ(h.view.rows, h.NoteTexts());

    const std::string file = h.dir.Path("list.txt");
    h.window.saveAnswer = file;
    h.doc.btnSaveClick();
    // A list converted in the program is saved without a byte-order mark; the file starts right
    // with the first note.
    EXPECT_EQ(ReadBytes(file),
              "Купить хлеб[||]батон[||][||]1\r\nCall Ann[||][||][||]0\r\n"
              "café ✓ 日本 😀[||][||]https://example.org/café/日本[||]1\r\n");

    h.doc.Undo();  // the note
    EXPECT_EQ(h.window.encoding, kUtf8);
    EXPECT_EQ(h.notes.Count(), 2);
    h.doc.Undo();  // the conversion, back to the very bytes
    EXPECT_EQ(h.window.encoding, k1251);
    EXPECT_EQ(NotesOf(h), before);
    EXPECT_EQ(h.view.rows, h.NoteTexts());
    EXPECT_FALSE(h.doc.CanUndo());

    h.doc.Redo();
    h.doc.Redo();
    EXPECT_EQ(h.window.encoding, kUtf8);
    EXPECT_EQ(NotesOf(h), converted);
    // The save was made after both steps, so two undos and two redos end at the saved state and
    // the modified flag clears.
    EXPECT_FALSE(h.doc.Modified()) << "back where the file was saved";
}

// Refusing costs only the characters that have no byte: é, ✓, 日, 本 and 😀 become one question mark
// each, while ё is kept as B8. The list is not converted, so the add is a single undo step.
TEST(DocumentEncoding, NoTurnsTheCharactersIntoQuestionMarks) {
    Harness h;
    h.Fill({{kBuy1251, "", "", npNormal}});
    h.window.useUtf8 = false;
    h.editors.scripts.push_back({true, "café ✓ 日本 😀 ё", "", "", 1});
    h.doc.btnAddClick();
    ASSERT_EQ(h.window.shown.size(), 1u);
    EXPECT_EQ(h.window.shown[0].kind, "utf8");
    EXPECT_EQ(h.window.encoding, k1251);
    EXPECT_EQ(NotesOf(h), (std::vector<TNote>{{kBuy1251, "", "", npNormal},
                                              {"caf? ? ?? ? \xB8", "", "", npNormal}}));
    h.doc.Undo();
    EXPECT_EQ(h.notes.Count(), 1);
    EXPECT_FALSE(h.doc.CanUndo()) << "no conversion to take back";
}

// The fields the user left alone are converted with the list; the edited note keeps its row.
TEST(DocumentEncoding, EditConvertsTheFieldsLeftAlone) {
    Harness h;
    h.Fill({{"first", "", "", npNormal}, {kBuy1251, kLoaf1251, "", npLow}});
    h.view.SelectRow(1);
    // A nullopt field is one the user did not touch. Its old bytes are still Windows-1251, so the
    // comment must be converted with the list rather than stored back as it was.
    h.editors.scripts.push_back({true, "日本", std::nullopt, std::nullopt, std::nullopt});
    h.doc.btnEditClick();
    EXPECT_EQ(h.view.selected, 1);
    EXPECT_EQ(NotesOf(h),
              (std::vector<TNote>{{"first", "", "", npNormal}, {"日本", "батон", "", npLow}}));
    // This takes back the edit alone: the old text returns in UTF-8, since the conversion is a
    // step below it.
    h.doc.Undo();
    EXPECT_EQ(NotesOf(h), (std::vector<TNote>{{"first", "", "", npNormal},
                                              {"Купить хлеб", "батон", "", npLow}}));
    h.doc.Undo();
    EXPECT_EQ(NotesOf(h),
              (std::vector<TNote>{{"first", "", "", npNormal}, {kBuy1251, kLoaf1251, "", npLow}}));
}

TEST(DocumentEncoding, NoQuestionWhenEverythingFits) {
    struct Row {
        const char* name;
        std::string fileBytes;  // empty: a new list
        std::string typed;
    } rows[] = {
        {"Windows-1251 list, Cyrillic typed", "", "Ёлка № 5 — «да»"},
        {"UTF-8 list, anything typed", "Ёлка[||][||][||]1\r\n", "日本 😀"},
    };
    for (const auto& r : rows) {
        Harness h;
        if (!r.fileBytes.empty()) {
            WriteBytes(h.dir.Path("list.txt"), r.fileBytes);
            h.doc.LoadNotes(h.dir.Path("list.txt"));
        }
        // Taken before the add, since the check is that typing leaves the encoding as it was.
        const TextEncoding encoding = h.window.encoding;
        h.AddByUser(r.typed);
        EXPECT_TRUE(h.window.shown.empty()) << r.name;
        EXPECT_EQ(h.window.encoding, encoding) << r.name;
        // What the user types arrives as UTF-8 in either case; a Windows-1251 list stores it
        // converted.
        EXPECT_EQ(h.notes.Item(h.notes.Count() - 1).Note,
                  encoding == kUtf8 ? r.typed : Utf8ToWindows1251(r.typed))
            << r.name;
    }
}

// Sorted in UTF-8 the list takes code-point order, in which ё follows я.
TEST(DocumentEncoding, AutomaticSortAfterTheConversionSortsInUtf8) {
    Harness h;
    h.settings.AutoSort = true;
    // The byte order flips with the encoding: B8 for ё comes before FF for я, but in UTF-8 я is D1
    // 8F and ё is D1 91. Sorting before the conversion would leave ёлка first.
    h.Fill({{"\xB8\xEB\xEA\xE0", "", "", npNormal}, {"\xFF", "", "", npNormal}});  // ёлка, я
    h.AddByUser("日本");
    EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"я", "ёлка", "日本"}));
    // Undoing the add and the conversion has to bring back the old order along with the old bytes.
    h.doc.Undo();
    h.doc.Undo();
    EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"\xB8\xEB\xEA\xE0", "\xFF"}));
}

// A first note that starts with the byte-order mark's bytes keeps them across a save and a load.
TEST(DocumentEncoding, FirstNoteStartingWithTheMarkKeepsIt) {
    Harness h;
    h.AddByUser(
        "\xEF\xBB\xBF"
        "日本");
    const std::string file = h.dir.Path("list.txt");
    h.window.saveAnswer = file;
    h.doc.btnSaveClick();
    // The first mark is the file's own and the second belongs to the note. With a single one,
    // loading would take the note's first three bytes for the file's mark and drop them.
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF\xEF\xBB\xBF日本[||][||][||]1\r\n");
    h.doc.btnNewClick();
    h.doc.LoadNotes(file);
    EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"\xEF\xBB\xBF日本"}));
}

}  // namespace
}  // namespace tarvik::test
