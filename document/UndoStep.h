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

}  // namespace tarvik
