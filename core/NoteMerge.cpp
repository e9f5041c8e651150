#include "core/NoteMerge.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarvik {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t HashBytes(std::uint64_t h, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = (std::rotl(h, 5) ^ word) * kMultiplier;
        p += 8;
        left -= 8;
    }
    std::uint64_t tail = 0;
    if (left > 0) {
        std::memcpy(&tail, p, left);  // an empty view may have no bytes at all
    }
    // The length goes in too, so that bytes moved from one field to the next hash apart.
    return (std::rotl(h, 5) ^ tail ^ (static_cast<std::uint64_t>(bytes.size()) << 56)) *
           kMultiplier;
}

std::uint64_t HashNote(const NoteView& note) {
    std::uint64_t h = note.Priority;
    h = HashBytes(h, note.Note);
    h = HashBytes(h, note.Comment);
    h = HashBytes(h, note.URL);
    // The table takes its slot from the low bits, which the multiplications above leave weak.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// Gives every distinct note (all four fields) a small number, in the order they are first met.
// The notes are read where their lists keep them, so the lists must not change meanwhile.
class NoteNumbers {
public:
    explicit NoteNumbers(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected + expected / 2) {
            capacity <<= 1;
        }
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        firsts_.reserve(expected);
    }

    std::uint32_t Number(const NoteView& note) { return Number(note, HashNote(note)); }

    // `hash` is HashNote(note), worked out ahead.
    std::uint32_t Number(const NoteView& note, std::uint64_t hash) {
        const std::uint64_t tag = hash & ~std::uint64_t{0xFFFFFFFF};
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                const auto number = static_cast<std::uint32_t>(firsts_.size());
                firsts_.push_back(note);
                slots_[i] = tag | (number + 1);
                if (firsts_.size() * 3 > slots_.size() * 2) {
                    Grow();
                }
                return number;
            }
            if ((slot & ~std::uint64_t{0xFFFFFFFF}) == tag) {
                const auto number = static_cast<std::uint32_t>(slot & 0xFFFFFFFF) - 1;
                if (firsts_[number] == note) {
                    return number;
                }
            }
        }
    }

    // Asks for the slot a later Number(…, hash) looks at first, so that its fetch overlaps the
    // work before it: the table is far larger than the caches.
    void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    std::size_t Count() const { return firsts_.size(); }

private:
    void Grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) {
                continue;
            }
            const auto number = static_cast<std::uint32_t>(slot & 0xFFFFFFFF) - 1;
            const std::uint64_t hash = HashNote(firsts_[number]);
            std::size_t i = hash & mask_;
            while (slots_[i] != 0) {
                i = (i + 1) & mask_;
            }
            slots_[i] = slot;
        }
    }

    // Each slot: the hash's high half above the note's number plus one; 0 is a free slot.
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::vector<NoteView> firsts_;
};

constexpr std::size_t kPrefetchAhead = 16;

// The number of every note of `list`, in order.
std::vector<std::uint32_t> Numbers(const NoteList& list, NoteNumbers& numbers) {
    const auto n = static_cast<std::size_t>(list.Count());
    std::vector<std::uint64_t> hashes(n);
    for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = HashNote(list.Item(static_cast<int>(i)));
    }
    std::vector<std::uint32_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) {
            numbers.Prefetch(hashes[i + kPrefetchAhead]);
        }
        out[i] = numbers.Number(list.Item(static_cast<int>(i)), hashes[i]);
    }
    return out;
}

// The number of every note of `side`, which mostly holds the base's notes in the base's order:
// a note equal to the base's note at the place the two lists are in step takes that note's
// number without a look into the table. After a note that is not, the lists get in step again
// at the note's first place in the base when that lies a little ahead (this side deleted notes
// there); a note moved far, or added, is looked up on its own.
std::vector<std::uint32_t> NumbersInStep(const NoteList& side, const NoteList& base,
                                         const std::vector<std::uint32_t>& idBase,
                                         const std::vector<std::int32_t>& firstInBase,
                                         NoteNumbers& numbers) {
    constexpr std::int32_t kResync = 1024;
    const auto n = static_cast<std::size_t>(side.Count());
    const std::int32_t nb = base.Count();
    std::vector<std::uint32_t> out(n);
    std::int32_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const NoteView note = side.Item(static_cast<int>(i));
        if (j < nb && note == base.Item(j)) {
            out[i] = idBase[static_cast<std::size_t>(j++)];
            continue;
        }
        const std::uint32_t id = numbers.Number(note);
        out[i] = id;
        if (id < firstInBase.size()) {
            const std::int32_t at = firstInBase[id];
            if (at >= j && at - j <= kResync) {
                j = at + 1;
            }
        }
    }
    return out;
}

std::vector<std::int32_t> Counts(const std::vector<std::uint32_t>& ids, std::size_t distinct) {
    std::vector<std::int32_t> counts(distinct, 0);
    for (const std::uint32_t id : ids) {
        ++counts[id];
    }
    return counts;
}

// Where the first `wanted[k]` occurrences of each note k stand in `ids`: occurrence j of note k
// is at positions[start[k] + j].
struct Occurrences {
    std::vector<std::int64_t> start;
    std::vector<std::int32_t> positions;

    Occurrences(const std::vector<std::uint32_t>& ids, const std::vector<std::int32_t>& wanted) {
        start.resize(wanted.size() + 1, 0);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            start[k + 1] = start[k] + wanted[k];
        }
        positions.resize(static_cast<std::size_t>(start.back()));
        std::vector<std::int32_t> seen(wanted.size(), 0);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t k = ids[i];
            const std::int32_t j = seen[k]++;
            if (j < wanted[k]) {
                positions[static_cast<std::size_t>(start[k] + j)] = static_cast<std::int32_t>(i);
            }
        }
    }

    std::int32_t At(std::uint32_t k, std::int32_t j) const {
        return positions[static_cast<std::size_t>(start[k] + j)];
    }
};

// Whether the notes `side` shares with the base (occurrence j of a note with occurrence j there)
// stand in the base's order.
bool KeepsBaseOrder(const std::vector<std::uint32_t>& side, const Occurrences& inBase,
                    const std::vector<std::int32_t>& baseCounts) {
    std::vector<std::int32_t> seen(baseCounts.size(), 0);
    std::int32_t last = -1;
    for (const std::uint32_t k : side) {
        const std::int32_t j = seen[k]++;
        if (j >= baseCounts[k]) {
            continue;
        }
        const std::int32_t at = inBase.At(k, j);
        if (at < last) {
            return false;
        }
        last = at;
    }
    return true;
}

// How many of a note the merge keeps, from its counts in the base and on the two sides.
std::int32_t MergedCount(std::int32_t b, std::int32_t m, std::int32_t t) {
    if (m >= b && t >= b) {
        return std::max(m, t);  // additions; the same on both sides count once
    }
    if (m <= b && t <= b) {
        return std::min(m, t);  // deletions, the same
    }
    return m + t - b;  // one side added copies the other deleted: both apply
}

}  // namespace

MergeResult MergeNotes(const NoteList& base, const NoteList& mine, const NoteList& theirs) {
    // Two copies of one list hold mostly the same notes: room for the longest and an eighth more,
    // the table growing should the sides differ more.
    const auto longest =
        static_cast<std::size_t>(std::max({base.Count(), mine.Count(), theirs.Count()}));
    NoteNumbers numbers(longest + longest / 8);
    const std::vector<std::uint32_t> idBase = Numbers(base, numbers);
    // Where each of the base's notes first stands there.
    std::vector<std::int32_t> firstInBase(numbers.Count(), -1);
    for (std::size_t i = idBase.size(); i-- > 0;) {
        firstInBase[idBase[i]] = static_cast<std::int32_t>(i);
    }
    const std::vector<std::uint32_t> idMine =
        NumbersInStep(mine, base, idBase, firstInBase, numbers);
    const std::vector<std::uint32_t> idTheirs =
        NumbersInStep(theirs, base, idBase, firstInBase, numbers);
    const std::size_t distinct = numbers.Count();
    const std::vector<std::int32_t> cBase = Counts(idBase, distinct);
    const std::vector<std::int32_t> cMine = Counts(idMine, distinct);
    const std::vector<std::int32_t> cTheirs = Counts(idTheirs, distinct);

    // The frame is the file's order unless only this side moved notes.
    const Occurrences inBase(idBase, cBase);
    const bool mineFrame =
        !KeepsBaseOrder(idMine, inBase, cBase) && KeepsBaseOrder(idTheirs, inBase, cBase);
    const std::vector<std::uint32_t>& frame = mineFrame ? idMine : idTheirs;
    const std::vector<std::uint32_t>& other = mineFrame ? idTheirs : idMine;
    const std::vector<std::int32_t>& cFrame = mineFrame ? cMine : cTheirs;
    const std::vector<std::int32_t>& cOther = mineFrame ? cTheirs : cMine;
    const MergedNote::Side frameSide =
        mineFrame ? MergedNote::Side::Mine : MergedNote::Side::Theirs;
    const MergedNote::Side otherSide =
        mineFrame ? MergedNote::Side::Theirs : MergedNote::Side::Mine;

    // Of each note the frame's first occurrences stay, and the other side's last ones are added.
    std::vector<std::int32_t> keep(distinct);
    std::vector<std::int32_t> added(distinct);
    for (std::size_t k = 0; k < distinct; ++k) {
        const std::int32_t merged = MergedCount(cBase[k], cMine[k], cTheirs[k]);
        keep[k] = std::min(merged, cFrame[k]);
        added[k] = merged - keep[k];
    }
    const Occurrences inFrame(frame, keep);

    // Each added note with the frame position it follows (-1: before all), in the other side's
    // order; occurrence j of a note there stands for occurrence j in the frame.
    struct Insertion {
        std::int32_t after;
        std::int32_t index;
    };
    std::vector<Insertion> insertions;
    std::vector<std::int32_t> seen(distinct, 0);
    std::int32_t anchor = -1;
    for (std::size_t i = 0; i < other.size(); ++i) {
        const std::uint32_t k = other[i];
        const std::int32_t j = seen[k]++;
        if (j >= cOther[k] - added[k]) {
            insertions.push_back({anchor, static_cast<std::int32_t>(i)});
        } else if (j < keep[k]) {
            anchor = inFrame.At(k, j);
        }
    }

    // Insertions grouped by the frame position they follow, each group in its order.
    std::vector<std::int32_t> groupStart(frame.size() + 2, 0);
    for (const Insertion& in : insertions) {
        ++groupStart[static_cast<std::size_t>(in.after + 2)];
    }
    for (std::size_t g = 1; g < groupStart.size(); ++g) {
        groupStart[g] += groupStart[g - 1];
    }
    std::vector<std::int32_t> grouped(insertions.size());
    {
        std::vector<std::int32_t> fill(groupStart.begin(), groupStart.end() - 1);
        for (const Insertion& in : insertions) {
            grouped[static_cast<std::size_t>(fill[static_cast<std::size_t>(in.after + 1)]++)] =
                in.index;
        }
    }

    MergeResult result;
    std::size_t total = insertions.size();
    for (std::size_t k = 0; k < distinct; ++k) {
        total += static_cast<std::size_t>(keep[k]);
    }
    result.notes.reserve(total);
    auto emitGroup = [&](std::int32_t after) {
        const auto g = static_cast<std::size_t>(after + 1);
        for (std::int32_t s = groupStart[g]; s < groupStart[g + 1]; ++s) {
            result.notes.push_back({otherSide, grouped[static_cast<std::size_t>(s)]});
        }
    };
    emitGroup(-1);
    std::fill(seen.begin(), seen.end(), 0);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const std::uint32_t k = frame[i];
        if (seen[k]++ < keep[k]) {
            result.notes.push_back({frameSide, static_cast<std::int32_t>(i)});
        }
        emitGroup(static_cast<std::int32_t>(i));
    }

    auto sameAs = [&](const std::vector<std::uint32_t>& ids) {
        if (result.notes.size() != ids.size()) {
            return false;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const MergedNote& n = result.notes[i];
            const std::uint32_t id = n.side == MergedNote::Side::Mine
                                         ? idMine[static_cast<std::size_t>(n.index)]
                                         : idTheirs[static_cast<std::size_t>(n.index)];
            if (id != ids[i]) {
                return false;
            }
        }
        return true;
    };
    result.sameAsMine = sameAs(idMine);
    result.sameAsTheirs = sameAs(idTheirs);
    return result;
}

bool HoldsEveryNote(const NoteList& whole, const NoteList& part) {
    NoteNumbers numbers(static_cast<std::size_t>(whole.Count()) +
                        static_cast<std::size_t>(part.Count()));
    const std::vector<std::uint32_t> idWhole = Numbers(whole, numbers);
    const std::vector<std::uint32_t> idPart = Numbers(part, numbers);
    const std::vector<std::int32_t> cWhole = Counts(idWhole, numbers.Count());
    const std::vector<std::int32_t> cPart = Counts(idPart, numbers.Count());
    for (std::size_t k = 0; k < cPart.size(); ++k) {
        if (cPart[k] > cWhole[k]) {
            return false;
        }
    }
    return true;
}

namespace {

void AppendAll(const NoteList& source, NoteList& target) {
    target.Reserve(static_cast<std::size_t>(source.Count()));
    for (int i = 0; i < source.Count(); ++i) {
        const NoteView n = source.Item(i);
        target.AppendNote(n.Note, n.Comment, n.URL, n.Priority);
    }
}

}  // namespace

void ApplyMerge(const MergeResult& merge, const NoteList& mine, const NoteList& theirs,
                NoteList& target) {
    NoteList merged;
    merged.Reserve(merge.notes.size());
    for (const MergedNote& m : merge.notes) {
        const NoteView n = (m.side == MergedNote::Side::Mine ? mine : theirs).Item(m.index);
        merged.AppendNote(n.Note, n.Comment, n.URL, n.Priority);
    }
    CopyNotes(merged, target);
}

void CopyNotes(const NoteList& source, NoteList& target) {
    if (&source == &target) {
        return;
    }
    const NoteList::Rebuild rebuild(target);
    target.Clear();
    AppendAll(source, target);
}

}  // namespace tarvik
