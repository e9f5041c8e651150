#pragma once

#include <cstdint>
#include <vector>

#include "core/RowView.h"

namespace tarvik {

// The note list's views and what they hear of its changes (core/RowView.h): every change once
// before it and once after it, in the order the views were added; inside a rebuild only the
// reset around it and the notes appended.
class RowAnnouncer {
public:
    explicit RowAnnouncer(const NoteList& notes) : notes_(notes) {}

    // Leaves only `view` (none for nullptr).
    void Set(IRowView* view) {
        views_.clear();
        Add(view);
    }
    void Add(IRowView* view) {
        if (view != nullptr) {
            views_.push_back(view);
        }
    }

    bool Any() const { return !views_.empty(); }
    // Whether the views hear of single changes now: there are some, and no rebuild is running.
    bool On() const { return !views_.empty() && rebuilding_ == 0; }
    // Hands each view and the list to `call`, when single changes are heard.
    template <typename Call>
    void Tell(const Call& call) const {
        ++changes_;
        if (!On()) {
            return;
        }
        for (IRowView* view : views_) {
            call(*view, notes_);
        }
    }
    void Reset(bool after, IRowView::Reset kind) const {
        Tell([&](IRowView& view, const NoteList& notes) {
            if (after) {
                view.RowsReset(notes, kind);
            } else {
                view.RowsAboutToBeReset(notes, kind);
            }
        });
    }

    void BeginRebuild() {
        Reset(false, IRowView::Reset::Rebuilt);
        ++rebuilding_;
    }
    void EndRebuild() {
        --rebuilding_;
        Reset(true, IRowView::Reset::Rebuilt);
    }
    // Every change passes through Tell, told or not; this counts them, and Untold the one change
    // the list makes without telling (an exchange while nobody listens).
    std::uint64_t Changes() const { return changes_; }
    void Untold() const { ++changes_; }

    // Note `index` was appended: inside a rebuild, a view may read it while it is in the cache.
    void AppendedInRebuild(int index) const {
        if (rebuilding_ == 0) {
            return;
        }
        for (IRowView* view : views_) {
            view->RowAppendedInReset(notes_, index);
        }
    }

private:
    const NoteList& notes_;
    std::vector<IRowView*> views_;
    int rebuilding_ = 0;
    mutable std::uint64_t changes_ = 0;
};

}  // namespace tarvik
