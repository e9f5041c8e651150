#include <gtest/gtest.h>
#include <ostream>

#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Fakes.h"
#include "core/NotesFile.h"
#include "document/NoteSteps.h"
#include "document/UndoHistory.h"

namespace tarvik::test {
namespace {

// Every field of every note, and the rows of the view.
struct State {
    std::vector<std::string> notes;
    std::vector<std::string> rows;

    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    for (const std::string& n : s.notes) {
        os << n << "; ";
    }
    return os;
}

State StateOf(const Harness& h) {
    State s;
    for (int i = 0; i < h.notes.Count(); ++i) {
        const TNote n = h.notes.Item(i).ToNote();
        s.notes.push_back(n.Note + "|" + n.Comment + "|" + n.URL + "|" +
                          std::to_string(n.Priority));
    }
    s.rows = h.view.rows;
    return s;
}

void Fill(Harness& h) {
    // Two equal notes (same text and priority) show whether a sort's exchanges are undone.
    h.Fill({{"d", "0", "u0", npNormal},
            {"b", "1", "", npLow},
            {"e", "2", "", npNormal},
            {"b", "3", "", npLow},
            {"a", "4", "u4", npHigh}});
}

struct CommandCase {
    const char* name;
    bool autoSort;
    int selected;
    std::function<void(Harness&)> run;
    int selectedAfterUndo;
    int selectedAfterRedo;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentUndoEachCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(DocumentUndoEachCommand, UndoRestoresTheListAndRedoDoesItAgain) {
    const CommandCase& c = GetParam();
    Harness h;
    Fill(h);
    h.settings.AutoSort = c.autoSort;
    if (c.selected >= 0) {
        h.view.SelectRow(c.selected);
    }
    const State before = StateOf(h);
    c.run(h);
    const State after = StateOf(h);
    ASSERT_NE(h.window.caption, kAppCaption);

    for (int round = 0; round < 2; ++round) {
        h.doc.Undo();
        EXPECT_EQ(StateOf(h), before) << round;
        EXPECT_EQ(h.view.selected, c.selectedAfterUndo) << round;
        EXPECT_FALSE(h.doc.Modified()) << round;
        EXPECT_EQ(h.window.caption, kAppCaption) << round;
        EXPECT_FALSE(h.doc.CanUndo());

        h.doc.Redo();
        EXPECT_EQ(StateOf(h), after) << round;
        EXPECT_EQ(h.view.selected, c.selectedAfterRedo) << round;
        EXPECT_TRUE(h.doc.Modified()) << round;
        EXPECT_EQ(h.window.caption, std::string(kAppCaption) + kModifiedSuffix) << round;
        EXPECT_FALSE(h.doc.CanRedo());
    }
}

void AddX(Harness& h) {
    h.AddByUser("c", 0);
}

void EditToZ(Harness& h) {
    h.editors.scripts.push_back({true, "z", "new", "link", 0});
    h.doc.btnEditClick();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DocumentUndoEachCommand,
    testing::Values(
        CommandCase{"Add", false, 2, AddX, -1, 5},
        // The sort after the Add is part of the step: undo brings back the unsorted order.
        CommandCase{"AddSorted", true, -1, AddX, -1, 1},
        CommandCase{"Edit", false, 2, EditToZ, 2, 2},
        CommandCase{"EditSorted", true, 2, EditToZ, 2, 1},
        CommandCase{"Delete", false, 2, [](Harness& h) { h.doc.btnDeleteClick(); }, 2, -1},
        CommandCase{"Up", false, 3, [](Harness& h) { h.doc.btnUpClick(); }, 3, 2},
        CommandCase{"Down", false, 1, [](Harness& h) { h.doc.btnDownClick(); }, 1, 2},
        CommandCase{"ToTop", false, 3, [](Harness& h) { h.doc.btnUppClick(); }, 3, 0},
        CommandCase{"ToTopOfTheFirst", false, 0, [](Harness& h) { h.doc.btnUppClick(); }, 0, 0},
        CommandCase{"ToBottom", false, 1, [](Harness& h) { h.doc.btnDownnClick(); }, 1, 4},
        CommandCase{"Sort", false, 2, [](Harness& h) { h.doc.acSortExecute(); }, -1, -1}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST(DocumentUndo, ANoteOnTheNextRowIsMovedBackByOneMove) {
    Harness h;
    Fill(h);
    h.view.SelectRow(3);
    h.doc.btnUpClick();
    h.view.SelectRow(0);  // the user looks elsewhere before undoing
    h.view.log.clear();
    h.doc.Undo();
    EXPECT_EQ(h.view.log, (std::vector<std::string>{"move 2 3", "select 3"}));
}

// A long list is not rebuilt: undo and redo change only the notes the step changed, and the list
// tells its views of exactly those.
TEST(DocumentUndo, StepsTouchOnlyTheRowsTheyChanged) {
    struct Case {
        const char* name;
        int selected;
        std::function<void(Harness&)> run;
        std::vector<std::string> undoLog, redoLog;
        bool keptSorted = false;  // automatic sorting on, in a sorted list
    };
    const Case cases[] = {
        {"Add", -1, AddX, {"remove 5", "unselect"}, {"insert 5 c", "select 5"}},
        {"Delete",
         1,
         [](Harness& h) { h.doc.btnDeleteClick(); },
         {"insert 1 b", "select 1"},
         {"remove 1", "unselect"}},
        {"Edit", 2, EditToZ, {"replace 2 e", "select 2 kept"}, {"replace 2 z", "select 2 kept"}},
        {"ToTop",
         3,
         [](Harness& h) { h.doc.btnUppClick(); },
         {"move 0 3", "select 3 kept"},
         {"move 3 0", "select 0 kept"}},
        // In a list kept sorted the sort only takes the new or edited note to its place.
        {"AddSorted", -1, AddX, {"remove 1", "unselect"}, {"insert 1 c", "select 1"}, true},
        {"EditSorted",
         2,
         EditToZ,
         {"replace 1 e", "move 1 2", "select 2"},
         {"replace 2 z", "move 2 1", "select 1 kept"},
         true},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.keptSorted) {
            h.Fill({{"a", "", "", npHigh},
                    {"d", "", "", npNormal},
                    {"e", "", "", npNormal},
                    {"b", "", "", npLow}});
            h.settings.AutoSort = true;
        } else {
            Fill(h);
        }
        if (c.selected >= 0) {
            h.view.SelectRow(c.selected);
        }
        c.run(h);
        h.view.log.clear();
        h.doc.Undo();
        EXPECT_EQ(h.view.log, c.undoLog) << c.name;
        h.view.log.clear();
        h.doc.Redo();
        EXPECT_EQ(h.view.log, c.redoLog) << c.name;
    }
}

TEST(DocumentUndo, NothingToUndoOrRedoDoesNothing) {
    Harness h;
    Fill(h);
    h.view.SelectRow(1);
    h.view.log.clear();
    h.doc.Undo();
    h.doc.Redo();
    EXPECT_TRUE(h.view.log.empty());
    EXPECT_EQ(h.view.selected, 1);
    EXPECT_EQ(h.window.caption, kAppCaption);
    EXPECT_FALSE(h.doc.Modified());
}

// The list counts as unchanged exactly at the step its file was last loaded or saved at.
TEST(DocumentUndo, ChangedFlagAndCaptionFollowTheHistory) {
    Harness h;
    const std::string file = h.dir.Path("list.txt");
    WriteBytes(file, NotesBytes({{"b", 1}, {"a", 1}}));
    h.doc.LoadNotes(file);
    const std::string clean = "Tarvik - list.txt";
    const std::string changed = clean + kModifiedSuffix;
    const auto expect = [&](bool modified, const char* where) {
        EXPECT_EQ(h.doc.Modified(), modified) << where;
        EXPECT_EQ(h.window.caption, modified ? changed : clean) << where;
    };

    h.AddByUser("x");
    h.AddByUser("y");
    h.doc.Undo();
    expect(true, "one step from the file");
    h.doc.Undo();
    expect(false, "back at the file");
    h.doc.Redo();
    expect(true, "redone");
    h.doc.btnSaveClick();
    expect(false, "saved");
    h.doc.Undo();
    expect(true, "before the save");
    h.doc.Redo();
    h.doc.Redo();
    expect(true, "after the save");
    h.doc.Undo();
    expect(false, "back at the save");
    EXPECT_EQ(ReadBytes(file), NotesBytes({{"b", 1}, {"a", 1}, {"x", 1}}));

    // A new command after an undo drops the steps that could have been redone, and with them the
    // way back to the saved state.
    h.doc.Undo();
    h.view.SelectRow(0);
    h.doc.btnDownClick();
    EXPECT_FALSE(h.doc.CanRedo());
    h.doc.Undo();
    expect(true, "the saved state is gone with the redo steps");
    EXPECT_FALSE(h.doc.CanUndo());
}

TEST(DocumentUndo, SaveAfterAnUndoWritesTheListAsItWasAtThatStep) {
    Harness h;
    const std::string file = h.dir.Path("list.txt");
    // Equal notes: a sort exchanges them, and only an exact undo puts their lines back.
    const std::string bytes = "a[||]1[||][||]1\r\na[||]2[||][||]1\r\n";
    WriteBytes(file, bytes);
    h.doc.LoadNotes(file);
    h.doc.acSortExecute();
    h.doc.btnSaveClick();
    EXPECT_NE(ReadBytes(file), bytes);
    h.doc.Undo();
    h.doc.btnSaveClick();
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_TRUE(h.doc.CanRedo());  // Save keeps the history
}

TEST(DocumentUndo, StartingOpeningOrLoadingAListOrReSortingItClearsTheHistory) {
    struct Case {
        const char* name;
        std::function<void(Harness&, const std::string& file)> run;
        bool cleared;
    };
    const Case cases[] = {
        {"New", [](Harness& h, const std::string&) { h.doc.btnNewClick(); }, true},
        {"Open",
         [](Harness& h, const std::string& file) {
             h.window.openAnswer = file;
             h.doc.btnOpenClick();
         },
         true},
        {"Drop", [](Harness& h, const std::string& file) { h.doc.OpenDroppedFile(file); }, true},
        {"NewCancelledAtTheQuestion",
         [](Harness& h, const std::string&) {
             h.window.question = SaveAnswer::Cancel;
             h.doc.btnNewClick();
         },
         false},
        {"Save", [](Harness& h, const std::string&) { h.doc.btnSaveClick(); }, false},
        {"OptionsWithAutoSort",
         [](Harness& h, const std::string&) {
             WriteBytes(h.iniPath, "[Sort]\r\nAuto=1\r\n");
             h.doc.ReloadSettings();
         },
         true},
        {"OptionsWithoutAutoSort",
         [](Harness& h, const std::string&) {
             WriteBytes(h.iniPath, "[Sort]\r\nAuto=0\r\n");
             h.doc.ReloadSettings();
         },
         false},
    };
    for (const Case& c : cases) {
        Harness h;
        const std::string file = h.dir.Path("list.txt");
        WriteBytes(file, NotesBytes({{"b", 1}, {"a", 1}}));
        h.doc.LoadNotes(file);
        h.AddByUser("x");
        h.window.question = SaveAnswer::No;
        c.run(h, file);
        EXPECT_EQ(h.doc.CanUndo(), !c.cleared) << c.name;
    }
}

// The re-sort after the options dialog leaves the changed flag alone, and the history starts
// from the order it made: an unchanged list is unchanged there, a changed one stays changed.
TEST(DocumentUndo, AfterTheOptionsReSortTheFlagFollowsTheNewHistory) {
    for (const bool changedBefore : {false, true}) {
        Harness h;
        h.Fill({{"b", "", "", npNormal}, {"a", "", "", npNormal}});
        if (changedBefore) {
            h.view.SelectRow(0);
            h.doc.btnDownClick();
        }
        WriteBytes(h.iniPath, "[Sort]\r\nAuto=1\r\n");
        h.doc.ReloadSettings();
        EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(h.doc.Modified(), changedBefore);
        h.AddByUser("c");
        h.doc.Undo();
        EXPECT_EQ(h.doc.Modified(), changedBefore) << changedBefore;
        EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"a", "b"}));
    }
}

// ---- What the history holds ----------------------------------------------------------------

TEST(DocumentUndoHistoryCost, ASortKeepsAtMostAnIndexPerNoteAndAnAutoSortedAddAFewBytes) {
    constexpr int kCount = 200000;
    std::vector<int> order(kCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    NoteList list;
    for (const int k : order) {
        list.AddNote(std::to_string(1000000 + k), "", "", npNormal, false);
    }
    Reordering sorted;
    list.Sort(sorted);
    const SortStep sort(sorted);
    EXPECT_LE(sort.Bytes(), sizeof(SortStep) + kCount * sizeof(std::int32_t));
    // A shuffled order has no runs to share: its index per note counts toward the limit.
    EXPECT_GE(sort.Bytes(), kCount * sizeof(std::int32_t));
    UndoHistory history(kCount * sizeof(std::int32_t) * 3 / 2);
    history.Record(std::make_unique<SortStep>(sorted));
    history.Record(std::make_unique<SortStep>(sorted));
    EXPECT_EQ(history.Size(), 1U);

    list.AddNote("1100000a", "", "", npNormal, false);  // sorts into the middle
    Reordering added;
    list.Sort(added);
    const AddStep add(kCount, TNote{"1100000a", "", "", npNormal}, added);
    EXPECT_LE(add.Bytes(), sizeof(AddStep) + 64);
    EXPECT_EQ(add.Target(), 100001);
}

// Where some notes are equal the sort exchanges them as its steps do, and the step keeps only
// the exchanges beside the one note's way to its place: bytes for the equal notes, not for the
// list.
TEST(DocumentUndoHistoryCost, AnAutoSortedAddAmongEqualNotesKeepsOnlyTheirExchanges) {
    constexpr int kCount = 200000;
    NoteList list;
    for (int k = 0; k < kCount; ++k) {
        list.AddNote(std::to_string(1000000 + k - (k % 100 == 1 ? 1 : 0)), std::to_string(k), "",
                     npNormal, false);
    }
    list.Sort();
    list.AddNote("1100000", "new", "", npNormal, false);  // equal to two others
    std::vector<std::string> expected;
    {
        NoteList copy;
        for (int k = 0; k < list.Count(); ++k) {
            copy.AppendNote(std::string(list.Item(k).Note), std::string(list.Item(k).Comment), "",
                            npNormal);
        }
        copy.Sort();
        for (int k = 0; k < copy.Count(); ++k) expected.emplace_back(copy.Item(k).Comment);
    }
    Reordering added;
    list.Sort(added);
    std::vector<std::string> got;
    for (int k = 0; k < list.Count(); ++k) got.emplace_back(list.Item(k).Comment);
    EXPECT_EQ(got, expected);
    const AddStep add(kCount, TNote{"1100000", "new", "", npNormal}, added);
    EXPECT_LE(add.Bytes(), sizeof(AddStep) + 64 + 8 * sizeof(std::int32_t) * (kCount / 100));
}

TEST(DocumentUndoHistoryCost, OldestStepsGoBeyondTheLimitButTheLastAlwaysStays) {
    const TNote big{std::string(1000, 'x'), "", "", npNormal};
    const std::size_t stepBytes = DeleteStep(0, big).Bytes();
    UndoHistory history(stepBytes * 3);
    for (int k = 0; k < 5; ++k) {
        history.Record(std::make_unique<DeleteStep>(k, big));
    }
    EXPECT_EQ(history.Size(), 3u);
    EXPECT_LE(history.Bytes(), stepBytes * 3);
    EXPECT_EQ(dynamic_cast<const DeleteStep&>(history.ToUndo()).Index(), 4);
    EXPECT_FALSE(history.AtClean());  // the start, where the file was, is gone

    UndoHistory tiny(1);
    tiny.Record(std::make_unique<DeleteStep>(0, big));
    tiny.Record(std::make_unique<DeleteStep>(1, big));
    EXPECT_EQ(tiny.Size(), 1u);
    EXPECT_EQ(dynamic_cast<const DeleteStep&>(tiny.ToUndo()).Index(), 1);
}

// Dropping the oldest steps moves the position that matches the file with them: undo reaches the
// file's state exactly where it was saved, and nowhere else.
TEST(DocumentUndoHistoryCost, TheSavedPositionMovesWithTheDroppedSteps) {
    const TNote big{std::string(1000, 'x'), "", "", npNormal};
    const std::size_t stepBytes = DeleteStep(0, big).Bytes();
    UndoHistory history(stepBytes * 3);
    history.Record(std::make_unique<DeleteStep>(0, big));
    history.Record(std::make_unique<DeleteStep>(1, big));
    history.MarkClean();  // saved after the second step
    history.Record(std::make_unique<DeleteStep>(2, big));
    history.Record(std::make_unique<DeleteStep>(3, big));  // the first step goes
    ASSERT_EQ(history.Size(), 3U);
    // From the newest step back: after the fourth, third, second (saved) and first.
    std::vector<bool> atClean;
    for (;;) {
        atClean.push_back(history.AtClean());
        if (!history.CanUndo()) {
            break;
        }
        history.MovedBack();
    }
    EXPECT_EQ(atClean, (std::vector<bool>{false, false, true, false}));
    history.MovedForward();
    EXPECT_TRUE(history.AtClean());
}

}  // namespace
}  // namespace tarvik::test
