#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Note.h"
#include "RowView.h"

namespace tarvik {

// "List index out of bounds (%d)": raised before anything changes.
class ListIndexError : public std::runtime_error {
public:
    explicit ListIndexError(int index);
    int Index() const { return index_; }

private:
    int index_;
};

// How the last Sort put the notes in order, and what it cost.
struct SortReport {
    enum class Way {
        // The list was known to be strictly increasing: nothing moved.
        Unchanged,
        // Only one note was out of place among strictly increasing others, and it compared
        // unequal to its new neighbours: it was moved there.
        Placed,
        // The pivot steps ran to the end within their budget of comparisons.
        Steps,
        // The pivot steps ran out of comparisons; a stable sort from the order before finished.
        Stable,
    };
    Way way = Way::Unchanged;
    // Every comparison of two notes, the budgeted steps, any stable sort and the final check
    // for equal neighbours included.
    std::uint64_t comparisons = 0;
};

// The one ordered list of notes. It owns its notes; indexes are those of the view's rows.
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
    // reorders: until a note is replaced or deleted, or the list cleared.
    NoteView Item(int i) const;
    // The first note from `start` on, going round past the last to the first and stopping short
    // of `start`, whose text `matches` accepts; -1 when none does. Only the texts are read.
    int FindText(int start, const std::function<bool(std::string_view)>& matches) const;
    // Puts `note` in place of note i. The note may be read from this list itself.
    void Replace(int i, NoteView note);

    void AddNote(std::string Note, std::string Comment, std::string URL, TNotePriority Priority,
                 bool Refresh);
    // Appends a note whose texts are copied straight from the given bytes, without refreshing
    // the view: the reader's path, which writes each text once, in its final place.
    void AppendNote(std::string_view Note, std::string_view Comment, std::string_view URL,
                    TNotePriority Priority);
    void SwapNotes(int I, int J, bool Refresh);
    void Exchange(int I, int J);
    void Delete(int i);
    void Clear();
    void Sort();
    // Sorts as Sort() does and tells where each note came from: note k of the sorted list is
    // note from[k] of the list before.
    void Sort(std::vector<int>& from);

    // Steps that put the list back the way an undo or redo needs it. Each tests its indexes
    // before it changes anything.
    // Puts `note` at `index` (0 to Count); the notes from there on move down one place.
    void Insert(int index, NoteView note);
    // Takes the note at `from` out and puts it back at `to`; the notes between close up.
    void Move(int from, int to);
    // Reorders the whole list: note k becomes note from[k] of the list before, or with
    // `backwards` the reverse, so that the same `from` undoes what it did.
    void Reorder(const std::vector<int>& from, bool backwards);
    const SortReport& LastSort() const { return lastSort_; }
    // The comparisons the pivot steps may take on n notes before a stable sort takes over.
    static std::uint64_t SortBudget(std::size_t n);

    // {-1}: full rebuild (no row selected afterwards); otherwise refresh the named rows in order.
    void RefreshNotes(const std::vector<int>& Rows);

    void Reserve(std::size_t n);
    // The memory the list holds for its notes and their order, used or not.
    std::size_t BytesHeld() const;

private:
    // Bytes that hold notes back to back; see NoteList.cpp for the layout of one note.
    struct ChunkRelease {
        std::size_t size = 0;
        void operator()(char* bytes) const noexcept;
    };
    struct Chunk {
        std::unique_ptr<char[], ChunkRelease> bytes;
        std::size_t size = 0;
    };
    static Chunk NewChunk(std::size_t size);

    void CheckIndex(int i) const;
    void SortInto(std::vector<int>* from);
    bool PlaceOutOfOrder(std::vector<int>* from);
    void SortAll(std::vector<int>* from);
    // What an append, a change or a removal leaves known of the order.
    void NoteAppended();
    void NoteMayChange(int i);
    void NoteRemoved(int i);
    void NoteMoved(int from, int to);
    // Whether the views hear of single changes now: there are some, and no rebuild is running.
    bool Announcing() const { return !views_.empty() && rebuilding_ == 0; }
    template <typename Call>
    void Announce(const Call& call) const;
    void AnnounceReset(bool after, IRowView::Reset kind) const;
    // Takes the note at `from` to `to` with no checks, announced.
    void MoveNote(int from, int to);
    // Room in the order for one more note.
    void ReserveOrder();
    // A new block holding `note`, with nothing else changed should it fail.
    const char* Store(NoteView note);
    char* TakeRoom(std::size_t size);
    // A block no note uses any more; its bytes are reclaimed by the next compaction.
    void Retire(const char* block);
    void CompactIfWasteful();

    // The order of the notes, each a pointer to its block. Blocks never move while the list is
    // reordered, only when a compaction copies every note into fresh chunks.
    std::vector<const char*> notes_;
    std::vector<Chunk> chunks_;
    // The chunk new notes go to is the last one; this much of it is taken.
    std::size_t usedInLast_ = 0;
    std::size_t heldBytes_ = 0;
    std::size_t liveBytes_ = 0;
    std::size_t deadBytes_ = 0;
    std::vector<IRowView*> views_;
    int rebuilding_ = 0;

    // What is known of the order, so that a sort whose result is certain does not run the full
    // steps. Strict: every note compares less than the next. OneOutOfOrder: the notes other than
    // the one at outOfOrder_ are strictly increasing.
    enum class Order { Unknown, Strict, OneOutOfOrder };
    Order order_ = Order::Strict;
    int outOfOrder_ = -1;
    SortReport lastSort_;
};

}  // namespace tarvik
