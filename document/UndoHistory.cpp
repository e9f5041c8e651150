#include "document/UndoHistory.h"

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

// Takes the note at `from` to `to`, the way the move commands leave the list and the view, and
// selects it there. A move to the next row rewrites two rows; a longer one rebuilds the view, as
// the moves to the top and the bottom do.
void Shift(NoteList& notes, INotesView& view, int from, int to) {
    if (from < 0) {
        return;  // the command found no note to move in an empty list
    }
    if (from - to == 1 || to - from == 1) {
        notes.SwapNotes(from, to, true);
    } else if (from != to) {
        notes.Move(from, to);
        notes.RefreshNotes({-1});
    }
    view.SelectRow(to);
}

}  // namespace

// ---- Reordering ----------------------------------------------------------------------------

Reordering::Reordering(const std::vector<int>& from) {
    std::vector<Run> runs;
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (k > 0 && from[k] == from[k - 1] + 1) {
            ++runs.back().length;
        } else {
            runs.push_back({from[k], 1});
        }
    }
    if (runs.size() <= 1 && (runs.empty() || runs.front().from == 0)) {
        return;  // every note kept its place
    }
    // A run costs two indexes, a note in the plain form one.
    if (runs.size() * 2 < from.size()) {
        runs.shrink_to_fit();
        runs_ = std::move(runs);
    } else {
        plain_.assign(from.begin(), from.end());
    }
}

std::vector<int> Reordering::From() const {
    if (!plain_.empty()) {
        return {plain_.begin(), plain_.end()};
    }
    std::vector<int> from;
    for (const Run& run : runs_) {
        for (std::int32_t k = 0; k < run.length; ++k) {
            from.push_back(run.from + k);
        }
    }
    return from;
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
    return runs_.capacity() * sizeof(Run) + plain_.capacity() * sizeof(std::int32_t);
}

// ---- UndoStep ------------------------------------------------------------------------------

UndoStep UndoStep::Added(int index, TNote note, const std::vector<int>& sortedFrom) {
    UndoStep step;
    step.kind = Kind::Add;
    step.index = index;
    step.after = std::move(note);
    step.order = Reordering(sortedFrom);
    step.target = step.order.NewIndexOf(index);
    return step;
}

UndoStep UndoStep::Edited(int index, TNote before, TNote after,
                          const std::vector<int>& sortedFrom) {
    UndoStep step;
    step.kind = Kind::Edit;
    step.index = index;
    step.before = std::move(before);
    step.after = std::move(after);
    step.order = Reordering(sortedFrom);
    step.target = step.order.NewIndexOf(index);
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

UndoStep UndoStep::Sorted(const std::vector<int>& from) {
    UndoStep step;
    step.kind = Kind::Sort;
    step.order = Reordering(from);
    return step;
}

std::size_t UndoStep::Bytes() const {
    return sizeof(UndoStep) + HeapBytes(before) + HeapBytes(after) + order.Bytes();
}

void UndoStep::Undo(NoteList& notes, INotesView& view) const {
    switch (kind) {
        case Kind::Add:
            if (!order.Empty()) {
                notes.Reorder(order.From(), true);
            }
            notes.Delete(index);
            notes.RefreshNotes({-1});
            view.ResizeNotes();
            break;
        case Kind::Edit:
            if (order.Empty()) {
                notes.Item(index) = before;
                notes.RefreshNotes({index});
            } else {
                notes.Reorder(order.From(), true);
                notes.Item(index) = before;
                notes.RefreshNotes({-1});
            }
            view.SelectRow(index);
            view.ResizeNotes();
            break;
        case Kind::Delete:
            notes.Insert(index, before);
            notes.RefreshNotes({-1});
            view.SelectRow(index);
            view.ResizeNotes();
            break;
        case Kind::Move:
            Shift(notes, view, target, index);
            break;
        case Kind::Sort:
            if (!order.Empty()) {
                notes.Reorder(order.From(), true);
            }
            notes.RefreshNotes({-1});
            break;
    }
}

void UndoStep::Redo(NoteList& notes, INotesView& view) const {
    switch (kind) {
        case Kind::Add:
            notes.Insert(index, after);
            if (!order.Empty()) {
                notes.Reorder(order.From(), false);
            }
            notes.RefreshNotes({-1});
            view.SelectRow(target);
            view.ResizeNotes();
            break;
        case Kind::Edit:
            notes.Item(index) = after;
            if (order.Empty()) {
                notes.RefreshNotes({index});
            } else {
                notes.Reorder(order.From(), false);
                notes.RefreshNotes({-1});
            }
            view.SelectRow(target);
            view.ResizeNotes();
            break;
        case Kind::Delete:
            notes.Delete(index);
            notes.RefreshNotes({-1});
            view.ResizeNotes();
            break;
        case Kind::Move:
            Shift(notes, view, index, target);
            break;
        case Kind::Sort:
            if (!order.Empty()) {
                notes.Reorder(order.From(), false);
            }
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
