/*
 * Tracks whether the list is sorted, sorted but for one note, or in unknown order, and follows
 * that through each change without comparing notes again. Bit i of the ties says that note i
 * compares equal to the one before it. The bits count only the notes in order, so a note out of
 * order has no bit, and indexes past it are one lower there. A change that would leave a second
 * note out of place gives the knowledge up.
 */
#include "core/NoteOrder.h"

#include <algorithm>
#include <cstddef>

#include "core/NoteBlock.h"

namespace tarvik {

void TieBits::Set(std::size_t i) {
    if (i / 64 >= words_.size()) {
        words_.resize(i / 64 + 1);
    }
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    set_ += (words_[i / 64] & bit) == 0 ? 1 : 0;
    words_[i / 64] |= bit;
}

void TieBits::Reset(std::size_t i) {
    if (Get(i)) {
        words_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        --set_;
    }
}

// Takes bit i out and moves every later bit down one place. Erasing bit 2 of 1101 (binary) keeps
// the low 01 and brings bit 3 down, giving 101. Bits past the last word count as unset, so there
// is nothing to move there.
void TieBits::Erase(std::size_t i) {
    const std::size_t w = i / 64;
    if (w >= words_.size()) {
        return;
    }
    set_ -= Get(i) ? 1 : 0;
    const std::uint64_t below = (std::uint64_t{1} << (i % 64)) - 1;
    std::uint64_t& first = words_[w];
    first = (first & below) | ((first >> 1) & ~below);
    for (std::size_t k = w + 1; k < words_.size(); ++k) {
        words_[k - 1] |= (words_[k] & 1) << 63;
        words_[k] >>= 1;
    }
}

void TieBits::Insert(std::size_t i, bool bit) {
    const std::size_t w = i / 64;
    if (w >= words_.size()) {
        if (bit) {
            Set(i);
        }
        return;
    }
    // The shift below would push a set top bit out of the last word, so a word is added to catch
    // it.
    if ((words_.back() >> 63) != 0) {
        words_.push_back(0);
    }
    // From the top word down, so that each takes bit 63 of its lower neighbour before that one is
    // shifted.
    for (std::size_t k = words_.size() - 1; k > w; --k) {
        words_[k] = (words_[k] << 1) | (words_[k - 1] >> 63);
    }
    const std::uint64_t below = (std::uint64_t{1} << (i % 64)) - 1;
    std::uint64_t& first = words_[w];
    first = (first & below) | ((first & ~below) << 1);
    if (bit) {
        first |= std::uint64_t{1} << (i % 64);
        ++set_;
    }
}

// The notes on either side of note i become neighbours, equal only when both equalled it.
void OrderKnowledge::DropTie(int i) {
    const auto at = static_cast<std::size_t>(i);
    const bool equalAround = at >= 1 && ties_.Get(at) && ties_.Get(at + 1);
    ties_.Erase(at);
    // After the erase, bit i is the old bit i + 1, which compared the next note with the one now
    // gone.
    if (!equalAround) {
        ties_.Reset(at);
    }
}

void OrderKnowledge::MayChange(int i) {
    if (state_ == State::Strict) {
        DropTie(i);
        // The note may no longer fit its place, so it becomes the one out of order; its tie had to
        // go first.
        OneAt(i);
    } else if (state_ == State::OneOutOfOrder && outOfOrder_ != i) {
        Forget();
    }
}

// Taking one note out of a sorted list leaves it sorted.
void OrderKnowledge::Removed(int i) {
    if (state_ == State::Strict) {
        DropTie(i);
    } else if (state_ == State::OneOutOfOrder) {
        if (i == outOfOrder_) {
            state_ = State::Strict;
        } else if (i < outOfOrder_) {
            DropTie(i);
            --outOfOrder_;
        } else {
            // Past the note out of order, note i is number i - 1 among the notes in order.
            DropTie(i - 1);
        }
    }
}

// A negative `from` stands for a note that had no place before, so there is no tie to drop.
void OrderKnowledge::Moved(int from, int to) {
    if (state_ == State::Strict) {
        if (from >= 0) {
            DropTie(from);
        }
        OneAt(to);
    } else if (state_ == State::OneOutOfOrder && outOfOrder_ == from) {
        OneAt(to);
    } else {
        Forget();
    }
}

void OrderKnowledge::Resorted(int from, std::int64_t tieAt, bool tie) {
    if (from < 0) {
        if (state_ != State::Strict) {
            Forget();
        }
        return;
    }
    if (state_ != State::OneOutOfOrder || outOfOrder_ != from) {
        Forget();
        return;
    }
    if (tieAt >= 0) {
        ties_.Insert(static_cast<std::size_t>(tieAt), tie);
    }
    state_ = State::Strict;
    outOfOrder_ = -1;
}

// Undoes Resorted: erasing the bit it inserted at the same `tieAt` moves the later ties back to
// where they were.
void OrderKnowledge::Unsorted(int from, std::int64_t tieAt) {
    if (state_ != State::Strict) {
        Forget();
        return;
    }
    if (from < 0) {
        return;
    }
    if (tieAt >= 0) {
        ties_.Erase(static_cast<std::size_t>(tieAt));
    }
    OneAt(from);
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
    // Consecutive notes from..to, the one out of order passed over, must not decrease, and must
    // compare equal exactly where the ties say (counted among the notes in order).
    const auto checkRange = [&](int from, int to) {
        from = std::max(0, from);
        to = std::min(n - 1, to);
        const char* previous = nullptr;
        for (int k = from; k <= to; ++k) {
            if (k == skip) {
                continue;
            }
            const char* now = blocks[static_cast<std::size_t>(k)];
            const int ordered = skip >= 0 && k > skip ? k - 1 : k;
            if (previous != nullptr) {
                const int c = CompareNotes(block::SortedPart(previous), block::SortedPart(now));
                if (c > 0 || (c == 0) != ties_.Get(static_cast<std::size_t>(ordered))) {
                    CheckFailed("a note list known to be strictly increasing is not");
                }
            }
            previous = now;
        }
    };
    constexpr int kCheckedWhole = 4096;
    if (n <= kCheckedWhole) {
        checkRange(0, n - 1);
        return;
    }
    // Two notes either side, since the nearest neighbour may be the one passed over.
    checkRange(first - 2, last + 2);
    if (skip >= 0) {
        checkRange(skip - 2, skip + 2);
    }
}
#endif

}  // namespace tarvik
