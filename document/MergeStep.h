#pragma once

#include <cstddef>
#include <memory>

#include "UndoStep.h"

namespace tarvik {

// The notes of the file on disk (or of a sync engine's conflict copy) merged into the list: the
// whole list before and after, each packed as a list is, put back as one reset. The selection is
// the document's to keep; no row is selected after an undo or redo.
class MergeStep final : public UndoStep {
public:
    MergeStep(std::shared_ptr<const NoteList> before, std::shared_ptr<const NoteList> after);

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override;

private:
    std::shared_ptr<const NoteList> before_;
    std::shared_ptr<const NoteList> after_;
};

}  // namespace tarvik
