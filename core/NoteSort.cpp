#include "core/NoteSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/NoteBlock.h"

namespace tarvik {

namespace {

// The pivot steps' result depends only on how each comparison comes out, so they run on each
// note's rank among the others (equal notes share one) rather than on the notes: an integer
// comparison with nothing to fetch. The ranks come from a string sort that reads each note's
// bytes a key at a time and never compares a shared start twice.

using Slot = SortedBlocks::Slot;

// A note while the ranks are worked out. The sort reads a note as one string, its priority byte
// and then its text; notes being ranked together share that string's first `depth` bytes, and
// their keys hold the next 31 bytes as unsigned values, padded with zeros, and then how many
// bytes are left from `depth` on, up to 32. The keys order the notes as CompareNotes does
// wherever they differ, and equal keys whose last byte is below 32 belong to equal notes: only
// the rest need keys from further on. Keys this long hold most of a note's first words, which
// many notes share, in the one pass that reads the blocks in the order they lie in memory.
constexpr std::size_t kKeyWords = 4;
constexpr std::size_t kKeyBytes = 8 * kKeyWords;
constexpr std::size_t kKeyTextBytes = kKeyBytes - 1;
constexpr std::uint64_t kRestUnknown = kKeyBytes;

using Key = std::array<std::uint64_t, kKeyWords>;

struct Ranked {
    Key key;
    std::uint32_t at;
    // 1 when the note compares unequal to the one before it in the order sorted so far.
    std::uint32_t starts;
};

std::uint64_t BigEndian(const unsigned char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    return v;
}

void MakeKey(Ranked& e, const char* block, std::size_t depth) {
    const std::string_view text = block::SortedPart(block).Note;
    const std::size_t size = 1 + text.size();
    const std::size_t left = size > depth ? size - depth : 0;
    const std::size_t take = std::min(left, kKeyTextBytes);
    unsigned char bytes[kKeyBytes] = {};
    std::size_t k = 0;
    if (depth == 0 && take > 0) {
        bytes[k++] = static_cast<unsigned char>(block[0]);
    }
    if (take > k) {
        std::memcpy(bytes + k, text.data() + (depth + k - 1), take - k);
    }
    bytes[kKeyBytes - 1] = static_cast<unsigned char>(std::min<std::uint64_t>(left, kRestUnknown));
    for (std::size_t w = 0; w < kKeyWords; ++w) {
        e.key[w] = BigEndian(bytes + 8 * w);
    }
}

// Whether the key says the text goes on past it.
bool Unfinished(const Ranked& e) {
    return (e.key[kKeyWords - 1] & 0xFF) == kRestUnknown;
}

bool SameKey(const Ranked& a, const Ranked& b) {
    return a.key == b.key;
}

bool KeyLess(const Ranked& a, const Ranked& b) {
    for (std::size_t w = 0; w + 1 < kKeyWords; ++w) {
        if (a.key[w] != b.key[w]) {
            return a.key[w] < b.key[w];
        }
    }
    return a.key[kKeyWords - 1] < b.key[kKeyWords - 1];
}

unsigned KeyByte(const Ranked& e, unsigned k) {
    return static_cast<unsigned>(e.key[k / 8] >> (56 - 8 * (k % 8))) & 0xFFu;
}

// A stretch [first, last) of the notes being ranked.
struct Group {
    std::uint32_t first;
    std::uint32_t last;
};

// Sorts by the keys alone, a byte of them at a time from the first byte where they differ, in
// place; each level sorts by a later byte, so there are at most 32. The buckets' bounds are kept
// on the heap: the sort may run on a small stack.
class KeySort {
public:
    void operator()(Ranked* a, std::size_t n) { Sort(a, n, 0); }

    // Sorts only until every bucket holds at most `most` notes, and puts the buckets, in order
    // and each left as it is, in `parts`: they tile the notes.
    void Partly(Ranked* a, std::size_t n, std::size_t most, std::vector<Group>& parts) {
        base_ = a;
        most_ = std::max(most, kFew);
        parts_ = &parts;
        Sort(a, n, 0);
        parts_ = nullptr;
    }

private:
    static constexpr std::size_t kFew = 64;
    static constexpr std::size_t kBuckets = 256;
    using Bounds = std::array<std::uint32_t, kBuckets + 1>;

    void Sort(Ranked* a, std::size_t n, std::size_t level) {
        if (parts_ != nullptr && n <= most_) {
            Part(a, n);
            return;
        }
        if (n < kFew) {
            std::sort(a, a + n, KeyLess);
            return;
        }
        Key differ{};
        for (std::size_t k = 1; k < n; ++k) {
            for (std::size_t w = 0; w < kKeyWords; ++w) {
                differ[w] |= a[k].key[w] ^ a[0].key[w];
            }
        }
        std::size_t word = 0;
        while (word < kKeyWords && differ[word] == 0) {
            ++word;
        }
        if (word == kKeyWords) {
            if (parts_ != nullptr) {
                Part(a, n);
            }
            return;
        }
        const auto byte = static_cast<unsigned>(
            8 * word + static_cast<std::size_t>(std::countl_zero(differ[word])) / 8);
        if (bounds_.size() <= level) {
            bounds_.resize(level + 1);
        }
        Bounds& start = bounds_[level];
        start.fill(0);
        for (std::size_t k = 0; k < n; ++k) {
            ++start[KeyByte(a[k], byte) + 1];
        }
        for (std::size_t b = 1; b <= kBuckets; ++b) {
            start[b] += start[b - 1];
        }
        std::array<std::uint32_t, kBuckets>& next = next_;
        std::copy_n(start.begin(), kBuckets, next.begin());
        for (std::size_t b = 0; b < kBuckets; ++b) {
            while (next[b] < start[b + 1]) {
                Ranked e = a[next[b]];
                unsigned d = KeyByte(e, byte);
                while (d != b) {
                    std::swap(e, a[next[d]++]);
                    d = KeyByte(e, byte);
                }
                a[next[b]++] = e;
            }
        }
        for (std::size_t b = 0; b < kBuckets; ++b) {
            // bounds_ may grow below: read this level's bounds afresh each time.
            const std::uint32_t first = bounds_[level][b];
            const std::uint32_t size = bounds_[level][b + 1] - first;
            if (size > 1 || (size == 1 && parts_ != nullptr)) {
                Sort(a + first, size, level + 1);
            }
        }
    }

    void Part(const Ranked* a, std::size_t n) {
        const auto first = static_cast<std::uint32_t>(a - base_);
        parts_->push_back({first, first + static_cast<std::uint32_t>(n)});
    }

    std::vector<Bounds> bounds_;
    std::array<std::uint32_t, kBuckets> next_;
    const Ranked* base_ = nullptr;
    std::size_t most_ = 0;
    std::vector<Group>* parts_ = nullptr;
};

// Walks the notes of a list of groups ahead of where keys are made, asking for the notes'
// blocks: they lie anywhere in memory, and asked for early their fetches overlap. The blocks'
// places are asked for further ahead, for they are read first.
class BlocksAhead {
public:
    BlocksAhead(const Ranked* a, std::span<const char* const> blocks, std::span<const Group> groups,
                std::size_t depth)
        : a_(a), blocks_(blocks), groups_(groups), depth_(depth), far_(Start()), near_(Start()) {
        for (int k = 0; k < kAhead; ++k) {
            AskFar();
        }
        for (int k = 0; k < kAhead; ++k) {
            Next();
        }
    }

    void Next() {
        AskFar();
        AskNear();
    }

private:
    struct Cursor {
        std::size_t group;
        std::uint32_t at;
    };

    Cursor Start() const { return {0, groups_.empty() ? 0 : groups_[0].first}; }

    void Step(Cursor& c) const {
        if (++c.at == groups_[c.group].last && ++c.group < groups_.size()) {
            c.at = groups_[c.group].first;
        }
    }

    void AskFar() {
        if (far_.group < groups_.size()) {
            __builtin_prefetch(&blocks_[a_[far_.at].at]);
            Step(far_);
        }
    }

    void AskNear() {
        if (near_.group < groups_.size()) {
            // The key's bytes lie some way into the block; its length is at its start.
            const char* block = blocks_[a_[near_.at].at];
            __builtin_prefetch(block);
            __builtin_prefetch(block + depth_ + kKeyBytes);
            Step(near_);
        }
    }

    static constexpr int kAhead = 8;
    const Ranked* a_;
    std::span<const char* const> blocks_;
    std::span<const Group> groups_;
    std::size_t depth_;
    Cursor far_;
    Cursor near_;
};

// Gives every note of a group its key at `depth`.
void MakeKeys(Ranked* a, std::span<const char* const> blocks, Group g, std::size_t depth,
              BlocksAhead& ahead) {
    for (std::uint32_t k = g.first; k < g.last; ++k) {
        ahead.Next();
        MakeKey(a[k], blocks[a[k].at], depth);
    }
}

// Sorts a group by its keys and marks each note that compares unequal to the one before it;
// the stretches of equal keys whose texts go on past them are added to `open`.
void SplitGroup(Ranked* a, Group g, KeySort& sort, std::vector<Group>& open) {
    sort(a + g.first, g.last - g.first);
    std::uint32_t start = g.first;
    a[start].starts = 1;
    for (std::uint32_t k = g.first + 1; k <= g.last; ++k) {
        if (k < g.last && SameKey(a[k], a[start])) {
            a[k].starts = 0;
            continue;
        }
        if (k - start > 1 && Unfinished(a[start])) {
            open.push_back({start, k});
        }
        if (k < g.last) {
            a[k].starts = 1;
            start = k;
        }
    }
}

// Runs `here` in this thread and `there` beside it, and returns when both are done, throwing
// what either threw; where no thread can be started, one after the other.
template <class Here, class There>
void SideBySide(const Here& here, const There& there) {
    std::exception_ptr thrown;
    {
        std::jthread other;
        try {
            other = std::jthread([&] {
                try {
                    there();
                } catch (...) {
                    thrown = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            here();
            there();
            return;
        }
        // The other thread is joined on the way out, also when `here` throws.
        here();
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

// Lists this long are worked on by two threads, each on its own half.
constexpr std::size_t kSideBySide = std::size_t{1} << 16;

// Sorts each part fully and marks in each note whether it compares unequal to the one before;
// every part must compare unequal to the one before it. Stretches of equal keys that stand for
// texts going on past them are given keys from the next bytes, all of them in one sweep, each
// sorted in turn, until no stretch is left open.
void RankParts(Ranked* a, std::span<const char* const> blocks, std::span<const Group> parts) {
    KeySort sort;
    std::vector<Group> open;
    std::vector<Group> next;
    for (const Group& g : parts) {
        SplitGroup(a, g, sort, open);
    }
    for (std::size_t depth = kKeyTextBytes; !open.empty(); depth += kKeyTextBytes) {
        // Each group is sorted right after its keys are made, while its notes are in the cache.
        BlocksAhead groupsAhead(a, blocks, open, depth);
        next.clear();
        for (const Group& g : open) {
            MakeKeys(a, blocks, g, depth, groupsAhead);
            SplitGroup(a, g, sort, next);
        }
        open.swap(next);
    }
}

// Puts in slots[k] note k's rank and k: notes that compare equal share a rank, and a note that
// sorts before another has the lower one. A long list is first sorted by its keys' first bytes
// into parts of at most an eighth of it, and the two halves of those parts are ranked side by
// side.
void Rank(std::span<const char* const> blocks, Slot* slots) {
    const std::size_t n = blocks.size();
    if (n == 0) {
        return;
    }
    Chunk room = Chunk::New(n * sizeof(Ranked));
    auto* const a = reinterpret_cast<Ranked*>(room.bytes.get());
    std::uninitialized_default_construct_n(a, n);
    const auto keys = [&](Group g) {
        for (std::uint32_t k = g.first; k < g.last; ++k) {
            a[k].at = k;
        }
        BlocksAhead ahead(a, blocks, std::span<const Group>(&g, 1), 0);
        MakeKeys(a, blocks, g, 0, ahead);
    };
    const Group all{0, static_cast<std::uint32_t>(n)};
    if (n < kSideBySide) {
        keys(all);
        RankParts(a, blocks, std::span<const Group>(&all, 1));
    } else {
        const auto half = static_cast<std::uint32_t>(n / 2);
        SideBySide([&] { keys({0, half}); }, [&] { keys({half, all.last}); });
        std::vector<Group> parts;
        KeySort().Partly(a, n, n / 8, parts);
        std::size_t split = 0;
        while (split < parts.size() && parts[split].last <= half) {
            ++split;
        }
        const std::span<const Group> tiles(parts);
        SideBySide([&] { RankParts(a, blocks, tiles.first(split)); },
                   [&] { RankParts(a, blocks, tiles.subspan(split)); });
    }
    std::uint64_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        rank += k > 0 ? a[k].starts : 0;
        slots[a[k].at].ranked = RankedSlot(rank, a[k].at);
    }
}

using Shape = RankShape;

struct Range {
    std::ptrdiff_t first;
    std::ptrdiff_t last;
    Shape shape;
};

bool Known(const Shape& s) {
    return s.kind != Shape::Kind::Unknown;
}

std::ptrdiff_t OddOf(const Shape& s) {
    return s.kind == Shape::Kind::OneOff ? s.odd : -1;
}

// The notes being sorted, as the steps see them.
struct InPlace {
    Slot* s;
    std::uint64_t Rank(std::ptrdiff_t q) const { return RankOf(s[q]); }
    void Swap(std::ptrdiff_t a, std::ptrdiff_t b) const { std::swap(s[a], s[b]); }
};

// The ranks 0..m-1 in increasing order but for rank r, which stands at `odd`: how a range of
// unequal notes sorted but for one looks to the steps, whatever its notes. What the steps
// exchange in it is kept aside, so that their comparisons can be counted without the notes.
class Pattern {
public:
    Pattern(std::ptrdiff_t odd, std::uint64_t r) : odd_(odd), r_(r) {}

    std::uint64_t Rank(std::ptrdiff_t q) const {
        for (const auto& [at, rank] : changed_) {
            if (at == q) {
                return rank;
            }
        }
        if (q == odd_) {
            return r_;
        }
        const auto b = static_cast<std::uint64_t>(q > odd_ ? q - 1 : q);
        return b >= r_ ? b + 1 : b;
    }
    void Swap(std::ptrdiff_t a, std::ptrdiff_t b) {
        const std::uint64_t ra = Rank(a);
        const std::uint64_t rb = Rank(b);
        Set(a, rb);
        Set(b, ra);
    }

private:
    void Set(std::ptrdiff_t q, std::uint64_t rank) {
        for (auto& [at, r] : changed_) {
            if (at == q) {
                r = rank;
                return;
            }
        }
        changed_.emplace_back(q, rank);
    }

    std::ptrdiff_t odd_;
    std::uint64_t r_;
    std::vector<std::pair<std::ptrdiff_t, std::uint64_t>> changed_;
};

// Where the pivot's equals begin and end among a range's notes in order (all but the one at
// `odd`, which may lie outside): the first of them whose rank is not below p, and the last whose
// rank is not above it; last + 1 and first - 1 when there is none. The middle note is the pivot
// unless it is the odd one: its equals lie around it.
template <class A>
void PivotBounds(const A& a, const Range& r, std::ptrdiff_t odd, std::ptrdiff_t middle,
                 std::uint64_t p, std::ptrdiff_t& s, std::ptrdiff_t& e) {
    if (middle != odd) {
        s = middle;
        for (std::ptrdiff_t q = middle - 1; q >= r.first; --q) {
            if (q != odd) {
                if (a.Rank(q) != p) {
                    break;
                }
                s = q;
            }
        }
        e = middle;
        for (std::ptrdiff_t q = middle + 1; q <= r.last; ++q) {
            if (q != odd) {
                if (a.Rank(q) != p) {
                    break;
                }
                e = q;
            }
        }
        return;
    }
    // Binary searches over the notes in order, the odd one passed over.
    const auto at = [&](std::ptrdiff_t k) { return k < odd ? k : k + 1; };
    const std::ptrdiff_t n = r.last - r.first;  // notes in order
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = n;
    while (lo < hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (a.Rank(at(r.first + mid)) < p) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    s = lo < n ? at(r.first + lo) : r.last + 1;
    hi = n;
    while (lo < hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (a.Rank(at(r.first + mid)) <= p) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    e = lo > 0 ? at(r.first + lo - 1) : r.first - 1;
}

// Hoare's partition of a range whose shape is known, comparison for comparison as Partition
// makes it, with a budget far from spent. Between two exchanges the scans pass over places that
// no exchange of this partition has touched yet, which keep the range's shape: there a scan's
// stop follows from where the pivot's equals lie, found once, and it counts the places it passed.
// What is exchanged between unequal notes is added to `moved`.
template <class A>
void KnownPartition(A& a, const Range& r, std::uint64_t& counted, std::ptrdiff_t& i,
                    std::ptrdiff_t& j, std::vector<std::ptrdiff_t>& moved) {
    const std::ptrdiff_t odd = OddOf(r.shape);
    const std::ptrdiff_t middle = r.first + (r.last - r.first) / 2;
    const std::uint64_t pivot = a.Rank(middle);
    std::ptrdiff_t s = 0;
    std::ptrdiff_t e = 0;
    PivotBounds(a, r, odd, middle, pivot, s, e);
    const bool oddBelow = odd >= 0 && a.Rank(odd) < pivot;
    const bool oddAbove = odd >= 0 && a.Rank(odd) > pivot;
    i = r.first;
    j = r.last;
    do {
        // The first note in i..j not below the pivot, the last in i0..j not above it; past the
        // untouched places only after an exchange, which left a note there the scan stops at.
        const std::ptrdiff_t i0 = i;
        std::ptrdiff_t q = std::max(i, s);
        q += q == odd ? 1 : 0;
        if (odd >= i && odd <= j && odd < q && !oddBelow) {
            q = odd;
        }
        if (q > j) {
            q = j + 1;
            while (a.Rank(q) < pivot) {
                ++q;
            }
        }
        i = q;
        const std::ptrdiff_t j0 = j;
        q = std::min(j, e);
        q -= q == odd ? 1 : 0;
        if (odd >= i0 && odd <= j && odd > q && !oddAbove) {
            q = odd;
        }
        if (q < i0) {
            q = i0 - 1;
            while (a.Rank(q) > pivot) {
                --q;
            }
        }
        j = q;
        counted += static_cast<std::uint64_t>((i - i0) + (j0 - j) + 2);
        if (i <= j) {
            if (a.Rank(i) != a.Rank(j)) {
                moved.push_back(i);
                moved.push_back(j);
            }
            a.Swap(i, j);
            ++i;
            --j;
        }
    } while (i <= j);
}

// The shape of lo..hi after a partition of a range of known shape, whose places in `suspects`
// (its odd one and those exchanged between unequal notes) alone may be out of order: the others
// keep ranks that do not decrease. Unknown when no one place taken out leaves it sorted.
template <class A>
Shape ShapeOf(const A& a, std::ptrdiff_t lo, std::ptrdiff_t hi,
              std::span<const std::ptrdiff_t> suspects) {
    constexpr int kMost = 8;
    std::array<std::ptrdiff_t, kMost> c{};
    int n = 0;
    for (const std::ptrdiff_t q : suspects) {
        if (q < lo || q > hi || std::find(c.begin(), c.begin() + n, q) != c.begin() + n) {
            continue;
        }
        if (n == kMost) {
            return {};
        }
        c[static_cast<std::size_t>(n++)] = q;
    }
    const auto orderedWithout = [&](std::ptrdiff_t skip) {
        for (int k = 0; k < n; ++k) {
            const std::ptrdiff_t q = c[static_cast<std::size_t>(k)];
            if (q == skip) {
                continue;
            }
            const std::ptrdiff_t before = q - 1 == skip ? q - 2 : q - 1;
            const std::ptrdiff_t after = q + 1 == skip ? q + 2 : q + 1;
            if ((before >= lo && a.Rank(before) > a.Rank(q)) ||
                (after <= hi && a.Rank(q) > a.Rank(after))) {
                return false;
            }
        }
        return true;
    };
    if (orderedWithout(-1)) {
        return {Shape::Kind::Sorted, -1};
    }
    for (int k = 0; k < n; ++k) {
        if (orderedWithout(c[static_cast<std::size_t>(k)])) {
            return {Shape::Kind::OneOff, c[static_cast<std::size_t>(k)]};
        }
    }
    return {};
}

// The least rank of a range of known shape, and its odd note's place among its notes when they
// all differ: the ranks of a range the steps work on are those its places hold once sorted, and
// the known shapes promise every rank from the least to the greatest, so they all differ exactly
// when the greatest exceeds the least by one less than their count.
template <class A>
bool AllDiffer(const A& a, const Range& r, std::uint64_t& least) {
    const auto m = static_cast<std::uint64_t>(r.last - r.first + 1);
    const std::ptrdiff_t odd = OddOf(r.shape);
    const std::ptrdiff_t first = r.first == odd ? r.first + 1 : r.first;
    const std::ptrdiff_t last = r.last == odd ? r.last - 1 : r.last;
    least = a.Rank(first);
    std::uint64_t most = a.Rank(last);
    if (odd >= 0) {
        least = std::min(least, a.Rank(odd));
        most = std::max(most, a.Rank(odd));
    }
    return most - least == m - 1;
}

std::uint64_t PlainSteps(std::span<Slot> a);

// The comparisons of the steps over m unequal notes of a known shape. Sorted, both scans stop at
// the pivot in the middle, which leaves the halves on either side of it, so the count depends on
// m alone, and the halves of one range differ by one at most: few sizes ever come up, and a small
// table keeps them. With one note out of order the count depends on where that note stands and
// goes too; such ranges part into ranges of the same kinds (a note added at the end of a sorted
// list leaves, at each level, a range whose least note stands last), so few of those come up.
class KnownCosts {
public:
    std::uint64_t Sorted(std::uint64_t m) {
        if (m < 2) {
            return 0;
        }
        Memo& slot = sorted_[m % sorted_.size()];
        if (slot.size != m) {
            slot.cost = m + 1 + Sorted((m - 1) / 2) + Sorted(m / 2);
            slot.size = m;
        }
        return slot.cost;
    }

    // m notes, the one at `odd` going to `place`.
    std::uint64_t OneOff(std::uint64_t m, std::uint64_t odd, std::uint64_t place) {
        if (m < 2 || odd == place) {
            return Sorted(m);
        }
        const Key key{m, odd, place};
        if (const auto found = oneOff_.find(key); found != oneOff_.end()) {
            return found->second;
        }
        Pattern p(static_cast<std::ptrdiff_t>(odd), place);
        const Range whole{0,
                          static_cast<std::ptrdiff_t>(m) - 1,
                          {Shape::Kind::OneOff, static_cast<std::ptrdiff_t>(odd)}};
        std::uint64_t cost = 0;
        std::ptrdiff_t i = 0;
        std::ptrdiff_t j = 0;
        std::vector<std::ptrdiff_t> moved;
        KnownPartition(p, whole, cost, i, j, moved);
        moved.push_back(whole.shape.odd);
        const auto part = [&](std::ptrdiff_t lo, std::ptrdiff_t hi) {
            const auto size = static_cast<std::uint64_t>(hi - lo + 1);
            const Range r{lo, hi, ShapeOf(p, lo, hi, moved)};
            std::uint64_t least = 0;
            if (r.shape.kind == Shape::Kind::Sorted) {
                cost += Sorted(size);
            } else if (r.shape.kind == Shape::Kind::OneOff && AllDiffer(p, r, least)) {
                cost += OneOff(size, static_cast<std::uint64_t>(r.shape.odd - lo),
                               p.Rank(r.shape.odd) - least);
            } else {
                std::vector<Slot> plain(size);
                for (std::ptrdiff_t k = lo; k <= hi; ++k) {
                    plain[static_cast<std::size_t>(k - lo)].ranked =
                        RankedSlot(p.Rank(k), static_cast<std::uint32_t>(k - lo));
                }
                cost += PlainSteps(plain);
            }
        };
        if (0 < j) {
            part(0, j);
        }
        if (i < whole.last) {
            part(i, whole.last);
        }
        oneOff_.emplace(key, cost);
        return cost;
    }

private:
    struct Memo {
        std::uint64_t size = 0;
        std::uint64_t cost = 0;
    };
    std::array<Memo, 256> sorted_{};
    using Key = std::array<std::uint64_t, 3>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return static_cast<std::size_t>((k[0] * 0x9E3779B97F4A7C15ULL) ^
                                            (k[1] * 0xC2B2AE3D27D4EB4FULL) ^
                                            (k[2] * 0x165667B19E3779F9ULL));
        }
    };
    std::unordered_map<Key, std::uint64_t, KeyHash> oneOff_;
};

// Hoare's partition of r with its middle note as pivot, for a range whose shape is not known or
// whose budget is nearly spent; the order it leaves equal notes in is part of the program's
// visible behaviour, so the steps must stay exactly these, comparison for comparison. Leaves in
// i and j where the right part starts and the left one ends. Says false, leaving the notes in no
// useful order, once `counted` reaches `budget`.
bool Partition(Slot* s, Range r, std::uint64_t& counted, std::uint64_t budget, std::ptrdiff_t& i,
               std::ptrdiff_t& j) {
    i = r.first;
    j = r.last;
    const std::ptrdiff_t middle = r.first + (r.last - r.first) / 2;
    const std::uint64_t pivot = RankOf(s[middle]);
    // A partition of m notes takes fewer than 3m + 8 comparisons (each moves i or j, or ends
    // one of at most m/2 + 1 rounds' two scans): when the budget has that much left, the scans
    // count their comparisons by how far they went.
    const auto m = static_cast<std::uint64_t>(r.last - r.first + 1);
    if (budget - counted > 3 * m + 8) {
        do {
            const std::ptrdiff_t i0 = i;
            while (RankOf(s[i]) < pivot) {
                ++i;
            }
            const std::ptrdiff_t j0 = j;
            while (RankOf(s[j]) > pivot) {
                --j;
            }
            counted += static_cast<std::uint64_t>((i - i0) + (j0 - j) + 2);
            if (i <= j) {
                std::swap(s[i], s[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        return true;
    }
    do {
        while (counted < budget && (++counted, RankOf(s[i]) < pivot)) {
            ++i;
        }
        while (counted < budget && (++counted, RankOf(s[j]) > pivot)) {
            --j;
        }
        if (counted >= budget) {
            return false;
        }
        if (i <= j) {
            std::swap(s[i], s[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    return true;
}

// What one step leaves: the parts still to sort, each with its shape.
struct Parts {
    std::optional<Range> left;
    std::optional<Range> right;
};

// The steps on one range at a time. A range of known shape is sorted but for at most one note
// (the steps keep it so: a sorted range stays sorted, since they only exchange equal notes in
// it, and one with a note out of place parts into ranges of those two kinds); its partition
// passes over what it would only compare, and one whose notes all differ is passed over whole,
// left in increasing order with the count its steps would make.
class Stepper {
public:
    explicit Stepper(Slot* s) : s_(s) {}

    // One range's partition, or its pass; false once `counted` reaches `budget`.
    bool Step(const Range& r, std::uint64_t& counted, std::uint64_t budget, Parts& parts) {
        parts = {};
        std::ptrdiff_t i = 0;
        std::ptrdiff_t j = 0;
        const auto m = static_cast<std::uint64_t>(r.last - r.first + 1);
        if (Known(r.shape) && PassOver(r, counted, budget)) {
            return true;
        }
        Shape left;
        Shape right;
        if (Known(r.shape) && budget - counted > 3 * m + 8) {
            InPlace a{s_};
            moved_.clear();
            KnownPartition(a, r, counted, i, j, moved_);
            if (r.shape.kind == Shape::Kind::OneOff) {
                moved_.push_back(r.shape.odd);
            }
            left = r.first < j ? ShapeOf(a, r.first, j, moved_) : Shape{};
            right = i < r.last ? ShapeOf(a, i, r.last, moved_) : Shape{};
        } else if (!Partition(s_, r, counted, budget, i, j)) {
            return false;
        }
        if (r.first < j) {
            parts.left = Range{r.first, j, left};
        }
        if (i < r.last) {
            parts.right = Range{i, r.last, right};
        }
        return true;
    }

private:
    bool PassOver(const Range& r, std::uint64_t& counted, std::uint64_t budget) {
        const InPlace a{s_};
        std::uint64_t least = 0;
        if (!AllDiffer(a, r, least)) {
            return false;
        }
        const auto m = static_cast<std::uint64_t>(r.last - r.first + 1);
        const std::ptrdiff_t odd = OddOf(r.shape);
        const std::uint64_t place = odd >= 0 ? a.Rank(odd) - least : 0;
        const std::uint64_t cost =
            odd >= 0 ? costs_.OneOff(m, static_cast<std::uint64_t>(odd - r.first), place)
                     : costs_.Sorted(m);
        if (budget - counted <= cost) {
            return false;
        }
        counted += cost;
        if (odd >= 0) {
            const std::ptrdiff_t to = r.first + static_cast<std::ptrdiff_t>(place);
            if (odd < to) {
                std::rotate(s_ + odd, s_ + odd + 1, s_ + to + 1);
            } else {
                std::rotate(s_ + to, s_ + odd, s_ + odd + 1);
            }
        }
        return true;
    }

    Slot* s_;
    KnownCosts costs_;
    std::vector<std::ptrdiff_t> moved_;
};

// The pivot steps on the range r and then on its parts. The two parts left after a partition
// are disjoint and each is sorted by its own contents alone, so handling them in any order
// gives the same result: the smaller part is sorted first and the larger waits on an explicit
// stack, which keeps memory at O(log n) whatever the input.
// Some orders make these steps quadratic; they give up once `count` reaches `budget`, and say
// whether they finished.
bool PivotSteps(Slot* s, Range r, std::uint64_t& count, std::uint64_t budget) {
    std::uint64_t counted = count;
    std::vector<Range> waiting;
    Stepper stepper(s);
    Parts parts;
    for (;;) {
        if (!stepper.Step(r, counted, budget, parts)) {
            count = counted;
            return false;
        }
        if (parts.left && parts.right) {
            const bool leftSmaller =
                (parts.left->last - parts.left->first) <= (parts.right->last - parts.right->first);
            waiting.push_back(leftSmaller ? *parts.right : *parts.left);
            r = leftSmaller ? *parts.left : *parts.right;
        } else if (parts.left) {
            r = *parts.left;
        } else if (parts.right) {
            r = *parts.right;
        } else if (!waiting.empty()) {
            r = waiting.back();
            waiting.pop_back();
        } else {
            count = counted;
            return true;
        }
    }
}

// The steps' count on ranks of no known shape, with no budget to spend.
std::uint64_t PlainSteps(std::span<Slot> a) {
    std::uint64_t count = 0;
    if (a.size() >= 2) {
        PivotSteps(a.data(), {0, static_cast<std::ptrdiff_t>(a.size()) - 1, {}}, count,
                   std::numeric_limits<std::uint64_t>::max());
    }
    return count;
}

// The steps on the whole list; a long one has the two parts of its first step sorted side by
// side. The steps give up exactly when their comparisons reach the budget, however these are
// counted, and then have made exactly `budget` of them.
bool Steps(std::span<Slot> a, Shape shape, std::uint64_t& count, std::uint64_t budget) {
    const Range whole{0, static_cast<std::ptrdiff_t>(a.size()) - 1, shape};
    if (a.size() < kSideBySide) {
        return PivotSteps(a.data(), whole, count, budget);
    }
    Parts parts;
    if (!Stepper(a.data()).Step(whole, count, budget, parts)) {
        return false;
    }
    const std::uint64_t left = budget - count;
    std::uint64_t leftCount = 0;
    std::uint64_t rightCount = 0;
    bool leftDone = true;
    bool rightDone = true;
    SideBySide(
        [&] {
            if (parts.left) {
                leftDone = PivotSteps(a.data(), *parts.left, leftCount, left);
            }
        },
        [&] {
            if (parts.right) {
                rightDone = PivotSteps(a.data(), *parts.right, rightCount, left);
            }
        });
    if (!leftDone || !rightDone || leftCount + rightCount >= left) {
        count = budget;
        return false;
    }
    count += leftCount + rightCount;
    return true;
}

}  // namespace

bool RankSteps(std::span<SortedBlocks::Slot> a, RankShape shape, std::uint64_t& count,
               std::uint64_t budget) {
    return a.size() < 2 || Steps(a, shape, count, budget);
}

std::uint64_t SortBudget(std::size_t n) {
    // Random orders take about 1.4 n log2 n comparisons and few take twice that; the quadratic
    // orders pass this long before they would take n*n/4.
    const auto bits = static_cast<std::uint64_t>(std::bit_width(n));
    return 4 * static_cast<std::uint64_t>(n) * std::max<std::uint64_t>(bits, 1) + 16;
}

SortedBlocks::SortedBlocks(std::span<const char* const> blocks, SortReport& report)
    : size_(blocks.size()),
      room_(Chunk::New(std::max<std::size_t>(blocks.size(), 1) * sizeof(Slot))),
      slots_(reinterpret_cast<Slot*>(room_.bytes.get())),
      from_(std::make_unique_for_overwrite<std::uint32_t[]>(blocks.size())) {
    std::uint64_t& count = report.comparisons;
    const std::size_t n = size_;
    std::uninitialized_default_construct_n(slots_, n);
    const std::span<Slot> a(slots_, n);
    Rank(blocks, slots_);
    report.way = SortReport::Way::Steps;
    if (n > 0 && !Steps(a, RankShape{}, count, SortBudget(n))) {
        // Only here can notes that compare equal end up in another order than the steps'.
        std::vector<std::uint64_t> before(n);
        for (const Slot e : a) {
            before[IndexOf(e)] = e.ranked;
        }
        for (std::size_t k = 0; k < n; ++k) {
            a[k].ranked = before[k];
        }
        std::stable_sort(a.begin(), a.end(), [&count](const Slot l, const Slot r) {
            ++count;
            return RankOf(l) < RankOf(r);
        });
        report.way = SortReport::Way::Stable;
    }
    // The check for equal neighbours counts up to the first it finds; the rest are only noted.
    for (std::size_t k = 1; k < n; ++k) {
        count += strict_ ? 1 : 0;
        if (RankOf(a[k - 1]) == RankOf(a[k])) {
            strict_ = false;
            ties_.Set(k);
        }
    }
    // The blocks are fetched from anywhere in the list's order: in two halves for a long list.
    const auto gather = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            const std::uint32_t at = IndexOf(a[k]);
            from_[k] = at;
            a[k].block = blocks[at];
        }
    };
    if (n < kSideBySide) {
        gather(0, n);
    } else {
        SideBySide([&] { gather(0, n / 2); }, [&] { gather(n / 2, n); });
    }
}

namespace {

// The ties set among the others' first `ordered` notes.
std::uint64_t TiesBefore(std::span<const std::uint64_t> words, std::size_t ordered) {
    std::uint64_t set = 0;
    const std::size_t whole = std::min(ordered / 64, words.size());
    for (std::size_t w = 0; w < whole; ++w) {
        set += static_cast<std::uint64_t>(std::popcount(words[w]));
    }
    if (whole < words.size() && ordered % 64 != 0) {
        set += static_cast<std::uint64_t>(
            std::popcount(words[whole] & ((std::uint64_t{1} << (ordered % 64)) - 1)));
    }
    return set;
}

}  // namespace

void RankKnownOrder(std::span<SortedBlocks::Slot> ranked, const TieBits& ties, int x, int before,
                    bool equal) {
    const std::size_t n = ranked.size();
    const std::size_t others = x >= 0 ? n - 1 : n;
    const std::span<const std::uint64_t> words = ties.Words();
    const std::uint64_t first = ties.Get(0) ? 1 : 0;  // the first note's bit never counts
    // The others' rank of ordinal o: o less the ties among them from the second note to o.
    const auto rankOf = [&](std::size_t o) { return o - (TiesBefore(words, o + 1) - first); };
    const bool makeRoom = x >= 0 && !equal;
    const auto room = static_cast<std::size_t>(before);
    const auto odd = static_cast<std::size_t>(x);
    const auto rank = [&](std::size_t from, std::size_t to) {
        if (from >= to) {
            return;
        }
        std::uint64_t r = rankOf(from);
        for (std::size_t o = from; o < to; ++o) {
            if (o > from) {
                const std::size_t w = o / 64;
                r += w < words.size() && ((words[w] >> (o % 64)) & 1) != 0 ? 0 : 1;
            }
            const std::size_t k = x >= 0 && o >= odd ? o + 1 : o;
            ranked[k].ranked =
                RankedSlot(makeRoom && o >= room ? r + 1 : r, static_cast<std::uint32_t>(k));
        }
    };
    if (n < kSideBySide) {
        rank(0, others);
    } else {
        SideBySide([&] { rank(0, others / 2); }, [&] { rank(others / 2, others); });
    }
    if (x >= 0) {
        const std::uint64_t own = room < others ? rankOf(room) : rankOf(others - 1) + 1;
        ranked[odd].ranked = RankedSlot(own, static_cast<std::uint32_t>(x));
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
