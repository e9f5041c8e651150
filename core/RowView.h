#pragma once

#include "core/Reordering.h"

namespace tarvik {

class NoteList;

// How the note list tells its views of every change: once before it (the list still as it was)
// and once after it (the list as it is now), paired as a Qt model's begin and end calls are. The
// arguments are the list's own indexes, which a Qt model translates where its calls differ (a
// move names the note's place after it, not the row it goes before; a reorder hands over where
// each note went). A row asked to show its note again and a note appended inside a rebuild
// are told once. Nothing else reaches a view's rows: whoever changes the list, the list
// announces the change itself (core/RowAnnouncer.h). Every call names the list, whose notes a
// view may read during the call.
class IRowView {
public:
    virtual ~IRowView() = default;

    // Notes first..last (new indexes) are to be inserted / were inserted.
    virtual void RowsAboutToBeInserted(const NoteList& /*notes*/, int /*first*/, int /*last*/) {}
    virtual void RowsInserted(const NoteList& /*notes*/, int /*first*/, int /*last*/) {}
    // Notes first..last are to be removed / were removed; the notes behind them moved up.
    virtual void RowsAboutToBeRemoved(const NoteList& /*notes*/, int /*first*/, int /*last*/) {}
    virtual void RowsRemoved(const NoteList& /*notes*/, int /*first*/, int /*last*/) {}
    // The note at `from` is to be taken out and put back at `to` / was; the notes between
    // close up. `from` differs from `to`.
    virtual void RowAboutToBeMoved(const NoteList& /*notes*/, int /*from*/, int /*to*/) {}
    virtual void RowMoved(const NoteList& /*notes*/, int /*from*/, int /*to*/) {}
    // Note `index` is to be replaced by another note / was.
    virtual void RowAboutToBeReplaced(const NoteList& /*notes*/, int /*index*/) {}
    virtual void RowReplaced(const NoteList& /*notes*/, int /*index*/) {}
    // Row `index` is asked to show its note again; the note is the same.
    virtual void RowChanged(const NoteList& /*notes*/, int /*index*/) {}
    // The whole list is to be reordered / was, as `moved` tells.
    virtual void RowsAboutToBeReordered(const NoteList& /*notes*/) {}
    virtual void RowsReordered(const NoteList& /*notes*/, const RowsMoved& /*moved*/) {}

    // What a reset stands for: the notes themselves come anew (cleared, loaded), or the same
    // notes are shown afresh (a full refresh), so that a measure over their texts still holds.
    enum class Reset { Rebuilt, Refreshed };
    // Anything may change / changed; afterwards the view has no row selected.
    virtual void RowsAboutToBeReset(const NoteList& /*notes*/, Reset /*kind*/) {}
    virtual void RowsReset(const NoteList& /*notes*/, Reset /*kind*/) {}
    // Inside a rebuild, for a view that keeps a measure over the texts and would rather read each
    // while its bytes are fresh: note `index` was appended. Its row comes with the reset.
    virtual void RowAppendedInReset(const NoteList& /*notes*/, int /*index*/) {}
};

}  // namespace tarvik
