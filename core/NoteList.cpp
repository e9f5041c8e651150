#include "core/NoteList.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace tarvik {

namespace {

// Blocks grow with the list so that a short list stays small and a long one needs few blocks.
constexpr std::size_t kFirstBlock = 16;
constexpr std::size_t kLargestBlock = 16384;

}  // namespace

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

NoteList::~NoteList() {
    Clear();
}

TNote& NoteList::Item(int i) {
    CheckIndex(i);
    return *notes_[i];
}

const TNote& NoteList::Item(int i) const {
    CheckIndex(i);
    return *notes_[i];
}

TNote* NoteList::TakeSlot() {
    // The order gets its room first, so that nothing can fail once the note is built.
    if (notes_.size() == notes_.capacity()) {
        notes_.reserve(std::max(kFirstBlock, notes_.capacity() * 2));
    }
    if (!freeSlots_.empty()) {
        TNote* slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    if (blocks_.empty() || usedInLast_ == blocks_.back().capacity) {
        std::size_t held = 0;
        for (const Block& b : blocks_) {
            held += b.capacity;
        }
        const std::size_t capacity = std::clamp(held, kFirstBlock, kLargestBlock);
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back({std::allocator<TNote>().allocate(capacity), capacity});
        usedInLast_ = 0;
    }
    return blocks_.back().room + usedInLast_++;
}

// Hands back a slot from TakeSlot whose note could not be built.
void NoteList::Release(TNote* slot) {
    if (!blocks_.empty() && slot == blocks_.back().room + usedInLast_ - 1) {
        --usedInLast_;
    } else {
        freeSlots_.push_back(slot);
    }
}

void NoteList::Reserve(std::size_t n) {
    notes_.reserve(n);
    const std::size_t room =
        freeSlots_.size() + (blocks_.empty() ? 0 : blocks_.back().capacity - usedInLast_);
    if (n <= notes_.size() + room) {
        return;
    }
    // The tail of the current block stays unused; one block takes the rest.
    const std::size_t capacity = n - notes_.size();
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back({std::allocator<TNote>().allocate(capacity), capacity});
    usedInLast_ = 0;
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    TNote* slot = TakeSlot();
    // Moving strings cannot fail, and the order already has room.
    notes_.push_back(::new (slot)
                         TNote{std::move(Note), std::move(Comment), std::move(URL), Priority});
    if (Refresh) {
        RefreshNotes({-1});
    }
}

void NoteList::AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                          TNotePriority Priority) {
    TNote* slot = TakeSlot();
    try {
        ::new (slot) TNote{std::string(Note), std::string(Comment), std::string(URL), Priority};
    } catch (...) {
        Release(slot);
        throw;
    }
    notes_.push_back(slot);
}

void NoteList::SwapNotes(int I, int J, bool Refresh) {
    Exchange(I, J);
    if (Refresh) {
        RefreshNotes({I, J});
    }
}

void NoteList::Exchange(int I, int J) {
    CheckIndex(I);
    CheckIndex(J);
    std::swap(notes_[I], notes_[J]);
}

void NoteList::Delete(int i) {
    CheckIndex(i);
    // Room first, so that nothing can fail once the note is gone; doubled, because an exact
    // reserve would copy the whole list of free slots on every delete.
    if (freeSlots_.size() == freeSlots_.capacity()) {
        freeSlots_.reserve(std::max<std::size_t>(16, freeSlots_.capacity() * 2));
    }
    TNote* note = notes_[i];
    notes_.erase(notes_.begin() + i);
    std::destroy_at(note);
    freeSlots_.push_back(note);
}

void NoteList::Clear() {
    for (TNote* note : notes_) {
        std::destroy_at(note);
    }
    notes_.clear();
    FreeBlocks();
}

void NoteList::FreeBlocks() {
    for (const Block& b : blocks_) {
        std::allocator<TNote>().deallocate(b.room, b.capacity);
    }
    blocks_.clear();
    freeSlots_.clear();
    usedInLast_ = 0;
}

// Hoare's partition with the middle note as pivot; the order it leaves equal notes in is part of
// the program's visible behaviour, so the steps must stay exactly these. The two parts left after
// a partition are disjoint and each is sorted by its own contents alone, so handling them in any
// order gives the same result: the smaller part is sorted first and the larger waits on an
// explicit stack, which keeps memory at O(log n) whatever the input.
template <class OnExchange>
void NoteList::SortBy(OnExchange onExchange) {
    struct Range {
        int first;
        int last;
    };
    if (notes_.size() < 2) {
        return;
    }
    std::vector<Range> waiting;
    Range r{0, Count() - 1};
    for (;;) {
        int i = r.first;
        int j = r.last;
        const TNote* pivot = notes_[r.first + (r.last - r.first) / 2];
        do {
            while (CompareNotes(*notes_[i], *pivot) < 0) {
                ++i;
            }
            while (CompareNotes(*notes_[j], *pivot) > 0) {
                --j;
            }
            if (i <= j) {
                std::swap(notes_[i], notes_[j]);
                onExchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);

        const bool hasLeft = r.first < j;
        const bool hasRight = i < r.last;
        const Range left{r.first, j};
        const Range right{i, r.last};
        if (hasLeft && hasRight) {
            const bool leftSmaller = (j - r.first) <= (r.last - i);
            waiting.push_back(leftSmaller ? right : left);
            r = leftSmaller ? left : right;
        } else if (hasLeft) {
            r = left;
        } else if (hasRight) {
            r = right;
        } else if (!waiting.empty()) {
            r = waiting.back();
            waiting.pop_back();
        } else {
            return;
        }
    }
}

void NoteList::Sort() {
    SortBy([](int, int) {});
}

void NoteList::Sort(std::vector<int>& from) {
    from.resize(notes_.size());
    for (std::size_t k = 0; k < from.size(); ++k) {
        from[k] = static_cast<int>(k);
    }
    SortBy([&from](int i, int j) { std::swap(from[i], from[j]); });
}

void NoteList::Insert(int index, TNote note) {
    if (index != Count()) {
        CheckIndex(index);
    }
    TNote* slot = TakeSlot();
    ::new (slot) TNote(std::move(note));
    notes_.insert(notes_.begin() + index, slot);
}

void NoteList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    const auto at = [this](int i) { return notes_.begin() + i; };
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else if (to < from) {
        std::rotate(at(to), at(from), at(from + 1));
    }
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
    const std::vector<TNote*> before(notes_);
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto i = static_cast<std::size_t>(from[k]);
        if (backwards) {
            notes_[i] = before[k];
        } else {
            notes_[k] = before[i];
        }
    }
}

void NoteList::RefreshNotes(const std::vector<int>& Rows) {
    if (Rows.size() == 1 && Rows[0] == -1) {
        if (view_ == nullptr) {
            return;
        }
        view_->BeginRebuild();
        view_->ClearRows();
        for (const auto& note : notes_) {
            view_->AppendRow(note->Note);
        }
        view_->EndRebuild();
        return;
    }
    // Every row is checked first so that a bad index leaves the view untouched.
    for (int i : Rows) {
        CheckIndex(i);
    }
    if (view_ == nullptr) {
        return;
    }
    for (int i : Rows) {
        view_->ReplaceRow(i, notes_[i]->Note);
    }
}

}  // namespace tarvik
