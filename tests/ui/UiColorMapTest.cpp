/*
 * Checks how ToQColor turns a TColor number into a QColor. Plain numbers are split into bytes with
 * red lowest, while system colours are looked up in the palette passed in. A table of cases runs
 * through one parameterised test against a palette whose entries all differ, so a lookup in the
 * wrong role or group shows up. A last test uses a hand-made dark palette to show that the result
 * follows the argument.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <QApplication>
#include <QPalette>

#include "ui/ColorMap.h"

namespace tarvik::ui {
namespace {

// Every role gets a colour of its own so a wrong mapping cannot pass by coincidence.
QPalette DistinctPalette() {
    QPalette palette;
    int shade = 10;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        // NoRole lies inside the enum's range but is no role to colour; the table uses it to mark
        // rows with a fixed colour.
        if (role == QPalette::NoRole) {
            continue;
        }
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // The first entries are (10, 245, 70) and (13, 242, 91). Each role uses three shades,
            // 9 steps in all, so red and green stay within 0 to 255 for up to 27 roles.
            palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                             QColor(shade, 255 - shade, (shade * 7) % 256));
            shade += 3;
        }
    }
    return palette;
}

struct ColorCase {
    const char* name;
    TColor color;
    // Matters only when `role` names a real role; otherwise the palette is not consulted for the
    // expected colour.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;  // NoRole: `rgb` is expected as it stands
    QColor rgb;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

class UiColorMapCases : public testing::TestWithParam<ColorCase> {};

TEST_P(UiColorMapCases, MapsToTheExpectedColor) {
    const ColorCase& c = GetParam();
    const QPalette palette = DistinctPalette();
    // The expected colour comes from the same palette that ToQColor gets, so rows name a role and
    // need no knowledge of the generated shades.
    const QColor expected = c.role == QPalette::NoRole ? c.rgb : palette.color(c.group, c.role);
    EXPECT_EQ(ToQColor(c.color, palette), expected);
}

constexpr auto A = QPalette::Active;
constexpr auto D = QPalette::Disabled;
// Fills the `rgb` column of palette rows, where the test does not read it.
const QColor kNone;

// 0x02FF8000 loses its high byte and gives red 0, green 0x80, blue 0xFF. 0xFF00FF0D is looked up
// as a system colour by its low byte alone, 0x0D or 13, and gives Highlight despite the 0xFF byte
// above it. GrayText is the one row that expects the Disabled group. Indexes 25, 31 and 255 have
// no role and must come out black.
INSTANTIATE_TEST_SUITE_P(
    Table, UiColorMapCases,
    testing::Values(
        ColorCase{"Red", clRed, A, QPalette::NoRole, QColor(255, 0, 0)},
        ColorCase{"Blue", clBlue, A, QPalette::NoRole, QColor(0, 0, 255)},
        ColorCase{"Gray", clGray, A, QPalette::NoRole, QColor(128, 128, 128)},
        ColorCase{"BlackIsZero", 0, A, QPalette::NoRole, QColor(0, 0, 0)},
        ColorCase{"BytesOrderedBGR", 0x00123456, A, QPalette::NoRole, QColor(0x56, 0x34, 0x12)},
        ColorCase{"HighByteIgnored", 0x02FF8000, A, QPalette::NoRole, QColor(0, 0x80, 0xFF)},
        ColorCase{"Window", clWindow, A, QPalette::Base, kNone},
        ColorCase{"WindowText", clWindowText, A, QPalette::Text, kNone},
        ColorCase{"Highlight", clHighlight, A, QPalette::Highlight, kNone},
        ColorCase{"HighlightText", clHighlightText, A, QPalette::HighlightedText, kNone},
        ColorCase{"BtnFace", clBtnFace, A, QPalette::Button, kNone},
        ColorCase{"MenuText", SystemColor(7), A, QPalette::WindowText, kNone},
        ColorCase{"GrayText", SystemColor(17), D, QPalette::Text, kNone},
        ColorCase{"BtnText", SystemColor(18), A, QPalette::ButtonText, kNone},
        ColorCase{"BtnHighlight", SystemColor(20), A, QPalette::Light, kNone},
        ColorCase{"InfoText", SystemColor(23), A, QPalette::ToolTipText, kNone},
        ColorCase{"InfoBk", SystemColor(24), A, QPalette::ToolTipBase, kNone},
        ColorCase{"HotLight", SystemColor(26), A, QPalette::Link, kNone},
        ColorCase{"MenuBar", SystemColor(30), A, QPalette::Window, kNone},
        ColorCase{"IndexTakenFromLowByteOnly", static_cast<TColor>(0xFF00FF0D), A,
                  QPalette::Highlight, kNone},
        ColorCase{"UnassignedIndex25IsBlack", SystemColor(25), A, QPalette::NoRole, Qt::black},
        ColorCase{"Index31IsBlack", SystemColor(31), A, QPalette::NoRole, Qt::black},
        ColorCase{"Index255IsBlack", SystemColor(255), A, QPalette::NoRole, Qt::black}),
    [](const testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

TEST(UiColorMap, SystemColorsFollowTheGivenPalette) {
    QPalette dark;
    // setColor without a group sets the role for all groups, so the check does not depend on which
    // group ToQColor reads.
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    EXPECT_EQ(ToQColor(clWindow, dark), QColor(30, 30, 30));
    EXPECT_EQ(ToQColor(clWindowText, dark), QColor(220, 220, 220));
}

}  // namespace
}  // namespace tarvik::ui
