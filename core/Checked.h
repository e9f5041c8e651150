#pragma once

// Debug and sanitizer builds check the note list's own bookkeeping after every change and stop at
// the first fault, where it happened, rather than at a wrong sort much later; release builds
// compile none of it.
#if !defined(NDEBUG) || defined(TARVIK_SANITIZE)
#define TARVIK_CHECKED 1
#else
#define TARVIK_CHECKED 0
#endif

namespace tarvik {

// Writes `what` to stderr and aborts: a fault of the program's own, not of its input.
[[noreturn]] void CheckFailed(const char* what);

}  // namespace tarvik
