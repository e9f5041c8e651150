#include "document/UndoHistory.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace tarvik {

namespace {

std::size_t HeapBytes(const std::string& s) {
    static const std::size_t kInPlace = std::string().capacity();
    return s.capacity() > kInPlace ? s.capacity() + 1 : 0;
}

std::size_t HeapBytes(const TNote& note) {
    return HeapBytes(note.Note) + HeapBytes(note.Comment) + HeapBytes(note.URL);
}

// Takes the note at `from` to `to` and selects it there.
void Shift(NoteList& notes, INotesView& view, int from, int to) {
    if (from < 0) {
        return;  // the command found no note to move in an empty list
    }
    if (from != to) {
        notes.Move(from, to);
    }
    view.SelectRow(to);
}

// Where a sort put note `moved` when it left every other note in its order, so that it only took
// that one note to its place; -1 when it moved others too.
int OnlyPlaceOf(const std::vector<int>& from, int moved) {
    int where = -1;
    int expected = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (from[k] == moved) {
            where = static_cast<int>(k);
            continue;
        }
        expected += expected == moved ? 1 : 0;
        if (from[k] != expected) {
            return -1;
        }
        ++expected;
    }
    return where;
}

// The sort that followed an Add or Edit of the note at step.index. When it only took that note to
// its place, as in a list kept sorted, the step keeps where the note went and its undo and redo
// move that one note and its row; otherwise they reorder the whole list.
void TakeSort(UndoStep& step, const std::vector<int>& sortedFrom) {
    const int only = OnlyPlaceOf(sortedFrom, step.index);
    if (sortedFrom.empty() || only >= 0) {
        step.target = sortedFrom.empty() ? step.index : only;
        return;
    }
    step.order = Reordering(sortedFrom);
    step.target = step.order.NewIndexOf(step.index);
}

void Reorder(NoteList& notes, const Reordering& order, bool backwards) {
    if (order.Empty()) {
        return;
    }
    std::vector<int> scratch;
    notes.Reorder(order.From(scratch), backwards);
}

}  // namespace

// ---- Reordering ----------------------------------------------------------------------------

// Counted first, so a shuffled million notes cost one copy of `from` rather than a million runs
// pushed and then thrown away.
Reordering::Reordering(std::vector<int> from) {
    std::size_t runs = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
        runs += k == 0 || from[k] != from[k - 1] + 1 ? 1 : 0;
    }
    if (runs <= 1 && (runs == 0 || from.front() == 0)) {
        return;  // every note kept its place
    }
    // A run costs two indexes, a note in the plain form one.
    if (runs * 2 >= from.size()) {
        plain_ = std::move(from);
        return;
    }
    runs_.reserve(runs);
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (k > 0 && from[k] == from[k - 1] + 1) {
            ++runs_.back().length;
        } else {
            runs_.push_back({from[k], 1});
        }
    }
}

const std::vector<int>& Reordering::From(std::vector<int>& scratch) const {
    if (!plain_.empty()) {
        return plain_;
    }
    std::size_t count = 0;
    for (const Run& run : runs_) {
        count += static_cast<std::size_t>(run.length);
    }
    scratch.clear();
    scratch.reserve(count);
    for (const Run& run : runs_) {
        for (std::int32_t k = 0; k < run.length; ++k) {
            scratch.push_back(run.from + k);
        }
    }
    return scratch;
}

int Reordering::NewIndexOf(int oldIndex) const {
    if (!plain_.empty()) {
        for (std::size_t k = 0; k < plain_.size(); ++k) {
            if (plain_[k] == oldIndex) {
                return static_cast<int>(k);
            }
        }
        return oldIndex;
    }
    int at = 0;
    for (const Run& run : runs_) {
        if (oldIndex >= run.from && oldIndex < run.from + run.length) {
            return at + (oldIndex - run.from);
        }
        at += run.length;
    }
    return oldIndex;
}

std::size_t Reordering::Bytes() const {
    return runs_.capacity() * sizeof(Run) + plain_.capacity() * sizeof(int);
}

// ---- UndoStep ------------------------------------------------------------------------------

UndoStep UndoStep::Added(int index, TNote note, const std::vector<int>& sortedFrom) {
    UndoStep step;
    step.kind = Kind::Add;
    step.index = index;
    step.after = std::move(note);
    TakeSort(step, sortedFrom);
    return step;
}

UndoStep UndoStep::Edited(int index, TNote before, TNote after,
                          const std::vector<int>& sortedFrom) {
    UndoStep step;
    step.kind = Kind::Edit;
    step.index = index;
    step.before = std::move(before);
    step.after = std::move(after);
    TakeSort(step, sortedFrom);
    return step;
}

UndoStep UndoStep::Deleted(int index, TNote note) {
    UndoStep step;
    step.kind = Kind::Delete;
    step.index = index;
    step.before = std::move(note);
    return step;
}

UndoStep UndoStep::Moved(int from, int to) {
    UndoStep step;
    step.kind = Kind::Move;
    step.index = from;
    step.target = to;
    return step;
}

UndoStep UndoStep::Sorted(std::vector<int> from) {
    UndoStep step;
    step.kind = Kind::Sort;
    step.order = Reordering(std::move(from));
    return step;
}

std::size_t UndoStep::Bytes() const {
    return sizeof(UndoStep) + HeapBytes(before) + HeapBytes(after) + order.Bytes();
}

// Only the notes a step changed are touched, and the list tells its views of each change. A
// whole reordering ends in a full refresh, as the Sort command does: no row is selected after it.
void UndoStep::Undo(NoteList& notes, INotesView& view) const {
    switch (kind) {
        case Kind::Add:
            if (order.Empty()) {
                notes.Delete(target);
                view.ClearSelection();
            } else {
                Reorder(notes, order, true);
                notes.Delete(index);
                notes.RefreshNotes({-1});
            }
            break;
        case Kind::Edit:
            if (!order.Empty()) {
                Reorder(notes, order, true);
                notes.Replace(index, before);
            } else {
                notes.Replace(target, before);
                if (target != index) {
                    notes.Move(target, index);
                }
            }
            view.SelectRow(index);
            break;
        case Kind::Delete:
            notes.Insert(index, before);
            view.SelectRow(index);
            break;
        case Kind::Move:
            Shift(notes, view, target, index);
            break;
        case Kind::Sort:
            Reorder(notes, order, true);
            notes.RefreshNotes({-1});
            break;
    }
}

void UndoStep::Redo(NoteList& notes, INotesView& view) const {
    switch (kind) {
        case Kind::Add:
            if (order.Empty()) {
                notes.Insert(target, after);
            } else {
                notes.Insert(index, after);
                Reorder(notes, order, false);
            }
            view.SelectRow(target);
            break;
        case Kind::Edit:
            notes.Replace(index, after);
            if (!order.Empty()) {
                Reorder(notes, order, false);
            } else if (target != index) {
                notes.Move(index, target);
            }
            view.SelectRow(target);
            break;
        case Kind::Delete:
            notes.Delete(index);
            view.ClearSelection();
            break;
        case Kind::Move:
            Shift(notes, view, index, target);
            break;
        case Kind::Sort:
            Reorder(notes, order, false);
            notes.RefreshNotes({-1});
            break;
    }
}

// ---- UndoHistory ---------------------------------------------------------------------------

void UndoHistory::Record(UndoStep step) {
    while (steps_.size() > done_) {
        bytes_ -= steps_.back().Bytes();
        steps_.pop_back();
    }
    if (clean_ && *clean_ > done_) {
        clean_.reset();  // the file's state was among the steps just dropped
    }
    const std::size_t bytes = step.Bytes();
    steps_.push_back(std::move(step));
    bytes_ += bytes;
    ++done_;
    while (bytes_ > limit_ && steps_.size() > 1) {
        DropOldest();
    }
}

void UndoHistory::DropOldest() {
    bytes_ -= steps_.front().Bytes();
    steps_.pop_front();
    --done_;
    if (clean_) {
        if (*clean_ == 0) {
            clean_.reset();
        } else {
            --*clean_;
        }
    }
}

void UndoHistory::Clear(bool clean) {
    steps_.clear();
    steps_.shrink_to_fit();
    done_ = 0;
    bytes_ = 0;
    clean_ = clean ? std::optional<std::size_t>(0) : std::nullopt;
}

}  // namespace tarvik
