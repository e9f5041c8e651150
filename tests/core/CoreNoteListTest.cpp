#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "tests/core/CraftedOrder.h"
#include "tests/core/WordNotes.h"
#include "tests/support/FakeRowView.h"
#include "tests/support/ReferenceSort.h"

// The replacements below pair malloc with free throughout; GCC sees only the library's operator
// new inlined at a call site and calls the free a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts the allocations of this program, so that a test can see how often a step allocates.
namespace {
std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Every form that can reach the deletes above must come from malloc too: the library's stable
// sort takes its buffer with the no-throw new and gives it back with the plain delete, and a
// sanitizer's own no-throw new would not match this free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace tarvik;
using tarvik::test::CraftedAgainstMiddlePivot;
using tarvik::test::FakeRowView;

namespace {

struct NoteRow {
    std::string note;
    TNotePriority priority;
};

// Builds a list whose comments number the notes, so that moves of equal notes can be seen.
void Fill(NoteList& list, const std::vector<NoteRow>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        list.AddNote(rows[k].note, std::to_string(k), "", rows[k].priority, false);
    }
}

std::vector<std::string> Ids(const NoteList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        out.emplace_back(list.Item(i).Comment);
    }
    return out;
}

// What malloc has handed out and not had back, large blocks included.
std::size_t BytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Puts `text` in place of note i's text, as an edit does.
void Edit(NoteList& list, int i, std::string text) {
    TNote note = list.Item(i).ToNote();
    note.Note = std::move(text);
    list.Replace(i, note);
}

// The list never moves a note while it only grows and reorders, so the place of a note's text
// tells which note it is.
const char* Identity(const NoteList& list, int i) {
    return list.Item(i).Note.data();
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Sorts a copy of the list's order with the reference sort and gives the comments in that order.
std::vector<std::string> ReferenceIds(const NoteList& list) {
    std::vector<NoteView> a;
    for (int i = 0; i < list.Count(); ++i) {
        a.push_back(list.Item(i));
    }
    test::ReferenceSort(a, [](const NoteView& x, const NoteView& y) { return CompareNotes(x, y); });
    std::vector<std::string> out;
    for (const NoteView& n : a) {
        out.emplace_back(n.Comment);
    }
    return out;
}

bool IsSorted(const NoteList& list) {
    for (int i = 1; i < list.Count(); ++i) {
        if (CompareNotes(list.Item(i - 1), list.Item(i)) > 0) {
            return false;
        }
    }
    return true;
}

std::string Padded(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", v);
    return buf;
}

}  // namespace

TEST(CoreNoteList, CompareNotesOrder) {
    struct Row {
        const char* name;
        TNotePriority pa;
        std::string a;
        TNotePriority pb;
        std::string b;
        int sign;
    };
    const std::vector<Row> rows = {
        {"priority decides first", npHigh, "z", npNormal, "a", -1},
        {"capital before small", npNormal, "Zebra", npNormal, "apple", -1},
        {"prefix first", npNormal, "abc", npNormal, "abcd", -1},
        {"empty before all", npLow, "", npLow, "\x01", -1},
        {"cyrillic capital before small", npNormal, "\xDF\xE1\xEB\xEE\xEA\xEE", npNormal,
         "\xE0\xF0\xE1\xF3\xE7", -1},
        {"bytes unsigned", npNormal, "\x7F", npNormal, "\x80", -1},
        {"NUL is a byte", npNormal, std::string("a\0b", 3), npNormal, "a", 1},
        {"value 3 after low", 3, "a", npLow, "z", 1},
        {"200 after 3", 200, "a", 3, "a", 1},
        {"255 is unsigned", 255, "a", 0, "a", 1},
        {"comments ignored", npNormal, "same", npNormal, "same", 0},
    };
    for (const auto& r : rows) {
        const TNote a{r.a, "one", "x", r.pa};
        const TNote b{r.b, "two", "y", r.pb};
        EXPECT_EQ(Sign(CompareNotes(a, b)), r.sign) << r.name;
        EXPECT_EQ(Sign(CompareNotes(b, a)), -r.sign) << r.name;
    }
}

TEST(CoreNoteList, SortOrders) {
    struct Row {
        const char* name;
        std::vector<NoteRow> notes;
        std::vector<std::string> ids;
    };
    const std::vector<Row> rows = {
        {"empty", {}, {}},
        {"one note", {{"a", npLow}}, {"0"}},
        {"priority then text", {{"b", npNormal}, {"a", npNormal}, {"z", npHigh}}, {"2", "1", "0"}},
        {"two equal notes swap", {{"x", npNormal}, {"x", npNormal}}, {"1", "0"}},
        {"three equal notes reverse",
         {{"x", npNormal}, {"x", npNormal}, {"x", npNormal}},
         {"2", "1", "0"}},
        {"values above low", {{"a", 200}, {"a", 3}, {"a", npLow}}, {"2", "1", "0"}},
    };
    for (const auto& r : rows) {
        NoteList list;
        Fill(list, r.notes);
        list.Sort();
        EXPECT_EQ(Ids(list), r.ids) << r.name;
    }
}

TEST(CoreNoteList, SortingEqualNotesAgainSwapsThemBack) {
    NoteList list;
    Fill(list, {{"x", npNormal}, {"x", npNormal}});
    list.Sort();
    list.Sort();
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"0", "1"}));
}

TEST(CoreNoteList, SortMatchesRecursiveStepsOnRandomLists) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        const int n = static_cast<int>(rng() % 40);
        const int letters = 1 + static_cast<int>(rng() % 4);
        std::vector<NoteRow> rows;
        for (int k = 0; k < n; ++k) {
            std::string text(rng() % 3, 'a');
            for (char& c : text) c = static_cast<char>('a' + rng() % letters);
            rows.push_back({text, static_cast<TNotePriority>(rng() % 3 == 0 ? rng() % 256 : 1)});
        }
        NoteList list;
        Fill(list, rows);
        const auto expected = ReferenceIds(list);
        list.Sort();
        ASSERT_EQ(Ids(list), expected) << "round " << round;
    }
}

TEST(CoreNoteList, MillionNoteSortsMatchRecursiveSteps) {
    constexpr int kCount = 1000000;
    struct Row {
        const char* name;
        std::string (*text)(int);
    };
    const std::vector<Row> rows = {
        {"ascending", [](int k) { return Padded(k); }},
        {"descending", [](int k) { return Padded(kCount - k); }},
        {"all equal", [](int) { return std::string("same"); }},
        {"few distinct texts", [](int k) { return Padded(static_cast<int>(k * 7919LL % 13)); }},
    };
    for (const auto& r : rows) {
        NoteList list;
        list.Reserve(kCount);
        for (int k = 0; k < kCount; ++k) {
            list.AddNote(r.text(k), std::to_string(k), "", npNormal, false);
        }
        const auto expected = ReferenceIds(list);
        list.Sort();
        EXPECT_EQ(Ids(list), expected) << r.name;
    }
}

// With the middle note always the greatest of its range, every left part is all but one note of
// its range: a sort that recursed per left part would go as deep as the list is long.
TEST(CoreNoteList, SortOfWorstCaseInputRunsInASmallStack) {
    constexpr int kCount = 20000;
    const std::vector<int> value = CraftedAgainstMiddlePivot(kCount);
    NoteList list;
    for (int k = 0; k < kCount; ++k) {
        list.AddNote(Padded(value[k]), "", "", npNormal, false);
    }

    // 64 KiB of stack: a recursion 20000 deep cannot fit.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      static_cast<NoteList*>(p)->Sort();
                      return nullptr;
                  },
                  &list),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    EXPECT_TRUE(IsSorted(list));
    EXPECT_EQ(list.Item(0).Note, Padded(1));
    EXPECT_EQ(list.Item(kCount - 1).Note, Padded(kCount));
}

// On orders crafted against the pivot rule the steps would take n*n/4 comparisons (about 51 s for
// this list); past their budget a stable sort from the order before finishes. Without equal notes
// the sorted order is the only one; with them, equal notes keep their order before the sort.
TEST(CoreNoteList, CraftedOrdersSortWithinTheBudget) {
    constexpr int kCount = 100000;
    const std::vector<int> value = CraftedAgainstMiddlePivot(kCount);
    struct Row {
        const char* name;
        // The two smallest ranks share a text in the list with equal notes.
        int lowestRank;
    };
    for (const Row& r : {Row{"no equal notes", 1}, Row{"equal notes", 2}}) {
        NoteList list;
        list.Reserve(kCount);
        for (int k = 0; k < kCount; ++k) {
            list.AddNote(Padded(std::max(value[k], r.lowestRank)), std::to_string(k), "", npNormal,
                         false);
        }
        std::vector<NoteView> stable;
        for (int k = 0; k < kCount; ++k) stable.push_back(list.Item(k));
        std::stable_sort(stable.begin(), stable.end(), [](const NoteView& a, const NoteView& b) {
            return CompareNotes(a, b) < 0;
        });

        list.Sort();

        EXPECT_EQ(list.LastSort().way, SortReport::Way::Stable) << r.name;
        EXPECT_LE(list.LastSort().comparisons, 2 * NoteList::SortBudget(kCount)) << r.name;
        std::vector<std::string> expected;
        for (const NoteView& n : stable) expected.emplace_back(n.Comment);
        EXPECT_EQ(Ids(list), expected) << r.name;
    }
}

// The steps' order of the list and what they cost, written the plain way: the reference sort's
// comparisons, then those of the check for equal neighbours, which stops at the first pair that
// is not strictly increasing.
struct StepsResult {
    std::vector<std::string> ids;
    std::uint64_t comparisons = 0;
};

StepsResult ReferenceSteps(const NoteList& list) {
    std::vector<NoteView> a;
    for (int i = 0; i < list.Count(); ++i) {
        a.push_back(list.Item(i));
    }
    StepsResult r;
    const auto compare = [&r](const NoteView& x, const NoteView& y) {
        ++r.comparisons;
        return CompareNotes(x, y);
    };
    test::ReferenceSort(a, compare);
    for (std::size_t k = 1; k < a.size() && compare(a[k - 1], a[k]) < 0; ++k) {
    }
    for (const NoteView& n : a) {
        r.ids.emplace_back(n.Comment);
    }
    return r;
}

void ExpectTheStepsExactly(const std::vector<NoteRow>& notes, const char* name) {
    NoteList list;
    Fill(list, notes);
    const StepsResult expected = ReferenceSteps(list);

    list.Sort();

    ASSERT_EQ(list.LastSort().way, SortReport::Way::Steps) << name;
    EXPECT_EQ(Ids(list), expected.ids) << name;
    EXPECT_EQ(list.LastSort().comparisons, expected.comparisons) << name;
}

// Word-shaped notes: most share their first word with many others, long common starts, equal
// notes by the hundred, texts that are the start of others, and bytes 0 and 255. The sort's keys
// run past shared starts there, which must change neither a comparison's result nor their number.
TEST(CoreNoteList, WordShapedSortsFollowTheStepsExactly) {
    struct Row {
        const char* name;
        int count;
        // One note in `repeat` repeats an earlier one; 0: none do on purpose.
        int repeat;
        bool priorities;
        // Extra bytes put before every text, so that all notes share a long start.
        std::string start;
    };
    const std::vector<Row> rows = {
        {"few words, few repeats", 300, 0, false, ""},
        {"many notes, priorities", 20000, 0, true, ""},
        {"one note in three repeats", 20000, 3, true, ""},
        {"nine in ten repeat", 5000, 10, false, ""},
        {"a shared start of 40 bytes", 20000, 4, false, std::string(40, 'x')},
        {"a shared start with zero bytes", 5000, 5, true, std::string("ab\0\0\0\0\0\0\0", 9)},
    };
    // Texts that end in zero bytes, many of each length: keys padded with zeros past a text's
    // end look the same as those of the longer texts.
    std::vector<NoteRow> zeros;
    for (int k = 0; k < 3000; ++k) {
        zeros.push_back(
            {std::string(k % 2 == 0 ? "Call" : "Buy") + std::string(k % 40, '\0'), npNormal});
    }
    for (const Row& r : rows) {
        test::WordNotes words(7);
        std::mt19937& rng = words.Random();
        std::vector<NoteRow> notes;
        for (int k = 0; k < r.count; ++k) {
            const auto pick = static_cast<int>(rng() % 10);
            if (r.repeat != 0 && k > 0 && (r.repeat == 10 ? pick != 0 : pick * r.repeat < 10)) {
                notes.push_back(notes[rng() % notes.size()]);
                continue;
            }
            std::string text = r.start + words.Next();
            // The start of another note, and bytes the keys pad with or that sort last.
            if (pick == 1)
                text.resize(rng() % (text.size() + 1));
            if (pick == 2)
                text += std::string(1 + rng() % 9, '\0');
            if (pick == 3)
                text.insert(rng() % (text.size() + 1), 1, '\xFF');
            notes.push_back({text, r.priorities ? static_cast<TNotePriority>(
                                                      rng() % 4 == 0 ? rng() % 256 : rng() % 3)
                                                : npNormal});
        }
        ExpectTheStepsExactly(notes, r.name);
    }
    ExpectTheStepsExactly(zeros, "texts ending in zero bytes");
}

// Crafted orders over word-shaped texts with shared starts and equal notes: within the budget
// the steps decide, past it the stable sort from the order before does, and either way the
// count of comparisons is the steps' own up to where the budget stopped them.
TEST(CoreNoteList, CraftedWordShapedOrdersKeepTheirOrder) {
    const std::string start = test::Cp1251("Позвонить ");
    struct Row {
        int count;
        // Ranks are divided by this, so that notes of equal rank are equal.
        int share;
    };
    for (const Row r : {Row{150, 2}, Row{2000, 3}, Row{20000, 1}}) {
        const int n = r.count;
        const std::vector<int> value = CraftedAgainstMiddlePivot(n);
        NoteList list;
        for (int k = 0; k < n; ++k) {
            list.AddNote(start + Padded(std::max(value[k] / r.share, 2)), std::to_string(k), "",
                         npNormal, false);
        }
        const StepsResult steps = ReferenceSteps(list);
        std::vector<NoteView> stable;
        for (int k = 0; k < n; ++k) stable.push_back(list.Item(k));
        std::stable_sort(stable.begin(), stable.end(), [](const NoteView& a, const NoteView& b) {
            return CompareNotes(a, b) < 0;
        });
        std::vector<std::string> stableIds;
        for (const NoteView& v : stable) stableIds.emplace_back(v.Comment);

        list.Sort();

        if (steps.comparisons <= NoteList::SortBudget(static_cast<std::size_t>(n))) {
            EXPECT_EQ(list.LastSort().way, SortReport::Way::Steps) << n;
            EXPECT_EQ(Ids(list), steps.ids) << n;
            EXPECT_EQ(list.LastSort().comparisons, steps.comparisons) << n;
        } else {
            EXPECT_EQ(list.LastSort().way, SortReport::Way::Stable) << n;
            EXPECT_EQ(Ids(list), stableIds) << n;
        }
    }
}

// Small crafted lists stay within the budget: the steps run to the end and decide the order of
// equal notes as always.
TEST(CoreNoteList, CraftedOrdersWithinTheBudgetFollowTheSteps) {
    for (int n = 2; n <= 200; ++n) {
        const std::vector<int> value = CraftedAgainstMiddlePivot(n);
        NoteList list;
        for (int k = 0; k < n; ++k) {
            list.AddNote(Padded(value[k] / 2), std::to_string(k), "", npNormal, false);
        }
        const auto expected = ReferenceIds(list);
        list.Sort();
        if (list.LastSort().way != SortReport::Way::Stable) {
            ASSERT_EQ(Ids(list), expected) << n;
        } else {
            ASSERT_GT(n, 30) << "budget exceeded on a short list";
        }
    }
}

// What the list knows of its order spares a full sort only where the result is certain; every
// case gives the steps' order, and Sort(from) tells where each note came from.
TEST(CoreNoteList, SortShortcutsGiveTheStepsOrder) {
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
TEST(CoreNoteList, EqualNotesKeepTheSortFromShortcuts) {
    NoteList list;
    Fill(list, {{"x", npNormal}, {"a", npNormal}, {"x", npNormal}});
    list.Sort();
    const auto expected = ReferenceIds(list);
    list.Sort();
    EXPECT_EQ(list.LastSort().way, SortReport::Way::Steps);
    EXPECT_EQ(Ids(list), expected);
}

// A note added to or edited in a long sorted list takes a binary search, not a sort.
TEST(CoreNoteList, OneNoteFindsItsPlaceInLogarithmicComparisons) {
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

TEST(CoreNoteList, IndexErrorsChangeNothing) {
    struct Row {
        const char* name;
        void (*op)(NoteList&);
        int index;
    };
    const std::vector<Row> rows = {
        {"swap names J", [](NoteList& l) { l.SwapNotes(0, -1, true); }, -1},
        {"swap names I first", [](NoteList& l) { l.SwapNotes(5, 9, true); }, 5},
        {"exchange tests I first", [](NoteList& l) { l.Exchange(3, -2); }, 3},
        {"delete at Count", [](NoteList& l) { l.Delete(3); }, 3},
        {"item below zero", [](NoteList& l) { (void)l.Item(-1); }, -1},
        {"refresh checks all rows first",
         [](NoteList& l) {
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
        view.log.clear();
        try {
            r.op(list);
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
        const int n = static_cast<int>(rng() % 30);
        std::vector<NoteRow> rows;
        for (int k = 0; k < n; ++k) {
            rows.push_back({std::string(1, static_cast<char>('a' + rng() % 3)),
                            static_cast<TNotePriority>(rng() % 3)});
        }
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
            ASSERT_EQ(told.Item(k).Comment, before[from[k]]) << "round " << round;
        }
        told.Reorder(from, true);
        ASSERT_EQ(Ids(told), before) << "round " << round;
        told.Reorder(from, false);
        ASSERT_EQ(Ids(told), Ids(plain)) << "round " << round;
    }
}

TEST(CoreNoteList, InsertAndMovePutNotesWhereAsked) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}, {"d", npNormal}});
    list.Move(0, 3);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "c", "d", "a"}));
    list.Move(3, 1);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "a", "c", "d"}));
    list.Move(2, 2);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"b", "a", "c", "d"}));
    list.Insert(0, TNote{"x", "", "", npLow});
    list.Insert(5, TNote{"y", "", "", npHigh});
    list.Insert(3, TNote{"z", "", "", npNormal});
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"x", "b", "a", "z", "c", "d", "y"}));
    EXPECT_EQ(list.Item(0).Priority, npLow);
}

TEST(CoreNoteList, ReorderRefusesWhatIsNoReorderingOfTheList) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
    EXPECT_THROW(list.Reorder({0, 0, 1}, false), std::invalid_argument);
    EXPECT_THROW(list.Reorder({1, 0}, true), std::invalid_argument);
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(CoreNoteList, DeleteAndClear) {
    NoteList list;
    Fill(list, {{"a", npNormal}, {"b", npNormal}, {"c", npNormal}});
    list.Delete(1);
    EXPECT_EQ(test::NoteTexts(list), (std::vector<std::string>{"a", "c"}));
    list.Delete(1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Delete(0), ListIndexError);
    Fill(list, {{"a", npNormal}});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Deleted notes leave their room to a compaction now and then, not to one free per note.
TEST(CoreNoteList, DeletesAllocateOnlyNowAndThen) {
    constexpr int kNotes = 100000;
    NoteList list;
    for (int i = 0; i < kNotes; ++i) {
        list.AddNote("n", "", "", npNormal, false);
    }
    const std::size_t before = g_allocations;
    for (int i = kNotes - 1; i >= 0; --i) {
        list.Delete(i);
    }
    EXPECT_LT(g_allocations - before, 64u);
    EXPECT_EQ(list.Count(), 0);
}

// A note handed out stays readable where it is while the list grows past its storage, takes
// notes in the middle and is reordered.
TEST(CoreNoteList, NotesKeepTheirPlaceWhileTheListGrows) {
    NoteList list;
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) {
        list.AppendNote(std::string(20, 'a') + std::to_string(i), "c", "", npNormal);
        texts.push_back(list.Item(i).ToNote().Note);
    }
    for (int i : {90, 50, 3, 0}) {
        list.Delete(i);
        texts.erase(texts.begin() + i);
    }
    std::vector<NoteView> where;
    for (int i = 0; i < list.Count(); ++i) {
        where.push_back(list.Item(i));
    }
    for (int i = 0; i < 60; ++i) {
        list.AddNote("new " + std::to_string(i), "", "u", npLow, false);
        texts.push_back("new " + std::to_string(i));
    }
    // A note in a chunk of its own, mapped apart, put between the others.
    const std::string big(3'000'000, 'x');
    list.Insert(10, TNote{big, "big", "", npNormal});
    texts.insert(texts.begin() + 10, big);
    list.Reserve(1000);
    list.AppendNote("after reserve", "", "", npHigh);
    texts.push_back("after reserve");
    list.Exchange(0, 1);
    list.Exchange(0, 1);
    for (std::size_t i = 0; i < where.size(); ++i) {
        const NoteView now = list.Item(static_cast<int>(i < 10 ? i : i + 1));
        EXPECT_EQ(now.Note.data(), where[i].Note.data()) << i;
        EXPECT_EQ(now, where[i]) << i;
        EXPECT_EQ(where[i].Note, texts[i < 10 ? i : i + 1]) << i;
    }
    EXPECT_EQ(test::NoteTexts(list), texts);
    EXPECT_EQ(list.Item(list.Count() - 1).Priority, npHigh);
    // Its room is the most of the list's: taking it out compacts the rest, which read the same.
    list.Delete(10);
    texts.erase(texts.begin() + 10);
    EXPECT_EQ(test::NoteTexts(list), texts);
}

// Notes of every size come and go and are rewritten many times over: each keeps its own four
// fields, and the room of what went is reclaimed, so the list holds a few times its notes' bytes,
// not the bytes of every note it ever held.
TEST(CoreNoteList, ReplacedAndDeletedRoomIsReclaimed) {
    std::mt19937 rng(11);
    const auto text = [&rng](std::size_t size) {
        std::string t(size, '\0');
        for (char& c : t) {
            c = static_cast<char>(rng());
        }
        return t;
    };
    const auto size = [&rng]() -> std::size_t {
        switch (rng() % 8) {
            case 0:
                return 0;
            case 1:
                return 127 + rng() % 3;  // where a length takes a second byte
            case 2:
                return 70000 + rng() % 1000;  // a chunk of its own
            default:
                return rng() % 40;
        }
    };
    const std::size_t base = BytesInUse();
    NoteList list;
    std::vector<TNote> model;
    for (int step = 0; step < 6000; ++step) {
        const int op = static_cast<int>(rng() % 4);
        TNote note{text(size()), text(size()), text(size() % 50),
                   static_cast<TNotePriority>(rng())};
        const int at = model.empty() ? 0 : static_cast<int>(rng() % model.size());
        if (op == 0 || model.size() < 20) {
            list.Insert(at, note);
            model.insert(model.begin() + at, note);
        } else if (op == 1) {
            list.Delete(at);
            model.erase(model.begin() + at);
        } else {
            // Also a note rewritten from its own place in the list.
            list.Replace(at, op == 2 ? NoteView(note) : list.Item(at));
            if (op == 2) {
                model[static_cast<std::size_t>(at)] = note;
            }
        }
        if (step % 500 == 0 || step == 5999) {
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
            std::size_t texts = 0;
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list.Item(i), model[static_cast<std::size_t>(i)]) << step << " " << i;
                const NoteView v = list.Item(i);
                texts += v.Note.size() + v.Comment.size() + v.URL.size();
            }
            // The model holds the texts once more; kept room would be tens of megabytes.
            EXPECT_LE(BytesInUse() - base, 4 * texts + (4 << 20)) << step;
            EXPECT_LE(list.BytesHeld(), 3 * texts + (4 << 20)) << step;
        }
    }
}

// Every change is announced by the list itself, before and after it (FakeRowView checks both
// against the list); a refresh adds a reset or row announcements of its own.
TEST(CoreNoteList, EveryChangeIsAnnounced) {
    struct Row {
        const char* name;
        void (*op)(NoteList&);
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
             l.Replace(0, TNote{"z", "", "", npNormal});
             l.Sort();
         },
         {"replace 0 z", "move 0 2"}},
        {"sort of equal notes is a reorder",
         [](NoteList& l) {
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
        try {
            r.op(list);
        } catch (const ListIndexError&) {
            EXPECT_TRUE(r.log.empty()) << r.name;
        }
        EXPECT_EQ(view.log, r.log) << r.name;
    }
}

TEST(CoreNoteList, SelectionFollowsItsRowAndRebuildClearsIt) {
    FakeRowView view;
    NoteList list(&view);
    Fill(list, {{"a", npNormal}, {"b", npNormal}});
    list.RefreshNotes({-1});
    view.selected = 1;
    list.SwapNotes(0, 1, true);
    EXPECT_EQ(view.rows, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(view.selected, 0);
    list.Clear();
    list.RefreshNotes({-1});
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.selected, -1);
}
