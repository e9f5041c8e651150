#include "core/NoteList.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "core/NoteBlock.h"

namespace tarvik {

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

// Valid rows are 0 to Count() - 1, so an empty list refuses every index, 0 included.
void NoteList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) {
        throw ListIndexError(i);
    }
}

NoteList::NoteList(IRowView* view) {
    SetView(view);
}

NoteList::~NoteList() {
    // Before Clear, whose two Reset calls would otherwise go out from a list that is being
    // destroyed.
    views_.Set(nullptr);
    Clear();
}

void NoteList::SetView(IRowView* view) {
    views_.Set(view);
}

void NoteList::AddView(IRowView* view) {
    views_.Add(view);
}

// The rebuild lasts as long as this object: the destructor ends it, so an exception in between
// cannot leave it open.
NoteList::Rebuild::Rebuild(NoteList& notes) : notes_(notes) {
    notes_.views_.BeginRebuild();
}

NoteList::Rebuild::~Rebuild() {
    notes_.views_.EndRebuild();
}

// Moves on the count that Item stamps into its views, so that CheckStamp fails for those taken
// earlier. Appending, inserting and reordering do not call it, because no block moves or goes
// there.
void NoteList::NotesGoStale() {
#if TARVIK_CHECKED
    ++*changes_;
#endif
}

NoteView NoteList::Item(int i) const {
    CheckIndex(i);
    NoteView note = block::Read(notes_[static_cast<std::size_t>(i)]);
#if TARVIK_CHECKED
    note.Stamp(changes_);
#endif
    return note;
}

int NoteList::FindText(int start, const std::function<bool(std::string_view)>& matches) const {
    std::array<bool, 256> any;
    // A table that lets every first byte through, so each text reaches `matches`.
    any.fill(true);
    return FindText(start, any, matches);
}

// `mayStart` is indexed by a text's first byte and spares reading the block of a note that cannot
// match. An empty text counts as byte 0, so entry 0 must be true if `matches` could accept one. An
// empty list gives -1 before `start` is checked; otherwise `start` must be a valid row.
int NoteList::FindText(int start, const std::array<bool, 256>& mayStart,
                       const std::function<bool(std::string_view)>& matches) const {
    if (notes_.empty()) {
        return -1;
    }
    CheckIndex(start);
    // From `start` to the end, then from the first note up to `start`.
    const auto search = [&](std::size_t from, std::size_t to) -> int {
        for (std::size_t i = from; i < to; ++i) {
            if (mayStart[firsts_[i]] && matches(block::SortedPart(notes_[i]).Note)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // With five notes and `start` 3 the rows are tried in the order 3, 4, 0, 1, 2.
    const int found = search(static_cast<std::size_t>(start), notes_.size());
    return found >= 0 ? found : search(0, static_cast<std::size_t>(start));
}

namespace {

unsigned char FirstByte(std::string_view text) {
    // The cast keeps bytes from 0x80 up usable as an index: 0xE0 gives 224, where a signed char
    // would be negative.
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

}  // namespace

void NoteList::Replace(int i, NoteView note) {
    CheckIndex(i);
    note.CheckStamp();
    // Stored before the views hear anything, since this may throw. `note` may also be a view into
    // this very list: its texts are copied while the old block still stands.
    const char* block = arena_.Store(note);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowAboutToBeReplaced(l, i); });
    order_.MayChange(i);
    const char*& slot = notes_[static_cast<std::size_t>(i)];
    // Retiring only shifts byte counts, so `note` can still be read below even if it points into
    // the old block.
    arena_.Retire(slot);
    slot = block;
    firsts_[static_cast<std::size_t>(i)] = FirstByte(note.Note);
    NotesGoStale();
    Changed(i, i);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowReplaced(l, i); });
    // Last, because a compaction moves blocks and frees chunks: it corrects the pointers in
    // notes_, but `block` and the texts of `note` may dangle afterwards.
    arena_.CompactIfWasteful(notes_);
}

// Makes room for one more entry in both arrays, doubling from 16, so that the push_back or insert
// that follows cannot reallocate and throw. Both hold one entry per note, so the capacity of
// notes_ is enough for firsts_ too.
void NoteList::ReserveOrder() {
    if (notes_.size() == notes_.capacity()) {
        notes_.reserve(std::max<std::size_t>(16, notes_.capacity() * 2));
    }
    if (firsts_.size() == firsts_.capacity()) {
        firsts_.reserve(notes_.capacity());
    }
}

std::size_t NoteList::BytesHeld() const {
    return arena_.BytesHeld() + notes_.capacity() * sizeof(notes_[0]) + firsts_.capacity();
}

void NoteList::Reserve(std::size_t n) {
    notes_.reserve(n);
    firsts_.reserve(n);
}

void NoteList::AddNote(std::string Note, std::string Comment, std::string URL,
                       TNotePriority Priority, bool Refresh) {
    AppendNote(Note, Comment, URL, Priority);
    if (Refresh) {
        // A lone -1 stands for the whole list in RefreshNotes.
        RefreshNotes({-1});
    }
}

void NoteList::AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                          TNotePriority Priority) {
    // The order gets its room first, so that nothing can fail once the note is stored.
    ReserveOrder();
    const char* block = arena_.Store(NoteView(Note, Comment, URL, Priority));
    const int at = Count();
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeInserted(l, at, at); });
    notes_.push_back(block);
    firsts_.push_back(FirstByte(Note));
    // Passed as a function so that the two blocks are read only if order_ asks. It looks at row at
    // - 1 and must not be called for the first note.
    order_.Appended(at, [&] {
        return CompareNotes(block::SortedPart(notes_[static_cast<std::size_t>(at - 1)]),
                            block::SortedPart(block));
    });
    Changed(at, at);
    views_.AppendedInRebuild(at);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsInserted(l, at, at); });
}

void NoteList::SwapNotes(int i, int j, bool Refresh) {
    Exchange(i, j);
    if (Refresh) {
        RefreshNotes({i, j});
    }
}

void NoteList::Exchange(int i, int j) {
    CheckIndex(i);
    CheckIndex(j);
    if (i == j) {
        return;
    }
    order_.Forget();
    // A plain swap has constant cost, whereas the moves below shift every row in between.
    if (!views_.On()) {
        views_.Untold();
        std::swap(notes_[static_cast<std::size_t>(i)], notes_[static_cast<std::size_t>(j)]);
        std::swap(firsts_[static_cast<std::size_t>(i)], firsts_[static_cast<std::size_t>(j)]);
        return;
    }
    // Told as moves, which a view can follow row by row: one for neighbours, two otherwise.
    const int lo = std::min(i, j);
    const int hi = std::max(i, j);
    // Exchanging rows 0 and 3 of A B C D: the first move gives B C D A, the second takes D from
    // row 2 to row 0, giving D B C A. For neighbours the first move is already the exchange.
    MoveNote(lo, hi);
    if (hi - lo > 1) {
        MoveNote(hi - 1, lo);
    }
}

void NoteList::Delete(int i) {
    CheckIndex(i);
    // Kept because Retire needs the block's address after the erase has dropped it from notes_.
    const char* block = notes_[static_cast<std::size_t>(i)];
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeRemoved(l, i, i); });
    notes_.erase(notes_.begin() + i);
    firsts_.erase(firsts_.begin() + i);
    arena_.Retire(block);
    NotesGoStale();
    order_.Removed(i);
    // The rows that have become neighbours. The range starts at -1 when the first note goes and
    // ends at Count() when the last one does, so Changed has to accept both.
    Changed(i - 1, i);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsRemoved(l, i, i); });
    arena_.CompactIfWasteful(notes_);
}

void NoteList::Clear() {
    views_.Reset(false, IRowView::Reset::Rebuilt);
    notes_.clear();
    firsts_.clear();
    arena_.Clear();
    NotesGoStale();
    // An empty list is in order and has no equal notes.
    order_.SetStrict();
    views_.Reset(true, IRowView::Reset::Rebuilt);
}

void NoteList::ShareNotes(const NoteList& source) {
    if (&source == this) {
        return;
    }
    // Both copies are made first, since they may fail; the swaps below cannot. Only pointers and
    // first bytes are copied, the blocks themselves being shared.
    BlockOrder order(source.notes_);
    decltype(firsts_) firsts(source.firsts_);
    const Rebuild rebuild(*this);
    // Before the swap, so that this arena keeps the source's chunks alive by the time notes_
    // points into them. It also lets go of the chunks the old notes_ points into, so no note may
    // be read in between.
    arena_.Share(source.arena_);
    notes_.swap(order);
    firsts_.swap(firsts);
    NotesGoStale();
    order_ = source.order_;
    if (views_.Any()) {
        for (int i = 0; i < Count(); ++i) {
            views_.AppendedInRebuild(i);
        }
    }
}

void NoteList::Sort() {
    SortInto(nullptr);
}

void NoteList::Sort(std::vector<int>& from) {
    Reordering done;
    SortInto(&done);
    from = done.From();
}

void NoteList::Sort(Reordering& done) {
    SortInto(&done);
}

void NoteList::SortInto(Reordering* done) {
    lastSort_ = SortReport{};
    const OrderKnowledge::State known = order_.Known();
    if (known == OrderKnowledge::State::OneOutOfOrder && !order_.Ties().Any() &&
        PlaceOutOfOrder(done)) {
        return;
    }
    if (known != OrderKnowledge::State::Strict && notes_.size() >= 2) {
        // The views are told where each note went.
        Reordering told;
        Reordering* const into = done == nullptr && views_.On() ? &told : done;
        if (known == OrderKnowledge::State::Unknown) {
            SortAll(into);
        } else {
            SortKnown(into);
        }
        return;
    }
    if (done != nullptr) {
        *done = Reordering(Count(), -1, -1, {}, {});
    }
}

bool NoteList::PlaceOutOfOrder(Reordering* done) {
    const int x = order_.OutOfOrder();
    const std::optional<int> place = PlaceAmongOthers(notes_, x, lastSort_.comparisons);
    if (!place) {
        return false;
    }
    const int to = *place;
    if (x != to) {
        MoveNote(x, to);
    }
    if (done != nullptr) {
        *done = Reordering(Count(), x, to, {}, {to, false});
    }
    order_.SetStrict();
    Changed(std::min(x, to), std::max(x, to));
    lastSort_.way = SortReport::Way::Placed;
    return true;
}

void NoteList::SortAll(Reordering* done) {
    const SortedBlocks sorted(notes_, lastSort_);
    const std::size_t n = sorted.Size();
    std::vector<int> from;
    if (done != nullptr) {
        from.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            from[k] = sorted.From(k);
        }
    }
    const auto firsts = firsts_;
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    for (std::size_t k = 0; k < n; ++k) {
        notes_[k] = sorted.Block(k);
        firsts_[k] = firsts[static_cast<std::size_t>(sorted.From(k))];
    }
    order_.SetSorted(sorted.Ties());
    Changed(0, Count() - 1);
    if (done != nullptr) {
        views_.Tell([&](IRowView& view, const NoteList& l) {
            view.RowsReordered(l, RowsMoved(from, false));
        });
        *done = Reordering(std::move(from));
        done->LeavesSorted(sorted.Ties());
    }
}

// The notes are sorted, all or all but one, and which of them are equal is known: each note's
// rank follows from that and one binary search, and the steps run on the ranks alone, which
// reads no note but the one out of order.
void NoteList::SortKnown(Reordering* done) {
    using Slot = SortedBlocks::Slot;
    const std::size_t n = notes_.size();
    const bool one = order_.Known() == OrderKnowledge::State::OneOutOfOrder;
    const int x = one ? order_.OutOfOrder() : -1;
    const TieBits& ties = order_.Ties();
    const OutOfOrderPlace place = one ? FindPlaceOf(x) : OutOfOrderPlace{};
    // Large enough to be mapped apart: its pages would otherwise be faulted in afresh each time.
    const Chunk room = Chunk::New(n * sizeof(Slot));
    const std::span<Slot> ranked(reinterpret_cast<Slot*>(room.bytes.get()), n);
    const auto rank = [&] { RankKnownOrder(ranked, ties, x, place.before, place.equal); };
    rank();
    const RankShape shape{one ? RankShape::Kind::OneOff : RankShape::Kind::Sorted, x};
    std::uint64_t steps = 0;
    lastSort_.way = SortReport::Way::Steps;
    if (!RankSteps(ranked, shape, steps, SortBudget(n))) {
        // Only here can notes that compare equal end up in another order than the steps'.
        rank();
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Slot l, const Slot r) { return RankOf(l) < RankOf(r); });
        lastSort_.way = SortReport::Way::Stable;
    }
    lastSort_.comparisons += steps;
    // The ranks in order are the others' with the one out of order among them: where it equals
    // none, a note unequal to both neighbours; otherwise one more of the equal notes it joins.
    TieBits sortedTies = ties;
    if (one) {
        const auto at = static_cast<std::size_t>(place.before);
        sortedTies.Insert(place.equal ? at + 1 : at, place.equal);
    }
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    const int to = one ? place.before : x;
    std::vector<Reordering::Put> puts = TakeKnownOrder(ranked, x, to, sortedTies);
    order_.SetSorted(std::move(sortedTies));
    Changed(0, Count() - 1);
    if (done != nullptr) {
        const Reordering::TieInsert inserted{
            one ? static_cast<std::int64_t>(place.equal ? place.before + 1 : place.before) : -1,
            place.equal};
        *done = Reordering(Count(), x, to, std::move(puts), inserted);
        views_.Tell([&](IRowView& view, const NoteList& l) {
            view.RowsReordered(l, RowsMoved(*done, false));
        });
    }
}

// Takes the order the steps left in `ranked` on a list sorted but for note x, which goes to
// `to` among the others: x is moved there, after which the notes are in order and only equal
// notes may stand where the steps did not put them; those are put right run by run, so that
// the rest of the order is neither read nor written again.
std::vector<Reordering::Put> NoteList::TakeKnownOrder(std::span<const SortedBlocks::Slot> ranked,
                                                      int x, int to, const TieBits& ties) {
    if (x != to) {
        TurnNote(x, to);
    }
    std::vector<Reordering::Put> puts;
    const auto putRight = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k <= last; ++k) {
            const auto from = static_cast<std::size_t>(
                Reordering::MovedIndex(static_cast<int>(IndexOf(ranked[k])), x, to));
#if TARVIK_CHECKED
            if (from < first || from > last) {
                CheckFailed("A sorted note left the run of notes equal to it");
            }
#endif
            if (from != k) {
                puts.push_back({static_cast<std::int32_t>(k), static_cast<std::int32_t>(from)});
            }
        }
    };
    // A run of equal notes starts before its first set bit and ends at its last.
    std::size_t first = 0;
    std::size_t last = 0;
    ties.ForEachSet([&](std::size_t k) {
        if (last == 0 || k != last + 1) {
            if (last != 0) {
                putRight(first, last);
            }
            first = k - 1;
        }
        last = k;
    });
    if (last != 0) {
        putRight(first, last);
    }
    PutBack(puts, false);
    return puts;
}

// Where note x goes among the others: before the first of them that does not sort before it,
// found by a binary search whose comparisons are counted, and whether it equals that one.
NoteList::OutOfOrderPlace NoteList::FindPlaceOf(int x) {
    const int others = Count() - 1;
    const auto other = [&](int k) { return k < x ? k : k + 1; };
    const NoteView note = block::SortedPart(notes_[static_cast<std::size_t>(x)]);
    const auto compareWith = [&](int k) {
        ++lastSort_.comparisons;
        return CompareNotes(block::SortedPart(notes_[static_cast<std::size_t>(other(k))]), note);
    };
    int lo = 0;
    int hi = others;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareWith(mid) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return {lo, lo < others && compareWith(lo) == 0};
}

void NoteList::Insert(int index, NoteView note) {
    // Count() itself is allowed and puts the note at the end.
    if (index != Count()) {
        CheckIndex(index);
    }
    note.CheckStamp();
    ReserveOrder();
    const char* block = arena_.Store(note);
    views_.Tell(
        [&](IRowView& view, const NoteList& l) { view.RowsAboutToBeInserted(l, index, index); });
    notes_.insert(notes_.begin() + index, block);
    firsts_.insert(firsts_.begin() + index, FirstByte(note.Note));
    // From row -1: the note was not in the list before.
    order_.Moved(-1, index);
    Changed(index, index);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsInserted(l, index, index); });
}

void NoteList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from != to) {
        order_.Moved(from, to);
        MoveNote(from, to);
        Changed(std::min(from, to), std::max(from, to));
    }
}

void NoteList::MoveNote(int from, int to) {
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowAboutToBeMoved(l, from, to); });
    TurnNote(from, to);
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowMoved(l, from, to); });
}

void NoteList::TurnNote(int from, int to) {
    const auto turn = [from, to](auto& order) {
        const auto at = [&order](int i) { return order.begin() + i; };
        if (from < to) {
            std::rotate(at(from), at(from + 1), at(to + 1));
        } else {
            std::rotate(at(to), at(from), at(from + 1));
        }
    };
    turn(notes_);
    turn(firsts_);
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
    order_.Forget();
    const BlockOrder before(notes_);
    const auto firsts = firsts_;
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto i = static_cast<std::size_t>(from[k]);
        if (backwards) {
            notes_[i] = before[k];
            firsts_[i] = firsts[k];
        } else {
            notes_[k] = before[i];
            firsts_[k] = firsts[i];
        }
    }
    views_.Tell([&](IRowView& view, const NoteList& l) {
        view.RowsReordered(l, RowsMoved(from, backwards));
    });
}

void NoteList::Reorder(const Reordering& order, bool backwards) {
    if (order.Empty()) {
        return;
    }
    if (!order.Known()) {
        Reorder(order.Plain().empty() ? order.From() : order.Plain(), backwards);
        if (!backwards && order.LeavesSorted()) {
            order_.SetSorted(order.SortedTies());
            Changed(0, Count() - 1);
        }
        return;
    }
    // A sort of a known order is replayed as it was taken: its one note moved, and the equal
    // notes it exchanged put where it put them; the rest of the order is not touched.
    const auto fits = [this](int i) { return i >= 0 && i < Count(); };
    const std::vector<Reordering::Put>& puts = order.Puts();
    const int from = order.MovedFrom();
    const int to = order.MovedTo();
    if (order.Size() != Count() || (from >= 0 && (!fits(from) || !fits(to))) ||
        std::any_of(puts.begin(), puts.end(),
                    [&](const Reordering::Put& p) { return !fits(p.to) || !fits(p.from); })) {
        throw std::invalid_argument("The reordering does not fit the note list");
    }
    views_.Tell([&](IRowView& view, const NoteList& l) { view.RowsAboutToBeReordered(l); });
    const Reordering::TieInsert& ties = order.Ties();
    if (backwards) {
        PutBack(puts, true);
        if (from != to) {
            TurnNote(to, from);
        }
        order_.Unsorted(from, ties.at);
    } else {
        if (from != to) {
            TurnNote(from, to);
        }
        PutBack(puts, false);
        order_.Resorted(from, ties.at, ties.tie);
    }
    Changed(0, Count() - 1);
    views_.Tell([&](IRowView& view, const NoteList& l) {
        view.RowsReordered(l, RowsMoved(order, backwards));
    });
}

// Each put takes the note at its `from` to its `to`, or with `backwards` the reverse; together
// they exchange notes among the places they name.
void NoteList::PutBack(const std::vector<Reordering::Put>& puts, bool backwards) {
    std::vector<const char*> blocks(puts.size());
    std::vector<unsigned char> firsts(puts.size());
    for (std::size_t k = 0; k < puts.size(); ++k) {
        const auto at = static_cast<std::size_t>(backwards ? puts[k].to : puts[k].from);
        blocks[k] = notes_[at];
        firsts[k] = firsts_[at];
    }
    for (std::size_t k = 0; k < puts.size(); ++k) {
        const auto at = static_cast<std::size_t>(backwards ? puts[k].from : puts[k].to);
        notes_[at] = blocks[k];
        firsts_[at] = firsts[k];
    }
}

void NoteList::RefreshNotes(const std::vector<int>& Rows) {
    // Only a lone -1 means the whole list; among other rows it fails the index check. An empty
    // vector tells the views nothing.
    if (Rows.size() == 1 && Rows[0] == -1) {
        views_.Reset(false, IRowView::Reset::Refreshed);
        views_.Reset(true, IRowView::Reset::Refreshed);
        return;
    }
    // Every row is checked first so that a bad index leaves the view untouched.
    for (int i : Rows) {
        CheckIndex(i);
    }
    for (int i : Rows) {
        views_.Tell([&](IRowView& view, const NoteList& l) { view.RowChanged(l, i); });
    }
}

}  // namespace tarvik
