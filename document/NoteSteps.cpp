#include "document/NoteSteps.h"

#include <string>

namespace tarvik {

namespace {

std::size_t HeapBytes(const std::string& s) {
    static const std::size_t kInPlace = std::string().capacity();
    return s.capacity() > kInPlace ? s.capacity() + 1 : 0;
}

std::size_t HeapBytes(const TNote& note) {
    return HeapBytes(note.Note) + HeapBytes(note.Comment) + HeapBytes(note.URL);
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

// With automatic sorting on, an Add or Edit ends in a sort, after which the whole list is shown
// afresh; `sortedFrom` stays empty otherwise.
void SortIfAuto(NoteList& notes, bool autoSort, std::vector<int>& sortedFrom) {
    if (autoSort) {
        notes.Sort(sortedFrom);
        notes.RefreshNotes({-1});
    }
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

}  // namespace

SortAfter::SortAfter(int index, const std::vector<int>& sortedFrom) : target(index) {
    const int only = OnlyPlaceOf(sortedFrom, index);
    if (sortedFrom.empty() || only >= 0) {
        target = sortedFrom.empty() ? index : only;
        return;
    }
    order = Reordering(sortedFrom);
    target = order.NewIndexOf(index);
}

// ---- Add -----------------------------------------------------------------------------------

std::unique_ptr<AddStep> AddStep::Run(NoteList& notes, INotesView& view, TNote note,
                                      bool autoSort) {
    const int index = notes.Count();
    notes.AddNote(note.Note, note.Comment, note.URL, note.Priority, !autoSort);
    std::vector<int> sortedFrom;
    SortIfAuto(notes, autoSort, sortedFrom);
    view.ResizeNotes();
    return std::make_unique<AddStep>(index, std::move(note), sortedFrom);
}

AddStep::AddStep(int index, TNote note, const std::vector<int>& sortedFrom)
    : index_(index), note_(std::move(note)), sort_(index, sortedFrom) {}

void AddStep::Undo(NoteList& notes, INotesView& view) const {
    if (sort_.order.Empty()) {
        notes.Delete(sort_.target);
        view.ClearSelection();
        return;
    }
    sort_.order.ApplyTo(notes, true);
    notes.Delete(index_);
    notes.RefreshNotes({-1});
}

void AddStep::Redo(NoteList& notes, INotesView& view) const {
    if (sort_.order.Empty()) {
        notes.Insert(sort_.target, note_);
    } else {
        notes.Insert(index_, note_);
        sort_.order.ApplyTo(notes, false);
    }
    view.SelectRow(sort_.target);
}

std::size_t AddStep::Bytes() const {
    return sizeof(AddStep) + HeapBytes(note_) + sort_.order.Bytes();
}

// ---- Edit ----------------------------------------------------------------------------------

std::unique_ptr<EditStep> EditStep::Run(NoteList& notes, INotesView& view, TNote edited,
                                        bool autoSort) {
    const int sel = view.SelectedRow();
    TNote previous = notes.Item(sel).ToNote();
    notes.Replace(sel, edited);
    std::vector<int> sortedFrom;
    SortIfAuto(notes, autoSort, sortedFrom);
    view.ResizeNotes();
    return std::make_unique<EditStep>(sel, std::move(previous), std::move(edited), sortedFrom);
}

EditStep::EditStep(int index, TNote before, TNote after, const std::vector<int>& sortedFrom)
    : index_(index),
      before_(std::move(before)),
      after_(std::move(after)),
      sort_(index, sortedFrom) {}

void EditStep::Undo(NoteList& notes, INotesView& view) const {
    if (!sort_.order.Empty()) {
        sort_.order.ApplyTo(notes, true);
        notes.Replace(index_, before_);
    } else {
        notes.Replace(sort_.target, before_);
        if (sort_.target != index_) {
            notes.Move(sort_.target, index_);
        }
    }
    view.SelectRow(index_);
}

void EditStep::Redo(NoteList& notes, INotesView& view) const {
    notes.Replace(index_, after_);
    if (!sort_.order.Empty()) {
        sort_.order.ApplyTo(notes, false);
    } else if (sort_.target != index_) {
        notes.Move(index_, sort_.target);
    }
    view.SelectRow(sort_.target);
}

std::size_t EditStep::Bytes() const {
    return sizeof(EditStep) + HeapBytes(before_) + HeapBytes(after_) + sort_.order.Bytes();
}

// ---- Delete --------------------------------------------------------------------------------

std::unique_ptr<DeleteStep> DeleteStep::Run(NoteList& notes, INotesView& view) {
    const int i = view.SelectedRow();
    TNote removed = notes.Item(i).ToNote();
    notes.Delete(i);
    notes.RefreshNotes({-1});
    return std::make_unique<DeleteStep>(i, std::move(removed));
}

DeleteStep::DeleteStep(int index, TNote note) : index_(index), note_(std::move(note)) {}

void DeleteStep::Undo(NoteList& notes, INotesView& view) const {
    notes.Insert(index_, note_);
    view.SelectRow(index_);
}

void DeleteStep::Redo(NoteList& notes, INotesView& view) const {
    notes.Delete(index_);
    view.ClearSelection();
}

std::size_t DeleteStep::Bytes() const {
    return sizeof(DeleteStep) + HeapBytes(note_);
}

// ---- Moves ---------------------------------------------------------------------------------

// The command tells the exchange of two neighbours as the upper one's move down, as it always
// has; undo and redo tell the note's own move. Either leaves the same rows.
std::unique_ptr<MoveStep> MoveStep::Neighbour(NoteList& notes, INotesView& view, int by) {
    const int i = view.SelectedRow();
    notes.Exchange(i, i + by);
    view.SelectRow(i + by);
    return std::make_unique<MoveStep>(i, i + by);
}

std::unique_ptr<MoveStep> MoveStep::Up(NoteList& notes, INotesView& view) {
    return Neighbour(notes, view, -1);
}

std::unique_ptr<MoveStep> MoveStep::Down(NoteList& notes, INotesView& view) {
    return Neighbour(notes, view, +1);
}

std::unique_ptr<MoveStep> MoveStep::ToTop(NoteList& notes, INotesView& view) {
    const int i = view.SelectedRow();
    // With no note selected, or the first, the first row is selected all the same.
    const int from = i > 0 ? i : (view.RowCount() > 0 ? 0 : -1);
    auto step = std::make_unique<MoveStep>(from, from < 0 ? -1 : 0);
    step->Redo(notes, view);
    return step;
}

std::unique_ptr<MoveStep> MoveStep::ToBottom(NoteList& notes, INotesView& view) {
    const int i = view.SelectedRow();
    const int last = view.RowCount() - 1;
    // With no note selected there is nothing to move: the index error the command always met.
    if (i < 0 && last >= 0) {
        throw ListIndexError(i);
    }
    auto step = std::make_unique<MoveStep>(i < last ? i : last, last);
    step->Redo(notes, view);
    return step;
}

void MoveStep::Undo(NoteList& notes, INotesView& view) const {
    Shift(notes, view, to_, from_);
}

void MoveStep::Redo(NoteList& notes, INotesView& view) const {
    Shift(notes, view, from_, to_);
}

// ---- Sort ----------------------------------------------------------------------------------

std::unique_ptr<SortStep> SortStep::Run(NoteList& notes) {
    std::vector<int> sortedFrom;
    notes.Sort(sortedFrom);
    notes.RefreshNotes({-1});
    return std::make_unique<SortStep>(std::move(sortedFrom));
}

void SortStep::Undo(NoteList& notes, INotesView& /*view*/) const {
    order_.ApplyTo(notes, true);
    notes.RefreshNotes({-1});
}

void SortStep::Redo(NoteList& notes, INotesView& /*view*/) const {
    order_.ApplyTo(notes, false);
    notes.RefreshNotes({-1});
}

}  // namespace tarvik
