#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/core/NoteListHelpers.h"

// What the list knows of its order (core/NoteOrder.h) and the sorts it spares.

using namespace tarvik;
using namespace tarvik::test;

// What the list knows of its order spares a full sort only where the result is certain; every
// case gives the steps' order, and Sort(from) tells where each note came from.
TEST(CoreNoteOrder, SortShortcutsGiveTheStepsOrder) {
    using Way = SortReport::Way;
    struct Row {
        const char* name;
        void (*change)(NoteList&);
        Way way;
    };
    const std::vector<Row> rows = {
        {"sorted again", [](NoteList&) {}, Way::Unchanged},
        {"appended in order", [](NoteList& l) { l.AddNote("z", "n", "", npLow, false); },
         Way::Unchanged},
        {"appended unequal", [](NoteList& l) { l.AddNote("d", "n", "", npNormal, false); },
         Way::Placed},
        {"appended first", [](NoteList& l) { l.AddNote("", "n", "", npNormal, false); },
         Way::Placed},
        {"appended equal", [](NoteList& l) { l.AddNote("e", "n", "", npNormal, false); },
         Way::Steps},
        {"appended high priority", [](NoteList& l) { l.AddNote("z", "n", "", npHigh, false); },
         Way::Placed},
        {"two appended",
         [](NoteList& l) {
             l.AddNote("d", "n", "", npNormal, false);
             l.AddNote("b", "m", "", npNormal, false);
         },
         Way::Steps},
        {"edited unequal", [](NoteList& l) { Edit(l, 1, "y"); }, Way::Placed},
        {"edited equal to a neighbour", [](NoteList& l) { Edit(l, 1, "g"); }, Way::Steps},
        {"edited equal to another", [](NoteList& l) { Edit(l, 3, "a"); }, Way::Steps},
        {"edited and deleted", [](NoteList& l) { Edit(l, 1, "y"), l.Delete(1); }, Way::Unchanged},
        {"deleted before the edit", [](NoteList& l) { Edit(l, 3, "b"), l.Delete(0); }, Way::Placed},
        {"two edited", [](NoteList& l) { Edit(l, 1, "y"), Edit(l, 2, "b"); }, Way::Steps},
        {"exchanged", [](NoteList& l) { l.Exchange(0, 4); }, Way::Steps},
        {"exchanged with itself", [](NoteList& l) { l.Exchange(2, 2); }, Way::Unchanged},
        {"inserted unequal",
         [](NoteList& l) {
             l.Insert(1, TNote{"z", "n", "", npNormal});
         },
         Way::Placed},
        {"inserted equal",
         [](NoteList& l) {
             l.Insert(1, TNote{"i", "n", "", npNormal});
         },
         Way::Steps},
        {"moved", [](NoteList& l) { l.Move(0, 3); }, Way::Placed},
        {"edited and moved", [](NoteList& l) { Edit(l, 1, "z"), l.Move(1, 0); }, Way::Placed},
        {"moved twice", [](NoteList& l) { l.Move(0, 3), l.Move(0, 1); }, Way::Steps},
        {"reordered",
         [](NoteList& l) {
             l.Reorder({0, 1, 2, 3, 4}, false);
         },
         Way::Steps},
        {"cleared and refilled in order",
         [](NoteList& l) {
             l.Clear();
             l.AddNote("a", "0", "", npNormal, false);
             l.AddNote("b", "1", "", npNormal, false);
         },
         Way::Unchanged},
    };
    for (const auto& r : rows) {
        NoteList list;
        Fill(list,
             {{"i", npNormal}, {"e", npNormal}, {"a", npNormal}, {"k", npLow}, {"g", npNormal}});
        list.Sort();
        ASSERT_EQ(list.LastSort().way, Way::Steps);
        r.change(list);
        const auto expected = ReferenceIds(list);
        std::vector<const char*> before;
        for (int k = 0; k < list.Count(); ++k) before.push_back(Identity(list, k));
        std::vector<int> from;
        list.Sort(from);
        EXPECT_EQ(list.LastSort().way, r.way) << r.name;
        EXPECT_EQ(Ids(list), expected) << r.name;
        ASSERT_EQ(from.size(), before.size()) << r.name;
        for (int k = 0; k < list.Count(); ++k) {
            EXPECT_EQ(Identity(list, k), before[from[k]]) << r.name << " " << k;
        }
    }
}

// A sort that leaves equal notes side by side keeps no knowledge: sorting again runs the steps,
// which exchange the equal notes back.
TEST(CoreNoteOrder, EqualNotesKeepTheSortFromShortcuts) {
    NoteList list;
    Fill(list, {{"x", npNormal}, {"a", npNormal}, {"x", npNormal}});
    list.Sort();
    const auto expected = ReferenceIds(list);
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Steps);
    EXPECT_EQ(Ids(list), expected);
}

// A sorted list with equal notes knows which neighbours are equal, and keeps knowing through
// every change: a later Sort ranks the notes from that and runs the steps on the ranks. Random
// changes of lists of few distinct texts, each Sort held to the reference steps.
TEST(CoreNoteOrder, EqualNotesKnownThroughChangesSortAsTheSteps) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 rng(seed);
        const auto text = [&] { return std::string(1, static_cast<char>('a' + rng() % 6)); };
        const auto priority = [&] { return static_cast<TNotePriority>(rng() % 2); };
        NoteList list;
        int made = 0;
        const auto add = [&] { list.AddNote(text(), std::to_string(made++), "", priority(), false); };
        const int size = static_cast<int>(rng() % 200);
        for (int k = 0; k < size; ++k) add();
        list.Sort();
        for (int step = 0; step < 40; ++step) {
            const int n = list.Count();
            const int i = n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0;
            const int j = n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0;
            switch (rng() % 7) {
                case 0: add(); break;
                case 1: if (n > 0) Edit(list, i, text()); break;
                case 2: if (n > 0) list.Delete(i); break;
                case 3: if (n > 0) list.Move(i, j); break;
                case 4: list.Insert(i, TNote{text(), std::to_string(made++), "", priority()}); break;
                default: {
                    const auto expected = ReferenceIds(list);
                    list.Sort();
                    ASSERT_EQ(Ids(list), expected) << "seed " << seed << " step " << step;
                }
            }
        }
    }
}

// A sorted list sorted again runs the steps over its equal notes alone: it reads no note, and
// counts the comparisons the steps make.
TEST(CoreNoteOrder, SortedListWithEqualNotesSortsWithoutReadingNotes) {
    struct Row {
        const char* name;
        int count;
        // Notes k and k+1 share a text where k % every != 0; 1: all differ, count: all equal.
        int every;
    };
    for (const Row& r : {Row{"runs of three", 30000, 3}, Row{"one equal pair", 30001, 30000},
                         Row{"runs of two in a list sorted by two threads", 70001, 2},
                         Row{"all equal", 4097, 100000}, Row{"pairs", 65, 2}}) {
        NoteList list;
        int group = 0;
        for (int k = 0; k < r.count; ++k) {
            group += k % r.every == 0 ? 1 : 0;
            list.AddNote(Padded(group), std::to_string(k), "", npNormal, false);
        }
        list.Exchange(0, 0);  // keeps the order and what is known of it
        std::vector<NoteView> a;
        for (int k = 0; k < list.Count(); ++k) a.push_back(list.Item(k));
        std::uint64_t steps = 0;
        ReferenceSort(a, [&steps](const NoteView& x, const NoteView& y) {
            ++steps;
            return CompareNotes(x, y);
        });
        std::vector<std::string> expected;
        for (const NoteView& v : a) expected.emplace_back(v.Comment);

        list.Sort();

        EXPECT_EQ(list.LastSort().way, SortReport::Way::Steps) << r.name;
        EXPECT_EQ(Ids(list), expected) << r.name;
        EXPECT_EQ(list.LastSort().comparisons, steps) << r.name;
    }
}

// A note added to or edited in a long sorted list takes a binary search, not a sort.
TEST(CoreNoteOrder, OneNoteFindsItsPlaceInLogarithmicComparisons) {
    constexpr int kCount = 100000;
    NoteList list;
    for (int k = 0; k < kCount; ++k) {
        list.AddNote(Padded(2 * k), std::to_string(k), "", npNormal, false);
    }
    list.AddNote(Padded(2 * 777 + 1), "new", "", npNormal, false);
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Placed);
    EXPECT_LE(list.LastSort().comparisons, 19u);
    EXPECT_EQ(list.Item(778).Comment, "new");

    Edit(list, 5, Padded(2 * kCount + 1));
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Placed);
    EXPECT_LE(list.LastSort().comparisons, 19u);
    EXPECT_EQ(list.Item(kCount).Comment, "5");
    EXPECT_TRUE(IsSorted(list));
}

// The check after each change stops a list whose known order is wrong, the fault that would make
// a later Sort trust it and do nothing. No call of the list can make that happen, so the
// knowledge is given the wrong notes here directly.
using CoreNoteOrderDeathTest = ChecksDeathTest;

TEST_F(CoreNoteOrderDeathTest, AWrongKnownOrderStops) {
    struct Row {
        const char* name;
        std::vector<std::string> texts;
        // The note out of order, or -1 for a list known to be strictly increasing.
        int outOfOrder;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"strict but descending", {"a", "c", "b"}, -1, "strictly increasing"},
        {"strict with equal neighbours", {"a", "b", "b"}, -1, "strictly increasing"},
        {"the others out of order", {"z", "c", "b"}, 0, "strictly increasing"},
        {"out of order past the end", {"a", "b"}, 2, "outside the note list"},
    };
    for (const Row& r : rows) {
        NoteArena arena;
        std::vector<const char*> blocks;
        for (const std::string& text : r.texts) {
            blocks.push_back(arena.Store(TNote{text, "", "", npNormal}));
        }
        OrderKnowledge order;
        if (r.outOfOrder >= 0) {
            order.Moved(-1, r.outOfOrder);
        }
        const int last = static_cast<int>(blocks.size()) - 1;
        EXPECT_DEATH(order.Check(blocks, last, last), r.message) << r.name;
    }
    // A long list is checked around the change.
    NoteArena arena;
    std::vector<const char*> blocks;
    for (int k = 0; k < 10000; ++k) {
        blocks.push_back(arena.Store(TNote{Padded(k == 7000 ? 0 : k), "", "", npNormal}));
    }
    OrderKnowledge order;
    EXPECT_DEATH(order.Check(blocks, 7000, 7000), "strictly increasing");
}

// The bits of equal neighbours follow notes put in and taken out anywhere, across the words they
// are kept in: random changes held against a plain vector of flags.
TEST(CoreNoteOrder, TieBitsFollowInsertsAndErasesAcrossWords) {
    std::mt19937 rng(11);
    TieBits bits;
    std::vector<bool> model;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t at = rng() % (model.size() + 1);
        switch (rng() % 4) {
            case 0:
            case 1: {
                const bool bit = rng() % 3 == 0;
                bits.Insert(at, bit);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), bit);
                break;
            }
            case 2:
                if (at < model.size()) {
                    bits.Erase(at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            default:
                if (at < model.size()) {
                    bits.Set(at);
                    model[at] = true;
                }
        }
        if (step % 97 == 0 || step > 19900) {
            std::size_t set = 0;
            for (std::size_t k = 0; k < model.size() + 70; ++k) {
                ASSERT_EQ(bits.Get(k), k < model.size() && model[k])
                    << "step " << step << " bit " << k;
                set += k < model.size() && model[k] ? 1 : 0;
            }
            std::size_t seen = 0;
            bits.ForEachSet([&](std::size_t k) {
                ++seen;
                EXPECT_TRUE(k < model.size() && model[k]) << k;
            });
            ASSERT_EQ(seen, set) << "step " << step;
            ASSERT_EQ(bits.Any(), set > 0);
        }
    }
}
