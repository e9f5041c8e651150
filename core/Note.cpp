#include "core/Note.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik {

void CheckFailed(const char* what) {
    std::fprintf(stderr, "Tarvik check failed: %s\n", what);
    std::abort();
}

#if TARVIK_CHECKED
void NoteView::CheckStamp() const {
    if (changes_ == nullptr) {
        return;
    }
    if (listAlive_.expired()) {
        CheckFailed("a note read from a list that no longer exists");
    }
    if (*changes_ != changesThen_) {
        CheckFailed("a note read from the list before a note was replaced or deleted");
    }
}
#endif

// Unchecked for a stale view: sorts call it tens of millions of times, and Debug builds would
// pay for a check in each.
int CompareNotes(const NoteView& A, const NoteView& B) {
    if (A.Priority != B.Priority) {
        return A.Priority < B.Priority ? -1 : 1;
    }
    // char_traits<char>::compare orders bytes as unsigned values, shorter prefix first.
    return A.Note.compare(B.Note);
}

}  // namespace tarvik
