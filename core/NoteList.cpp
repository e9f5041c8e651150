#include "core/NoteList.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

namespace tarvik {

namespace {

// One note is one block of bytes: the priority, then for the text, the comment and the link in
// turn the length (7 bits a byte, low bits first, the top bit set on every byte but the last)
// followed by the bytes themselves. A typical note thus costs its texts plus four bytes, and its
// priority and the start of its text, all the sort looks at, share a cache line.
std::size_t LengthBytes(std::size_t n) {
    std::size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

char* PutText(char* out, std::string_view text) {
    std::size_t n = text.size();
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    return out + text.size();
}

// The text at `p`; `p` moves past it.
std::string_view TakeText(const char*& p) {
    std::size_t n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
        shift += 7;
    }
    const std::string_view text(p, n);
    p += n;
    return text;
}

std::size_t BlockSize(const NoteView& note) {
    return 1 + LengthBytes(note.Note.size()) + note.Note.size() + LengthBytes(note.Comment.size()) +
           note.Comment.size() + LengthBytes(note.URL.size()) + note.URL.size();
}

void WriteBlock(char* out, const NoteView& note) {
    *out++ = static_cast<char>(note.Priority);
    out = PutText(out, note.Note);
    out = PutText(out, note.Comment);
    PutText(out, note.URL);
}

NoteView ReadBlock(const char* p) {
    NoteView note;
    note.Priority = static_cast<TNotePriority>(*p++);
    note.Note = TakeText(p);
    note.Comment = TakeText(p);
    note.URL = TakeText(p);
    return note;
}

// What the sort order reads of a note: its priority and text, the rest left empty.
NoteView SortedPart(const char* p) {
    NoteView note;
    note.Priority = static_cast<TNotePriority>(*p++);
    note.Note = TakeText(p);
    return note;
}

std::size_t SizeOfBlock(const char* block) {
    const char* p = block + 1;
    TakeText(p);
    TakeText(p);
    TakeText(p);
    return static_cast<std::size_t>(p - block);
}

// Chunks grow with the list so that a short list stays small and a long one needs few chunks; a
// note too large to share a chunk without wasting much of it gets a chunk of its own.
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kLargestChunk = std::size_t{2} << 20;
constexpr std::size_t kOwnChunk = kLargestChunk / 16;
// Chunks of this size and more are mapped whole, aligned to it, and offered to the system as huge
// pages: a million notes then take some fifty page faults instead of twenty thousand, which on a
// virtual machine cost as much as the reading itself.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this, the room of deleted notes is left as it is.
constexpr std::size_t kLeastWasteReclaimed = 64 * 1024;

}  // namespace

void NoteList::ChunkRelease::operator()(char* bytes) const noexcept {
    if (size >= kHugePage) {
        ::munmap(bytes, size);
    } else {
        delete[] bytes;
    }
}

// A chunk of at least `size` bytes; mapped ones are rounded up to whole huge pages.
NoteList::Chunk NoteList::NewChunk(std::size_t size) {
    if (size < kHugePage) {
        return {std::unique_ptr<char[], ChunkRelease>(new char[size], ChunkRelease{size}), size};
    }
    size = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const base = static_cast<char*>(mapped);
    const auto skip = (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
    char* const bytes = base + skip;
    if (skip != 0) {
        ::munmap(base, skip);
    }
    ::munmap(bytes + size, kHugePage - skip);
#if defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the chunk works the same.
    ::madvise(bytes, size, MADV_HUGEPAGE);
#endif
    return {std::unique_ptr<char[], ChunkRelease>(bytes, ChunkRelease{size}), size};
}

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

NoteList::NoteList(IRowView* view) {
    SetView(view);
}

NoteList::~NoteList() {
    views_.clear();
    Clear();
}

void NoteList::SetView(IRowView* view) {
    views_.clear();
    AddView(view);
}

void NoteList::AddView(IRowView* view) {
    if (view != nullptr) {
        views_.push_back(view);
    }
}

template <typename Call>
void NoteList::Announce(const Call& call) const {
    if (!Announcing()) {
        return;
    }
    for (IRowView* view : views_) {
        call(*view);
    }
}

void NoteList::AnnounceReset(bool after, IRowView::Reset kind) const {
    Announce([&](IRowView& view) {
        if (after) {
            view.RowsReset(*this, kind);
        } else {
            view.RowsAboutToBeReset(*this, kind);
        }
    });
}

NoteList::Rebuild::Rebuild(NoteList& notes) : notes_(notes) {
    notes_.AnnounceReset(false, IRowView::Reset::Rebuilt);
    ++notes_.rebuilding_;
}

NoteList::Rebuild::~Rebuild() {
    --notes_.rebuilding_;
    notes_.AnnounceReset(true, IRowView::Reset::Rebuilt);
}

NoteView NoteList::Item(int i) const {
    CheckIndex(i);
    return ReadBlock(notes_[static_cast<std::size_t>(i)]);
}

int NoteList::FindText(int start, const std::function<bool(std::string_view)>& matches) const {
    if (notes_.empty()) {
        return -1;
    }
    CheckIndex(start);
    const int n = Count();
    for (int k = 0; k < n; ++k) {
        const int i = start + k < n ? start + k : start + k - n;
        if (matches(SortedPart(notes_[static_cast<std::size_t>(i)]).Note)) {
            return i;
        }
    }
    return -1;
}

void NoteList::Replace(int i, NoteView note) {
    CheckIndex(i);
    const char* block = Store(note);
    Announce([&](IRowView& view) { view.RowAboutToBeReplaced(*this, i); });
    NoteMayChange(i);
    const char*& slot = notes_[static_cast<std::size_t>(i)];
    Retire(slot);
    slot = block;
    Announce([&](IRowView& view) { view.RowReplaced(*this, i); });
    CompactIfWasteful();
}

void NoteList::ReserveOrder() {
    if (notes_.size() == notes_.capacity()) {
        notes_.reserve(std::max<std::size_t>(16, notes_.capacity() * 2));
    }
}

const char* NoteList::Store(NoteView note) {
    const std::size_t size = BlockSize(note);
    char* block = TakeRoom(size);
    WriteBlock(block, note);
    liveBytes_ += size;
    return block;
}

char* NoteList::TakeRoom(std::size_t size) {
    if (!chunks_.empty() && chunks_.back().size - usedInLast_ >= size) {
        char* room = chunks_.back().bytes.get() + usedInLast_;
        usedInLast_ += size;
        return room;
    }
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    if (size > kOwnChunk && !chunks_.empty()) {
        // Kept before the last chunk, which new notes go on filling.
        Chunk own = NewChunk(size);
        char* room = own.bytes.get();
        heldBytes_ += own.size;
        chunks_.insert(chunks_.end() - 1, std::move(own));
        return room;
    }
    chunks_.push_back(NewChunk(std::max(std::clamp(heldBytes_, kFirstChunk, kLargestChunk), size)));
    heldBytes_ += chunks_.back().size;
    usedInLast_ = size;
    return chunks_.back().bytes.get();
}

void NoteList::Retire(const char* block) {
    const std::size_t size = SizeOfBlock(block);
    liveBytes_ -= size;
    deadBytes_ += size;
}

// Once more room lies unused than notes use, every note is copied into one fresh chunk: the
// copying costs no more than the notes that were deleted or replaced since the last time. When
// the chunk cannot be had, the list carries on as it is.
void NoteList::CompactIfWasteful() {
    if (deadBytes_ < kLeastWasteReclaimed || deadBytes_ <= liveBytes_) {
        return;
    }
    std::optional<Chunk> fresh;
    try {
        fresh.emplace(NewChunk(std::max<std::size_t>(liveBytes_, 1)));
    } catch (const std::bad_alloc&) {
        return;
    }
    char* out = fresh->bytes.get();
    for (const char*& block : notes_) {
        const std::size_t n = SizeOfBlock(block);
        std::memcpy(out, block, n);
        block = out;
        out += n;
    }
    // The chunk list had room for at least one chunk already: nothing here can fail.
    usedInLast_ = static_cast<std::size_t>(out - fresh->bytes.get());
    heldBytes_ = fresh->size;
    deadBytes_ = 0;
    chunks_.clear();
    chunks_.push_back(std::move(*fresh));
}

std::size_t NoteList::BytesHeld() const {
    return heldBytes_ + notes_.capacity() * sizeof(notes_[0]) + chunks_.capacity() * sizeof(Chunk);
}

void NoteList::Reserve(std::size_t n) {
    notes_.reserve(n);
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    AppendNote(Note, Comment, URL, Priority);
    if (Refresh) {
        RefreshNotes({-1});
    }
}

void NoteList::AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                          TNotePriority Priority) {
    // The order gets its room first, so that nothing can fail once the note is stored.
    ReserveOrder();
    const char* block = Store(NoteView(Note, Comment, URL, Priority));
    const int at = Count();
    Announce([&](IRowView& view) { view.RowsAboutToBeInserted(*this, at, at); });
    notes_.push_back(block);
    NoteAppended();
    if (rebuilding_ > 0) {
        for (IRowView* view : views_) {
            view->RowAppendedInReset(*this, at);
        }
    }
    Announce([&](IRowView& view) { view.RowsInserted(*this, at, at); });
}

void NoteList::SwapNotes(int I, int J, bool Refresh) {
    Exchange(I, J);
    if (Refresh) {
        RefreshNotes({I, J});
    }
}

void NoteList::Exchange(int I, int J) {
    CheckIndex(I);
    CheckIndex(J);
    if (I == J) {
        return;
    }
    order_ = Order::Unknown;
    if (!Announcing()) {
        std::swap(notes_[static_cast<std::size_t>(I)], notes_[static_cast<std::size_t>(J)]);
        return;
    }
    // Told as moves, which a view can follow row by row: one for neighbours, two otherwise.
    const int lo = std::min(I, J);
    const int hi = std::max(I, J);
    MoveNote(lo, hi);
    if (hi - lo > 1) {
        MoveNote(hi - 1, lo);
    }
}

void NoteList::Delete(int i) {
    CheckIndex(i);
    const char* block = notes_[static_cast<std::size_t>(i)];
    Announce([&](IRowView& view) { view.RowsAboutToBeRemoved(*this, i, i); });
    notes_.erase(notes_.begin() + i);
    Retire(block);
    NoteRemoved(i);
    Announce([&](IRowView& view) { view.RowsRemoved(*this, i, i); });
    CompactIfWasteful();
}

void NoteList::Clear() {
    AnnounceReset(false, IRowView::Reset::Rebuilt);
    notes_.clear();
    chunks_.clear();
    usedInLast_ = 0;
    heldBytes_ = 0;
    liveBytes_ = 0;
    deadBytes_ = 0;
    order_ = Order::Strict;
    AnnounceReset(true, IRowView::Reset::Rebuilt);
}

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

constexpr std::size_t kKeyTextBytes = 15;
constexpr std::uint64_t kRestUnknown = 16;

Key SortKey(const char* block, std::size_t depth) {
    const NoteView note = SortedPart(block);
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
        return CompareNotes(SortedPart(a.block), SortedPart(b.block));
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

std::uint64_t NoteList::SortBudget(std::size_t n) {
    // Random orders take about 1.4 n log2 n comparisons and few take twice that; the quadratic
    // orders pass this long before they would take n*n/4.
    const auto bits = static_cast<std::uint64_t>(std::bit_width(n));
    return 4 * static_cast<std::uint64_t>(n) * std::max<std::uint64_t>(bits, 1) + 16;
}

void NoteList::Sort() {
    SortInto(nullptr);
}

void NoteList::Sort(std::vector<int>& from) {
    SortInto(&from);
}

void NoteList::SortInto(std::vector<int>* from) {
    lastSort_ = SortReport{};
    if (order_ == Order::OneOutOfOrder && PlaceOutOfOrder(from)) {
        return;
    }
    if (order_ != Order::Strict && notes_.size() >= 2) {
        // The views are told where each note came from.
        std::vector<int> told;
        SortAll(from == nullptr && Announcing() ? &told : from);
        return;
    }
    if (from != nullptr) {
        from->resize(notes_.size());
        std::iota(from->begin(), from->end(), 0);
    }
}

// The notes other than the one out of order are strictly increasing. When that note compares
// unequal to both notes around its place among them, no two notes of the list compare equal, so
// the sorted order is the only one there is and the pivot steps would give it too.
bool NoteList::PlaceOutOfOrder(std::vector<int>* from) {
    const int x = outOfOrder_;
    const int others = Count() - 1;
    const NoteView note = SortedPart(notes_[static_cast<std::size_t>(x)]);
    const auto other = [&](int k) {
        return SortedPart(notes_[static_cast<std::size_t>(k < x ? k : k + 1)]);
    };
    std::uint64_t& count = lastSort_.comparisons;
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
            return false;
        }
    }
    const int to = lo;
    if (x != to) {
        MoveNote(x, to);
    }
    if (from != nullptr) {
        from->resize(notes_.size());
        for (int k = 0; k < Count(); ++k) {
            const int before = k < to ? k : k - 1;
            (*from)[static_cast<std::size_t>(k)] = k == to ? x : (before < x ? before : before + 1);
        }
    }
    order_ = Order::Strict;
    lastSort_.way = SortReport::Way::Placed;
    return true;
}

void NoteList::SortAll(std::vector<int>* from) {
    std::uint64_t& count = lastSort_.comparisons;
    const KeyedOrder order(count);
    // The sort's one large array takes room as the notes do, in huge pages once it is large: a
    // million notes would otherwise spend a good part of the sort on its page faults.
    const std::size_t n = notes_.size();
    const Chunk room = NewChunk(n * sizeof(Keyed));
    Keyed* const keyed = reinterpret_cast<Keyed*>(room.bytes.get());
    std::uninitialized_default_construct_n(keyed, n);
    const std::span<Keyed> a(keyed, n);
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) {
            __builtin_prefetch(notes_[k + kAhead]);
        }
        a[k] = {SortKey(notes_[k], 0), notes_[k], static_cast<std::uint32_t>(k), 0};
    }
    lastSort_.way = SortReport::Way::Steps;
    if (!PivotSteps(a, order, count, SortBudget(n))) {
        // Only here can notes that compare equal end up in another order than the steps'.
        std::vector<Keyed> before(n);
        for (const Keyed& e : a) {
            before[e.at] = {SortKey(e.block, 0), e.block, e.at, 0};
        }
        std::copy(before.begin(), before.end(), a.begin());
        std::stable_sort(a.begin(), a.end(),
                         [&order](const Keyed& l, const Keyed& r) { return order(l, r) < 0; });
        lastSort_.way = SortReport::Way::Stable;
    }

    bool strict = true;
    for (std::size_t k = 1; k < n && strict; ++k) {
        strict = order(a[k - 1], a[k]) < 0;
    }
    order_ = strict ? Order::Strict : Order::Unknown;

    if (from != nullptr) {
        from->resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            (*from)[k] = static_cast<int>(a[k].at);
        }
    }
    Announce([&](IRowView& view) { view.RowsAboutToBeReordered(*this); });
    for (std::size_t k = 0; k < n; ++k) {
        notes_[k] = a[k].block;
    }
    if (from != nullptr) {
        Announce([&](IRowView& view) { view.RowsReordered(*this, *from); });
    }
}

void NoteList::Insert(int index, NoteView note) {
    if (index != Count()) {
        CheckIndex(index);
    }
    ReserveOrder();
    const char* block = Store(note);
    Announce([&](IRowView& view) { view.RowsAboutToBeInserted(*this, index, index); });
    notes_.insert(notes_.begin() + index, block);
    NoteMoved(-1, index);
    Announce([&](IRowView& view) { view.RowsInserted(*this, index, index); });
}

void NoteList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from != to) {
        NoteMoved(from, to);
        MoveNote(from, to);
    }
}

void NoteList::MoveNote(int from, int to) {
    Announce([&](IRowView& view) { view.RowAboutToBeMoved(*this, from, to); });
    const auto at = [this](int i) { return notes_.begin() + i; };
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else {
        std::rotate(at(to), at(from), at(from + 1));
    }
    Announce([&](IRowView& view) { view.RowMoved(*this, from, to); });
}

void NoteList::Reorder(const std::vector<int>& from, bool backwards) {
    // Anything but a reordering of these very notes would lose some and hold others twice.
    if (from.size() != notes_.size()) {
        throw std::invalid_argument("The reordering does not fit the note list");
    }
    std::vector<bool> seen(from.size());
    for (const int i : from) {
        CheckIndex(i);
        if (seen[static_cast<std::size_t>(i)]) {
            throw std::invalid_argument("The reordering does not fit the note list");
        }
        seen[static_cast<std::size_t>(i)] = true;
    }
    order_ = Order::Unknown;
    const std::vector<const char*> before(notes_);
    // The views hear the forward form: note k came from told[k].
    std::vector<int> inverse;
    if (backwards && Announcing()) {
        inverse.resize(from.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
            inverse[static_cast<std::size_t>(from[k])] = static_cast<int>(k);
        }
    }
    const std::vector<int>& told = backwards ? inverse : from;
    Announce([&](IRowView& view) { view.RowsAboutToBeReordered(*this); });
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto i = static_cast<std::size_t>(from[k]);
        if (backwards) {
            notes_[i] = before[k];
        } else {
            notes_[k] = before[i];
        }
    }
    Announce([&](IRowView& view) { view.RowsReordered(*this, told); });
}

// A note put in at `to` (from -1: a new one) leaves the others in their order.
void NoteList::NoteMoved(int from, int to) {
    if (order_ == Order::Strict || (order_ == Order::OneOutOfOrder && outOfOrder_ == from)) {
        order_ = Order::OneOutOfOrder;
        outOfOrder_ = to;
    } else {
        order_ = Order::Unknown;
    }
}

void NoteList::NoteAppended() {
    const std::size_t n = notes_.size();
    if (order_ != Order::Strict) {
        order_ = Order::Unknown;
    } else if (n >= 2 && CompareNotes(SortedPart(notes_[n - 2]), SortedPart(notes_[n - 1])) >= 0) {
        order_ = Order::OneOutOfOrder;
        outOfOrder_ = static_cast<int>(n - 1);
    }
}

void NoteList::NoteMayChange(int i) {
    if (order_ == Order::Strict) {
        order_ = Order::OneOutOfOrder;
        outOfOrder_ = i;
    } else if (order_ == Order::OneOutOfOrder && outOfOrder_ != i) {
        order_ = Order::Unknown;
    }
}

// Taking one note out of a strictly increasing list leaves it strictly increasing.
void NoteList::NoteRemoved(int i) {
    if (order_ != Order::OneOutOfOrder) {
        return;
    }
    if (i == outOfOrder_) {
        order_ = Order::Strict;
    } else if (i < outOfOrder_) {
        --outOfOrder_;
    }
}

void NoteList::RefreshNotes(const std::vector<int>& Rows) {
    if (Rows.size() == 1 && Rows[0] == -1) {
        AnnounceReset(false, IRowView::Reset::Refreshed);
        AnnounceReset(true, IRowView::Reset::Refreshed);
        return;
    }
    // Every row is checked first so that a bad index leaves the view untouched.
    for (int i : Rows) {
        CheckIndex(i);
    }
    for (int i : Rows) {
        Announce([&](IRowView& view) { view.RowChanged(*this, i); });
    }
}

}  // namespace tarvik
