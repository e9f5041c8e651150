/*
 * Drives the note list commands of Document, mostly through pointers to its button handlers,
 * against a Harness of fakes, and compares what they leave behind. A test fills the list, selects
 * a row, queues an EditorScript where an editor will open, runs the command and then reads the
 * fakes back: view rows and log, notes, caption, clipboard, opened links. Order matters in that
 * setup, because the command acts on the row selected at that moment and takes its dialog answer
 * from the queue. The two tables cover commands that succeed and commands refused for lack of a
 * usable row; the remaining tests look at move logs, texts passed through unchanged, and the
 * reload of settings.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <ostream>

#include <string>
#include <vector>

#include "Fakes.h"

namespace tarvik::test {
namespace {

using Command = void (Document::*)();

// c(1), a(1), e(2), b(0), d(1); sorted: b, a, c, d, e.
void FillFive(Harness& h) {
    // The rows are out of order both by name and by priority, so a sort that ran, or failed to
    // run, shows in the result. Row 2 is "e" and row 3 is "b", which the tables below rely on.
    h.Fill({{"c", "cc", "uc", 1},
            {"a", "ca", "ua", 1},
            {"e", "ce", "ue", 2},
            {"b", "cb", "ub", 0},
            {"d", "cd", "ud", 1}});
}

// One command with its starting state and the state expected afterwards. Rows are compared by note
// text, so the texts within a case have to differ for an order to be visible.
struct SummaryCase {
    const char* name;
    Command command;
    bool autoSort;
    int selected;
    // Answer queued for the editor; commands that open none get kNone.
    EditorScript editor;
    std::vector<std::string> rows;
    // Row index after the command, where -1 means that no row is selected.
    int selectedAfter;
    // Whether the view was asked to resize at least once; here only a confirmed add or edit does
    // that.
    bool resized;
    bool marked;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

// Fields are the confirmation, note, comment, link and priority. An empty {} leaves that field as
// the editor showed it.
const EditorScript kNone{false, {}, {}, {}, {}};
// Priority 0 puts "f" next to "b" when sorted, ahead of the notes with priority 1, so a sorted add
// differs clearly from an appended one.
const EditorScript kNewF{true, "f", "cf", "uf", 0};
// Changes both name and priority of "e": with priority 1 instead of 2, "z" still sorts last, after
// "d", because the name decides among equals.
const EditorScript kToZ{true, "z", {}, {}, 1};
// Carries a changed text and priority although it is cancelled, so storing them anyway would alter
// the rows.
const EditorScript kCancelled{false, "z", {}, {}, 1};

// Sorting drops the selection, which is why the sorted add, the sorted edit and Sort expect -1. An
// unsorted edit keeps row 2, while an add gives up the selection even when unsorted. Moves take
// the selection along: Up from row 3 ends on 2, ToBottom from row 1 ends on 4.
const SummaryCase kSummary[] = {
    {"AddConfirmed",
     &Document::btnAddClick,
     false,
     2,
     kNewF,
     {"c", "a", "e", "b", "d", "f"},
     -1,
     true,
     true},
    {"AddConfirmedAutoSort",
     &Document::btnAddClick,
     true,
     2,
     kNewF,
     {"b", "f", "a", "c", "d", "e"},
     -1,
     true,
     true},
    {"AddCancelled",
     &Document::btnAddClick,
     false,
     2,
     kCancelled,
     {"c", "a", "e", "b", "d"},
     2,
     false,
     false},
    {"EditConfirmed",
     &Document::btnEditClick,
     false,
     2,
     kToZ,
     {"c", "a", "z", "b", "d"},
     2,
     true,
     true},
    {"EditConfirmedAutoSort",
     &Document::btnEditClick,
     true,
     2,
     kToZ,
     {"b", "a", "c", "d", "z"},
     -1,
     true,
     true},
    {"EditCancelled",
     &Document::btnEditClick,
     false,
     2,
     kCancelled,
     {"c", "a", "e", "b", "d"},
     2,
     false,
     false},
    {"Delete", &Document::btnDeleteClick, false, 2, kNone, {"c", "a", "b", "d"}, -1, false, true},
    {"Copy", &Document::btnCopyClick, false, 2, kNone, {"c", "a", "e", "b", "d"}, 2, false, false},
    {"Jump", &Document::acJumpExecute, false, 2, kNone, {"c", "a", "e", "b", "d"}, 2, false, false},
    {"Up", &Document::btnUpClick, false, 3, kNone, {"c", "a", "b", "e", "d"}, 2, false, true},
    {"Down", &Document::btnDownClick, false, 1, kNone, {"c", "e", "a", "b", "d"}, 2, false, true},
    {"ToTop", &Document::btnUppClick, false, 3, kNone, {"b", "c", "a", "e", "d"}, 0, false, true},
    {"ToBottom",
     &Document::btnDownnClick,
     false,
     1,
     kNone,
     {"c", "e", "b", "d", "a"},
     4,
     false,
     true},
    {"Sort", &Document::acSortExecute, false, 2, kNone, {"b", "a", "c", "d", "e"}, -1, false, true},
};

class DocumentNoteSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(DocumentNoteSummary, LeavesRowsSelectionAndMarkAsTheCommandSays) {
    const SummaryCase& c = GetParam();
    Harness h;
    // Gives the document its untitled name, which the caption check below expects.
    h.doc.btnNewClick();
    FillFive(h);
    // Set after the fill, so that the command starts from the order c, a, e, b, d and the selected
    // index means the same note with and without sorting.
    h.settings.AutoSort = c.autoSort;
    h.view.SelectRow(c.selected);
    // Clears what the setup may have counted, leaving only resizes caused by the command.
    h.view.resizeCount = 0;
    h.editors.scripts.push_back(c.editor);

    (h.doc.*c.command)();

    EXPECT_EQ(h.view.rows, c.rows);
    // The notes and the view hold the order separately, so both must have changed in step.
    EXPECT_EQ(h.NoteTexts(), h.view.rows);
    EXPECT_EQ(h.view.selected, c.selectedAfter);
    EXPECT_EQ(h.view.resizeCount > 0, c.resized);
    EXPECT_EQ(h.doc.Modified(), c.marked);
    // The caption's " (*)" has to agree with Modified().
    EXPECT_EQ(h.window.caption, c.marked ? "Tarvik - Безымянный (*)" : "Tarvik - Безымянный");
    EXPECT_EQ(h.editors.alive, 0) << "the editor is released when the command ends";
}

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Commands, DocumentNoteSummary, ::testing::ValuesIn(kSummary),
                         [](const auto& info) { return std::string(info.param.name); });

// The list tells of one move; the selection goes with the note, and the command selects it there
// once more, which scrolls it into view.
TEST(DocumentNoteMoves, OneStepMovesAreOneMoveThatTheSelectionFollows) {
    struct Case {
        const char* name;
        Command command;
        int selected;
        std::vector<std::string> log;
    };
    // The log gives source and target row. Up from row 3 is logged as row 2 going to 3: the
    // neighbour above steps below the selected note, which thereby lands on 2. Down from row 1
    // moves the selected note itself.
    const Case cases[] = {
        {"Up", &Document::btnUpClick, 3, {"move 2 3", "select 2 kept"}},
        {"Down", &Document::btnDownClick, 1, {"move 1 2", "select 2 kept"}},
    };
    for (const auto& c : cases) {
        Harness h;
        FillFive(h);
        h.view.SelectRow(c.selected);
        h.view.log.clear();
        (h.doc.*c.command)();
        EXPECT_EQ(h.view.log, c.log) << c.name;
    }
}

TEST(DocumentNoteMoves, WholeMovesAreOneMoveThenSelect) {
    Harness h;
    FillFive(h);
    h.view.SelectRow(3);
    h.view.log.clear();
    h.doc.btnUppClick();
    EXPECT_EQ(h.view.log, (std::vector<std::string>{"move 3 0", "select 0 kept"}));
    h.view.log.clear();
    // Continues from the selection the previous command left on row 0, so no SelectRow is needed.
    // "b" travels from 3 to 0 and then to 4, leaving c, a, e, d, b.
    h.doc.btnDownnClick();
    EXPECT_EQ(h.view.log, (std::vector<std::string>{"move 0 4", "select 4 kept"}));
    EXPECT_EQ(h.view.rows, (std::vector<std::string>{"c", "a", "e", "d", "b"}));
}

TEST(DocumentEdit, ShowsTheSelectedNoteAndStoresWhatWasConfirmed) {
    Harness h;
    // The byte E9 on its own is not valid UTF-8, so a conversion on the way to or from the editor
    // would show up.
    h.Fill({{"a", "ca", "ua", 1}, {"b\xE9", "c\xE9", "u\xE9", 7}});
    h.view.SelectRow(1);
    // Only the comment is typed; the other fields stay as the editor presents them.
    h.editors.scripts.push_back({true, {}, "new", {}, {}});
    h.doc.btnEditClick();
    // Stops the test here if no editor opened, since the next line indexes the list.
    ASSERT_EQ(h.editors.seen.size(), 1u);
    const EditorSeen& seen = h.editors.seen[0];
    EXPECT_EQ(seen.caption, "Редактирование заметки");
    EXPECT_EQ(seen.note, "b\xE9");
    EXPECT_EQ(seen.comment, "c\xE9");
    EXPECT_EQ(seen.url, "u\xE9");
    EXPECT_EQ(seen.priority, -1) << "priority 7 has no row in the chooser";
    const TNote n = h.notes.Item(1).ToNote();
    EXPECT_EQ(n.Note, "b\xE9");
    EXPECT_EQ(n.Comment, "new");
    // The chooser's -1 comes back as 255, the value -1 takes in an unsigned byte, so confirming
    // replaces the old 7.
    EXPECT_EQ(n.Priority, 255) << "no priority chosen";
}

TEST(DocumentEdit, ConfirmedWithoutChangesStillMarksOnce) {
    Harness h;
    h.Fill({{"a", "", "", 1}});
    h.window.caption = "Tarvik - list.txt";
    h.view.SelectRow(0);
    // One script for each of the two edits that follow.
    h.editors.scripts.push_back({true, {}, {}, {}, {}});
    h.editors.scripts.push_back({true, {}, {}, {}, {}});
    h.doc.btnEditClick();
    h.doc.btnEditClick();
    EXPECT_TRUE(h.doc.Modified());
    // The second edit must not append another " (*)" to a caption that already has one.
    EXPECT_EQ(h.window.caption, "Tarvik - list.txt (*)");
    EXPECT_EQ(h.notes.Item(0).Priority, 1);
}

TEST(DocumentAdd, OffersAFreshEditorAndTakesTheTextsUnchecked) {
    Harness h;
    // No priority is scripted, so the note takes 1, the value the editor opens with.
    h.editors.scripts.push_back({true, "", "", "", {}});
    h.editors.scripts.push_back({true, "x[||]y", "", "", 2});
    h.doc.btnAddClick();
    h.doc.btnAddClick();
    ASSERT_EQ(h.editors.seen.size(), 2u);
    EXPECT_EQ(h.editors.seen[1].caption, "Добавление заметки");
    EXPECT_EQ(h.editors.seen[1].note, "");
    EXPECT_EQ(h.editors.seen[1].priority, 1);
    EXPECT_EQ(h.view.rows, (std::vector<std::string>{"", "x[||]y"}));
    EXPECT_EQ(h.notes.Item(0).Priority, 1);
    EXPECT_EQ(h.notes.Item(1).Priority, 2);
}

TEST(DocumentDelete, EmptiesTheCommentLineAtOnce) {
    Harness h;
    h.Fill({{"a", "ca", "ua", 1}});
    h.view.SelectRow(0);
    // Set after the selection, so an empty comment line at the end can only come from the delete.
    h.window.commentStatus = "ca";
    h.window.urlStatus = "ua";
    h.doc.btnDeleteClick();
    EXPECT_TRUE(h.view.rows.empty());
    EXPECT_EQ(h.view.selected, -1);
    EXPECT_EQ(h.window.commentStatus, "");
    EXPECT_EQ(h.window.urlStatus, "ua") << "the tick empties the link line";
    EXPECT_TRUE(h.window.shown.empty());
}

TEST(DocumentCopyJump, HandOnTheSelectedNotesTextsUnchanged) {
    Harness h;
    h.Fill({{"a\xE9", "", "", 1}, {"", "", "", 1}});
    h.view.SelectRow(0);
    h.doc.btnCopyClick();
    EXPECT_EQ(h.clipboard.text, "a\xE9");
    h.doc.acJumpExecute();
    h.view.SelectRow(1);
    h.doc.btnCopyClick();
    EXPECT_EQ(h.clipboard.text, "") << "an empty text replaces what the clipboard held";
    h.doc.acJumpExecute();
    // Both notes have an empty link, and both are still handed on.
    EXPECT_EQ(h.links.opened, (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(h.doc.Modified());

    h.clipboard.busy = true;
    EXPECT_THROW(
        {
            try {
                h.doc.btnCopyClick();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Cannot open clipboard");
                // Rethrown so that EXPECT_THROW still sees the exception after its message was
                // checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(h.clipboard.text, "");
}

TEST(DocumentCopyJump, JumpOpensTheLinkAsWritten) {
    Harness h;
    h.Fill({{"a", "", "example.org/x y", 1}});
    h.view.SelectRow(0);
    h.doc.acJumpExecute();
    // No scheme is added and the space is not escaped.
    EXPECT_EQ(h.links.opened, std::vector<std::string>{"example.org/x y"});
}

// ---- Stale selections ------------------------------------------------------------------------

struct StaleCase {
    const char* name;
    Command command;
    int selected;
    int refused;  // the index named by the error
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

// With nothing selected the error names -1, the selection itself, even for Up and Down, whose
// neighbours would be -2 and 0. With a row selected it names the missing neighbour: Up from 0
// gives -1, Down from 4 gives 5. ToTop has no row here because it does not raise; the test after
// this one covers it.
const StaleCase kStale[] = {
    {"CopyNone", &Document::btnCopyClick, -1, -1},
    {"DeleteNone", &Document::btnDeleteClick, -1, -1},
    {"EditNone", &Document::btnEditClick, -1, -1},
    {"JumpNone", &Document::acJumpExecute, -1, -1},
    {"UpFirst", &Document::btnUpClick, 0, -1},
    {"UpNone", &Document::btnUpClick, -1, -1},
    {"DownLast", &Document::btnDownClick, 4, 5},
    {"DownNone", &Document::btnDownClick, -1, -1},
    {"ToBottomNone", &Document::btnDownnClick, -1, -1},
};

class DocumentStaleSelection : public ::testing::TestWithParam<StaleCase> {};

TEST_P(DocumentStaleSelection, RaisesTheListErrorAndChangesNothing) {
    const StaleCase& c = GetParam();
    Harness h;
    h.window.caption = "Tarvik - list.txt";
    FillFive(h);
    // For -1 the list is left as filled, with nothing selected.
    if (c.selected >= 0) {
        h.view.SelectRow(c.selected);
    }
    // A confirming answer stands ready, so an editor opened before the index check would be
    // recorded and would change a note.
    h.editors.scripts.push_back({true, "z", {}, {}, 1});
    h.window.commentStatus = "shown";
    try {
        (h.doc.*c.command)();
        // Does not end the test, so the state checks below still run.
        ADD_FAILURE() << "no error";
    } catch (const ListIndexError& e) {
        EXPECT_EQ(e.Index(), c.refused);
        EXPECT_EQ(std::string(e.what()),
                  "List index out of bounds (" + std::to_string(c.refused) + ")");
    }
    EXPECT_EQ(h.view.rows, (std::vector<std::string>{"c", "a", "e", "b", "d"}));
    EXPECT_EQ(h.NoteTexts(), h.view.rows);
    EXPECT_EQ(h.view.selected, c.selected);
    EXPECT_EQ(h.window.caption, "Tarvik - list.txt");
    EXPECT_EQ(h.window.commentStatus, "shown");
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_TRUE(h.editors.seen.empty()) << "no dialog shown";
    // No value at all differs from an empty text, so even copying "" would be noticed.
    EXPECT_FALSE(h.clipboard.text.has_value());
    EXPECT_TRUE(h.links.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, DocumentStaleSelection, ::testing::ValuesIn(kStale),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentStaleSelection, MovesAndSortWithNothingToMoveStillMark) {
    struct Case {
        const char* name;
        Command command;
        std::vector<std::string> notes;
        int selected;
        int selectedAfter;
    };
    // The order b, a is unsorted on purpose, so an unwanted sort would show. ToTop without a
    // selection moves nothing yet selects row 0, unless the list is empty; sorting a single note
    // still drops its selection.
    const Case cases[] = {
        {"ToTopFirst", &Document::btnUppClick, {"b", "a"}, 0, 0},
        {"ToTopNone", &Document::btnUppClick, {"b", "a"}, -1, 0},
        {"ToTopEmpty", &Document::btnUppClick, {}, -1, -1},
        {"ToBottomLast", &Document::btnDownnClick, {"b", "a"}, 1, 1},
        {"ToBottomEmpty", &Document::btnDownnClick, {}, -1, -1},
        {"SortOne", &Document::acSortExecute, {"b"}, 0, -1},
        {"SortEmpty", &Document::acSortExecute, {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        for (const auto& t : c.notes) {
            h.notes.AddNote(t, "", "", 1, true);
        }
        if (c.selected >= 0) {
            h.view.SelectRow(c.selected);
        }
        (h.doc.*c.command)();
        EXPECT_EQ(h.view.rows, c.notes);
        EXPECT_EQ(h.view.selected, c.selectedAfter);
        EXPECT_TRUE(h.doc.Modified());
        // No new or loaded document has given the caption a name, so the mark follows the program
        // name directly.
        EXPECT_EQ(h.window.caption, "Tarvik (*)");
    }
}

// After the options dialog's OK the settings are read again, and with automatic sorting on the
// list is sorted and shown afresh, once.
TEST(DocumentOptions, ReloadSortsAndRebuildsTheListOnlyWithAutomaticSortingOn) {
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> rows;
        int resets;
    };
    const Case cases[] = {
        {"On", "[Sort]\nAuto=1\n", {"a", "b", "c"}, 1},
        {"Off", "[Sort]\nAuto=0\n", {"c", "b", "a"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.Fill({{"c", "", "", npLow}, {"b", "", "", npNormal}, {"a", "", "", npHigh}});
        // Written after the fill, so the setting takes effect through ReloadSettings.
        WriteBytes(h.iniPath, c.content);
        h.view.log.clear();
        h.doc.ReloadSettings();
        EXPECT_EQ(h.view.rows, c.rows);
        // Counts full rebuilds in the view's log, so sorting twice or rebuilding without need
        // fails too.
        EXPECT_EQ(std::count_if(h.view.log.begin(), h.view.log.end(),
                                [](const std::string& e) { return e.starts_with("reset"); }),
                  c.resets);
        // The notes themselves must be reordered, not just the rows shown.
        EXPECT_EQ(h.notes.Item(0).Note, c.resets ? "a" : "c");
        // Unlike acSortExecute, this sort does not mark the document as changed.
        EXPECT_FALSE(h.doc.Modified());
    }
}

}  // namespace
}  // namespace tarvik::test
