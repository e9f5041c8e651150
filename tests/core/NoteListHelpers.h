#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "tests/support/ReferenceSort.h"

// What the note list's test programs share: lists whose comments number their notes, and the
// order the program's sort steps give them.
namespace tarvik::test {

struct NoteRow {
    std::string note;
    TNotePriority priority;
};

// Builds a list whose comments number the notes, so that moves of equal notes can be seen.
inline void Fill(NoteList& list, const std::vector<NoteRow>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        list.AddNote(rows[k].note, std::to_string(k), "", rows[k].priority, false);
    }
}

inline std::vector<std::string> Ids(const NoteList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        out.emplace_back(list.Item(i).Comment);
    }
    return out;
}

// Puts `text` in place of note i's text, as an edit does.
inline void Edit(NoteList& list, int i, std::string text) {
    TNote note = list.Item(i).ToNote();
    note.Note = std::move(text);
    list.Replace(i, note);
}

// The list never moves a note while it only grows and reorders, so the place of a note's text
// tells which note it is.
inline const char* Identity(const NoteList& list, int i) {
    return list.Item(i).Note.data();
}

// Sorts a copy of the list's order with the reference sort and gives the comments in that order.
inline std::vector<std::string> ReferenceIds(const NoteList& list) {
    std::vector<NoteView> a;
    for (int i = 0; i < list.Count(); ++i) {
        a.push_back(list.Item(i));
    }
    ReferenceSort(a, [](const NoteView& x, const NoteView& y) { return CompareNotes(x, y); });
    std::vector<std::string> out;
    for (const NoteView& n : a) {
        out.emplace_back(n.Comment);
    }
    return out;
}

inline bool IsSorted(const NoteList& list) {
    for (int i = 1; i < list.Count(); ++i) {
        if (CompareNotes(list.Item(i - 1), list.Item(i)) > 0) {
            return false;
        }
    }
    return true;
}

inline std::string Padded(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", v);
    return buf;
}

// A fixture for death tests of the checks of Debug and sanitizer builds (core/Checked.h): skipped
// where they are not compiled in.
class ChecksDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TARVIK_CHECKED) {
            GTEST_SKIP() << "the checks are compiled into Debug and sanitizer builds only";
        }
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

}  // namespace tarvik::test
