#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "Interfaces.h"
#include "core/NoteList.h"

namespace tarvik {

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

private:
    struct Run {
        std::int32_t from;
        std::int32_t length;
    };
    std::vector<Run> runs_;
    std::vector<int> plain_;  // used instead of runs_ when runs would not save
};

// One note command as it changed the list: what is needed to take it back and to do it again.
struct UndoStep {
    enum class Kind { Add, Edit, Delete, Move, Sort };

    Kind kind = Kind::Sort;
    // Add: where the note was appended. Edit, Delete: the note's index before the command.
    // Move: where the note stood (-1 when the command moved nothing in an empty list).
    int index = -1;
    // Add, Edit: where the note stood when the command ended. Move: where it went.
    int target = -1;
    TNote before;  // Edit: the fields it had. Delete: the note removed.
    TNote after;   // Add: the note added. Edit: the fields it got.
    // The Sort command's reordering, or that of the sort that followed an Add or Edit when it moved
    // more than the one note (else empty: the note only went from index to target).
    Reordering order;

    static UndoStep Added(int index, TNote note, const std::vector<int>& sortedFrom);
    static UndoStep Edited(int index, TNote before, TNote after,
                           const std::vector<int>& sortedFrom);
    static UndoStep Deleted(int index, TNote note);
    static UndoStep Moved(int from, int to);
    static UndoStep Sorted(std::vector<int> from);

    // The memory the step holds, itself included.
    std::size_t Bytes() const;

    // Put the list and the view back as they were before the step, or as the step left them.
    // The note the step touched is selected and scrolled into view; none after taking back an
    // Add, doing a Delete again, or either for a Sort.
    void Undo(NoteList& notes, INotesView& view) const;
    void Redo(NoteList& notes, INotesView& view) const;
};

// The steps of the note commands since the list was last started, opened or loaded, and which of
// them are done. It also knows the position that matches the notes file, so that the document
// counts as unchanged whenever undo or redo returns there.
class UndoHistory {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t{64} << 20;

    explicit UndoHistory(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // A command has run: steps that were undone are gone, and the oldest steps go while the
    // history holds more than its limit, the newest one always staying.
    void Record(UndoStep step);

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step an undo takes back or a redo does again; the caller applies it, then moves.
    const UndoStep& ToUndo() const { return steps_[done_ - 1]; }
    const UndoStep& ToRedo() const { return steps_[done_]; }
    void MovedBack() { --done_; }
    void MovedForward() { ++done_; }

    // No steps. `clean`: the list as it stands matches its file.
    void Clear(bool clean);
    // The list as it stands now matches its file (it has just been saved).
    void MarkClean() { clean_ = done_; }
    bool AtClean() const { return clean_ == done_; }

    std::size_t Size() const { return steps_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    void DropOldest();

    std::size_t limit_;
    std::deque<UndoStep> steps_;
    std::size_t done_ = 0;  // steps_[0 .. done_) are done, the rest undone
    std::optional<std::size_t> clean_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace tarvik
