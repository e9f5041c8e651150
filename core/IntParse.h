#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

// The program's one integer rule, used for the notes file's priority field and for every integer
// key of the settings file: leading blanks (byte 32 only) skipped; decimal with optional sign in
// the 32-bit range; or hexadecimal after "$", "x", "X", "0x", "0X" with at most 8 significant
// digits, taken as a two's-complement 32-bit value; nothing may follow. Empty on failure.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

}  // namespace tarvik
