#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/core/CraftedOrder.h"
#include "tests/core/NoteListHelpers.h"
#include "tests/core/WordNotes.h"
#include "tests/support/ReferenceSort.h"

// The sort's order and cost: the program's quicksort steps on cached keys, their budget, and the
// stable sort past it (core/NoteSort.h).

using namespace tarvik;
using namespace tarvik::test;

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

TEST(CoreNoteSort, CompareNotesOrder) {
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

TEST(CoreNoteSort, SortOrders) {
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

TEST(CoreNoteSort, SortingEqualNotesAgainSwapsThemBack) {
    NoteList list;
    Fill(list, {{"x", npNormal}, {"x", npNormal}});
    list.Sort();
    list.Sort();
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"0", "1"}));
}

TEST(CoreNoteSort, SortMatchesRecursiveStepsOnRandomLists) {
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

TEST(CoreNoteSort, MillionNoteSortsMatchRecursiveSteps) {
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
TEST(CoreNoteSort, SortOfWorstCaseInputRunsInASmallStack) {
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
TEST(CoreNoteSort, CraftedOrdersSortWithinTheBudget) {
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
        // The steps stop at their budget; then come the stable sort's comparisons and the check
        // for equal neighbours, which stops at the first pair not strictly increasing.
        std::uint64_t comparisons = NoteList::SortBudget(kCount);
        const auto counted = [&comparisons](const NoteView& a, const NoteView& b) {
            ++comparisons;
            return CompareNotes(a, b);
        };
        std::stable_sort(
            stable.begin(), stable.end(),
            [&counted](const NoteView& a, const NoteView& b) { return counted(a, b) < 0; });
        for (std::size_t k = 1; k < stable.size() && counted(stable[k - 1], stable[k]) < 0; ++k) {
        }

        list.Sort();

        EXPECT_EQ(list.LastSort().way, SortReport::Way::Stable) << r.name;
        EXPECT_EQ(list.LastSort().comparisons, comparisons) << r.name;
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

// `forget`: the list is told its order is unknown, as after an exchange, so that even a list
// sorted but for one note runs the steps.
void ExpectTheStepsExactly(const std::vector<NoteRow>& notes, const char* name,
                           bool forget = false) {
    NoteList list;
    Fill(list, notes);
    if (forget) {
        list.Exchange(0, 1);
        list.Exchange(0, 1);
    }
    const StepsResult expected = ReferenceSteps(list);

    list.Sort();

    ASSERT_EQ(list.LastSort().way, SortReport::Way::Steps) << name;
    EXPECT_EQ(Ids(list), expected.ids) << name;
    EXPECT_EQ(list.LastSort().comparisons, expected.comparisons) << name;
}

// Word-shaped notes: most share their first word with many others, long common starts, equal
// notes by the hundred, texts that are the start of others, and bytes 0 and 255. The sort's keys
// run past shared starts there, which must change neither a comparison's result nor their number.
TEST(CoreNoteSort, WordShapedSortsFollowTheStepsExactly) {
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
        {"a list long enough to be sorted in two halves", 150000, 4, true, ""},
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

// Lists of a few notes and lists whose notes are alike in the ways that decide how keys of the
// sort's string sort collide: starts shared up to and past a key's 8, 15, 16, 24 and 31 bytes,
// texts that differ only in their last byte or their length, empty texts, and notes all equal.
TEST(CoreNoteSort, AlikeNotesFollowTheStepsExactly) {
    const auto sharing = [](std::size_t shared, int count) {
        std::vector<NoteRow> notes;
        for (int k = 0; k < count; ++k) {
            // The priority byte counts as the first byte the keys read.
            std::string text(shared, 'q');
            text += static_cast<char>('a' + (k * 7) % 5);
            text += std::string(static_cast<std::size_t>(k % 3), 'z');
            notes.push_back({text, npNormal});
        }
        return notes;
    };
    struct Row {
        std::string name;
        std::vector<NoteRow> notes;
    };
    std::vector<Row> rows = {
        {"two equal notes",
         {{"same text past sixteen bytes", npNormal}, {"same text past sixteen bytes", npNormal}}},
        {"two notes", {{"b", npNormal}, {"a", npNormal}}},
        {"two notes equal but for their priority", {{"a", npLow}, {"a", npHigh}}},
        {"all equal, a long text", std::vector<NoteRow>(3000, {std::string(100, 'e'), npNormal})},
        {"all equal, empty", std::vector<NoteRow>(500, {"", npLow})},
    };
    for (const std::size_t shared : {6, 7, 8, 13, 14, 15, 16, 22, 23, 24, 29, 30, 31, 45}) {
        rows.push_back({"texts sharing their first " + std::to_string(shared) + " bytes",
                        sharing(shared, 400)});
    }
    std::vector<NoteRow> lengths;
    for (int k = 0; k < 600; ++k) {
        // Empty texts, and texts that are the start of others, of every length around the keys'.
        lengths.push_back({std::string(static_cast<std::size_t>(k * 13 % 50), 'w'),
                           static_cast<TNotePriority>(k % 3)});
    }
    rows.push_back({"one text cut at every length, all three priorities", lengths});
    std::vector<NoteRow> lastByte;
    for (int k = 0; k < 600; ++k) {
        std::string text(41, 'p');
        text.back() = static_cast<char>(k % 4 == 0 ? 0 : 255 - k % 4);
        lastByte.push_back({text, npNormal});
    }
    rows.push_back({"texts differing in their last byte only", lastByte});
    for (const Row& r : rows) {
        ExpectTheStepsExactly(r.notes, r.name.c_str(), true);
    }
}

// Random lists of random sizes whose texts share long starts, drawn from a few letters so that
// many notes are equal: the order and the count of comparisons are the reference steps' own.
TEST(CoreNoteSort, RandomListsWithSharedStartsFollowTheStepsExactly) {
    std::mt19937 rng(4242);
    const std::vector<std::string> starts = {"", "a", std::string(15, 'a'), std::string(16, 'a'),
                                             std::string(30, 'b') + "a"};
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + static_cast<int>(rng() % 300);
        const int letters = 1 + static_cast<int>(rng() % 3);
        const std::size_t longest = 1 + rng() % 40;
        std::vector<NoteRow> notes;
        for (int k = 0; k < n; ++k) {
            std::string text = starts[rng() % starts.size()];
            text.resize(text.size() + rng() % (longest + 1), 'a');
            for (std::size_t c = text.size() - rng() % (text.size() + 1); c < text.size(); ++c) {
                text[c] = static_cast<char>('a' + rng() % letters);
            }
            notes.push_back({text, static_cast<TNotePriority>(rng() % 4 == 0 ? rng() % 3 : 1)});
        }
        ExpectTheStepsExactly(notes, ("round " + std::to_string(round)).c_str(), true);
        if (HasFailure()) {
            break;
        }
    }
}

// Crafted orders over word-shaped texts with shared starts and equal notes: within the budget
// the steps decide, past it the stable sort from the order before does, and either way the
// count of comparisons is the steps' own up to where the budget stopped them.
TEST(CoreNoteSort, CraftedWordShapedOrdersKeepTheirOrder) {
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
TEST(CoreNoteSort, CraftedOrdersWithinTheBudgetFollowTheSteps) {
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

// The steps on ranks known to be sorted, or sorted but for one, pass over what they would only
// compare; they must leave the same order and count the same comparisons as the plain steps, and
// give up at the same moment when the budget runs out. Random ranks with few or many equal ones,
// the odd one anywhere (an edited note) or last (an added one), equal to others or between them.
TEST(CoreNoteSort, KnownShapesFollowThePlainStepsExactly) {
    using Slot = SortedBlocks::Slot;
    std::mt19937 rng(7);
    for (int round = 0; round < 1500; ++round) {
        const int n = round < 1490 ? 2 + static_cast<int>(rng() % (round % 10 == 0 ? 5000 : 300))
                                   : 70000 + static_cast<int>(rng() % 1000);
        const unsigned tieIn = 1 + rng() % 40;  // one rank in tieIn repeats the one before
        std::vector<std::uint64_t> ranks(static_cast<std::size_t>(n));
        for (int k = 1; k < n; ++k) {
            ranks[static_cast<std::size_t>(k)] =
                ranks[static_cast<std::size_t>(k - 1)] + (rng() % tieIn == 0 ? 0 : 1);
        }
        RankShape shape{RankShape::Kind::Sorted, -1};
        if (rng() % 4 != 0) {
            // Take one out and give it a rank of its own or another's, every rank still taken.
            const auto x = static_cast<std::ptrdiff_t>(
                rng() % 3 == 0 ? n - 1 : rng() % static_cast<unsigned>(n));
            ranks.pop_back();
            const std::uint64_t top = ranks.empty() ? 0 : ranks.back() + 1;
            const std::uint64_t r = rng() % (top + 1);
            const bool taken = r < top && rng() % 2 == 0;
            if (!taken) {
                for (std::uint64_t& v : ranks) v += v >= r ? 1 : 0;
            }
            ranks.insert(ranks.begin() + x, r);
            shape = {RankShape::Kind::OneOff, x};
        }
        std::vector<Slot> known(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            known[static_cast<std::size_t>(k)].ranked =
                RankedSlot(ranks[static_cast<std::size_t>(k)], static_cast<std::uint32_t>(k));
        }
        std::vector<Slot> plain = known;
        std::uint64_t steps = 0;
        test::ReferenceSort(plain, [&steps](Slot a, Slot b) {
            ++steps;
            return RankOf(a) < RankOf(b) ? -1 : (RankOf(a) > RankOf(b) ? 1 : 0);
        });
        // Every few rounds the budget runs out somewhere on the way.
        const std::uint64_t budget =
            round % 3 == 0 ? rng() % (steps + 1) : SortBudget(static_cast<std::size_t>(n));
        std::uint64_t count = 0;
        const bool done = RankSteps(known, shape, count, budget);
        const std::string name =
            "round " + std::to_string(round) + ", " + std::to_string(n) + " notes";
        if (steps < budget) {
            ASSERT_TRUE(done) << name;
            ASSERT_EQ(count, steps) << name;
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(IndexOf(known[static_cast<std::size_t>(k)]),
                          IndexOf(plain[static_cast<std::size_t>(k)]))
                    << name << " at " << k;
            }
        } else {
            ASSERT_FALSE(done) << name;
            ASSERT_EQ(count, budget) << name;
        }
    }
}
