#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/Checked.h"

namespace tarvik {

// One bit per note of a sorted order: whether the note compares equal to the one before it.
// Bits past the end read as clear, so a strictly increasing order needs none stored.
class TieBits {
public:
    bool Get(std::size_t i) const {
        return i / 64 < words_.size() && ((words_[i / 64] >> (i % 64)) & 1) != 0;
    }
    void Set(std::size_t i);
    void Reset(std::size_t i);
    // Takes bit i out; the bits after it move down by one.
    void Erase(std::size_t i);
    // Puts a bit in at i; the bits from i on move up by one.
    void Insert(std::size_t i, bool bit);
    bool Any() const { return set_ != 0; }
    std::size_t Bytes() const { return words_.capacity() * sizeof(std::uint64_t); }
    // The bits as stored, 64 to a word from bit 0 on; the words past them read as clear.
    std::span<const std::uint64_t> Words() const { return words_; }
    // Calls f(i) for each bit i that is set, in increasing order.
    template <class F>
    void ForEachSet(const F& f) const {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
                f(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
            }
        }
    }
    void Clear() {
        words_.clear();
        set_ = 0;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t set_ = 0;
};

// What the note list knows of its order, so that a sort whose result is certain does not run the
// full steps. Every change of the list must tell it what the change did, or Sort would trust an
// order that no longer holds and silently do nothing; checked builds verify it after each change.
class OrderKnowledge {
public:
    enum class State {
        Unknown,
        // Every note compares less than the next.
        Strict,
        // Every note compares less than the next or equal to it; Ties() says which are equal.
        Sorted,
        // The notes other than the one at OutOfOrder() are sorted, strictly unless Ties() has a
        // bit set; the bits count those others only.
        OneOutOfOrder,
    };
    State Known() const {
        return state_ == State::Strict && ties_.Any() ? State::Sorted : state_;
    }
    int OutOfOrder() const { return outOfOrder_; }
    const TieBits& Ties() const { return ties_; }

    // The list is empty, or was found strictly increasing.
    void SetStrict() {
        state_ = State::Strict;
        ties_.Clear();
    }
    // The list was found sorted, with equal neighbours where `ties` says.
    void SetSorted(TieBits ties) {
        state_ = State::Strict;
        ties_ = std::move(ties);
    }
    // The list was reordered some other way.
    void Forget() {
        state_ = State::Unknown;
        ties_.Clear();
    }
    // A note was appended at `at`; `compareWithLast()` compares the note before it with it, and
    // is asked only when the answer matters.
    template <typename Compare>
    void Appended(int at, const Compare& compareWithLast) {
        if (state_ != State::Strict) {
            Forget();
        } else if (at >= 1) {
            const int c = compareWithLast();
            if (c > 0) {
                OneAt(at);
            } else if (c == 0) {
                ties_.Set(static_cast<std::size_t>(at));
            }
        }
    }
    // A sort of a known order that moved the note at `from` (-1: none) and put a tie bit in at
    // `tieAt` (-1: none) was done again, or taken back: the list is as that sort left it, or as
    // it found it.
    void Resorted(int from, std::int64_t tieAt, bool tie);
    void Unsorted(int from, std::int64_t tieAt);
    // Note i is about to be replaced by any note.
    void MayChange(int i);
    // Note i was taken out; the ones behind it moved up.
    void Removed(int i);
    // A note was put in at `to`, taken from `from` (-1: a new one); the others keep their order.
    void Moved(int from, int to);

    // Checked builds: aborts unless `blocks`, the list's notes, are as known. Lists of a few
    // thousand notes are checked whole; longer ones around first..last, what the change touched
    // (whatever was known before the change was checked the same way).
#if TARVIK_CHECKED
    void Check(std::span<const char* const> blocks, int first, int last) const;
#else
    void Check(std::span<const char* const> /*blocks*/, int /*first*/, int /*last*/) const {}
#endif

private:
    void OneAt(int i) {
        state_ = State::OneOutOfOrder;
        outOfOrder_ = i;
    }
    // Note i of a sorted order is taken out of it.
    void DropTie(int i);

    // Strict stands for Sorted too: Known() tells them apart by the ties.
    State state_ = State::Strict;
    int outOfOrder_ = -1;
    TieBits ties_;
};

}  // namespace tarvik
