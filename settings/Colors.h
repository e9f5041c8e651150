#pragma once

#include <cstdint>

namespace tarvik {

// A colour is a 32-bit signed value: 0 or more is $00BBGGRR (red lowest); negative is a system
// colour whose index is the lowest byte.
using TColor = std::int32_t;

inline constexpr TColor SystemColor(std::uint8_t index) {
    return static_cast<TColor>(0x80000000u | index);
}
inline constexpr bool IsSystemColor(TColor c) {
    return c < 0;
}
inline constexpr std::uint8_t SystemColorIndex(TColor c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}

inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);

inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clPurple = 0x800080;

// Built-in defaults of the four colour settings.
inline constexpr TColor kDefaultColorBk = clWindow;
inline constexpr TColor kDefaultColorHi = clRed;
inline constexpr TColor kDefaultColorNorm = clWindowText;
inline constexpr TColor kDefaultColorLo = clGray;

}  // namespace tarvik
