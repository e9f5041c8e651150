#include "ui/ColorMap.h"

#include <array>
#include <optional>

namespace tarvik::ui {

namespace {

struct PaletteEntry {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Windows system colour indexes 0..30 and the palette entry that plays the same part on this
// desktop, so a dark theme draws the list the way the user expects. Index 25 was never assigned.
std::optional<PaletteEntry> SystemColorEntry(int index) {
    using G = QPalette::ColorGroup;
    using R = QPalette;
    static const std::array<std::optional<PaletteEntry>, 31> table = {{
        PaletteEntry{G::Active, R::Button},           // 0 scroll bar
        PaletteEntry{G::Active, R::Window},           // 1 desktop
        PaletteEntry{G::Active, R::Highlight},        // 2 active caption
        PaletteEntry{G::Active, R::Mid},              // 3 inactive caption
        PaletteEntry{G::Active, R::Window},           // 4 menu
        PaletteEntry{G::Active, R::Base},             // 5 window
        PaletteEntry{G::Active, R::Shadow},           // 6 window frame
        PaletteEntry{G::Active, R::WindowText},       // 7 menu text
        PaletteEntry{G::Active, R::Text},             // 8 window text
        PaletteEntry{G::Active, R::HighlightedText},  // 9 caption text
        PaletteEntry{G::Active, R::Window},           // 10 active border
        PaletteEntry{G::Active, R::Window},           // 11 inactive border
        PaletteEntry{G::Active, R::Dark},             // 12 application workspace
        PaletteEntry{G::Active, R::Highlight},        // 13 highlight
        PaletteEntry{G::Active, R::HighlightedText},  // 14 highlight text
        PaletteEntry{G::Active, R::Button},           // 15 button face
        PaletteEntry{G::Active, R::Dark},             // 16 button shadow
        PaletteEntry{G::Disabled, R::Text},           // 17 grey text
        PaletteEntry{G::Active, R::ButtonText},       // 18 button text
        PaletteEntry{G::Disabled, R::WindowText},     // 19 inactive caption text
        PaletteEntry{G::Active, R::Light},            // 20 button highlight
        PaletteEntry{G::Active, R::Shadow},           // 21 3D dark shadow
        PaletteEntry{G::Active, R::Midlight},         // 22 3D light
        PaletteEntry{G::Active, R::ToolTipText},      // 23 info text
        PaletteEntry{G::Active, R::ToolTipBase},      // 24 info background
        std::nullopt,                                 // 25
        PaletteEntry{G::Active, R::Link},             // 26 hot light
        PaletteEntry{G::Active, R::Highlight},        // 27 active caption gradient
        PaletteEntry{G::Active, R::Mid},              // 28 inactive caption gradient
        PaletteEntry{G::Active, R::Highlight},        // 29 menu highlight
        PaletteEntry{G::Active, R::Window},           // 30 menu bar
    }};
    if (index < 0 || index >= static_cast<int>(table.size())) {
        return std::nullopt;
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
    if (!IsSystemColor(color)) {
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    const auto entry = SystemColorEntry(SystemColorIndex(color));
    if (!entry) {
        return QColor(Qt::black);
    }
    return palette.color(entry->group, entry->role);
}

}  // namespace tarvik::ui
