#include "core/NoteOrder.h"

#include <algorithm>
#include <cstddef>

#include "core/NoteBlock.h"

namespace tarvik {

void OrderKnowledge::MayChange(int i) {
    if (state_ == State::Strict) {
        OneAt(i);
    } else if (state_ == State::OneOutOfOrder && outOfOrder_ != i) {
        state_ = State::Unknown;
    }
}

// Taking one note out of a strictly increasing list leaves it strictly increasing.
void OrderKnowledge::Removed(int i) {
    if (state_ != State::OneOutOfOrder) {
        return;
    }
    if (i == outOfOrder_) {
        state_ = State::Strict;
    } else if (i < outOfOrder_) {
        --outOfOrder_;
    }
}

void OrderKnowledge::Moved(int from, int to) {
    if (state_ == State::Strict || (state_ == State::OneOutOfOrder && outOfOrder_ == from)) {
        OneAt(to);
    } else {
        state_ = State::Unknown;
    }
}

#if TARVIK_CHECKED
void OrderKnowledge::Check(std::span<const char* const> blocks, int first, int last) const {
    if (state_ == State::Unknown) {
        return;
    }
    const int n = static_cast<int>(blocks.size());
    const int skip = state_ == State::OneOutOfOrder ? outOfOrder_ : -1;
    if (state_ == State::OneOutOfOrder && (skip < 0 || skip >= n)) {
        CheckFailed("the note out of order lies outside the note list");
    }
    // Consecutive notes from..to, the one out of order passed over, must increase strictly.
    const auto checkRange = [&](int from, int to) {
        from = std::max(0, from);
        to = std::min(n - 1, to);
        const char* previous = nullptr;
        for (int k = from; k <= to; ++k) {
            if (k == skip) {
                continue;
            }
            const char* now = blocks[static_cast<std::size_t>(k)];
            if (previous != nullptr &&
                CompareNotes(block::SortedPart(previous), block::SortedPart(now)) >= 0) {
                CheckFailed("a note list known to be strictly increasing is not");
            }
            previous = now;
        }
    };
    constexpr int kCheckedWhole = 4096;
    if (n <= kCheckedWhole) {
        checkRange(0, n - 1);
        return;
    }
    checkRange(first - 2, last + 2);
    if (skip >= 0) {
        checkRange(skip - 2, skip + 2);
    }
}
#endif

}  // namespace tarvik
