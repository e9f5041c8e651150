#include "document/UndoStep.h"

#include <utility>

namespace tarvik {

// Counted first, so a shuffled million notes cost one copy of `from` rather than a million runs
// pushed and then thrown away.
Reordering::Reordering(std::vector<int> from) {
    std::size_t runs = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
        runs += k == 0 || from[k] != from[k - 1] + 1 ? 1 : 0;
    }
    if (runs <= 1 && (runs == 0 || from.front() == 0)) {
        return;  // every note kept its place
    }
    // A run costs two indexes, a note in the plain form one.
    if (runs * 2 >= from.size()) {
        plain_ = std::move(from);
        return;
    }
    runs_.reserve(runs);
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (k > 0 && from[k] == from[k - 1] + 1) {
            ++runs_.back().length;
        } else {
            runs_.push_back({from[k], 1});
        }
    }
}

const std::vector<int>& Reordering::From(std::vector<int>& scratch) const {
    if (!plain_.empty()) {
        return plain_;
    }
    std::size_t count = 0;
    for (const Run& run : runs_) {
        count += static_cast<std::size_t>(run.length);
    }
    scratch.clear();
    scratch.reserve(count);
    for (const Run& run : runs_) {
        for (std::int32_t k = 0; k < run.length; ++k) {
            scratch.push_back(run.from + k);
        }
    }
    return scratch;
}

int Reordering::NewIndexOf(int oldIndex) const {
    if (!plain_.empty()) {
        for (std::size_t k = 0; k < plain_.size(); ++k) {
            if (plain_[k] == oldIndex) {
                return static_cast<int>(k);
            }
        }
        return oldIndex;
    }
    int at = 0;
    for (const Run& run : runs_) {
        if (oldIndex >= run.from && oldIndex < run.from + run.length) {
            return at + (oldIndex - run.from);
        }
        at += run.length;
    }
    return oldIndex;
}

std::size_t Reordering::Bytes() const {
    return runs_.capacity() * sizeof(Run) + plain_.capacity() * sizeof(int);
}

void Reordering::ApplyTo(NoteList& notes, bool backwards) const {
    if (Empty()) {
        return;
    }
    std::vector<int> scratch;
    notes.Reorder(From(scratch), backwards);
}

}  // namespace tarvik
