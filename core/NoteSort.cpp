#include "core/NoteSort.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

#include "core/NoteBlock.h"

namespace tarvik {

namespace {

// A note as the sort sees it: a key, the group the key was made for, and the note's index in the
// list before the sort. The sort reads a note as one string, its priority byte and then its text;
// notes of one group share that string's first `depth` bytes, and their keys hold the next 15
// bytes as unsigned values, padded with zeros, and then how many bytes are left from `depth` on,
// up to 16. Within a group the keys order the notes as CompareNotes does wherever they differ,
// and equal keys whose last byte is below 16 belong to equal notes: only the rest need the texts.
// Group 0 is every note at depth 0; a range of the steps whose notes are found to share more of
// their start is given a new group, so that shared first words stop making keys collide.
// The note's block is kept beside its key: a text compared or a key made afresh then costs one
// fetch from memory, not two.

using sort::Key;
using sort::Keyed;

constexpr std::size_t kKeyTextBytes = 15;
constexpr std::uint64_t kRestUnknown = 16;

Key SortKey(const char* block, std::size_t depth) {
    const NoteView note = block::SortedPart(block);
    const auto priority = static_cast<unsigned char>(block[0]);
    const std::size_t size = 1 + note.Note.size();
    const auto byteAt = [&](std::size_t k) -> std::uint64_t {
        if (k >= size) {
            return 0;
        }
        return k == 0 ? priority : static_cast<unsigned char>(note.Note[k - 1]);
    };
    Key key{0, 0};
    for (std::size_t b = 0; b < 8; ++b) {
        key.high = (key.high << 8) | byteAt(depth + b);
    }
    for (std::size_t b = 8; b < kKeyTextBytes; ++b) {
        key.low = (key.low << 8) | byteAt(depth + b);
    }
    key.low = (key.low << 8) | std::min<std::uint64_t>(size - std::min(size, depth), kRestUnknown);
    return key;
}

// How many of the text bytes two keys hold are the same, from the first on.
std::size_t SharedBytes(const Key& a, const Key& b) {
    if (a.high != b.high) {
        return static_cast<std::size_t>(std::countl_zero(a.high ^ b.high)) / 8;
    }
    if (a.low != b.low) {
        return std::min<std::size_t>(8 + std::countl_zero(a.low ^ b.low) / 8, kKeyTextBytes);
    }
    return kKeyTextBytes;
}

class KeyedOrder {
public:
    explicit KeyedOrder(std::uint64_t& count) : count_(count) {}

    int operator()(const Keyed& a, const Keyed& b) const {
        ++count_;
        if (a.group == b.group) {
            if (a.key != b.key) {
                return a.key < b.key ? -1 : 1;
            }
            // Every partition meets its pivot note itself, twice, and keys with fewer than 16
            // bytes left hold the rest of both texts: no need to fetch them.
            if (a.at == b.at || (a.key.low & 0xFF) < kRestUnknown) {
                return 0;
            }
            ++textsCompared_;
        }
        return CompareNotes(block::SortedPart(a.block), block::SortedPart(b.block));
    }

    // How often the keys could not tell two notes apart.
    std::uint64_t TextsCompared() const { return textsCompared_; }

private:
    std::uint64_t& count_;
    mutable std::uint64_t textsCompared_ = 0;
};

// Gives the notes of a range new keys past the start they all share, when that start is longer
// than the keys already pass over. The range's keys all belong to one group, made at `depth`.
// Says the depth the range's keys are made at afterwards.
std::size_t RekeyPastSharedStart(std::span<Keyed> range, std::size_t depth, std::uint32_t& groups) {
    Key least = range[0].key;
    Key most = least;
    std::uint64_t shortest = kRestUnknown;
    for (const Keyed& e : range) {
        least = std::min(least, e.key);
        most = std::max(most, e.key);
        shortest = std::min(shortest, e.key.low & 0xFF);
    }
    // All equal notes: their keys already say so.
    if (least == most && (least.low & 0xFF) < kRestUnknown) {
        return depth;
    }
    // Zeros a key was padded with past a text's end look like zero bytes of a longer text: the
    // depth stays within every text, where the bytes the keys share are the texts' own.
    const std::size_t shared =
        std::min<std::size_t>(SharedBytes(least, most), static_cast<std::size_t>(shortest));
    if (shared == 0) {
        return depth;
    }
    depth += shared;
    const std::uint32_t group = ++groups;
    // The blocks lie anywhere in memory: asking for a few ahead lets their fetches overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < range.size(); ++k) {
        if (k + kAhead < range.size()) {
            __builtin_prefetch(range[k + kAhead].block);
        }
        range[k].key = SortKey(range[k].block, depth);
        range[k].group = group;
    }
    return depth;
}

// Hoare's partition with the middle note as pivot; the order it leaves equal notes in is part of
// the program's visible behaviour, so the steps must stay exactly these. The two parts left after
// a partition are disjoint and each is sorted by its own contents alone, so handling them in any
// order gives the same result: the smaller part is sorted first and the larger waits on an
// explicit stack, which keeps memory at O(log n) whatever the input.
// New keys change no comparison's result, only its cost: a range whose partition had to compare
// texts often has its parts' keys made past the start their notes share.
// Some orders make these steps quadratic; they give up, leaving `a` in no useful order, once
// `count` reaches `budget`, and say whether they finished.
bool PivotSteps(std::span<Keyed> a, const KeyedOrder& order, const std::uint64_t& count,
                std::uint64_t budget) {
    struct Range {
        int first;
        int last;
        std::size_t depth;
        bool rekey;
    };
    // Ranges this short are sorted with their texts in the cache; new keys would cost more.
    constexpr int kLeastRekeyed = 16;
    std::uint32_t groups = 0;
    std::vector<Range> waiting;
    Range r{0, static_cast<int>(a.size()) - 1, 0, false};
    for (;;) {
        if (r.rekey && r.last - r.first + 1 >= kLeastRekeyed) {
            r.depth =
                RekeyPastSharedStart(a.subspan(static_cast<std::size_t>(r.first),
                                               static_cast<std::size_t>(r.last - r.first + 1)),
                                     r.depth, groups);
        }
        const std::uint64_t textsBefore = order.TextsCompared();
        int i = r.first;
        int j = r.last;
        const Keyed pivot = a[static_cast<std::size_t>(r.first + (r.last - r.first) / 2)];
        // Where texts were compared often, they will be again: their fetches may overlap.
        const auto ahead = [&](int k) {
            if (r.rekey && k >= r.first && k <= r.last) {
                __builtin_prefetch(a[static_cast<std::size_t>(k)].block);
            }
        };
        do {
            while (count < budget && order(a[static_cast<std::size_t>(i)], pivot) < 0) {
                ++i;
                ahead(i + 8);
            }
            while (count < budget && order(a[static_cast<std::size_t>(j)], pivot) > 0) {
                --j;
                ahead(j - 8);
            }
            if (count >= budget) {
                return false;
            }
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);

        // One text comparison in eight is worth a pass over the parts' keys.
        const bool rekey = (order.TextsCompared() - textsBefore) * 8 >
                           static_cast<std::uint64_t>(r.last - r.first + 1);
        const bool hasLeft = r.first < j;
        const bool hasRight = i < r.last;
        const Range left{r.first, j, r.depth, rekey};
        const Range right{i, r.last, r.depth, rekey};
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

}  // namespace

std::uint64_t SortBudget(std::size_t n) {
    // Random orders take about 1.4 n log2 n comparisons and few take twice that; the quadratic
    // orders pass this long before they would take n*n/4.
    const auto bits = static_cast<std::uint64_t>(std::bit_width(n));
    return 4 * static_cast<std::uint64_t>(n) * std::max<std::uint64_t>(bits, 1) + 16;
}

SortedBlocks::SortedBlocks(std::span<const char* const> blocks, SortReport& report)
    : room_(Chunk::New(std::max<std::size_t>(blocks.size(), 1) * sizeof(Keyed))) {
    std::uint64_t& count = report.comparisons;
    const KeyedOrder order(count);
    const std::size_t n = blocks.size();
    Keyed* const keyed = reinterpret_cast<Keyed*>(room_.bytes.get());
    std::uninitialized_default_construct_n(keyed, n);
    a_ = std::span<Keyed>(keyed, n);
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) {
            __builtin_prefetch(blocks[k + kAhead]);
        }
        a_[k] = {SortKey(blocks[k], 0), blocks[k], static_cast<std::uint32_t>(k), 0};
    }
    report.way = SortReport::Way::Steps;
    if (!PivotSteps(a_, order, count, SortBudget(n))) {
        // Only here can notes that compare equal end up in another order than the steps'.
        std::vector<Keyed> before(n);
        for (const Keyed& e : a_) {
            before[e.at] = {SortKey(e.block, 0), e.block, e.at, 0};
        }
        std::copy(before.begin(), before.end(), a_.begin());
        std::stable_sort(a_.begin(), a_.end(),
                         [&order](const Keyed& l, const Keyed& r) { return order(l, r) < 0; });
        report.way = SortReport::Way::Stable;
    }
    // The check for equal neighbours counts up to the first it finds; the rest are only noted.
    std::uint64_t uncounted = 0;
    const KeyedOrder quiet(uncounted);
    for (std::size_t k = 1; k < n; ++k) {
        if ((strict_ ? order : quiet)(a_[k - 1], a_[k]) == 0) {
            strict_ = false;
            ties_.Set(k);
        }
    }
}

// When note x compares unequal to both notes around its place among the others, no two notes of
// the list compare equal, so the sorted order is the only one there is and the pivot steps would
// give it too.
std::optional<int> PlaceAmongOthers(std::span<const char* const> blocks, int x,
                                    std::uint64_t& count) {
    const int others = static_cast<int>(blocks.size()) - 1;
    const NoteView note = block::SortedPart(blocks[static_cast<std::size_t>(x)]);
    const auto other = [&](int k) {
        return block::SortedPart(blocks[static_cast<std::size_t>(k < x ? k : k + 1)]);
    };
    // The first of the others that does not sort before the note.
    int lo = 0;
    int hi = others;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        ++count;
        if (CompareNotes(other(mid), note) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < others) {
        ++count;
        if (CompareNotes(other(lo), note) == 0) {
            return std::nullopt;
        }
    }
    return lo;
}

}  // namespace tarvik
