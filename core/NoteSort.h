#pragma once

#include <cstddef>
#include <cstdint>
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

namespace sort {

// A note as the sort sees it: a 16-byte key, the group the key was made for, the note's block
// and its index in the list before the sort (see NoteSort.cpp).
struct Key {
    std::uint64_t high;
    std::uint64_t low;
    friend auto operator<=>(const Key&, const Key&) = default;
};

struct Keyed {
    Key key;
    const char* block;
    std::uint32_t at;
    std::uint32_t group;
};

}  // namespace sort

// The blocks of a list in the order Sort gives them: the program's quicksort steps with the
// middle note as pivot, exactly as they have always run, on cached keys; past their budget a
// stable sort from the order before.
class SortedBlocks {
public:
    // Counts every comparison in `report`, and says there which way decided.
    SortedBlocks(std::span<const char* const> blocks, SortReport& report);

    std::size_t Size() const { return a_.size(); }
    const char* Block(std::size_t k) const { return a_[k].block; }
    // Note k of the sorted order is note From(k) of the order before.
    int From(std::size_t k) const { return static_cast<int>(a_[k].at); }
    // Every note compares less than the next.
    bool Strict() const { return strict_; }
    // Which notes compare equal to the one before them.
    const TieBits& Ties() const { return ties_; }

private:
    // In huge pages once it is large: a million notes would otherwise spend a good part of the
    // sort on its page faults.
    Chunk room_;
    std::span<sort::Keyed> a_;
    bool strict_ = true;
    TieBits ties_;
};

// Where note x goes among the others, which are strictly increasing: its index once it is taken
// out and put back there. Nothing when it compares equal to a note at that place, where only the
// full steps decide the order. Each comparison is counted in `count`.
std::optional<int> PlaceAmongOthers(std::span<const char* const> blocks, int x,
                                    std::uint64_t& count);

}  // namespace tarvik
