/*
 * Keeps undo steps in one line within a byte limit; done_ and clean_ are positions between steps,
 * so position n means the first n steps are applied.
 */
#include "document/UndoHistory.h"

#include <utility>

namespace tarvik {

void UndoHistory::Record(std::unique_ptr<UndoStep> step) {
    while (steps_.size() > done_) {
        bytes_ -= steps_.back()->Bytes();
        steps_.pop_back();
    }
    if (clean_ && *clean_ > done_) {
        clean_.reset();  // the file's state was among the steps just dropped
    }
    // Taken before the move, which leaves `step` null.
    const std::size_t bytes = step->Bytes();
    steps_.push_back(std::move(step));
    bytes_ += bytes;
    ++done_;
    while (bytes_ > limit_ && steps_.size() > 1) {
        DropOldest();
    }
}

void UndoHistory::DropOldest() {
    bytes_ -= steps_.front()->Bytes();
    steps_.pop_front();
    --done_;
    if (clean_) {
        // Position 0 lies before the oldest step, so once that step is gone no replay can reach
        // it.
        if (*clean_ == 0) {
            clean_.reset();
        } else {
            --*clean_;
        }
    }
}

bool UndoHistory::ReplayToClean(NoteList& notes, INotesView& view) const {
    if (!clean_) {
        return false;
    }
    // At most one loop runs: with done_ 5 and clean_ 3, this undoes steps_[4], then steps_[3].
    for (std::size_t k = done_; k > *clean_; --k) {
        steps_[k - 1]->Undo(notes, view);
    }
    for (std::size_t k = done_; k < *clean_; ++k) {
        steps_[k]->Redo(notes, view);
    }
    return true;
}

void UndoHistory::Clear(bool clean) {
    steps_.clear();
    steps_.shrink_to_fit();
    done_ = 0;
    bytes_ = 0;
    clean_ = clean ? std::optional<std::size_t>(0) : std::nullopt;
}

}  // namespace tarvik
