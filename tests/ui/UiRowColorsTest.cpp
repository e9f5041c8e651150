/*
 * Checks which fill and text colour a list row gets from its note's priority, its style state and
 * the colour settings. Each table row runs as a test of its own, which hands its inputs to
 * ChooseRowColors with a freshly built palette and a fixed list text colour, then compares both
 * results. The constants lean on one another, so changing one can alter what several rows prove.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <optional>
#include <ostream>
#include <string>

#include "ui/RowColors.h"

namespace tarvik::ui {
namespace {

// System colours none alike and none equal to a colour of the settings below.
const QColor kBase(1, 2, 3);
const QColor kText(4, 5, 6);
const QColor kHighlight(7, 8, 9);
const QColor kHighlightText(10, 11, 12);
const QColor kButton(13, 14, 15);

// Without a colour group, setColor fills the active, inactive and disabled groups alike, so the
// expected values hold whichever group is read. WindowText is not set here and keeps Qt's default,
// so clWindowText gives kText only when it is taken from the Text role.
QPalette SystemPalette() {
    QPalette palette;
    palette.setColor(QPalette::Base, kBase);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::HighlightedText, kHighlightText);
    palette.setColor(QPalette::Button, kButton);
    return palette;
}

// Differs from every palette and setting colour, so getting it back shows that no priority colour
// was applied.
const QColor kListText(16, 17, 18);
// The setting 0x00FFFF has to come out as this yellow: its lowest byte is red (255), the middle
// one green (255) and the highest blue (0).
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// clGreen is the half-bright green, unlike Qt::green, which is 0, 255, 0.
const QColor kGreen(0, 128, 0);

// Background yellow, high red, normal blue, low green.
constexpr Settings kOwnColors{0x00FFFF, clRed, clBlue, clGreen, false};
// The built-in colours: background and normal text are the system's window colours.
constexpr Settings kBuiltIn{};
// Every colour a system one.
constexpr Settings kAllSystem{clBtnFace, clHighlight, clWindowText, clHighlightText, false};

constexpr QStyle::State kPlain = QStyle::State_Enabled;
constexpr QStyle::State kSelected = QStyle::State_Enabled | QStyle::State_Selected;
constexpr QStyle::State kFocused = QStyle::State_Enabled | QStyle::State_HasFocus;
constexpr QStyle::State kSelectedFocused = kSelected | QStyle::State_HasFocus;

// An empty priority means a row without a note. The name becomes part of the test's name, so it
// must be unique in the table and hold only letters, digits and underscores.
struct RowCase {
    const char* name;
    std::optional<TNotePriority> priority;
    QStyle::State state;
    Settings settings;
    QColor fill;
    QColor text;
};

// Failure output and test names show the case's name rather than its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class UiRowColorsCases : public testing::TestWithParam<RowCase> {};

TEST_P(UiRowColorsCases, GivesTheFillAndTextColours) {
    const RowCase& c = GetParam();
    const RowColors colors =
        ChooseRowColors(c.priority, c.state, c.settings, SystemPalette(), kListText);
    EXPECT_EQ(colors.fill, c.fill);
    EXPECT_EQ(colors.text, c.text);
}

// Selection outranks both priority and settings, while focus alone changes nothing. Unselected
// priorities outside the three named ones, such as 3 and 255, keep the set background but take the
// list's text colour. In SystemBackground, clBtnFace gives the fill 13, 14, 15 and clHighlightText
// the text 10, 11, 12.
INSTANTIATE_TEST_SUITE_P(
    Table, UiRowColorsCases,
    testing::Values(
        RowCase{"High", npHigh, kPlain, kOwnColors, kYellow, kRed},
        RowCase{"Normal", npNormal, kPlain, kOwnColors, kYellow, kBlue},
        RowCase{"Low", npLow, kPlain, kOwnColors, kYellow, kGreen},
        RowCase{"PriorityThreeKeepsTheListText", TNotePriority{3}, kPlain, kOwnColors, kYellow,
                kListText},
        RowCase{"Priority255KeepsTheListText", TNotePriority{255}, kPlain, kOwnColors, kYellow,
                kListText},
        RowCase{"NoNoteKeepsTheListText", std::nullopt, kPlain, kOwnColors, kYellow, kListText},
        RowCase{"SelectedHigh", npHigh, kSelected, kOwnColors, kHighlight, kHighlightText},
        RowCase{"SelectedNormal", npNormal, kSelected, kOwnColors, kHighlight, kHighlightText},
        RowCase{"SelectedLow", npLow, kSelected, kOwnColors, kHighlight, kHighlightText},
        RowCase{"SelectedPriority7", TNotePriority{7}, kSelected, kOwnColors, kHighlight,
                kHighlightText},
        RowCase{"SelectedWithoutNote", std::nullopt, kSelected, kOwnColors, kHighlight,
                kHighlightText},
        RowCase{"FocusChangesNothing", npLow, kFocused, kOwnColors, kYellow, kGreen},
        RowCase{"SelectedAndFocused", npHigh, kSelectedFocused, kOwnColors, kHighlight,
                kHighlightText},
        RowCase{"BuiltInHigh", npHigh, kPlain, kBuiltIn, kBase, kRed},
        RowCase{"BuiltInNormalIsWindowText", npNormal, kPlain, kBuiltIn, kBase, kText},
        RowCase{"BuiltInLow", npLow, kPlain, kBuiltIn, kBase, QColor(128, 128, 128)},
        RowCase{"SystemBackground", npLow, kPlain, kAllSystem, kButton, kHighlightText},
        RowCase{"SystemHigh", npHigh, kPlain, kAllSystem, kButton, kHighlight},
        RowCase{"SystemNormal", npNormal, kPlain, kAllSystem, kButton, kText},
        RowCase{"SelectedIgnoresSystemSettings", npNormal, kSelected, kAllSystem, kHighlight,
                kHighlightText}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::ui
