/*
 * Undo and redo copy a kept whole list over the live one, so neither needs to know which notes the
 * merge touched.
 */
#include "document/MergeStep.h"

#include <utility>

#include "core/NoteMerge.h"

namespace tarvik {

MergeStep::MergeStep(std::shared_ptr<const NoteList> before, std::shared_ptr<const NoteList> after)
    : before_(std::move(before)), after_(std::move(after)) {}

void MergeStep::Undo(NoteList& notes, INotesView& view) const {
    CopyNotes(*before_, notes);
    view.ResizeNotes();
}

void MergeStep::Redo(NoteList& notes, INotesView& view) const {
    CopyNotes(*after_, notes);
    view.ResizeNotes();
}

// Both lists count in full, even if another owner shares them.
std::size_t MergeStep::Bytes() const {
    return sizeof(MergeStep) + before_->BytesHeld() + after_->BytesHeld();
}

}  // namespace tarvik
