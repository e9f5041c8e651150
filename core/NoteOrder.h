#pragma once

#include <span>

#include "core/Checked.h"

namespace tarvik {

// What the note list knows of its order, so that a sort whose result is certain does not run the
// full steps. Every change of the list must tell it what the change did, or Sort would trust an
// order that no longer holds and silently do nothing; checked builds verify it after each change.
class OrderKnowledge {
public:
    enum class State {
        Unknown,
        // Every note compares less than the next.
        Strict,
        // The notes other than the one at OutOfOrder() are strictly increasing.
        OneOutOfOrder,
    };
    State Known() const { return state_; }
    int OutOfOrder() const { return outOfOrder_; }

    // The list is empty, or was found strictly increasing.
    void SetStrict() { state_ = State::Strict; }
    // The list was reordered some other way.
    void Forget() { state_ = State::Unknown; }
    // A note was appended at `at`; `followsInOrder()` says whether it compares greater than the
    // note before it, and is asked only when the answer matters.
    template <typename Follows>
    void Appended(int at, const Follows& followsInOrder) {
        if (state_ != State::Strict) {
            state_ = State::Unknown;
        } else if (at >= 1 && !followsInOrder()) {
            OneAt(at);
        }
    }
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

    State state_ = State::Strict;
    int outOfOrder_ = -1;
};

}  // namespace tarvik
