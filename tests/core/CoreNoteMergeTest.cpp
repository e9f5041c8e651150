/*
 * Checks the three-way merge of note lists, in which a base, this side's list and the file's list
 * yield one result. MergeNotes decides which notes stay and describes each by its side and index;
 * ApplyMerge then needs the two side lists to write the notes out. Short cases spell lists as
 * letters, so that content and order can be read at a glance. A random test compares the merge
 * with an independent count of equal notes, and the others cover the four fields, the flags for a
 * one-sided result, long lists, HoldsEveryNote and the report to an attached view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/NoteList.h"
#include "core/NoteMerge.h"
#include "tests/support/FakeRowView.h"

namespace tarvik {
namespace {

// A list written as letters: each letter is one note whose text is that letter. An upper-case
// letter is the edited form of its lower-case one (a different note).
void Fill(NoteList& list, const std::string& letters) {
    // Everything but the text is the same, so repeating a letter makes equal notes, which the
    // merge can tell apart only by their number.
    for (const char c : letters) {
        list.AppendNote(std::string(1, c), "", "", npNormal);
    }
}

// The reverse of Fill, unambiguous only while each text is a single letter.
std::string Letters(const NoteList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        out += list.Item(i).Note;
    }
    return out;
}

// Merges three spelled lists and spells the result. A caller that also wants the flags passes a
// place for the MergeResult.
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
    // The merge holds sides and indexes rather than texts, so m and t must still be unchanged
    // here. The base is no longer needed.
    ApplyMerge(merge, m, t, out);
    return Letters(out);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct MergeCase {
    const char* name;
    std::string base;
    std::string mine;
    std::string theirs;
    std::string merged;
};

class CoreNoteMerge : public ::testing::TestWithParam<MergeCase> {};

// Counts are taken per distinct note. With base aa, mine aaa and theirs a, one side added an a and
// the other removed one, which leaves 3 + 1 - 2 = 2. An edit is a removal plus an addition: from
// abc, the sides aBc and aXc both drop b and add one note each, giving aBXc. In MineMovedFileAdded
// the order is cab, and y goes behind c, the note before it in the file, giving cyab.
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

// A change in any single field makes a different note, so an edit on each side leaves two notes in
// place of one.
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
    // Both base notes are gone, since at least one side no longer holds them. What stays is the
    // form with the comment, the form with high priority, and the note a with bc.
    ASSERT_EQ(out.Count(), 3);
    EXPECT_EQ(out.Item(0), NoteView("Call Ann", "at six", "", npNormal));
    EXPECT_EQ(out.Item(1), NoteView("Call Ann", "", "", npHigh));
    EXPECT_EQ(out.Item(2), NoteView("a", "bc", "", npLow));
}

// The flags compare the merged list with each side, order included. For ab, abx and abxy the
// result is abxy, which equals the file's list only. For ab, ab and ba the notes are the same on
// both sides, yet only the file's order matches the result.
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
        // The spelled result is ignored; only the flags stored through the pointer matter here.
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
        // Leaves out 0, 7, 14 and so on up to 19999, which is 2858 notes. The file still has them,
        // but a deletion on one side is enough to drop them.
        if (i % 7 != 0) {
            mine.AppendNote(text, "", "", npNormal);
        }
        theirs.AppendNote(text, "", "", npNormal);
        theirs.AppendNote(text + " theirs", "", "", npLow);
        // Independent of the test for 7, so at 0, 21 and 42 the addition stands where its original
        // was deleted.
        if (i % 3 == 0) {
            mine.AppendNote(text + " mine", "", "", npHigh);
        }
    }
    const MergeResult merge = MergeNotes(base, mine, theirs);
    NoteList out;
    ApplyMerge(merge, mine, theirs, out);
    // The base less 2858 deletions, plus the file's 20000 additions, plus one addition of this
    // side for each multiple of 3 below 20000, which are 6667: 43809 in all.
    EXPECT_EQ(out.Count(), 20000 - 2858 + 20000 + 6667);
    // The file deleted nothing, so nothing of this side may be missing.
    EXPECT_TRUE(HoldsEveryNote(out, mine));
    EXPECT_FALSE(HoldsEveryNote(out, theirs));  // what this side deleted is gone
}

// Random lists against a model of counts: whatever the order, the merge keeps of each note the
// count the rule gives, and the frame's notes keep the frame's order. Few distinct texts make
// equal notes common; long lists with long deleted runs take the merge out of step with the base.
TEST(CoreNoteMergeFields, RandomListsKeepTheCountsTheRuleGives) {
    using Key = std::tuple<std::string, std::string, int>;
    // The strings are copied, so the keys do not depend on the list. The URL can be left out
    // because every note in this test has an empty one.
    const auto key = [](const NoteView& n) {
        return Key(std::string(n.Note), std::string(n.Comment), n.Priority);
    };
    const auto counts = [&](const NoteList& list) {
        std::map<Key, int> out;
        for (int i = 0; i < list.Count(); ++i) {
            ++out[key(list.Item(i))];
        }
        return out;
    };
    std::mt19937 rng(22);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        // Eight of the 400 trials use long lists; the rest stay below 16 base notes so that many
        // shapes are tried quickly.
        const bool longList = trial % 50 == 0;
        // Short lists draw from 2 to 13 numbers, which makes equal notes likely. Long lists draw
        // from 100000, so most of their notes differ.
        const int alphabet = longList ? 100000 : 2 + static_cast<int>(rng() % 12);
        const auto note = [&] {
            return TNote{std::to_string(rng() % static_cast<unsigned>(alphabet)),
                         rng() % 4 == 0 ? "c" : "", "", static_cast<TNotePriority>(rng() % 2)};
        };
        std::vector<TNote> base(longList ? 6000 : rng() % 16);
        std::generate(base.begin(), base.end(), note);
        // Takes its list by value, so both sides start from the same untouched base and receive
        // their own random changes.
        const auto grow = [&](std::vector<TNote> side) {
            const int changes = longList ? 40 : static_cast<int>(rng() % 6);
            for (int c = 0; c < changes; ++c) {
                // On an empty list the index is 0, which only the insertion can use; the other
                // changes test for emptiness first.
                const std::size_t at = side.empty() ? 0 : rng() % side.size();
                switch (rng() % 5) {
                    case 0:
                        side.insert(side.begin() + static_cast<long>(at), note());
                        break;
                    case 1:
                        if (!side.empty()) {
                            // A long run now and then: further than the merge looks ahead.
                            const std::size_t run = longList && c % 10 == 0 ? 1500 : 1;
                            // The end is cut to the list's size: a run of 1500 from row 5000 of
                            // 6000 stops at 6000 instead of 6500.
                            side.erase(
                                side.begin() + static_cast<long>(at),
                                side.begin() + static_cast<long>(std::min(side.size(), at + run)));
                        }
                        break;
                    case 2:
                        if (!side.empty()) {
                            side[at] = note();
                        }
                        break;
                    case 3:
                        if (!side.empty()) {
                            // Brings the note at this index to the front and moves those before it
                            // down by one: abcd with index 2 becomes cabd.
                            std::rotate(side.begin(), side.begin() + static_cast<long>(at),
                                        side.begin() + static_cast<long>(at) + 1);
                        }
                        break;
                    default:
                        break;
                }
            }
            return side;
        };
        NoteList b;
        NoteList m;
        NoteList t;
        for (const TNote& n : base) {
            b.AppendNote(n.Note, n.Comment, n.URL, n.Priority);
        }
        for (const TNote& n : grow(base)) {
            m.AppendNote(n.Note, n.Comment, n.URL, n.Priority);
        }
        for (const TNote& n : grow(base)) {
            t.AppendNote(n.Note, n.Comment, n.URL, n.Priority);
        }
        const MergeResult merge = MergeNotes(b, m, t);
        NoteList out;
        ApplyMerge(merge, m, t, out);

        std::map<Key, int> cb = counts(b);
        std::map<Key, int> cm = counts(m);
        std::map<Key, int> ct = counts(t);
        std::map<Key, int> expected;
        // Keys are gathered from all three maps, as a note may occur on one side only. Looking up
        // a missing key inserts it with count 0, but only into the other maps, since the one being
        // walked already holds it.
        for (const auto* side : {&cb, &cm, &ct}) {
            for (const auto& [k, _] : *side) {
                const int nb = cb[k];
                const int nm = cm[k];
                const int nt = ct[k];
                // If neither side has fewer than the base, the larger count stays; if neither has
                // more, the smaller one does; otherwise both changes are added to the base. Counts
                // 1, 3, 2 for base, mine and theirs give 3; 2, 1, 2 give 1; and 2, 3, 1 give 2.
                const int n = nm >= nb && nt >= nb   ? std::max(nm, nt)
                              : nm <= nb && nt <= nb ? std::min(nm, nt)
                                                     : nm + nt - nb;
                // The counts of the merged list have no entries of zero, so one here would make
                // the maps unequal.
                if (n > 0) {
                    expected[k] = n;
                }
            }
        }
        ASSERT_EQ(counts(out), expected);
        // One side is the frame: its notes stand in its own order.
        const auto inOrder = [&](MergedNote::Side side) {
            int last = -1;
            for (const MergedNote& n : merge.notes) {
                if (n.side == side) {
                    if (n.index <= last) {
                        return false;
                    }
                    last = n.index;
                }
            }
            return true;
        };
        // Either side may be the frame, and the additions of the other may stand out of their own
        // order, so one ordered side is enough.
        EXPECT_TRUE(inOrder(MergedNote::Side::Mine) || inOrder(MergedNote::Side::Theirs));
    }
}

// Equal notes are counted, not merely looked up: abca holds two a, so it covers aa but not a third
// one. An empty part is held by any list, even an empty one.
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

// An attached view must see the merge as a single report, not one for each note.
TEST(CoreNoteMergeFields, ApplyIsOneResetOfTheViews) {
    test::FakeRowView view;
    NoteList mine(&view);
    Fill(mine, "abx");
    NoteList base;
    Fill(base, "ab");
    NoteList theirs;
    Fill(theirs, "aby");
    // Filling the list has already reached the view, so the log is emptied to count the merge
    // alone.
    view.log.clear();
    const MergeResult merge = MergeNotes(base, mine, theirs);
    // The same list is source and target, so its notes have to be read before they are
    // overwritten.
    ApplyMerge(merge, mine, theirs, mine);
    EXPECT_EQ(Letters(mine), "abxy");
    EXPECT_EQ(view.rows, (std::vector<std::string>{"a", "b", "x", "y"}));
    EXPECT_EQ(view.log.size(), 1u);
}

}  // namespace
}  // namespace tarvik
