/*
 * Carries out the commands that add, edit, delete, move and sort notes, each run changing the list
 * at once and returning a step that can take the change back or make it again. Steps keep row
 * numbers, note texts and, where needed, a whole reordering, so they fit the list only in the
 * state the neighbouring step left. Undo and redo write to the view but never ask it for the
 * selection or row count, which lets the document replay them on a copy of the list with a view
 * that shows nothing.
 */
#include "document/NoteSteps.h"

#include <string>

namespace tarvik {

namespace {

// An empty string's capacity is what fits inside the string object, already counted by sizeof of
// the step; only a larger capacity means a separate block, with one more byte for the terminator.
std::size_t HeapBytes(const std::string& s) {
    static const std::size_t kInPlace = std::string().capacity();
    return s.capacity() > kInPlace ? s.capacity() + 1 : 0;
}

std::size_t HeapBytes(const TNote& note) {
    return HeapBytes(note.Note) + HeapBytes(note.Comment) + HeapBytes(note.URL);
}

// With automatic sorting on, an Add or Edit ends in a sort, after which the whole list is shown
// afresh; `sorted` stays empty otherwise.
void SortIfAuto(NoteList& notes, bool autoSort, Reordering& sorted) {
    if (autoSort) {
        notes.Sort(sorted);
        notes.RefreshNotes({-1});
    }
}

// Takes the note at `from` to `to` and selects it there.
void Shift(NoteList& notes, INotesView& view, int from, int to) {
    if (from < 0) {
        return;  // the command found no note to move in an empty list
    }
    // A note already in its place is not moved, yet its row is still selected below.
    if (from != to) {
        notes.Move(from, to);
    }
    view.SelectRow(to);
}

}  // namespace

// The new row is looked up before the reordering is moved away. When the sort shifted this note
// alone, one move from index to target describes it and order stays empty; a full order is kept
// only when other notes changed places too.
SortAfter::SortAfter(int index, Reordering sorted) : target(sorted.NewIndexOf(index)) {
    if (!sorted.OnlyMoves(index)) {
        order = std::move(sorted);
    }
}

// ---- Add -----------------------------------------------------------------------------------

std::unique_ptr<AddStep> AddStep::Run(NoteList& notes, INotesView& view, TNote note,
                                      bool autoSort) {
    // The row the note gets at the end of the list, before a sort can carry it elsewhere.
    const int index = notes.Count();
    notes.AddNote(note.Note, note.Comment, note.URL, note.Priority, !autoSort);
    Reordering sorted;
    SortIfAuto(notes, autoSort, sorted);
    view.ResizeNotes();
    return std::make_unique<AddStep>(index, std::move(note), std::move(sorted));
}

AddStep::AddStep(int index, TNote note, Reordering sorted)
    : index_(index), note_(std::move(note)), sort_(index, std::move(sorted)) {}

void AddStep::Undo(NoteList& notes, INotesView& view) const {
    if (sort_.order.Empty()) {
        notes.Delete(sort_.target);
        view.ClearSelection();
        return;
    }
    // The kept order counts the added note, so it is reversed while the note is still in the list;
    // that brings the note back to index_, where it can be deleted.
    notes.Reorder(sort_.order, true);
    notes.Delete(index_);
    notes.RefreshNotes({-1});
}

void AddStep::Redo(NoteList& notes, INotesView& view) const {
    if (sort_.order.Empty()) {
        notes.Insert(sort_.target, note_);
    } else {
        // The note goes in at its unsorted row first, because the kept order covers the list with
        // it included.
        notes.Insert(index_, note_);
        notes.Reorder(sort_.order, false);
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
    // A copy of its own, taken before Replace overwrites the texts that undo needs.
    TNote previous = notes.Item(sel).ToNote();
    notes.Replace(sel, edited);
    Reordering sorted;
    SortIfAuto(notes, autoSort, sorted);
    view.ResizeNotes();
    return std::make_unique<EditStep>(sel, std::move(previous), std::move(edited),
                                      std::move(sorted));
}

EditStep::EditStep(int index, TNote before, TNote after, Reordering sorted)
    : index_(index),
      before_(std::move(before)),
      after_(std::move(after)),
      sort_(index, std::move(sorted)) {}

void EditStep::Undo(NoteList& notes, INotesView& view) const {
    if (!sort_.order.Empty()) {
        notes.Reorder(sort_.order, true);
        notes.Replace(index_, before_);
    } else {
        // With only this note moved by the sort, undo works at its sorted row: an edit at row 4
        // sorted to row 1 is replaced at row 1, then moved from 1 to 4.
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
        notes.Reorder(sort_.order, false);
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
    // Copied out before the deletion, since the step is then the keeper of the note for undo.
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
    // For neighbours an exchange equals a move by one row, so the step can record it as i to i +
    // by. The caller must see to it that both rows exist.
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
    // An empty list gives -1 for both ends, so Shift does nothing on run, undo and redo alike.
    // Running through Redo keeps the command and its repetition the same.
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
    // Of five notes, row 2 goes to row 4 and undo brings it from 4 to 2. The last row selected
    // gives equal ends, a mere selection; an empty list gives -1 twice.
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
    Reordering sorted;
    notes.Sort(sorted);
    notes.RefreshNotes({-1});
    return std::make_unique<SortStep>(std::move(sorted));
}

void SortStep::Undo(NoteList& notes, INotesView& /*view*/) const {
    notes.Reorder(order_, true);
    notes.RefreshNotes({-1});
}

void SortStep::Redo(NoteList& notes, INotesView& /*view*/) const {
    // The kept order is applied again instead of sorting anew, so redo gives exactly the rows the
    // command left.
    notes.Reorder(order_, false);
    notes.RefreshNotes({-1});
}

}  // namespace tarvik
