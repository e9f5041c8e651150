#pragma once

#include <utility>
#include <vector>

namespace tarvik::test {

// The list's quicksort written the plain way, recursing on every left part, so that equal items
// end in the same order as the program leaves them. `compare(a, b)` is negative, zero or
// positive as for CompareNotes.
template <class Item, class Compare>
void ReferenceSort(std::vector<Item>& a, int first, int last, const Compare& compare) {
    int i = 0;
    do {
        i = first;
        int j = last;
        const Item pivot = a[(first + last) / 2];
        do {
            while (compare(a[i], pivot) < 0) ++i;
            while (compare(a[j], pivot) > 0) --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            ReferenceSort(a, first, j, compare);
        first = i;
    } while (i < last);
}

template <class Item, class Compare>
void ReferenceSort(std::vector<Item>& a, const Compare& compare) {
    if (!a.empty()) {
        ReferenceSort(a, 0, static_cast<int>(a.size()) - 1, compare);
    }
}

}  // namespace tarvik::test
