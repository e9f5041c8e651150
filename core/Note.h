#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// One unsigned byte. Files may carry 3..255; such values are kept, sort after npLow and are
// written back unchanged.
using TNotePriority = std::uint8_t;

inline constexpr TNotePriority npHigh = 0;
inline constexpr TNotePriority npNormal = 1;
inline constexpr TNotePriority npLow = 2;

// Every text is raw bytes (Windows-1251 in practice); nothing here converts or trims.
struct TNote {
    std::string Note;
    std::string Comment;
    std::string URL;
    TNotePriority Priority = npNormal;

    // All four fields the same. Sorting never asks this: for CompareNotes, notes with the same
    // priority and text are equal whatever their comments and links.
    bool operator==(const TNote&) const = default;
};

// Negative: A sorts before B; zero: equal in this order; positive: after. Priority (unsigned)
// first, then the note texts byte by byte as unsigned values.
int CompareNotes(const TNote& A, const TNote& B);

}  // namespace tarvik
