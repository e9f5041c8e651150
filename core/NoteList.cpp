#include "core/NoteList.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "core/NoteBlock.h"

namespace tarvik {

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

NoteList::NoteList(IRowView* view) {
    SetView(view);
}

NoteList::~NoteList() {
    views_.Set(nullptr);
    Clear();
}

void NoteList::SetView(IRowView* view) {
    views_.Set(view);
}

void NoteList::AddView(IRowView* view) {
    views_.Add(view);
}

NoteList::Rebuild::Rebuild(NoteList& notes) : notes_(notes) {
    notes_.views_.BeginRebuild();
}

NoteList::Rebuild::~Rebuild() {
    notes_.views_.EndRebuild();
}

void NoteList::NotesGoStale() {
#if TARVIK_CHECKED
    ++*changes_;
#endif
}

NoteView NoteList::Item(int i) const {
    CheckIndex(i);
    NoteView note = block::Read(notes_[static_cast<std::size_t>(i)]);
#if TARVIK_CHECKED
    note.Stamp(changes_);
#endif
    return note;
}

int NoteList::FindText(int start, const std::function<bool(std::string_view)>& matches) const {
    if (notes_.empty()) {
        return -1;
    }
    CheckIndex(start);
    const int n = Count();
    for (int k = 0; k < n; ++k) {
        const int i = start + k < n ? start + k : start + k - n;
        if (matches(block::SortedPart(notes_[static_cast<std::size_t>(i)]).Note)) {
            return i;
        }
    }
    return -1;
}

void NoteList::Replace(int i, NoteView note) {
    CheckIndex(i);
    note.CheckStamp();
    const char* block = arena_.Store(note);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowAboutToBeReplaced(l, i); });
    order_.MayChange(i);
    const char*& slot = notes_[static_cast<std::size_t>(i)];
    arena_.Retire(slot);
    slot = block;
    NotesGoStale();
    Changed(i, i);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowReplaced(l, i); });
    arena_.CompactIfWasteful(notes_);
}

void NoteList::ReserveOrder() {
    if (notes_.size() == notes_.capacity()) {
        notes_.reserve(std::max<std::size_t>(16, notes_.capacity() * 2));
    }
}

std::size_t NoteList::BytesHeld() const {
    return arena_.BytesHeld() + notes_.capacity() * sizeof(notes_[0]);
}

void NoteList::Reserve(std::size_t n) {
    notes_.reserve(n);
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    AppendNote(Note, Comment, URL, Priority);
    if (Refresh) {
        RefreshNotes({-1});
    }
}

void NoteList::AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                          TNotePriority Priority) {
    // The order gets its room first, so that nothing can fail once the note is stored.
    ReserveOrder();
    const char* block = arena_.Store(NoteView(Note, Comment, URL, Priority));
    const int at = Count();
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeInserted(l, at, at); });
    notes_.push_back(block);
    order_.Appended(at, [&] {
        return CompareNotes(block::SortedPart(notes_[static_cast<std::size_t>(at - 1)]),
                            block::SortedPart(block)) < 0;
    });
    Changed(at, at);
    views_.AppendedInRebuild(at);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsInserted(l, at, at); });
}

void NoteList::SwapNotes(int i, int j, bool Refresh) {
    Exchange(i, j);
    if (Refresh) {
        RefreshNotes({i, j});
    }
}

void NoteList::Exchange(int i, int j) {
    CheckIndex(i);
    CheckIndex(j);
    if (i == j) {
        return;
    }
    order_.Forget();
    if (!views_.On()) {
        views_.Untold();
        std::swap(notes_[static_cast<std::size_t>(i)], notes_[static_cast<std::size_t>(j)]);
        return;
    }
    // Told as moves, which a view can follow row by row: one for neighbours, two otherwise.
    const int lo = std::min(i, j);
    const int hi = std::max(i, j);
    MoveNote(lo, hi);
    if (hi - lo > 1) {
        MoveNote(hi - 1, lo);
    }
}

void NoteList::Delete(int i) {
    CheckIndex(i);
    const char* block = notes_[static_cast<std::size_t>(i)];
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeRemoved(l, i, i); });
    notes_.erase(notes_.begin() + i);
    arena_.Retire(block);
    NotesGoStale();
    order_.Removed(i);
    Changed(i - 1, i);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsRemoved(l, i, i); });
    arena_.CompactIfWasteful(notes_);
}

void NoteList::Clear() {
    views_.Reset(false, IRowView::Reset::Rebuilt);
    notes_.clear();
    arena_.Clear();
    NotesGoStale();
    order_.SetStrict();
    views_.Reset(true, IRowView::Reset::Rebuilt);
}

void NoteList::ShareNotes(const NoteList& source) {
    if (&source == this) {
        return;
    }
    Order order(source.notes_);
    const Rebuild rebuild(*this);
    arena_.Share(source.arena_);
    notes_.swap(order);
    NotesGoStale();
    order_ = source.order_;
    if (views_.Any()) {
        for (int i = 0; i < Count(); ++i) {
            views_.AppendedInRebuild(i);
        }
    }
}

void NoteList::Sort() {
    SortInto(nullptr);
}

void NoteList::Sort(std::vector<int>& from) {
    SortInto(&from);
}

void NoteList::SortInto(std::vector<int>* from) {
    lastSort_ = SortReport{};
    if (order_.Known() == OrderKnowledge::State::OneOutOfOrder && PlaceOutOfOrder(from)) {
        return;
    }
    if (order_.Known() != OrderKnowledge::State::Strict && notes_.size() >= 2) {
        // The views are told where each note came from.
        std::vector<int> told;
        SortAll(from == nullptr && views_.On() ? &told : from);
        return;
    }
    if (from != nullptr) {
        from->resize(notes_.size());
        std::iota(from->begin(), from->end(), 0);
    }
}

bool NoteList::PlaceOutOfOrder(std::vector<int>* from) {
    const int x = order_.OutOfOrder();
    const std::optional<int> place = PlaceAmongOthers(notes_, x, lastSort_.comparisons);
    if (!place) {
        return false;
    }
    const int to = *place;
    if (x != to) {
        MoveNote(x, to);
    }
    if (from != nullptr) {
        from->resize(notes_.size());
        for (int k = 0; k < Count(); ++k) {
            const int before = k < to ? k : k - 1;
            (*from)[static_cast<std::size_t>(k)] = k == to ? x : (before < x ? before : before + 1);
        }
    }
    order_.SetStrict();
    Changed(std::min(x, to), std::max(x, to));
    lastSort_.way = SortReport::Way::Placed;
    return true;
}

void NoteList::SortAll(std::vector<int>* from) {
    const SortedBlocks sorted(notes_, lastSort_);
    const std::size_t n = sorted.Size();
    if (from != nullptr) {
        from->resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            (*from)[k] = sorted.From(k);
        }
    }
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    for (std::size_t k = 0; k < n; ++k) {
        notes_[k] = sorted.Block(k);
    }
    if (sorted.Strict()) {
        order_.SetStrict();
    } else {
        order_.Forget();
    }
    Changed(0, Count() - 1);
    if (from != nullptr) {
        views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsReordered(l, *from); });
    }
}

void NoteList::Insert(int index, NoteView note) {
    if (index != Count()) {
        CheckIndex(index);
    }
    note.CheckStamp();
    ReserveOrder();
    const char* block = arena_.Store(note);
    views_.Tell(
        [&](IRowView& view, const NoteList& l) { view.RowsAboutToBeInserted(l, index, index); });
    notes_.insert(notes_.begin() + index, block);
    order_.Moved(-1, index);
    Changed(index, index);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsInserted(l, index, index); });
}

void NoteList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from != to) {
        order_.Moved(from, to);
        MoveNote(from, to);
        Changed(std::min(from, to), std::max(from, to));
    }
}

void NoteList::MoveNote(int from, int to) {
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowAboutToBeMoved(l, from, to); });
    const auto at = [this](int i) { return notes_.begin() + i; };
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else {
        std::rotate(at(to), at(from), at(from + 1));
    }
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowMoved(l, from, to); });
}

void NoteList::Reorder(const std::vector<int>& from, bool backwards) {
    // Anything but a reordering of these very notes would lose some and hold others twice.
    if (from.size() != notes_.size()) {
        throw std::invalid_argument("The reordering does not fit the note list");
    }
    std::vector<bool> seen(from.size());
    for (const int i : from) {
        CheckIndex(i);
        if (seen[static_cast<std::size_t>(i)]) {
            throw std::invalid_argument("The reordering does not fit the note list");
        }
        seen[static_cast<std::size_t>(i)] = true;
    }
    order_.Forget();
    const Order before(notes_);
    // The views hear the forward form: note k came from told[k].
    std::vector<int> inverse;
    if (backwards && views_.On()) {
        inverse.resize(from.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
            inverse[static_cast<std::size_t>(from[k])] = static_cast<int>(k);
        }
    }
    const std::vector<int>& told = backwards ? inverse : from;
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto i = static_cast<std::size_t>(from[k]);
        if (backwards) {
            notes_[i] = before[k];
        } else {
            notes_[k] = before[i];
        }
    }
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsReordered(l, told); });
}

void NoteList::RefreshNotes(const std::vector<int>& Rows) {
    if (Rows.size() == 1 && Rows[0] == -1) {
        views_.Reset(false, IRowView::Reset::Refreshed);
        views_.Reset(true, IRowView::Reset::Refreshed);
        return;
    }
    // Every row is checked first so that a bad index leaves the view untouched.
    for (int i : Rows) {
        CheckIndex(i);
    }
    for (int i : Rows) {
        views_.Tell([&](IRowView& view, const NoteList& l) { view.RowChanged(l, i); });
    }
}

}  // namespace tarvik
