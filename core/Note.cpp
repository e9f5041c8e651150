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
    if (!stamped_) {
        return;
    }
    const std::shared_ptr<const std::uint64_t> changes = changes_.lock();
    if (changes == nullptr) {
        CheckFailed("a note read from a list that no longer exists");
    }
    if (*changes != changesThen_) {
        CheckFailed("a note read from the list before a note was replaced or deleted");
    }
}
#endif

int CompareNotes(const NoteView& A, const NoteView& B) {
    A.CheckStamp();
    B.CheckStamp();
    if (A.Priority != B.Priority) {
        return A.Priority < B.Priority ? -1 : 1;
    }
    // char_traits<char>::compare orders bytes as unsigned values, shorter prefix first.
    return A.Note.compare(B.Note);
}

}  // namespace tarvik
