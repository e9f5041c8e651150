#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Checked.h"
#include "core/Note.h"
#include "core/NoteArena.h"
#include "core/NoteOrder.h"
#include "core/NoteSort.h"
#include "core/Reordering.h"
#include "core/RowAnnouncer.h"
#include "core/RowView.h"

namespace tarvik {

// "List index out of bounds (%d)": raised before anything changes.
class ListIndexError : public std::runtime_error {
public:
    explicit ListIndexError(int index);
    int Index() const { return index_; }

private:
    int index_;
};

// The one ordered list of notes. It owns its notes; indexes are those of the view's rows. Its
// parts: each note a block (core/NoteBlock.h) in chunks (core/NoteArena.h), the sort
// (core/NoteSort.h), what is known of the order (core/NoteOrder.h), and the views told of every
// change (core/RowAnnouncer.h). Every change goes through this class, which keeps them in step.
class NoteList {
public:
    explicit NoteList(IRowView* view = nullptr);
    ~NoteList();
    NoteList(const NoteList&) = delete;
    NoteList& operator=(const NoteList&) = delete;

    // The views told of every change, in the order they were added. SetView leaves only `view`
    // (none for nullptr).
    void SetView(IRowView* view);
    void AddView(IRowView* view);

    // While one lives, the list is rebuilt as one reset: its views hear of the reset when it
    // starts and when it ends, and of nothing in between but the notes appended (a load).
    class Rebuild {
    public:
        explicit Rebuild(NoteList& notes);
        ~Rebuild();
        Rebuild(const Rebuild&) = delete;
        Rebuild& operator=(const Rebuild&) = delete;

    private:
        NoteList& notes_;
    };

    int Count() const { return static_cast<int>(notes_.size()); }
    // Note i where the list keeps it. Its texts stay valid while the list only grows and
    // reorders: until a note is replaced or deleted, or the list cleared (checked builds stop
    // at a stale one, see NoteView::CheckStamp).
    NoteView Item(int i) const;
    // The first note from `start` on, going round past the last to the first and stopping short
    // of `start`, whose text `matches` accepts; -1 when none does. Only the texts are read.
    int FindText(int start, const std::function<bool(std::string_view)>& matches) const;
    // The same, reading only the texts whose first byte `mayStart` admits (an empty text counts
    // as starting with byte 0): a search for what starts few notes passes over the rest at the
    // speed of one byte each, however many notes there are.
    int FindText(int start, const std::array<bool, 256>& mayStart,
                 const std::function<bool(std::string_view)>& matches) const;
    // Hands `take` every note in the list's order until it gives false. Blocks are asked for a
    // few notes ahead: after a sort the order leads all over memory, and a note read only when
    // its turn comes would wait for memory nearly every time.
    template <typename Take>
    void ForEachNote(Take&& take) const;
    // Puts `note` in place of note i. The note may be read from this list itself.
    void Replace(int i, NoteView note);

    void AddNote(std::string Note, std::string Comment, std::string URL, TNotePriority Priority,
                 bool Refresh);
    // Appends a note whose texts are copied straight from the given bytes, without refreshing
    // the view: the reader's path, which writes each text once, in its final place.
    void AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                    TNotePriority Priority);
    void SwapNotes(int i, int j, bool Refresh);
    void Exchange(int i, int j);
    void Delete(int i);
    void Clear();
    void Sort();
    // Sorts as Sort() does and tells where each note came from: note k of the sorted list is
    // note from[k] of the list before.
    void Sort(std::vector<int>& from);
    // The same, kept as a Reordering: a sort of an order the list knew costs a few bytes.
    void Sort(Reordering& done);

    // Steps that put the list back the way an undo or redo needs it. Each tests its indexes
    // before it changes anything.
    // Puts `note` at `index` (0 to Count); the notes from there on move down one place.
    void Insert(int index, NoteView note);
    // Takes the note at `from` out and puts it back at `to`; the notes between close up.
    void Move(int from, int to);
    // Reorders the whole list: note k becomes note from[k] of the list before, or with
    // `backwards` the reverse, so that the same `from` undoes what it did.
    void Reorder(const std::vector<int>& from, bool backwards);
    void Reorder(const Reordering& order, bool backwards);
    const SortReport& LastSort() const { return lastSort_; }
    // The comparisons the pivot steps may take on n notes before a stable sort takes over.
    static std::uint64_t SortBudget(std::size_t n) { return ::tarvik::SortBudget(n); }

    // {-1}: full rebuild (no row selected afterwards); otherwise refresh the named rows in order.
    void RefreshNotes(const std::vector<int>& Rows);

    // Goes up with every change of the notes or of their order, so that a reader can tell that
    // what it read before still stands without reading it again.
    std::uint64_t Generation() const { return views_.Changes(); }

    // Becomes a copy of `source`, rebuilt as one reset, that shares the blocks of its notes
    // rather than copying their bytes, so that it costs a copy of the order alone. Whatever
    // either list does afterwards leaves the other as it was; a shared chunk is given back when
    // neither uses it. Nothing changes should it fail.
    void ShareNotes(const NoteList& source);

    void Reserve(std::size_t n);
    // About `bytes` of notes are appended next, all at once (a file read): their room is made
    // ready ahead of them until EndExpected (core/NoteArena.h).
    void Expect(std::size_t bytes) { arena_.Expect(bytes); }
    void EndExpected() { arena_.EndExpected(); }
    // The memory the list holds for its notes and their order, used or not.
    std::size_t BytesHeld() const;

private:
    void CheckIndex(int i) const;
    void SortInto(Reordering* done);
    bool PlaceOutOfOrder(Reordering* done);
    void SortAll(Reordering* done);
    void SortKnown(Reordering* done);
    void PutBack(const std::vector<Reordering::Put>& puts, bool backwards);
    struct OutOfOrderPlace {
        int before = -1;
        bool equal = false;
    };
    OutOfOrderPlace FindPlaceOf(int x);
    std::vector<Reordering::Put> TakeKnownOrder(std::span<const SortedBlocks::Slot> ranked, int x,
                                                int to, const TieBits& ties);
    // Takes the note at `from` to `to` with no checks, announced.
    void MoveNote(int from, int to);
    // The same without telling the views: part of a change they hear of as a whole.
    void TurnNote(int from, int to);
    // Room in the order for one more note.
    void ReserveOrder();
    // Every note read from the list before is stale now: notes were freed or may move.
    void NotesGoStale();
    // Checked builds: what is known of the order still holds after a change of first..last.
    void Changed(int first, int last) const { order_.Check(notes_, first, last); }

    // The order of the notes, each a pointer to its block. Blocks never move while the list is
    // reordered, only when a compaction copies every note into fresh chunks.
    using BlockOrder = std::vector<const char*, ChunkAllocator<const char*>>;
    BlockOrder notes_;
    // The first byte of each note's text (0 for none), in the order's order: what a search by
    // the start of the texts looks at first, without fetching a block per note.
    std::vector<unsigned char, ChunkAllocator<unsigned char>> firsts_;
    NoteArena arena_;
    RowAnnouncer views_{*this};
    OrderKnowledge order_;
    SortReport lastSort_;
#if TARVIK_CHECKED
    // Counts NotesGoStale; the notes handed out carry the count of their time.
    std::shared_ptr<std::uint64_t> changes_ = std::make_shared<std::uint64_t>(0);
#endif
};

template <typename Take>
void NoteList::ForEachNote(Take&& take) const {
    constexpr std::size_t kAhead = 8;
    const std::size_t n = notes_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            __builtin_prefetch(notes_[i + kAhead]);
            __builtin_prefetch(notes_[i + kAhead] + 64);
        }
        NoteView note = block::Read(notes_[i]);
#if TARVIK_CHECKED
        note.Stamp(changes_);
#endif
        if (!take(static_cast<const NoteView&>(note))) {
            return;
        }
    }
}

}  // namespace tarvik
