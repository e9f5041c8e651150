#include "core/RankSteps.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

// The comparisons of the steps over m unequal notes in increasing order: both scans stop at the
// pivot in the middle, which leaves the halves on either side of it, so the count depends on m
// alone; the halves of one range differ by one at most, so few sizes ever come up, and a small
// table keeps them.
class DistinctCost {
public:
    std::uint64_t operator()(std::size_t m) {
        if (m < 2) {
            return 0;
        }
        Slot& slot = slots_[m % slots_.size()];
        if (slot.size != m) {
            slot.cost = m + 1 + (*this)((m - 1) / 2) + (*this)(m / 2);
            slot.size = m;
        }
        return slot.cost;
    }

private:
    struct Slot {
        std::size_t size = 0;
        std::uint64_t cost = 0;
    };
    std::array<Slot, 256> slots_{};
};

}  // namespace

bool RankSteps(std::span<Ranked> a, bool sorted, std::uint64_t& count, std::uint64_t budget) {
    if (a.size() < 2) {
        return true;
    }
    struct Range {
        int first;
        int last;
    };
    const auto at = [&a](int k) -> Ranked& { return a[static_cast<std::size_t>(k)]; };
    DistinctCost distinct;
    std::vector<Range> waiting;
    Range r{0, static_cast<int>(a.size()) - 1};
    for (;;) {
        const auto size = static_cast<std::size_t>(r.last - r.first + 1);
        // A sorted range stays sorted: the steps only ever exchange equal notes in it.
        bool partition = true;
        if (sorted && at(r.last).rank - at(r.first).rank == static_cast<std::uint32_t>(size - 1)) {
            const std::uint64_t cost = distinct(size);
            if (count + cost < budget) {
                count += cost;
                partition = false;
            }
        }
        int i = r.first;
        int j = r.last;
        if (partition) {
            const std::uint32_t pivot = at(r.first + (r.last - r.first) / 2).rank;
            bool scanned = false;
            if (sorted && count + size + 2 < budget) {
                // In a sorted range the scans pass every lesser and every greater note and stop
                // at the first and the last of the pivot's equals, which lie around the middle.
                const int mid = r.first + (r.last - r.first) / 2;
                i = mid;
                while (i > r.first && at(i - 1).rank == pivot) {
                    --i;
                }
                j = mid;
                while (j < r.last && at(j + 1).rank == pivot) {
                    ++j;
                }
                count += static_cast<std::uint64_t>(i - r.first + 1) +
                         static_cast<std::uint64_t>(r.last - j + 1);
                scanned = true;
            }
            do {
                if (!scanned) {
                    while (count < budget && (++count, at(i).rank < pivot)) {
                        ++i;
                    }
                    while (count < budget && (++count, at(j).rank > pivot)) {
                        --j;
                    }
                    if (count >= budget) {
                        return false;
                    }
                }
                scanned = false;
                if (i <= j) {
                    std::swap(at(i), at(j));
                    ++i;
                    --j;
                }
            } while (i <= j);
        }
        const bool hasLeft = partition && r.first < j;
        const bool hasRight = partition && i < r.last;
        const Range left{r.first, j};
        const Range right{i, r.last};
        if (hasLeft && hasRight) {
            const bool leftSmaller = (j - r.first) <= (r.last - i);
            waiting.push_back(leftSmaller ? right : left);
            r = leftSmaller ? left : right;
        } else if (hasLeft) {
            r = left;
        } else if (hasRight) {
            r = right;
        } else if (!waiting.empty()) {
            r = waiting.back();
            waiting.pop_back();
        } else {
            return true;
        }
    }
}

}  // namespace tarvik
