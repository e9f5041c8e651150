#include "core/NoteList.h"

#include <utility>

namespace tarvik {

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

TNote& NoteList::Item(int i) {
    CheckIndex(i);
    return *notes_[i];
}

const TNote& NoteList::Item(int i) const {
    CheckIndex(i);
    return *notes_[i];
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    notes_.push_back(std::make_unique<TNote>(
        TNote{std::move(Note), std::move(Comment), std::move(URL), Priority}));
    if (Refresh) {
        RefreshNotes({-1});
    }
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
    notes_.erase(notes_.begin() + i);
}

void NoteList::Clear() {
    notes_.clear();
}

// Hoare's partition with the middle note as pivot; the order it leaves equal notes in is part of
// the program's visible behaviour, so the steps must stay exactly these. The two parts left after
// a partition are disjoint and each is sorted by its own contents alone, so handling them in any
// order gives the same result: the smaller part is sorted first and the larger waits on an
// explicit stack, which keeps memory at O(log n) whatever the input.
void NoteList::Sort() {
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
        const TNote* pivot = notes_[r.first + (r.last - r.first) / 2].get();
        do {
            while (CompareNotes(*notes_[i], *pivot) < 0) {
                ++i;
            }
            while (CompareNotes(*notes_[j], *pivot) > 0) {
                --j;
            }
            if (i <= j) {
                std::swap(notes_[i], notes_[j]);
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
