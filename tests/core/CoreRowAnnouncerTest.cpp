/*
 * Runs NoteList operations against a FakeRowView and compares what the view logged, entry by entry
 * and in order, with what the operation must announce. The table test starts each row from the
 * notes a, b, c and an emptied log, so an expectation covers its own operation alone. The second
 * test follows the view's selection while rows move and when the list is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/core/NoteListHelpers.h"
#include "tests/support/FakeRowView.h"

// What the list's views hear (core/RowAnnouncer.h), watched by a view that keeps its rows from
// the announcements alone.

using namespace tarvik;
using namespace tarvik::test;

// Every change is announced by the list itself, before and after it (FakeRowView checks both
// against the list); a refresh adds a reset or row announcements of its own.
TEST(CoreRowAnnouncer, EveryChangeIsAnnounced) {
    struct Row {
        const char* name;
        void (*op)(NoteList&);
        // An entry names the announcement, then its index or indices and the note text where it
        // carries them, as in "insert 3 d". An empty log means the operation must stay silent.
        std::vector<std::string> log;
    };
    const std::vector<Row> rows = {
        {"full refresh", [](NoteList& l) { l.RefreshNotes({-1}); }, {"reset a b c"}},
        {"rows in given order",
         [](NoteList& l) {
             l.RefreshNotes({2, 1});
         },
         {"changed 2 c", "changed 1 b"}},
        {"empty list of rows", [](NoteList& l) { l.RefreshNotes({}); }, {}},
        {"-1 among others is an index",
         [](NoteList& l) {
             l.RefreshNotes({-1, 0});
         },
         {}},
        {"add without refresh",
         [](NoteList& l) { l.AddNote("d", "", "", npLow, false); },
         {"insert 3 d"}},
        {"add with refresh",
         [](NoteList& l) { l.AddNote("d", "", "", npLow, true); },
         {"insert 3 d", "reset a b c d"}},
        {"swap of neighbours is one move",
         [](NoteList& l) { l.SwapNotes(0, 1, false); },
         {"move 0 1"}},
        {"swap of others is two moves, refresh rewrites I then J",
         [](NoteList& l) { l.SwapNotes(2, 0, true); },
         {"move 0 2", "move 1 0", "changed 2 a", "changed 0 c"}},
        {"swap with itself rewrites twice",
         [](NoteList& l) { l.SwapNotes(1, 1, true); },
         {"changed 1 b", "changed 1 b"}},
        {"a sorted list that knows it is not reordered", [](NoteList& l) { l.Sort(); }, {}},
        {"sort of one note out of place is a move",
         [](NoteList& l) {
             // The rows become z b c; taking index 0 to index 2 gives b c z, so a single move
             // sorts them.
             l.Replace(0, TNote{"z", "", "", npNormal});
             l.Sort();
         },
         {"replace 0 z", "move 0 2"}},
        {"sort of equal notes is a reorder",
         [](NoteList& l) {
             // The rows become a a a, and the sort is still told as a reorder although the texts
             // read the same before and after.
             l.Replace(2, TNote{"a", "", "", npNormal});
             l.Replace(1, TNote{"a", "", "", npNormal});
             l.Sort();
         },
         {"replace 2 a", "replace 1 a", "reorder"}},
        {"delete", [](NoteList& l) { l.Delete(1); }, {"remove 1"}},
        {"insert", [](NoteList& l) { l.Insert(0, TNote{"x", "", "", npLow}); }, {"insert 0 x"}},
        {"move", [](NoteList& l) { l.Move(2, 0); }, {"move 2 0"}},
        {"move to itself", [](NoteList& l) { l.Move(1, 1); }, {}},
        {"reorder is told forwards",
         [](NoteList& l) { l.Reorder({2, 0, 1}, true); },
         {"reorder"}},
        {"clear", [](NoteList& l) { l.Clear(); }, {"rebuild"}},
        {"a rebuild is one reset",
         [](NoteList& l) {
             // Lives until the lambda returns. The clear, both adds and the sort within its scope
             // come out as one entry with the final order, x y, and the refresh asked for by the
             // first add leaves no reset of its own.
             const NoteList::Rebuild rebuild(l);
             l.Clear();
             l.AddNote("y", "", "", npLow, true);
             l.AddNote("x", "", "", npLow, false);
             l.Sort();
         },
         {"rebuild x y"}},
    };
    for (const auto& r : rows) {
        FakeRowView view;
        NoteList list(&view);
        Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
        view.log.clear();
        // A throw is accepted only where the expected log is empty. The comparison below runs
        // after a throw too, so an operation that announces something and then throws fails its
        // row.
        try {
            r.op(list);
        } catch (const ListIndexError&) {
            EXPECT_TRUE(r.log.empty()) << r.name;
        }
        EXPECT_EQ(view.log, r.log) << r.name;
    }
}

TEST(CoreRowAnnouncer, SelectionFollowsItsRowAndRebuildClearsIt) {
    FakeRowView view;
    NoteList list(&view);
    Fill(list, {{"a", npNormal}, {"b", npNormal}});
    list.RefreshNotes({-1});
    view.selected = 1;
    // Taking a from 0 to 1 shifts the selected b from 1 to 0.
    list.SwapNotes(0, 1, true);
    EXPECT_EQ(view.rows, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(view.selected, 0);
    list.Clear();
    list.RefreshNotes({-1});
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.selected, -1);
}
