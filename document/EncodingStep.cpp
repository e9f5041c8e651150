/*
 * The command runs by building its step and calling Redo on it, so first run, redo and undo share
 * Convert, undo with the encodings swapped.
 */
#include "document/EncodingStep.h"

#include <string>
#include <utility>

#include "core/NoteList.h"

namespace tarvik {

std::unique_ptr<EncodingStep> EncodingStep::Run(NoteList& notes, INotesView& view,
                                                TextEncoding from, TextEncoding to, Adopt adopt) {
    auto step = std::make_unique<EncodingStep>(from, to, std::move(adopt));
    step->Redo(notes, view);
    return step;
}

void EncodingStep::Undo(NoteList& notes, INotesView& view) const {
    Convert(notes, view, to_, from_);
}

void EncodingStep::Redo(NoteList& notes, INotesView& view) const {
    Convert(notes, view, from_, to_);
}

void EncodingStep::Convert(NoteList& notes, INotesView& view, TextEncoding from,
                           TextEncoding to) const {
    // With equal encodings nothing happens at all: adopt_ is not called and the view is not
    // resized.
    if (from == to) {
        return;
    }
    const auto convert = [from, to](std::string_view text) { return ConvertText(text, from, to); };
    // Read before the rows are rebuilt; -1, no selection, skips the reselection below.
    const int selected = view.SelectedRow();
    {
        const NoteList::Rebuild rebuild(notes);
        for (int i = 0; i < notes.Count(); ++i) {
            const NoteView note = notes.Item(i);
            // All converted texts are complete before Replace starts, so `note` is not read once
            // its entry changes.
            notes.Replace(i, TNote{convert(note.Note), convert(note.Comment), convert(note.URL),
                                   note.Priority});
        }
        adopt_(to);
    }
    if (selected >= 0 && selected < view.RowCount()) {
        view.SelectRow(selected);
    }
    view.ResizeNotes();
}

}  // namespace tarvik
