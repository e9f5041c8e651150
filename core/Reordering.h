#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/NoteOrder.h"

namespace tarvik {

// A reordering of the whole note list: note k of the new order is note From()[k] of the old one.
// A sort of an order the list knew (sorted, or sorted but for one note) moves that one note to
// its place and exchanges a few equal notes, and is kept as just that, whatever the list's
// length. Any other reordering is kept as from[] in runs of neighbours that kept their order, or
// plainly where runs would not save.
class Reordering {
public:
    // After the move, the note then at `from` is put at `to`.
    struct Put {
        std::int32_t to;
        std::int32_t from;
    };
    // What a sort of a known order knew of the order it left: the bits of equal neighbours it
    // was given, with one put in at `at`.
    struct TieInsert {
        std::int64_t at = -1;  // -1: none put in
        bool tie = false;
    };

    Reordering() = default;  // nothing moved
    explicit Reordering(std::vector<int> from);
    // In a list of `size` notes, the one at `from` taken to `to` (the others keeping their
    // order; -1 for both: none), then `puts`, in increasing order of their `to`.
    Reordering(int size, int from, int to, std::vector<Put> puts, TieInsert ties);

    // Where the note at `index` stands once the note at `from` is taken to `to`, the others
    // keeping their order.
    static int MovedIndex(int index, int from, int to) {
        if (index == from) {
            return to;
        }
        if (from < to && index > from && index <= to) {
            return index - 1;
        }
        return from > to && index >= to && index < from ? index + 1 : index;
    }

    // True when no note changed its place.
    bool Empty() const;
    // The length of the list it reorders.
    int Size() const { return size_; }
    // Where the note that stood at `oldIndex` went, and where the one now at `newIndex` stood.
    int NewIndexOf(int oldIndex) const;
    int OldIndexOf(int newIndex) const;
    // True when it only took the note at `index` to another place.
    bool OnlyMoves(int index) const;
    // from[] in full, a pass over the whole list.
    std::vector<int> From() const;
    std::size_t Bytes() const;

    // The form a sort of a known order leaves.
    bool Known() const { return known_; }
    int MovedFrom() const { return from_; }
    int MovedTo() const { return to_; }
    const std::vector<Put>& Puts() const { return puts_; }
    const TieInsert& Ties() const { return ties_; }
    // The plain form of any other, or nothing where runs keep it.
    const std::vector<int>& Plain() const { return plain_; }
    // A full sort's reordering knows the order it leaves: sorted, equal neighbours where `ties`
    // says; its replay leaves the list knowing that too.
    void LeavesSorted(TieBits ties) {
        leavesSorted_ = true;
        sortedTies_ = std::move(ties);
    }
    bool LeavesSorted() const { return leavesSorted_; }
    const TieBits& SortedTies() const { return sortedTies_; }

private:
    int Moved(int oldIndex) const;
    int Unmoved(int newIndex) const;

    struct Run {
        std::int32_t from;
        std::int32_t length;
    };
    std::vector<Run> runs_;
    std::vector<int> plain_;  // used instead of runs_ when runs would not save
    bool leavesSorted_ = false;
    TieBits sortedTies_;

    bool known_ = false;
    int size_ = 0;
    int from_ = -1;
    int to_ = -1;
    std::vector<Put> puts_;
    TieInsert ties_;
};

// Where a reorder took the rows, as the list's views hear of it: a reordering applied as it is,
// or backwards, putting the list back in the order before it.
class RowsMoved {
public:
    RowsMoved(const Reordering& order, bool backwards) : order_(&order), backwards_(backwards) {}
    // Note k of the new order was note from[k] of the old one, or with `backwards` the reverse.
    RowsMoved(const std::vector<int>& from, bool backwards) : from_(&from), backwards_(backwards) {}

    // Where the note at `oldRow` went.
    int NewRowOf(int oldRow) const;
    // Note k of the new order stood at From()[k]: a pass over the whole list.
    std::vector<int> From() const;

private:
    const Reordering* order_ = nullptr;
    const std::vector<int>* from_ = nullptr;
    bool backwards_ = false;
};

}  // namespace tarvik
