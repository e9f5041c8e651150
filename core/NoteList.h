#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Note.h"
#include "RowView.h"

namespace tarvik {

// "List index out of bounds (%d)": raised before anything changes.
class ListIndexError : public std::runtime_error {
public:
    explicit ListIndexError(int index);
    int Index() const { return index_; }

private:
    int index_;
};

// The one ordered list of notes. It owns its notes; indexes are those of the view's rows.
class NoteList {
public:
    explicit NoteList(IRowView* view = nullptr) : view_(view) {}
    NoteList(const NoteList&) = delete;
    NoteList& operator=(const NoteList&) = delete;

    void SetView(IRowView* view) { view_ = view; }
    IRowView* View() const { return view_; }

    int Count() const { return static_cast<int>(notes_.size()); }
    TNote& Item(int i);
    const TNote& Item(int i) const;

    void AddNote(std::string Note, std::string Comment, std::string URL, TNotePriority Priority,
                 bool Refresh);
    void SwapNotes(int I, int J, bool Refresh);
    void Exchange(int I, int J);
    void Delete(int i);
    void Clear();
    void Sort();

    // {-1}: full rebuild (no row selected afterwards); otherwise rewrite the named rows in order.
    void RefreshNotes(const std::vector<int>& Rows);

    void Reserve(std::size_t n) { notes_.reserve(n); }

private:
    void CheckIndex(int i) const;

    std::vector<std::unique_ptr<TNote>> notes_;
    IRowView* view_;
};

}  // namespace tarvik
