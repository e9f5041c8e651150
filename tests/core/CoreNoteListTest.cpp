/*
 * Runs NoteList through bad indexes, sorts, replays, moves, searches and stale reads, and checks
 * the resulting order after the changes. Fill gives each note its starting position as its
 * comment, and Ids reads those comments back, so notes with equal text and priority can still be
 * told apart. A sort reports where the notes came from, and Reorder takes that report to undo the
 * sort (true) or do it again (false). The randomized tests use fixed seeds, so a failing round or
 * step comes back on the next run. Where a FakeRowView is attached, its log or rows must agree
 * with the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/NoteList.h"
#include "tests/core/NoteListHelpers.h"
#include "tests/support/FakeRowView.h"

// The list's own calls: indexes checked before anything changes, and the steps undo and redo use.

using namespace tarvik;
using namespace tarvik::test;

TEST(CoreNoteList, IndexErrorsChangeNothing) {
    struct Row {
        const char* name;
        void (*op)(NoteList&);
        int index;
    };
    // With three notes, 0 to 2 are the valid indexes. Insert also takes 3, the end, so its row
    // uses 4, while Move refuses 3 as a target. Where both arguments are bad, as in SwapNotes(5,
    // 9), the expected index shows which one is checked first.
    const std::vector<Row> rows = {
        {"swap names J", [](NoteList& l) { l.SwapNotes(0, -1, true); }, -1},
        {"swap names I first", [](NoteList& l) { l.SwapNotes(5, 9, true); }, 5},
        {"exchange tests I first", [](NoteList& l) { l.Exchange(3, -2); }, 3},
        {"delete at Count", [](NoteList& l) { l.Delete(3); }, 3},
        {"item below zero", [](NoteList& l) { (void)l.Item(-1); }, -1},
        {"refresh checks all rows first",
         [](NoteList& l) {
             // Row 0 is valid and 7 is not: refreshing row 0 before looking at 7 would leave an
             // entry in the view's log.
             l.RefreshNotes({0, 7});
         },
         7},
        {"insert past Count", [](NoteList& l) { l.Insert(4, TNote{}); }, 4},
        {"insert below zero", [](NoteList& l) { l.Insert(-1, TNote{}); }, -1},
        {"move tests from first", [](NoteList& l) { l.Move(-1, 5); }, -1},
        {"move to Count", [](NoteList& l) { l.Move(0, 3); }, 3},
        {"reorder checks every index first",
         [](NoteList& l) {
             l.Reorder({1, 0, 3}, false);
         },
         3},
    };
    for (const auto& r : rows) {
        FakeRowView view;
        NoteList list(&view);
        Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
        // Fill reports its own notes to the view; once that is cleared, whatever the log holds
        // came from the refused call.
        view.log.clear();
        try {
            r.op(list);
            // Reached only when the call returns without throwing. The failure is not fatal, so
            // the remaining rows still run.
            ADD_FAILURE() << r.name << ": no error";
        } catch (const ListIndexError& e) {
            EXPECT_EQ(e.Index(), r.index) << r.name;
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(r.index) + ")")
                << r.name;
        }
        EXPECT_EQ(Ids(list), (std::vector<std::string>{"0", "1", "2"})) << r.name;
        EXPECT_TRUE(view.log.empty()) << r.name;
    }
}

TEST(CoreNoteList, SortTellsWhereEachNoteCameFromAndReorderReplaysIt) {
    std::mt19937 rng(777);
    for (int round = 0; round < 2000; ++round) {
        // From 0 to 29 notes, the empty list included. Three letters and three priorities make
        // nine kinds at most, so equal notes are common and their order after the sort is tested
        // too.
        const int n = static_cast<int>(rng() % 30);
        std::vector<NoteRow> rows;
        for (int k = 0; k < n; ++k) {
            rows.push_back({std::string(1, static_cast<char>('a' + rng() % 3)),
                            static_cast<TNotePriority>(rng() % 3)});
        }
        // The same notes are sorted twice, once without and once with the report, to show that
        // asking for from does not change the result.
        NoteList plain;
        NoteList told;
        Fill(plain, rows);
        Fill(told, rows);
        const auto before = Ids(told);
        std::vector<int> from;
        plain.Sort();
        told.Sort(from);
        ASSERT_EQ(Ids(told), Ids(plain)) << "round " << round;
        ASSERT_EQ(from.size(), before.size());
        for (int k = 0; k < n; ++k) {
            // from[k] is the old index of the note now at k. Texts c, a, b of one priority sort to
            // a, b, c with from = {1, 2, 0}: place 0 holds what was note 1.
            ASSERT_EQ(told.Item(k).Comment, before[from[k]]) << "round " << round;
        }
        told.Reorder(from, true);
        ASSERT_EQ(Ids(told), before) << "round " << round;
        told.Reorder(from, false);
        ASSERT_EQ(Ids(told), Ids(plain)) << "round " << round;
    }
}

// A sort of a list kept sorted (one note added or edited, or none) is kept as what it did: the
// one note's way and the equal notes it exchanged. That tells the views where each note went,
// spells out the same from[] as a full reordering would, and replays both ways, after which the
// list still knows its order: sorting it again gives the steps' order.
TEST(CoreNoteList, ASortOfAKnownOrderReplaysBothWaysAndKeepsTheOrderKnown) {
    std::mt19937 rng(4242);
    // Rounds 0, 200 and 400 take 70000 notes or more, the other multiples of 50 up to 3000, and
    // the rest up to 60.
    for (int round = 0; round < 600; ++round) {
        // Now and then long enough for the ranks to be worked out in two halves side by side.
        const int n = round % 200 == 0
                          ? 70000 + static_cast<int>(rng() % 100)
                          : 1 + static_cast<int>(rng() % (round % 50 == 0 ? 3000 : 60));
        // Two to thirteen different letters, few enough that a longer list holds many equal notes
        // for the sort to exchange.
        const char letters = static_cast<char>(2 + rng() % 12);
        const auto text = [&] { return std::string(1, static_cast<char>('a' + rng() % letters)); };
        // A view that checks its rows against the list at every change, on the shorter lists.
        FakeRowView view;
        NoteList list(n <= 3000 ? &view : nullptr);
        for (int k = 0; k < n; ++k) {
            list.AddNote(text(), std::to_string(k), "", npNormal, false);
        }
        // Makes the order known, so that the sort under test starts from a sorted list with one
        // note added, one edited or nothing changed.
        list.Sort();
        const bool viewed = n <= 3000;
        switch (rng() % 3) {
            case 0:
                list.AddNote(text(), "new", "", npNormal, false);
                break;
            case 1:
                Edit(list, static_cast<int>(rng() % static_cast<unsigned>(n)), text());
                break;
            default:
                break;  // sorted again as it is
        }
        const std::string name = "round " + std::to_string(round);
        // Both are taken before the sort: before is what an undo must restore, and expected is
        // worked out from the order the sort starts with.
        const auto before = Ids(list);
        const auto expected = ReferenceIds(list);
        Reordering done;
        list.Sort(done);
        ASSERT_EQ(Ids(list), expected) << name;
        ASSERT_TRUE(!viewed || view.rows == NoteTexts(list)) << name;
        const std::vector<int> from = done.From();
        ASSERT_EQ(from.size(), before.size()) << name;
        for (std::size_t k = 0; k < from.size(); ++k) {
            ASSERT_EQ(expected[k], before[static_cast<std::size_t>(from[k])]) << name;
            ASSERT_EQ(done.OldIndexOf(static_cast<int>(k)), from[k]) << name;
            // One note asked after alone searches the exchanges: every note of a short list.
            if (k < 3000 || k % 97 == 0) {
                // NewIndexOf must invert OldIndexOf: if the note now at 2 came from 5, asking for
                // 5 gives 2. Long lists ask for the first 3000 places and then every 97th.
                ASSERT_EQ(done.NewIndexOf(from[k]), static_cast<int>(k)) << name;
            }
        }
        // The second pass undoes an order that a replay produced, not the sort itself, so a replay
        // must leave the list fit for another one.
        for (int pass = 0; pass < 2; ++pass) {
            list.Reorder(done, true);
            ASSERT_EQ(Ids(list), before) << name;
            ASSERT_TRUE(!viewed || view.rows == NoteTexts(list)) << name;
            list.Reorder(done, false);
            ASSERT_EQ(Ids(list), expected) << name;
        }
        // Worked out anew from the sorted list, since sorting may exchange equal notes once more
        // and the result can differ from expected.
        const auto again = ReferenceIds(list);
        list.Sort();
        ASSERT_EQ(Ids(list), again) << name;
    }
}

// Taken back, the sort that put a new note in its place among unequal notes leaves the list as
// known as it was: once that note is deleted, a sort has nothing to do. Done again, it and a full
// sort leave the list known sorted.
TEST(CoreNoteList, ReplayedSortsLeaveTheListKnownSorted) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"c", npNormal}, {"e", npNormal}});
    list.Sort();
    // The new note lands at the end, giving a, c, e, b; the sort then moves only that note, from 3
    // to 1.
    list.AddNote("b", "new", "", npNormal, false);
    Reordering done;
    list.Sort(done);
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Placed);
    list.Reorder(done, true);
    // After the undo, b is at 3 again, and without it a, c, e is the order that was known sorted.
    list.Delete(3);
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Unchanged);
    // The same note goes back to the same place, because done describes a list of four notes with
    // b last.
    list.Insert(3, TNote{"b", "new", "", npNormal});
    list.Reorder(done, false);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"a", "b", "c", "e"}));
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Unchanged);

    // Swapping the ends gives e, b, c, a. Two notes are out of place now, so placing a single one
    // cannot sort the list.
    list.Exchange(0, 3);
    Reordering full;
    list.Sort(full);
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Steps);
    list.Reorder(full, true);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"e", "b", "c", "a"}));
    list.Reorder(full, false);
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Unchanged);
}

TEST(CoreNoteList, InsertAndMovePutNotesWhereAsked) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}, {"d", npNormal}});
    // The target is the index the note has afterwards: a leaves 0, the others close up, and it
    // ends at 3.
    list.Move(0, 3);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "c", "d", "a"}));
    list.Move(3, 1);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "a", "c", "d"}));
    list.Move(2, 2);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "a", "c", "d"}));
    list.Insert(0, TNote{"x", "", "", npLow});
    // The list holds five notes here, so index 5 is its end and the insert appends.
    list.Insert(5, TNote{"y", "", "", npHigh});
    list.Insert(3, TNote{"z", "", "", npNormal});
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"x", "b", "a", "z", "c", "d", "y"}));
    EXPECT_EQ(list.Item(0).Priority, npLow);
}

TEST(CoreNoteList, ReorderRefusesWhatIsNoReorderingOfTheList) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
    // The first call has the right length and valid indexes but names note 0 twice and note 2
    // never; the second names no index twice but is one short. Either would lose a note if carried
    // out.
    EXPECT_THROW(list.Reorder({0, 0, 1}, false), std::invalid_argument);
    EXPECT_THROW(list.Reorder({1, 0}, true), std::invalid_argument);
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(CoreNoteList, DeleteAndClear) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
    list.Delete(1);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"a", "c"}));
    // c moved down to 1 when b went, so the same index now deletes another note.
    list.Delete(1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Delete(0), ListIndexError);
    Fill(list, {{"a", npNormal}});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// A note read from the list stays valid while the list only grows and reorders.
TEST(CoreNoteList, ANoteReadStaysValidWhileTheListGrowsAndReorders) {
    NoteList list;
    Fill(list, {{"c", npNormal}, {"a", npNormal}});
    const NoteView first = list.Item(0);
    list.AddNote("b", "", "", npLow, false);
    // The note inserted is a view into this same list, so its text must stay readable while the
    // list makes room for the copy.
    list.Insert(0, first);
    list.Move(0, 2);
    list.Exchange(0, 1);
    list.Sort();
    // Four notes by now, a, b, c, c after the sort; this order turns them into c, b, a, c.
    list.Reorder({2, 1, 0, 3}, false);
    EXPECT_EQ(first.ToNote(), (TNote{"c", "0", "", npNormal}));
    // Comes last because a replace makes earlier views stale, first included.
    list.Replace(1, first);
}

// In Debug and sanitizer builds a note read before a replace, a delete or a clear, or from a list
// that is gone, stops the program where it is used.
// A search by first byte finds what a search of every text finds, whichever changes brought the
// notes where they are.
TEST(CoreNoteList, ASearchByFirstByteFollowsEveryChange) {
    NoteList list;
    std::mt19937 rng(5);
    const auto text = [&rng] {
        std::string t(rng() % 3, 'a');
        for (char& c : t) {
            // Bytes 0xC0 and 0xE0 are negative where char is signed, so a search that indexed its
            // table without going through unsigned char would miss them.
            c = static_cast<char>("ab\xC0\xE0"[rng() % 4]);
        }
        return t;
    };
    const auto search = [&list](int start, unsigned char first) {
        std::array<bool, 256> only{};
        only[first] = true;
        // The predicate accepts every text, so the first-byte table alone decides what is found.
        return list.FindText(start, only, [](std::string_view) { return true; });
    };
    const auto plainSearch = [&list](int start, unsigned char first) {
        return list.FindText(start, [first](std::string_view t) {
            // An empty text counts as first byte 0, as the table search must treat it too.
            return (t.empty() ? 0 : static_cast<unsigned char>(t[0])) == first;
        });
    };
    for (int step = 0; step < 400; ++step) {
        const int n = list.Count();
        const int i = n == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n));
        const int j = n == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n));
        // Below three notes the step only adds, so the list recovers after deletes or a clear and
        // the other changes have notes to work on.
        switch (n < 3 ? 0 : rng() % 9) {
            case 0:
                list.AddNote(text(), "", "", npNormal, false);
                break;
            case 1:
                list.Insert(i, TNote{text(), "", "", npLow});
                break;
            case 2:
                list.Delete(i);
                break;
            case 3:
                list.Replace(i, TNote{text(), "", "", npHigh});
                break;
            case 4:
                list.Move(i, j);
                break;
            case 5:
                list.Exchange(i, j);
                break;
            case 6:
                list.Sort();
                break;
            case 7: {
                // A random permutation, replayed in either direction, moves many notes at once,
                // and their first bytes have to move with them.
                std::vector<int> from(static_cast<std::size_t>(n));
                std::iota(from.begin(), from.end(), 0);
                std::shuffle(from.begin(), from.end(), rng);
                list.Reorder(from, rng() % 2 == 0);
                break;
            }
            default:
                if (rng() % 8 == 0) {
                    list.Clear();
                }
                break;
        }
        // An empty list has no start to draw: the remainder by a count of zero is undefined.
        if (list.Count() == 0) {
            continue;
        }
        const int start = static_cast<int>(rng() % static_cast<unsigned>(list.Count()));
        // These are all the first bytes text() can produce, with 0 for the empty text. A byte no
        // note starts with at the moment tests the search that finds nothing.
        for (const int first : {0, int{'a'}, int{'b'}, 0xC0, 0xE0}) {
            ASSERT_EQ(search(start, static_cast<unsigned char>(first)),
                      plainSearch(start, static_cast<unsigned char>(first)))
                << "step " << step;
        }
    }
}

using CoreNoteListDeathTest = ChecksDeathTest;

TEST_F(CoreNoteListDeathTest, AStaleNoteStops) {
    struct Row {
        const char* name;
        void (*use)();
        const char* message;
    };
    const std::vector<Row> rows = {
        {"copied after another note was deleted",
         [] {
             NoteList list;
             Fill(list, {{"a", npNormal}, {"b", npNormal}});
             const NoteView note = list.Item(0);
             // The other note is deleted, not the one read: a delete makes every earlier view
             // stale, whichever note it shows.
             list.Delete(1);
             (void)note.ToNote();
         },
         "before a note was replaced or deleted"},
        {"put back after it was replaced",
         [] {
             NoteList list;
             Fill(list, {{"a", npNormal}, {"b", npNormal}});
             const NoteView note = list.Item(0);
             list.Replace(0, TNote{"x", "", "", npNormal});
             // Inserting a view of the list's own note is allowed while the list only grows; after
             // the replace the same call must stop.
             list.Insert(0, note);
         },
         "before a note was replaced or deleted"},
        {"compared after a clear",
         [] {
             NoteList list;
             Fill(list, {{"a", npNormal}});
             const NoteView note = list.Item(0);
             list.Clear();
             (void)(note == TNote{});
         },
         "before a note was replaced or deleted"},
        {"read from a list that is gone",
         [] {
             // Declared outside the inner block so that the view outlives the list, which is
             // destroyed at the closing brace.
             NoteView note;
             {
                 NoteList list;
                 Fill(list, {{"a", npNormal}});
                 note = list.Item(0);
             }
             (void)(note == TNote{});
         },
         "no longer exists"},
    };
    for (const Row& r : rows) {
        // EXPECT_DEATH runs the use in a child process, so the stop does not end the test program,
        // and looks for the message in what the child wrote to standard error.
        EXPECT_DEATH(r.use(), r.message) << r.name;
    }
}
