#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "UndoStep.h"
#include "core/Note.h"

namespace tarvik {

// The note commands, one class each (see UndoStep.h). Each command's static function changes the
// list as the command always has and returns its step; indexes are the view's rows.

// Where the sort that follows an Add or Edit with automatic sorting on put the note. When it
// only took that note to its place, as in a list kept sorted, the step keeps where the note
// went, and its undo and redo move that one note and its row; otherwise they reorder the whole
// list.
struct SortAfter {
    SortAfter(int index, Reordering sorted);

    int target;  // where the note stood when the command ended
    // The sort's reordering when it moved more than the one note; empty otherwise.
    Reordering order;
};

// Add: a note appended, then the list sorted when automatic sorting is on.
class AddStep final : public UndoStep {
public:
    // The whole list is shown afresh afterwards, with no row selected.
    static std::unique_ptr<AddStep> Run(NoteList& notes, INotesView& view, TNote note,
                                        bool autoSort);

    // `index`: where the note was appended; `sorted`: the sort that followed, if any.
    AddStep(int index, TNote note, Reordering sorted);
    int Target() const { return sort_.target; }

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override;

private:
    int index_;
    TNote note_;
    SortAfter sort_;
};

// Edit: the selected note replaced by `edited`, then the list sorted when automatic sorting is
// on; the whole list shown afresh only after a sort.
class EditStep final : public UndoStep {
public:
    static std::unique_ptr<EditStep> Run(NoteList& notes, INotesView& view, TNote edited,
                                         bool autoSort);

    EditStep(int index, TNote before, TNote after, Reordering sorted);

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override;

private:
    int index_;  // the note's index before the command
    TNote before_;
    TNote after_;
    SortAfter sort_;
};

// Delete: the selected note removed; the whole list shown afresh, no row selected.
class DeleteStep final : public UndoStep {
public:
    static std::unique_ptr<DeleteStep> Run(NoteList& notes, INotesView& view);

    DeleteStep(int index, TNote note);
    int Index() const { return index_; }

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override;

private:
    int index_;
    TNote note_;
};

// Up, Down, to the top and to the bottom: the note at `from` went to `to`, and is selected there.
class MoveStep final : public UndoStep {
public:
    // One row up or down: the selected note trades places with its neighbour.
    static std::unique_ptr<MoveStep> Up(NoteList& notes, INotesView& view);
    static std::unique_ptr<MoveStep> Down(NoteList& notes, INotesView& view);
    // To the first or the last row. They count as a step even where nothing moved, since the
    // command marks the list changed all the same.
    static std::unique_ptr<MoveStep> ToTop(NoteList& notes, INotesView& view);
    static std::unique_ptr<MoveStep> ToBottom(NoteList& notes, INotesView& view);

    // `from` is -1 when the command found no note to move in an empty list.
    MoveStep(int from, int to) : from_(from), to_(to) {}

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override { return sizeof(MoveStep); }

private:
    static std::unique_ptr<MoveStep> Neighbour(NoteList& notes, INotesView& view, int by);

    int from_;
    int to_;
};

// Sort: the whole list put in order; shown afresh, no row selected, as are its undo and redo.
class SortStep final : public UndoStep {
public:
    static std::unique_ptr<SortStep> Run(NoteList& notes);

    explicit SortStep(Reordering sorted) : order_(std::move(sorted)) {}

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override { return sizeof(SortStep) + order_.Bytes(); }

private:
    Reordering order_;
};

}  // namespace tarvik
