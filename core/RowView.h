#pragma once

#include <string_view>

namespace tarvik {

class NoteList;

// What the note list needs of a view: rows that show its notes' texts, and word of every text
// that comes and goes. The list knows nothing else of the screen.
class IRowView {
public:
    virtual ~IRowView() = default;

    // Removes every row; afterwards no row is selected.
    virtual void ClearRows() = 0;
    // The view gets one row for each note of `notes`, row i showing note i, and may read the
    // notes' texts from `notes` until the next reset; afterwards no row is selected.
    virtual void ResetRows(const NoteList& notes) = 0;
    // Row `index` shows the current text of note `index` of `notes`; the selected row index stays
    // what it was.
    virtual void RowChanged(const NoteList& notes, int index) = 0;

    // Every note text that enters or leaves the list, whether or not its row is refreshed yet, so
    // that a view can keep a measure over all texts up to date one text at a time: a note added
    // or inserted, the old and the new text of a replaced note, a deleted note.
    virtual void NoteTextAdded(std::string_view /*text*/) {}
    virtual void NoteTextRemoved(std::string_view /*text*/) {}
    // The texts changed without word of each (cleared, or handed out for changing): such a
    // measure must start again from the notes.
    virtual void NoteTextsUnknown() {}
};

}  // namespace tarvik
