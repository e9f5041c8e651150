#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

// A note as the sort steps see it once its place among the others is known: its rank, which is
// shared by equal notes and orders unequal ones as they compare, and its index in the list before
// the sort.
struct Ranked {
    std::uint32_t rank;
    std::uint32_t at;
};

// The program's quicksort steps with the middle note as pivot, run on ranks: each comparison is
// counted in `count` as one of the notes would be, and the steps give up, leaving `a` in no useful
// order, once `count` reaches `budget`. Says whether they finished.
// With `sorted`, the ranks are known not to decrease and to hold every value from the least to
// the greatest: the steps then pass over what they would only compare, which changes neither the
// order they leave nor the count.
bool RankSteps(std::span<Ranked> a, bool sorted, std::uint64_t& count, std::uint64_t budget);

}  // namespace tarvik
