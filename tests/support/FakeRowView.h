#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "core/RowView.h"

namespace tarvik::test {

// The text of every note, in order.
inline std::vector<std::string> NoteTexts(const NoteList& notes) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(notes.Count()));
    for (int i = 0; i < notes.Count(); ++i) {
        out.emplace_back(notes.Item(i).Note);
    }
    return out;
}

// Rows kept in step with a note list by its announcements alone, as a Qt model and its view
// would be: a copy of each row's text as it was announced, the selection following its row as an
// item view's does, and a log of every change once it is done. Each announcement is checked
// against the list: the change must be announced before it happens, with the list as it was,
// and after it, with the list as it is.
class FakeRowView : public IRowView {
public:
    std::vector<std::string> rows;
    std::vector<std::string> log;
    int selected = -1;

    void RowsAboutToBeInserted(const NoteList& notes, int first, int last) override {
        Begin(notes, "insert");
        EXPECT_TRUE(first >= 0 && first <= Count() && last >= first) << first << ".." << last;
    }
    void RowsInserted(const NoteList& notes, int first, int last) override {
        End("insert");
        for (int i = first; i <= last; ++i) {
            rows.insert(rows.begin() + i, std::string(notes.Item(i).Note));
        }
        selected += selected >= first ? last - first + 1 : 0;
        Done(notes, "insert " + std::to_string(first) + " " + Text(first));
    }
    void RowsAboutToBeRemoved(const NoteList& notes, int first, int last) override {
        Begin(notes, "remove");
        EXPECT_TRUE(first >= 0 && last < Count() && last >= first) << first << ".." << last;
    }
    void RowsRemoved(const NoteList& notes, int first, int last) override {
        End("remove");
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        if (selected > last) {
            selected -= last - first + 1;
        } else if (selected >= first) {
            selected = -1;
        }
        Done(notes, "remove " + std::to_string(first));
    }
    void RowAboutToBeMoved(const NoteList& notes, int from, int to) override {
        Begin(notes, "move");
        EXPECT_TRUE(from != to && from >= 0 && to >= 0 && from < Count() && to < Count())
            << from << " to " << to;
    }
    void RowMoved(const NoteList& notes, int from, int to) override {
        End("move");
        std::string text = std::move(rows[from]);
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, std::move(text));
        if (selected == from) {
            selected = to;
        } else if (from < selected && selected <= to) {
            --selected;
        } else if (to <= selected && selected < from) {
            ++selected;
        }
        Done(notes, "move " + std::to_string(from) + " " + std::to_string(to));
    }
    void RowAboutToBeReplaced(const NoteList& notes, int index) override {
        Begin(notes, "replace");
        EXPECT_TRUE(index >= 0 && index < Count()) << index;
    }
    void RowReplaced(const NoteList& notes, int index) override {
        End("replace");
        rows.at(static_cast<std::size_t>(index)) = notes.Item(index).Note;
        Done(notes, "replace " + std::to_string(index) + " " + Text(index));
    }
    void RowChanged(const NoteList& notes, int index) override {
        EXPECT_TRUE(pending_.empty()) << "inside " << pending_;
        rows.at(static_cast<std::size_t>(index)) = notes.Item(index).Note;
        Done(notes, "changed " + std::to_string(index) + " " + Text(index));
    }
    void RowsAboutToBeReordered(const NoteList& notes) override { Begin(notes, "reorder"); }
    void RowsReordered(const NoteList& notes, const RowsMoved& went) override {
        End("reorder");
        const std::vector<int> from = went.From();
        // Each row asked alone goes where the whole says (a few: the plain form searches).
        for (std::size_t k = 0; k < from.size() && k < 64; ++k) {
            EXPECT_EQ(went.NewRowOf(from[k]), static_cast<int>(k)) << "row " << k;
        }
        EXPECT_EQ(from.size(), rows.size());
        std::vector<std::string> moved(rows.size());
        int newSelected = -1;
        for (std::size_t k = 0; k < from.size() && k < rows.size(); ++k) {
            moved[k] = rows.at(static_cast<std::size_t>(from[k]));
            newSelected = from[k] == selected ? static_cast<int>(k) : newSelected;
        }
        rows = std::move(moved);
        selected = newSelected;
        Done(notes, "reorder");
    }
    void RowsAboutToBeReset(const NoteList& notes, Reset) override { Begin(notes, "reset"); }
    void RowsReset(const NoteList& notes, Reset kind) override {
        End("reset");
        rows = NoteTexts(notes);
        selected = -1;
        std::string entry = kind == Reset::Rebuilt ? "rebuild" : "reset";
        for (const std::string& text : rows) {
            entry += " " + text;
        }
        Done(notes, std::move(entry));
    }

private:
    int Count() const { return static_cast<int>(rows.size()); }
    std::string Text(int row) const { return rows.at(static_cast<std::size_t>(row)); }
    // Before a change the rows still match the list.
    void Begin(const NoteList& notes, const char* what) {
        EXPECT_TRUE(pending_.empty()) << what << " inside " << pending_;
        EXPECT_EQ(rows, NoteTexts(notes)) << "before " << what;
        pending_ = what;
    }
    void End(const char* what) {
        EXPECT_EQ(pending_, what) << "announced after without before";
        pending_.clear();
    }
    void Done(const NoteList& notes, std::string entry) {
        EXPECT_EQ(rows, NoteTexts(notes)) << "after " << entry;
        log.push_back(std::move(entry));
    }

    // The change announced but not yet done; empty between changes, which must not nest.
    std::string pending_;
};

}  // namespace tarvik::test
