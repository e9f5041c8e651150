/*
 * Holds a permutation of the note list in a compact form and answers index lookups in both
 * directions. The form is one move plus a few puts, runs of consecutive old indexes, or a plain
 * index array. The lookups and From test known_ first, then a non-empty plain_, then runs_; both
 * vectors empty means nothing moved. RowsMoved adds a direction, swapping the two lookups when
 * backwards; it keeps only a pointer, so the order it was built from must outlive it.
 */
#include "core/Reordering.h"

#include <algorithm>
#include <utility>

namespace tarvik {

// Counted first, so a shuffled million notes cost one copy of `from` rather than a million runs
// pushed and then thrown away.
Reordering::Reordering(std::vector<int> from) : size_(static_cast<int>(from.size())) {
    std::size_t runs = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
        runs += k == 0 || from[k] != from[k - 1] + 1 ? 1 : 0;
    }
    // Testing runs == 0 first keeps front() from being called on an empty vector. size_ is already
    // set, so From can still write out the unchanged order.
    if (runs <= 1 && (runs == 0 || from.front() == 0)) {
        return;  // every note kept its place
    }
    // A run costs two indexes, a note in the plain form one.
    if (runs * 2 >= from.size()) {
        plain_ = std::move(from);
        return;
    }
    // {3,4,5,0,1,2} has 2 runs, and 4 < 6, so it is kept as {3,3},{0,3}; {1,0,2} has 3 runs and
    // stays plain.
    runs_.reserve(runs);
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (k > 0 && from[k] == from[k - 1] + 1) {
            ++runs_.back().length;
        } else {
            runs_.push_back({from[k], 1});
        }
    }
}

Reordering::Reordering(int size, int from, int to, std::vector<Put> puts, TieInsert ties)
    : known_(true), size_(size), from_(from), to_(to), puts_(std::move(puts)), ties_(ties) {}

bool Reordering::Empty() const {
    return known_ ? from_ == to_ && puts_.empty() : runs_.empty() && plain_.empty();
}

int Reordering::Moved(int oldIndex) const {
    return MovedIndex(oldIndex, from_, to_);
}

// The move taken back is the note at `to` taken to `from`.
int Reordering::Unmoved(int newIndex) const {
    return MovedIndex(newIndex, to_, from_);
}

int Reordering::NewIndexOf(int oldIndex) const {
    if (known_) {
        const int moved = Moved(oldIndex);
        // A put names positions as they are after the move, so the moved index is compared. puts_
        // is ordered by `to`, not `from`, hence the scan.
        for (const Put& p : puts_) {
            if (p.from == moved) {
                return p.to;
            }
        }
        return moved;
    }
    if (!plain_.empty()) {
        const auto at = std::find(plain_.begin(), plain_.end(), oldIndex);
        return at == plain_.end() ? oldIndex : static_cast<int>(at - plain_.begin());
    }
    // `at` is the new index where the current run starts: with runs {3,3},{0,3}, old index 1 is
    // found in the second run and gives 3 + 1 = 4.
    int at = 0;
    for (const Run& run : runs_) {
        if (oldIndex >= run.from && oldIndex < run.from + run.length) {
            return at + (oldIndex - run.from);
        }
        at += run.length;
    }
    return oldIndex;
}

int Reordering::OldIndexOf(int newIndex) const {
    if (known_) {
        // Undoes the steps in reverse, the put before the move. The binary search relies on puts_
        // increasing in `to`. For a move from 1 to 3 without puts, new index 3 gives 1 and new
        // index 1 gives 2.
        const auto put = std::lower_bound(puts_.begin(), puts_.end(), newIndex,
                                          [](const Put& p, int i) { return p.to < i; });
        return Unmoved(put != puts_.end() && put->to == newIndex ? put->from : newIndex);
    }
    if (!plain_.empty()) {
        return newIndex >= 0 && static_cast<std::size_t>(newIndex) < plain_.size()
                   ? plain_[static_cast<std::size_t>(newIndex)]
                   : newIndex;
    }
    int at = 0;
    for (const Run& run : runs_) {
        if (newIndex < at + run.length) {
            return run.from + (newIndex - at);
        }
        at += run.length;
    }
    return newIndex;
}

bool Reordering::OnlyMoves(int index) const {
    if (known_) {
        return puts_.empty() && (from_ == to_ || from_ == index);
    }
    // The others in their order, the one note anywhere among them.
    int expected = 0;
    const std::vector<int> from = From();
    for (const int k : from) {
        if (k == index) {
            continue;
        }
        // Steps over the moved note's own number: for index 1 and {0,2,3,1}, `expected` goes 0, 2,
        // 3 and the order passes.
        expected += expected == index ? 1 : 0;
        if (k != expected) {
            return false;
        }
        ++expected;
    }
    return true;
}

std::vector<int> Reordering::From() const {
    if (known_) {
        std::vector<int> from(static_cast<std::size_t>(size_));
        for (int k = 0; k < size_; ++k) {
            from[static_cast<std::size_t>(k)] = Unmoved(k);
        }
        // Each put reads the order the move left, not slots already overwritten, so the puts
        // {2,4},{4,2} exchange two notes correctly.
        for (const Put& p : puts_) {
            from[static_cast<std::size_t>(p.to)] = Unmoved(p.from);
        }
        return from;
    }
    if (!plain_.empty()) {
        return plain_;
    }
    std::vector<int> from;
    if (runs_.empty()) {
        for (int k = 0; k < size_; ++k) {
            from.push_back(k);
        }
    }
    for (const Run& run : runs_) {
        for (std::int32_t k = 0; k < run.length; ++k) {
            from.push_back(run.from + k);
        }
    }
    return from;
}

std::size_t Reordering::Bytes() const {
    return runs_.capacity() * sizeof(Run) + plain_.capacity() * sizeof(int) +
           puts_.capacity() * sizeof(Put) + sortedTies_.Bytes();
}

int RowsMoved::NewRowOf(int oldRow) const {
    if (order_ != nullptr) {
        return backwards_ ? order_->OldIndexOf(oldRow) : order_->NewIndexOf(oldRow);
    }
    if (backwards_) {
        return (*from_)[static_cast<std::size_t>(oldRow)];
    }
    // The row must occur in *from_; otherwise the result is the list's length.
    const auto at = std::find(from_->begin(), from_->end(), oldRow);
    return static_cast<int>(at - from_->begin());
}

std::vector<int> RowsMoved::From() const {
    std::vector<int> forward = order_ != nullptr ? order_->From() : *from_;
    if (!backwards_) {
        return forward;
    }
    // Inverts the permutation, which needs each index to occur exactly once: {2,0,1} becomes
    // {1,2,0}.
    std::vector<int> from(forward.size());
    for (std::size_t k = 0; k < forward.size(); ++k) {
        from[static_cast<std::size_t>(forward[k])] = static_cast<int>(k);
    }
    return from;
}

}  // namespace tarvik
