#pragma once

#include <utility>
#include <vector>

namespace tarvik::test {

// Ranks 1..n in an order against the middle-pivot partition: at every step the middle value of
// the range is its greatest, so each partition splits off one value and sorting takes about
// n*n/4 comparisons, with every left part all but one value of its range.
inline std::vector<int> CraftedAgainstMiddlePivot(int n) {
    std::vector<int> slot(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) slot[static_cast<std::size_t>(k)] = k;
    std::vector<int> value(static_cast<std::size_t>(n));
    for (int m = n; m >= 1; --m) {
        const auto mid = static_cast<std::size_t>((m - 1) / 2);
        value[static_cast<std::size_t>(slot[mid])] = m;
        std::swap(slot[mid], slot[static_cast<std::size_t>(m - 1)]);
    }
    return value;
}

}  // namespace tarvik::test
