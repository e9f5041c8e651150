#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/NoteArena.h"
#include "core/NoteOrder.h"

namespace tarvik {

// How the last Sort put the notes in order, and what it cost.
struct SortReport {
    enum class Way {
        // The list was known to be strictly increasing: nothing moved.
        Unchanged,
        // Only one note was out of place among strictly increasing others, and it compared
        // unequal to its new neighbours: it was moved there.
        Placed,
        // The pivot steps ran to the end within their budget of comparisons.
        Steps,
        // The pivot steps ran out of comparisons; a stable sort from the order before finished.
        Stable,
    };
    Way way = Way::Unchanged;
    // Every comparison of two notes, the budgeted steps, any stable sort and the final check
    // for equal neighbours included.
    std::uint64_t comparisons = 0;
};

// The comparisons the pivot steps may take on n notes before a stable sort takes over.
std::uint64_t SortBudget(std::size_t n);

// The blocks of a list in the order Sort gives them: the program's quicksort steps with the
// middle note as pivot, exactly as they have always run, on each note's rank among the others;
// past their budget a stable sort from the order before.
class SortedBlocks {
public:
    // Counts every comparison in `report`, and says there which way decided.
    SortedBlocks(std::span<const char* const> blocks, SortReport& report);

    std::size_t Size() const { return size_; }
    const char* Block(std::size_t k) const { return slots_[k].block; }
    // Note k of the sorted order is note From(k) of the order before.
    int From(std::size_t k) const { return static_cast<int>(from_[k]); }
    // Every note compares less than the next.
    bool Strict() const { return strict_; }
    // Which notes compare equal to the one before them.
    const TieBits& Ties() const { return ties_; }

    // What the steps move: a note's rank and its index before the sort, and once they are done
    // the note's block.
    union Slot {
        std::uint64_t ranked;
        const char* block;
    };

private:
    std::size_t size_ = 0;
    // In huge pages once it is large: a million notes would otherwise spend a good part of the
    // sort on its page faults.
    Chunk room_;
    Slot* slots_ = nullptr;
    std::unique_ptr<std::uint32_t[]> from_;
    bool strict_ = true;
    TieBits ties_;
};

// A note for the steps: its rank in the high half, its index before the sort in the low one.
inline std::uint64_t RankedSlot(std::uint64_t rank, std::uint32_t at) {
    return (rank << 32) | at;
}
inline std::uint64_t RankOf(SortedBlocks::Slot s) {
    return s.ranked >> 32;
}
inline std::uint32_t IndexOf(SortedBlocks::Slot s) {
    return static_cast<std::uint32_t>(s.ranked);
}

// What is known of the ranks handed to RankSteps. Sorted: they do not decrease. OneOff: they do
// not decrease but for the one at `odd`. Either promises too that they hold every value from the
// least to the greatest.
struct RankShape {
    enum class Kind : std::uint8_t { Unknown, Sorted, OneOff };
    Kind kind = Kind::Unknown;
    std::ptrdiff_t odd = -1;
};

// The pivot steps, exactly as SortedBlocks runs them, on notes already ranked (equal notes share
// a rank, unequal ones are ranked as they compare): each comparison is counted in `count`, and
// the steps give up, leaving `a` in no useful order, once `count` reaches `budget`. Says whether
// they finished. Where the shape is known, the steps pass over what they would only compare,
// which changes neither the order they leave nor the count.
bool RankSteps(std::span<SortedBlocks::Slot> a, RankShape shape, std::uint64_t& count,
               std::uint64_t budget);

// Ranks the n notes of a list that is sorted, or sorted but for note x (-1: none), every rank
// from the least to the greatest taken, as RankSteps needs them: the others' ranks follow from
// which of them equal the one before (`ties`, counted among them), and note x, which goes before
// the others' note `before`, takes that one's rank when it equals it (`equal`) and otherwise
// one of its own, the others from there on moving up one. A long list in two halves side by side.
void RankKnownOrder(std::span<SortedBlocks::Slot> ranked, const TieBits& ties, int x, int before,
                    bool equal);

// Where note x goes among the others, which are strictly increasing: its index once it is taken
// out and put back there. Nothing when it compares equal to a note at that place, where only the
// full steps decide the order. Each comparison is counted in `count`.
std::optional<int> PlaceAmongOthers(std::span<const char* const> blocks, int x,
                                    std::uint64_t& count);

}  // namespace tarvik
