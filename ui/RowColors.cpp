/*
 * Chooses a row's fill and text colours by precedence: selection first, then the note's priority,
 * then the list's own text colour. Each colour taken from the settings goes through ToQColor with
 * the system palette.
 */
#include "ui/RowColors.h"

#include "ui/ColorMap.h"

namespace tarvik::ui {

namespace {

// The setting that colours notes of `priority`; none for a value a file gave beyond the three.
std::optional<TColor> PriorityColor(TNotePriority priority, const Settings& settings) {
    switch (priority) {
        case npHigh:
            return settings.ColorHi;
        case npNormal:
            return settings.ColorNorm;
        case npLow:
            return settings.ColorLo;
        default:
            return std::nullopt;
    }
}

}  // namespace

RowColors ChooseRowColors(std::optional<TNotePriority> priority, QStyle::State state,
                          const Settings& settings, const QPalette& system,
                          const QColor& listText) {
    // Returns before the priority is looked at, so a priority colour can't end up on the highlight
    // fill.
    if (state & QStyle::State_Selected) {
        return {ToQColor(clHighlight, system), ToQColor(clHighlightText, system)};
    }
    // `listText` stands unless a priority is present and has a setting.
    RowColors colors{ToQColor(settings.ColorBk, system), listText};
    if (priority) {
        if (const std::optional<TColor> color = PriorityColor(*priority, settings)) {
            colors.text = ToQColor(*color, system);
        }
    }
    return colors;
}

}  // namespace tarvik::ui
