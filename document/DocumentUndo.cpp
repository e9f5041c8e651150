// Undo and redo of the note commands, and the steps that clear their history.

#include <string>
#include <utility>

#include "document/Document.h"

namespace tarvik {

void Document::Done(std::unique_ptr<UndoStep> step) {
    MarkModified();
    try {
        history_.Record(std::move(step));
    } catch (...) {
        // Older steps cannot be taken back over a change the history does not know.
        history_.Clear(!modified_);
        throw;
    }
}

void Document::FollowHistory() {
    if (!history_.AtClean()) {
        MarkModified();
        return;
    }
    if (!modified_) {
        return;
    }
    std::string caption = ctx_.window.Caption();
    const std::string suffix = kModifiedSuffix;
    if (caption.size() >= suffix.size() &&
        caption.compare(caption.size() - suffix.size(), suffix.size(), suffix) == 0) {
        caption.erase(caption.size() - suffix.size());
    }
    ctx_.window.SetCaption(caption);
    modified_ = false;
}

void Document::Undo() {
    if (history_.CanUndo()) {
        Replay([this] { history_.ToUndo().Undo(ctx_.notes, ctx_.view); },
               [this] { history_.MovedBack(); });
    }
}

void Document::Redo() {
    if (history_.CanRedo()) {
        Replay([this] { history_.ToRedo().Redo(ctx_.notes, ctx_.view); },
               [this] { history_.MovedForward(); });
    }
}

void Document::Replay(const std::function<void()>& step, const std::function<void()>& moved) {
    try {
        step();
    } catch (...) {
        // The list may stand part-way between two steps now; no step describes it.
        history_.Clear(false);
        MarkModified();
        throw;
    }
    moved();
    FollowHistory();
}

void Document::ReloadSettings() {
    LoadSettings(ctx_.settings, ctx_.settingsFile());
    if (ctx_.settings.AutoSort) {
        // The re-sort is no command: it leaves the changed flag as it was and starts a new
        // history from the order it made. The whole list is shown afresh, no row selected.
        ctx_.notes.Sort();
        ctx_.notes.RefreshNotes({-1});
        history_.Clear(!modified_);
    }
}

}  // namespace tarvik
