#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "Fakes.h"

namespace tarvik::test {
namespace {

constexpr ActionId kTicked[] = {ActionId::Copy,  ActionId::Delete, ActionId::Edit,
                                ActionId::Upp,   ActionId::Up,     ActionId::Down,
                                ActionId::Downn, ActionId::Sort,   ActionId::Jump};

// The flags in the order of kTicked, as "1" and "0" for a readable failure.
std::string Flags(const FakeWindow& w) {
    std::string out;
    for (const ActionId a : kTicked) {
        out += w.ActionEnabled(a) ? '1' : '0';
    }
    return out;
}

struct AvailabilityCase {
    const char* name;
    std::vector<TNote> notes;
    int selected;
    bool autoSort;
    // Copy Delete Edit Upp Up Down Downn Sort Jump
    std::string flags;
    std::string comment, url;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const AvailabilityCase& c, std::ostream* os) {
    *os << c.name;
}

const TNote kLinked{"a", "comment a", "http://a", 1};
const TNote kPlain{"b", "comment b", "", 1};
const TNote kThird{"c", "", "mailto:c", 2};

const AvailabilityCase kCases[] = {
    {"EmptyList", {}, -1, false, "000000000", "", ""},
    {"OneSelectedWithLink", {kLinked}, 0, false, "111000001", "comment a", "http://a"},
    {"OneSelectedWithoutLink", {kPlain}, 0, false, "111000000", "comment b", ""},
    {"TwoFirstSelected", {kLinked, kPlain}, 0, false, "111001111", "comment a", "http://a"},
    {"TwoLastSelected", {kLinked, kPlain}, 1, false, "111110010", "comment b", ""},
    {"MiddleSelected", {kLinked, kPlain, kThird}, 1, false, "111111110", "comment b", ""},
    {"MiddleSelectedAutoSort", {kLinked, kPlain, kThird}, 1, true, "111000010", "comment b", ""},
    {"LastSelectedAutoSort", {kLinked, kPlain, kThird}, 2, true, "111000011", "", "mailto:c"},
    {"NoneSelected", {kLinked, kPlain, kThird}, -1, false, "000000010", "", ""},
    {"NoneSelectedAutoSort", {kLinked, kPlain}, -1, true, "000000010", "", ""},
};

class DocumentAvailability : public ::testing::TestWithParam<AvailabilityCase> {};

TEST_P(DocumentAvailability, FollowsTheSelection) {
    const AvailabilityCase& c = GetParam();
    Harness h;
    for (const TNote& n : c.notes) {
        h.notes.AddNote(n.Note, n.Comment, n.URL, n.Priority, false);
    }
    h.notes.RefreshNotes({-1});
    if (c.selected >= 0) {
        h.view.SelectRow(c.selected);
    }
    h.settings.AutoSort = c.autoSort;
    h.window.commentStatus = "stale";
    h.window.urlStatus = "stale";

    h.doc.Timer1Timer();
    EXPECT_EQ(Flags(h.window), c.flags);
    EXPECT_EQ(h.window.commentStatus, c.comment);
    EXPECT_EQ(h.window.urlStatus, c.url);

    // A steady tick writes nothing, so nothing is redrawn.
    h.window.setterCalls = 0;
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.setterCalls, 0);
    EXPECT_EQ(Flags(h.window), c.flags);
}

INSTANTIATE_TEST_SUITE_P(Selections, DocumentAvailability, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentAvailabilityTick, WritesOnlyWhatDiffers) {
    Harness h;
    h.Fill({kLinked, kPlain});
    h.view.SelectRow(0);
    h.doc.Timer1Timer();

    h.view.SelectRow(1);
    h.window.setterCalls = 0;
    h.doc.Timer1Timer();
    // The four moves and Jump flip, both status lines change; Copy, Delete, Edit, Sort do not.
    EXPECT_EQ(h.window.setterCalls, 5 + 2);
    EXPECT_EQ(Flags(h.window), "111110010");
}

// A note's comment may be megabytes long: a tick over a selection and a list that did not change
// compares no texts, and any change to the list brings the lines in line again.
TEST(DocumentAvailabilityTick, ComparesTextsOnlyAfterAChange) {
    Harness h;
    h.Fill({kLinked, kPlain});
    h.view.SelectRow(0);
    h.doc.Timer1Timer();
    h.window.statusReads = 0;
    h.doc.Timer1Timer();
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.statusReads, 0);

    h.editors.scripts.push_back({true, {}, "new comment", {}, {}});
    h.doc.btnEditClick();
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.commentStatus, "new comment");
    h.doc.Undo();
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.commentStatus, "comment a");
    // The same row, another note: the two exchanged without a command.
    h.notes.Exchange(0, 1);
    h.view.SelectRow(0);
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.commentStatus, "comment b");
    EXPECT_EQ(h.window.urlStatus, "");
}

TEST(DocumentAvailabilityTick, AfterDeleteBothStatusLinesEmpty) {
    Harness h;
    h.Fill({kLinked, kPlain});
    h.view.SelectRow(0);
    h.doc.Timer1Timer();
    h.doc.btnDeleteClick();
    EXPECT_EQ(h.window.commentStatus, "");
    EXPECT_EQ(h.window.urlStatus, "http://a");
    h.doc.Timer1Timer();
    EXPECT_EQ(h.window.urlStatus, "");
    EXPECT_EQ(Flags(h.window), "000000000");
}

}  // namespace
}  // namespace tarvik::test
