#include "core/Note.h"

namespace tarvik {

int CompareNotes(const NoteView& A, const NoteView& B) {
    if (A.Priority != B.Priority) {
        return A.Priority < B.Priority ? -1 : 1;
    }
    // char_traits<char>::compare orders bytes as unsigned values, shorter prefix first.
    return A.Note.compare(B.Note);
}

}  // namespace tarvik
