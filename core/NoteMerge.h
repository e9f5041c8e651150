#pragma once

#include <cstdint>
#include <vector>

#include "NoteList.h"

namespace tarvik {

// A three-way merge of note lists. Notes have no identity beyond their four fields, so the lists
// are merged as counts of equal notes: for each distinct note, what either side added to or
// deleted from the base is applied, the same addition or deletion on both sides counts once, and
// nothing either side added is lost. A note changed on one side is its old form deleted and its
// new form added, so two different changes of one note keep both new forms.
//
// The order is one side's, the frame: the file's ("theirs") unless only "mine" reordered the notes
// it shares with the base. The other side's added notes go after the note that preceded them
// there (the nearest earlier one the merge keeps), in their order, or first when none does.

struct MergedNote {
    enum class Side : std::uint8_t { Mine, Theirs };
    Side side = Side::Theirs;
    int index = 0;
};

struct MergeResult {
    // The merged list, each note named by the list and index it comes from.
    std::vector<MergedNote> notes;
    // The merged list is exactly "mine" / exactly "theirs", note for note in the same order.
    bool sameAsMine = false;
    bool sameAsTheirs = false;
};

MergeResult MergeNotes(const NoteList& base, const NoteList& mine, const NoteList& theirs);

// Whether every note of `part` is in `whole`, equal notes counted: a note twice in `part` must be
// twice in `whole`.
bool HoldsEveryNote(const NoteList& whole, const NoteList& part);

// Replaces the whole content of `target` by the merge's notes, as one reset of its views. `mine`
// may be `target` itself: the merged notes are copied before the list changes.
void ApplyMerge(const MergeResult& merge, const NoteList& mine, const NoteList& theirs,
                NoteList& target);

// Replaces the whole content of `target` by that of `source`, as one reset of its views.
void CopyNotes(const NoteList& source, NoteList& target);

}  // namespace tarvik
