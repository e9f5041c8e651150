#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include "UndoStep.h"

namespace tarvik {

// The steps of the commands since the list was last started, opened or loaded, and which of
// them are done. It also knows the position that matches the notes file, so that the document
// counts as unchanged whenever undo or redo returns there.
class UndoHistory {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t{64} << 20;

    explicit UndoHistory(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // A command has run: steps that were undone are gone, and the oldest steps go while the
    // history holds more than its limit, the newest one always staying.
    void Record(std::unique_ptr<UndoStep> step);

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step an undo takes back or a redo does again; the caller applies it, then moves.
    const UndoStep& ToUndo() const { return *steps_[done_ - 1]; }
    const UndoStep& ToRedo() const { return *steps_[done_]; }
    void MovedBack() { --done_; }
    void MovedForward() { ++done_; }

    // No steps. `clean`: the list as it stands matches its file.
    void Clear(bool clean);
    // The list as it stands now matches its file (it has just been saved).
    void MarkClean() { clean_ = done_; }
    bool AtClean() const { return clean_ == done_; }
    // No position matches the file any more (it changed on disk into something no step made).
    void ForgetClean() { clean_.reset(); }
    // Takes `notes`, a copy of the list as it stands, to the position that matches the file by
    // undoing or redoing the steps between; false (and `notes` untouched) when none does.
    bool ReplayToClean(NoteList& notes, INotesView& view) const;

    std::size_t Size() const { return steps_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    void DropOldest();

    std::size_t limit_;
    std::deque<std::unique_ptr<UndoStep>> steps_;
    std::size_t done_ = 0;  // steps_[0 .. done_) are done, the rest undone
    std::optional<std::size_t> clean_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace tarvik
