#include "core/IntParse.h"

namespace tarvik {
namespace {

bool IsDecDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// At least one digit; the overflow test runs before each further digit so that at most 8
// significant digits fit, whatever number of leading zeros comes first.
std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexValue(c);
        if (d < 0 || value > 0x0FFFFFFFu)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (!IsDecDigit(c) || value > 214748364u)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        if (value > 2147483648u)
            return std::nullopt;
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > 2147483647u)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    text.remove_prefix(i);
    if (text.empty())
        return std::nullopt;

    const char first = text[0];
    if (first == '-' || first == '+') {
        // The sign must touch a decimal digit; "-$1" and "- 1" fail here or in the digits.
        if (text.size() < 2 || !IsDecDigit(text[1]))
            return std::nullopt;
        return ParseDecimal(text.substr(1), first == '-');
    }
    if (first == '$' || first == 'x' || first == 'X')
        return ParseHex(text.substr(1));
    if (first == '0' && text.size() >= 2 && (text[1] == 'x' || text[1] == 'X')) {
        return ParseHex(text.substr(2));
    }
    return ParseDecimal(text, false);
}

}  // namespace tarvik
