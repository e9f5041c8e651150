#include "core/NoteList.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <numeric>
#include <utility>

namespace tarvik {

namespace {

// Blocks grow with the list so that a short list stays small and a long one needs few blocks.
constexpr std::size_t kFirstBlock = 16;
constexpr std::size_t kLargestBlock = 16384;

}  // namespace

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

NoteList::~NoteList() {
    Clear();
}

TNote& NoteList::Item(int i) {
    CheckIndex(i);
    NoteMayChange(i);
    if (view_ != nullptr) {
        view_->NoteTextsUnknown();
    }
    return *notes_[i];
}

void NoteList::Replace(int i, TNote note) {
    CheckIndex(i);
    NoteMayChange(i);
    TextRemoved(*notes_[i]);
    *notes_[i] = std::move(note);
    TextAdded(*notes_[i]);
}

void NoteList::TextAdded(const TNote& note) {
    if (view_ != nullptr) {
        view_->NoteTextAdded(note.Note);
    }
}

void NoteList::TextRemoved(const TNote& note) {
    if (view_ != nullptr) {
        view_->NoteTextRemoved(note.Note);
    }
}

const TNote& NoteList::Item(int i) const {
    CheckIndex(i);
    return *notes_[i];
}

TNote* NoteList::TakeSlot() {
    // The order gets its room first, so that nothing can fail once the note is built.
    if (notes_.size() == notes_.capacity()) {
        notes_.reserve(std::max(kFirstBlock, notes_.capacity() * 2));
    }
    if (!freeSlots_.empty()) {
        TNote* slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    if (blocks_.empty() || usedInLast_ == blocks_.back().capacity) {
        std::size_t held = 0;
        for (const Block& b : blocks_) {
            held += b.capacity;
        }
        const std::size_t capacity = std::clamp(held, kFirstBlock, kLargestBlock);
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back({std::allocator<TNote>().allocate(capacity), capacity});
        usedInLast_ = 0;
    }
    return blocks_.back().room + usedInLast_++;
}

// Hands back a slot from TakeSlot whose note could not be built.
void NoteList::Release(TNote* slot) {
    if (!blocks_.empty() && slot == blocks_.back().room + usedInLast_ - 1) {
        --usedInLast_;
    } else {
        freeSlots_.push_back(slot);
    }
}

void NoteList::Reserve(std::size_t n) {
    notes_.reserve(n);
    const std::size_t room =
        freeSlots_.size() + (blocks_.empty() ? 0 : blocks_.back().capacity - usedInLast_);
    if (n <= notes_.size() + room) {
        return;
    }
    // The tail of the current block stays unused; one block takes the rest.
    const std::size_t capacity = n - notes_.size();
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back({std::allocator<TNote>().allocate(capacity), capacity});
    usedInLast_ = 0;
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    TNote* slot = TakeSlot();
    // Moving strings cannot fail, and the order already has room.
    notes_.push_back(::new (slot)
                         TNote{std::move(Note), std::move(Comment), std::move(URL), Priority});
    NoteAppended();
    TextAdded(*notes_.back());
    if (Refresh) {
        RefreshNotes({-1});
    }
}

void NoteList::AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                          TNotePriority Priority) {
    TNote* slot = TakeSlot();
    try {
        ::new (slot) TNote{std::string(Note), std::string(Comment), std::string(URL), Priority};
    } catch (...) {
        Release(slot);
        throw;
    }
    notes_.push_back(slot);
    NoteAppended();
    TextAdded(*slot);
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
    if (I != J) {
        order_ = Order::Unknown;
    }
    std::swap(notes_[I], notes_[J]);
}

void NoteList::Delete(int i) {
    CheckIndex(i);
    // Room first, so that nothing can fail once the note is gone; doubled, because an exact
    // reserve would copy the whole list of free slots on every delete.
    if (freeSlots_.size() == freeSlots_.capacity()) {
        freeSlots_.reserve(std::max<std::size_t>(16, freeSlots_.capacity() * 2));
    }
    TNote* note = notes_[i];
    TextRemoved(*note);
    notes_.erase(notes_.begin() + i);
    std::destroy_at(note);
    freeSlots_.push_back(note);
    NoteRemoved(i);
}

void NoteList::Clear() {
    for (TNote* note : notes_) {
        std::destroy_at(note);
    }
    notes_.clear();
    FreeBlocks();
    order_ = Order::Strict;
    if (view_ != nullptr) {
        view_->NoteTextsUnknown();
    }
}

void NoteList::FreeBlocks() {
    for (const Block& b : blocks_) {
        std::allocator<TNote>().deallocate(b.room, b.capacity);
    }
    blocks_.clear();
    freeSlots_.clear();
    usedInLast_ = 0;
}

namespace {

// A note as the sort sees it: a key that orders it as CompareNotes would, wherever two keys
// differ, and its index in the list before the sort. The key is the priority and then the first
// seven bytes of the text as unsigned values, padded with zeros; a shorter text padded with zeros
// never sorts after a longer one it begins, so only equal keys need the notes themselves.
struct Keyed {
    std::uint64_t key;
    std::uint32_t at;
};

constexpr std::size_t kKeyTextBytes = 7;

std::uint64_t SortKey(const TNote& note) {
    std::uint64_t key = static_cast<std::uint64_t>(note.Priority) << 56;
    const std::size_t n = std::min(note.Note.size(), kKeyTextBytes);
    for (std::size_t b = 0; b < n; ++b) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(note.Note[b])) << (48 - 8 * b);
    }
    return key;
}

class KeyedOrder {
public:
    KeyedOrder(const std::vector<TNote*>& notes, std::uint64_t& count)
        : notes_(notes), count_(count) {}

    int operator()(const Keyed& a, const Keyed& b) const {
        ++count_;
        if (a.key != b.key) {
            return a.key < b.key ? -1 : 1;
        }
        // Every partition meets its pivot note itself, twice; no need to fetch its text.
        if (a.at == b.at) {
            return 0;
        }
        return CompareNotes(*notes_[a.at], *notes_[b.at]);
    }

private:
    const std::vector<TNote*>& notes_;
    std::uint64_t& count_;
};

// Hoare's partition with the middle note as pivot; the order it leaves equal notes in is part of
// the program's visible behaviour, so the steps must stay exactly these. The two parts left after
// a partition are disjoint and each is sorted by its own contents alone, so handling them in any
// order gives the same result: the smaller part is sorted first and the larger waits on an
// explicit stack, which keeps memory at O(log n) whatever the input.
// Some orders make these steps quadratic; they give up, leaving `a` in no useful order, once
// `count` reaches `budget`, and say whether they finished.
bool PivotSteps(std::vector<Keyed>& a, const KeyedOrder& order, const std::uint64_t& count,
                std::uint64_t budget) {
    struct Range {
        int first;
        int last;
    };
    std::vector<Range> waiting;
    Range r{0, static_cast<int>(a.size()) - 1};
    for (;;) {
        int i = r.first;
        int j = r.last;
        const Keyed pivot = a[static_cast<std::size_t>(r.first + (r.last - r.first) / 2)];
        do {
            while (count < budget && order(a[static_cast<std::size_t>(i)], pivot) < 0) {
                ++i;
            }
            while (count < budget && order(a[static_cast<std::size_t>(j)], pivot) > 0) {
                --j;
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

        const bool hasLeft = r.first < j;
        const bool hasRight = i < r.last;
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
        SortAll(from);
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
    const TNote& note = *notes_[static_cast<std::size_t>(x)];
    const auto other = [&](int k) -> const TNote& {
        return *notes_[static_cast<std::size_t>(k < x ? k : k + 1)];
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
    const auto at = [this](int i) { return notes_.begin() + i; };
    if (to < x) {
        std::rotate(at(to), at(x), at(x + 1));
    } else if (x < to) {
        std::rotate(at(x), at(x + 1), at(to + 1));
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
    const KeyedOrder order(notes_, count);
    std::vector<Keyed> a(notes_.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        a[k] = {SortKey(*notes_[k]), static_cast<std::uint32_t>(k)};
    }
    lastSort_.way = SortReport::Way::Steps;
    if (!PivotSteps(a, order, count, SortBudget(a.size()))) {
        // Only here can notes that compare equal end up in another order than the steps'.
        std::vector<Keyed> before(a.size());
        for (const Keyed& e : a) {
            before[e.at] = e;
        }
        a = std::move(before);
        std::stable_sort(a.begin(), a.end(),
                         [&order](const Keyed& l, const Keyed& r) { return order(l, r) < 0; });
        lastSort_.way = SortReport::Way::Stable;
    }

    bool strict = true;
    for (std::size_t k = 1; k < a.size() && strict; ++k) {
        strict = order(a[k - 1], a[k]) < 0;
    }
    order_ = strict ? Order::Strict : Order::Unknown;

    const std::vector<TNote*> before(notes_);
    for (std::size_t k = 0; k < a.size(); ++k) {
        notes_[k] = before[a[k].at];
    }
    if (from != nullptr) {
        from->resize(a.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            (*from)[k] = static_cast<int>(a[k].at);
        }
    }
}

void NoteList::Insert(int index, TNote note) {
    if (index != Count()) {
        CheckIndex(index);
    }
    TNote* slot = TakeSlot();
    ::new (slot) TNote(std::move(note));
    notes_.insert(notes_.begin() + index, slot);
    NoteMoved(-1, index);
    TextAdded(*slot);
}

void NoteList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from != to) {
        NoteMoved(from, to);
    }
    const auto at = [this](int i) { return notes_.begin() + i; };
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else if (to < from) {
        std::rotate(at(to), at(from), at(from + 1));
    }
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
    const std::vector<TNote*> before(notes_);
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto i = static_cast<std::size_t>(from[k]);
        if (backwards) {
            notes_[i] = before[k];
        } else {
            notes_[k] = before[i];
        }
    }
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
    } else if (n >= 2 && CompareNotes(*notes_[n - 2], *notes_[n - 1]) >= 0) {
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
        if (view_ == nullptr) {
            return;
        }
        view_->ResetRows(*this);
        return;
    }
    // Every row is checked first so that a bad index leaves the view untouched.
    for (int i : Rows) {
        CheckIndex(i);
    }
    if (view_ == nullptr) {
        return;
    }
    for (int i : Rows) {
        view_->RowChanged(*this, i);
    }
}

}  // namespace tarvik
