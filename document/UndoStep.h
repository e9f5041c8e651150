#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Interfaces.h"
#include "core/NoteList.h"

namespace tarvik {

// One command as it changed the list: what is needed to take it back and to do it again.
//
// Each kind of command is one class deriving from this one (document/NoteSteps.h holds the note
// commands'), and that class is the only place that changes the list for its command:
//   - a static function that is the command itself, run once when the user gives it: it changes
//     the list, works out what only the first run can (where a sort put the notes, which note
//     was replaced) and returns the step that describes what it did;
//   - Undo and Redo, which replay that description, so that they never sort or ask again and
//     the order of equal notes comes back exactly.
// The document runs the command, marks the list changed and keeps the step (Document::Done); a
// new command is one such class, one handler on Document and one row in the window's action
// table. Undo and Redo change only what the step changed and select the note it touched; the
// first run shows the list the way the command always has, which may differ (a full refresh).
// Nothing here includes Qt; the list tells its views of every change itself.
class UndoStep {
public:
    virtual ~UndoStep() = default;

    // Put the list and the view back as they were before the step, or as the step left them.
    virtual void Undo(NoteList& notes, INotesView& view) const = 0;
    virtual void Redo(NoteList& notes, INotesView& view) const = 0;

    // The memory the step holds, itself included; the history drops its oldest steps by it.
    virtual std::size_t Bytes() const = 0;
};

// A reordering of the whole list, as a sort leaves it: note k of the new order is note from[k]
// of the old one. Neighbours that kept their order are stored as one run, so a sort that only
// put one new note in its place costs a few bytes, while a sort of shuffled notes keeps one
// index per note.
class Reordering {
public:
    Reordering() = default;  // nothing moved
    explicit Reordering(std::vector<int> from);

    // True when no note changed its place.
    bool Empty() const { return runs_.empty() && plain_.empty(); }
    // from[] in full; `scratch` holds it when the runs have to be spelled out.
    const std::vector<int>& From(std::vector<int>& scratch) const;
    // Where the note that stood at `oldIndex` went.
    int NewIndexOf(int oldIndex) const;
    std::size_t Bytes() const;

    // Puts the list in the new order, or with `backwards` back in the old one.
    void ApplyTo(NoteList& notes, bool backwards) const;

private:
    struct Run {
        std::int32_t from;
        std::int32_t length;
    };
    std::vector<Run> runs_;
    std::vector<int> plain_;  // used instead of runs_ when runs would not save
};

}  // namespace tarvik
