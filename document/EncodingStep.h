#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "UndoStep.h"
#include "core/TextEncoding.h"

namespace tarvik {

// The list went from one encoding to the other: every note converted, shown afresh as one
// rebuild of the rows, the selected row selected again. Windows-1251 to UTF-8 and back gives the
// very bytes, so the step converts back rather than keeping a copy of the notes.
class EncodingStep final : public UndoStep {
public:
    // Told the notes' encoding after each conversion, before the rows are shown anew: the
    // document keeps it and the window reads the notes in it.
    using Adopt = std::function<void(TextEncoding)>;

    static std::unique_ptr<EncodingStep> Run(NoteList& notes, INotesView& view, TextEncoding from,
                                             TextEncoding to, Adopt adopt);

    EncodingStep(TextEncoding from, TextEncoding to, Adopt adopt)
        : from_(from), to_(to), adopt_(std::move(adopt)) {}

    void Undo(NoteList& notes, INotesView& view) const override;
    void Redo(NoteList& notes, INotesView& view) const override;
    std::size_t Bytes() const override { return sizeof(EncodingStep); }

private:
    void Convert(NoteList& notes, INotesView& view, TextEncoding from, TextEncoding to) const;

    TextEncoding from_;
    TextEncoding to_;
    Adopt adopt_;
};

}  // namespace tarvik
