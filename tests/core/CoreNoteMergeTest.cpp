#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NoteList.h"
#include "core/NoteMerge.h"
#include "tests/support/FakeRowView.h"

namespace tarvik {
namespace {

// A list written as letters: each letter is one note whose text is that letter. An upper-case
// letter is the edited form of its lower-case one (a different note).
void Fill(NoteList& list, const std::string& letters) {
    for (const char c : letters) {
        list.AppendNote(std::string(1, c), "", "", npNormal);
    }
}

std::string Letters(const NoteList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        out += list.Item(i).Note;
    }
    return out;
}

std::string Merged(const std::string& base, const std::string& mine, const std::string& theirs,
                   MergeResult* result = nullptr) {
    NoteList b;
    NoteList m;
    NoteList t;
    Fill(b, base);
    Fill(m, mine);
    Fill(t, theirs);
    const MergeResult merge = MergeNotes(b, m, t);
    if (result != nullptr) {
        *result = merge;
    }
    NoteList out;
    ApplyMerge(merge, m, t, out);
    return Letters(out);
}

struct MergeCase {
    const char* name;
    std::string base;
    std::string mine;
    std::string theirs;
    std::string merged;
};

class CoreNoteMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CoreNoteMerge, MergesAsCountsOfEqualNotes) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(Merged(c.base, c.mine, c.theirs), c.merged);
}

// The order is the file's ("theirs"), unless only this side reordered; the other side's
// additions go after the note that preceded them there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreNoteMerge,
    ::testing::Values(MergeCase{"NothingChanged", "abc", "abc", "abc", "abc"},
                      MergeCase{"OnlyFileAdded", "abc", "abc", "abcy", "abcy"},
                      MergeCase{"OnlyMineAdded", "abc", "abcx", "abc", "abcx"},
                      MergeCase{"AddAddSame", "ab", "abx", "abx", "abx"},
                      MergeCase{"AddAddDifferent", "ab", "abx", "aby", "abxy"},
                      MergeCase{"AddAddDifferentPlaces", "abc", "xabc", "abcy", "xabcy"},
                      MergeCase{"AddedRunKeepsItsOrder", "ab", "axyzb", "abw", "axyzbw"},
                      MergeCase{"AddAfterNoteTheFileDeleted", "abc", "abxc", "ac", "axc"},
                      MergeCase{"AddDelete", "abc", "abcx", "ac", "acx"},
                      MergeCase{"DeleteAdd", "abc", "ac", "abcy", "acy"},
                      MergeCase{"DeleteDeleteSame", "abc", "ac", "ac", "ac"},
                      MergeCase{"DeleteDeleteDifferent", "abc", "ac", "ab", "a"},
                      MergeCase{"EditEditSame", "abc", "aBc", "aBc", "aBc"},
                      MergeCase{"EditEditDifferent", "abc", "aBc", "aXc", "aBXc"},
                      MergeCase{"DeleteEdit", "abc", "ac", "aBc", "aBc"},
                      MergeCase{"EditDelete", "abc", "aBc", "ac", "aBc"},
                      MergeCase{"MineMovedFileAdded", "abc", "cab", "abcy", "cyab"},
                      MergeCase{"FileMovedMineAdded", "abc", "abcx", "cab", "cxab"},
                      MergeCase{"BothMovedFileOrderWins", "abc", "bac", "acb", "acb"},
                      MergeCase{"MineSortedFileAdded", "cba", "abc", "cbay", "aybc"},
                      MergeCase{"FileSortedMineAdded", "cba", "cbax", "abc", "axbc"},
                      MergeCase{"EqualNotesAddedOnceEach", "a", "aa", "aa", "aa"},
                      MergeCase{"EqualNotesAddedDifferently", "a", "aaa", "aa", "aaa"},
                      MergeCase{"EqualNoteAddedAndDeleted", "aa", "aaa", "a", "aa"},
                      MergeCase{"EqualNotesDeletedOnce", "aab", "ab", "aab", "ab"},
                      MergeCase{"EqualNoteAddedBesideOthers", "bab", "baba", "bab", "baba"},
                      MergeCase{"AllEmpty", "", "", "", ""},
                      MergeCase{"EmptyBaseBothAdded", "", "x", "y", "xy"},
                      MergeCase{"EmptyBaseSameAdded", "", "xy", "xy", "xy"},
                      MergeCase{"MineEmptied", "ab", "", "ab", ""},
                      MergeCase{"FileEmptied", "ab", "ab", "", ""},
                      MergeCase{"FileEmptiedMineAdded", "ab", "abx", "", "x"},
                      MergeCase{"MineEmptiedFileAdded", "ab", "", "aby", "y"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(CoreNoteMergeFields, NotesDifferInAnyOfTheirFourFields) {
    NoteList base;
    NoteList mine;
    NoteList theirs;
    base.AppendNote("Call Ann", "", "", npNormal);
    // The same note changed in its comment here and in its priority there: both forms stay.
    mine.AppendNote("Call Ann", "at six", "", npNormal);
    theirs.AppendNote("Call Ann", "", "", npHigh);
    // Texts that run from one field into the next are different notes.
    base.AppendNote("ab", "c", "", npLow);
    mine.AppendNote("ab", "c", "", npLow);
    theirs.AppendNote("a", "bc", "", npLow);
    const MergeResult merge = MergeNotes(base, mine, theirs);
    NoteList out;
    ApplyMerge(merge, mine, theirs, out);
    ASSERT_EQ(out.Count(), 3);
    EXPECT_EQ(out.Item(0), NoteView("Call Ann", "at six", "", npNormal));
    EXPECT_EQ(out.Item(1), NoteView("Call Ann", "", "", npHigh));
    EXPECT_EQ(out.Item(2), NoteView("a", "bc", "", npLow));
}

TEST(CoreNoteMergeFields, TellsWhenTheMergeIsOneSide) {
    struct Case {
        const char* name;
        std::string base, mine, theirs;
        bool sameAsMine, sameAsTheirs;
    };
    const Case cases[] = {
        {"FileHoldsMine", "ab", "abx", "abxy", false, true},
        {"MineHoldsFile", "ab", "abx", "ab", true, false},
        {"Both", "ab", "ab", "ab", true, true},
        {"Neither", "ab", "abx", "aby", false, false},
        {"SameNotesOtherOrder", "ab", "ab", "ba", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeResult merge;
        Merged(c.base, c.mine, c.theirs, &merge);
        EXPECT_EQ(merge.sameAsMine, c.sameAsMine);
        EXPECT_EQ(merge.sameAsTheirs, c.sameAsTheirs);
    }
}

TEST(CoreNoteMergeFields, ManyNotesKeepEveryAddition) {
    // The sides differ by more notes than the numbering's table was made for: it grows.
    NoteList base;
    NoteList mine;
    NoteList theirs;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "note " + std::to_string(i);
        base.AppendNote(text, "", "", npNormal);
        if (i % 7 != 0) {
            mine.AppendNote(text, "", "", npNormal);
        }
        theirs.AppendNote(text, "", "", npNormal);
        theirs.AppendNote(text + " theirs", "", "", npLow);
        if (i % 3 == 0) {
            mine.AppendNote(text + " mine", "", "", npHigh);
        }
    }
    const MergeResult merge = MergeNotes(base, mine, theirs);
    NoteList out;
    ApplyMerge(merge, mine, theirs, out);
    EXPECT_EQ(out.Count(), 20000 - 2858 + 20000 + 6667);
    EXPECT_TRUE(HoldsEveryNote(out, mine));
    EXPECT_FALSE(HoldsEveryNote(out, theirs));  // what this side deleted is gone
}

TEST(CoreNoteMergeFields, HoldsEveryNoteCountsEqualNotes) {
    NoteList whole;
    NoteList part;
    Fill(whole, "abca");
    Fill(part, "aa");
    EXPECT_TRUE(HoldsEveryNote(whole, part));
    part.AppendNote("a", "", "", npNormal);
    EXPECT_FALSE(HoldsEveryNote(whole, part));
    NoteList empty;
    EXPECT_TRUE(HoldsEveryNote(empty, empty));
    EXPECT_TRUE(HoldsEveryNote(whole, empty));
}

TEST(CoreNoteMergeFields, ApplyIsOneResetOfTheViews) {
    test::FakeRowView view;
    NoteList mine(&view);
    Fill(mine, "abx");
    NoteList base;
    Fill(base, "ab");
    NoteList theirs;
    Fill(theirs, "aby");
    view.log.clear();
    const MergeResult merge = MergeNotes(base, mine, theirs);
    ApplyMerge(merge, mine, theirs, mine);
    EXPECT_EQ(Letters(mine), "abxy");
    EXPECT_EQ(view.rows, (std::vector<std::string>{"a", "b", "x", "y"}));
    EXPECT_EQ(view.log.size(), 1u);
}

}  // namespace
}  // namespace tarvik
