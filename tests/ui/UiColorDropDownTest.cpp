/*
 * Drives a TColorDropDown the way a user does, by list choice, arrow key and colour dialog, and
 * checks what it stores, reports and draws. The fixture gives each test a new control in a shown
 * window and logs the colour held at each onChange in `changes`. A test that opens the dialog
 * queues its answer first and only then makes the choice, because the answer runs while the dialog
 * is up. The dialog is shared between controls, so the test of its starting colour first confirms
 * one of its own. Drawing is checked by reading pixels back from an image.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <functional>

#include "ui/ColorDropDown.h"
#include "ui/ColorMap.h"

#include "UiColorChoice.h"
#include "tests/support/ModalAnswers.h"

using namespace tarvik;
using namespace tarvik::ui;

namespace {

using tarvik::ui::testing_support::ChooseInList;
using tarvik::ui::testing_support::Mapped;

// sendEvent delivers the key before it returns, so a caller can check the control on the very next
// line.
void PressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// Answers the colour dialog once it is up; `seen` gets the colour it opened at.
void AnswerColorDialog(std::function<void(QColorDialog&)> answer, QColor* seen = nullptr) {
    // Both captures are copies because the handler runs after this function has returned; what
    // `seen` points to must still exist when the dialog opens.
    test::AnswerNext<QColorDialog>([answer, seen](QColorDialog& dialog) {
        EXPECT_EQ(&dialog, &ColorDialog());
        // Read before `answer` runs, since the answers may change the dialog's current colour.
        if (seen)
            *seen = dialog.currentColor();
        answer(dialog);
    });
}

void Confirm(QColorDialog& dialog, QColor color) {
    dialog.setCurrentColor(color);
    dialog.accept();
}

// `window` is the control's Qt parent and deletes it, so there is no TearDown and a test must not
// delete `control`.
class UiColorDropDown : public ::testing::Test {
protected:
    void SetUp() override {
        control = new TColorDropDown(&window);
        control->DefaultPrompt = QStringLiteral("По умолчанию");
        control->ChoosePrompt = QStringLiteral("Выбрать цвет...");
        control->setGeometry(10, 10, 102, 22);
        // The colour is read inside the handler, so a control that fired before storing its new
        // colour would log the old one.
        QObject::connect(control, &TColorDropDown::onChange, [this](TColorDropDown* sender) {
            changes.push_back(sender->ChoosedColor);
        });
        window.resize(200, 100);
        window.show();
    }

    QWidget window;
    TColorDropDown* control = nullptr;
    std::vector<TColor> changes;
};

// Eighteen is the default prompt at 0, sixteen colours at 1 to 16 and the choose prompt at 17. A
// colour item's text is its number in decimal, and item i matches StdColors[i - 1].
TEST_F(UiColorDropDown, NewControlShowsDefaultPromptAndHoldsTheEighteenItems) {
    EXPECT_EQ(control->ChoosedColor, -30);
    EXPECT_EQ(DefaultColorMark, -30);
    ASSERT_EQ(control->count(), 18);
    EXPECT_EQ(control->currentIndex(), 0);
    EXPECT_EQ(control->currentText(), QStringLiteral("По умолчанию"));
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(control->itemText(i).toInt(), StdColors[i - 1]) << "item " << i;
    }
    EXPECT_EQ(control->itemText(17), QStringLiteral("Выбрать цвет..."));
    EXPECT_EQ(control->maxVisibleItems(), 8);
    EXPECT_TRUE(changes.empty());
}

TEST_F(UiColorDropDown, StandardColoursInListOrder) {
    // Red sits in the low byte: 255 is red, 65280 (0xFF00) green and 16711680 (0xFF0000) blue.
    // Index 4 here is list item 5, the red item of the choice cases below.
    const std::array<TColor, 16> expected = {16777215, 12632256, 8421504,  0,       255,   128,
                                             65280,    32768,    16711680, 8388608, 65535, 32896,
                                             16776960, 8421376,  16711935, 8388736};
    EXPECT_EQ(StdColors, expected);
}

// Filling has to be repeatable: a second fill that appended its items would raise the count and
// move the choose prompt away from index 17, which other tests rely on.
TEST_F(UiColorDropDown, ReshownWindowKeepsExactlyEighteenItems) {
    window.hide();
    window.show();
    control->EnsureFilled();
    control->hide();
    control->show();
    EXPECT_EQ(control->count(), 18);
    EXPECT_EQ(control->itemText(17), QStringLiteral("Выбрать цвет..."));
}

struct ChoiceCase {
    const char* name;
    int startIndex;
    int chosenIndex;
    // Such a case sends a single key press, so startIndex and chosenIndex must be neighbours.
    bool byArrowKey;
    TColor expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class UiColorDropDownChoice : public UiColorDropDown,
                              public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(UiColorDropDownChoice, UserChoiceSetsChoosedColorThenFiresOnChange) {
    const ChoiceCase& c = GetParam();
    control->setCurrentIndex(c.startIndex);
    // 42 is none of the expected colours, so the check passes only if the choice really wrote a
    // colour.
    control->ChoosedColor = 42;
    if (c.byArrowKey) {
        PressKey(*control, c.chosenIndex > c.startIndex ? Qt::Key_Down : Qt::Key_Up);
    } else {
        ChooseInList(*control, c.chosenIndex);
    }
    EXPECT_EQ(control->currentIndex(), c.chosenIndex);
    EXPECT_EQ(control->ChoosedColor, c.expected);
    // Comparing the whole vector also proves that onChange fired exactly once, and that setting
    // the start index above did not fire it.
    EXPECT_EQ(changes, std::vector<TColor>{c.expected});
    EXPECT_FALSE(control->DroppedDown());
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Choices, UiColorDropDownChoice,
    ::testing::Values(ChoiceCase{"RedItem", 0, 5, false, 255},
                      ChoiceCase{"DefaultItem", 3, 0, false, DefaultColorMark},
                      ChoiceCase{"WhiteFirstSwatch", 0, 1, false, clWhite},
                      ChoiceCase{"PurpleLastSwatch", 0, 16, false, clPurple},
                      ChoiceCase{"ArrowDownToRed", 4, 5, true, 255},
                      ChoiceCase{"ArrowUpToDefault", 1, 0, true, DefaultColorMark}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(UiColorDropDown, SelectingByProgramChangesNoColourAndFiresNothing) {
    control->ChoosedColor = 1234;
    // Index 17 is included because reaching the choose item by program must not open the dialog;
    // ending on 0 shows that the default item does not reset the colour either.
    for (int index : {5, 17, 0}) control->setCurrentIndex(index);
    EXPECT_EQ(control->ChoosedColor, 1234);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(ColorDialog().isVisible());
}

// White is also standard item 1, yet the index has to stay at 17 and not jump to the matching
// swatch.
TEST_F(UiColorDropDown, ChooseItemTakesTheConfirmedColourAndStaysOnTheLastItem) {
    AnswerColorDialog([](QColorDialog& d) { Confirm(d, QColor(255, 255, 255)); });
    ChooseInList(*control, 17);
    EXPECT_EQ(control->ChoosedColor, 0xFFFFFF);
    EXPECT_EQ(control->currentIndex(), 17);
    EXPECT_EQ(changes, std::vector<TColor>{0xFFFFFF});
}

TEST_F(UiColorDropDown, ArrowKeyOntoTheChooseItemOpensTheDialogAtOnce) {
    control->setCurrentIndex(16);
    // Red 0x56, green 0x34 and blue 0x12 pack with red lowest into 0x123456, which is 1193046.
    AnswerColorDialog([](QColorDialog& d) { Confirm(d, QColor(0x56, 0x34, 0x12)); });
    PressKey(*control, Qt::Key_Down);
    EXPECT_EQ(control->currentIndex(), 17);
    EXPECT_EQ(control->ChoosedColor, 1193046);
}

TEST_F(UiColorDropDown, CancelledDialogKeepsTheColourAndStillFiresOnChange) {
    control->ChoosedColor = 255;
    const QColor customBefore = QColorDialog::customColor(0);
    AnswerColorDialog([](QColorDialog& d) {
        d.setCurrentColor(QColor(1, 2, 3));
        // Custom colours belong to QColorDialog as a whole, not to one dialog object, so
        // cancelling has to put this slot back explicitly.
        QColorDialog::setCustomColor(0, QColor(9, 9, 9));
        d.reject();
    });
    ChooseInList(*control, 17);
    EXPECT_EQ(control->ChoosedColor, 255);
    EXPECT_EQ(control->currentIndex(), 17);
    EXPECT_EQ(changes, std::vector<TColor>{255});
    EXPECT_EQ(QColorDialog::customColor(0), customBefore);
}

TEST_F(UiColorDropDown, SharedDialogOpensAtTheLastConfirmedColourNotAtChoosedColor) {
    TColorDropDown other(&window);
    other.ChoosePrompt = QStringLiteral("Выбрать цвет...");
    // A child created after its parent was shown stays hidden until it is shown itself.
    other.show();
    AnswerColorDialog([](QColorDialog& d) { Confirm(d, QColor(10, 20, 30)); });
    ChooseInList(*control, 17);

    // Differs from the colour confirmed above, so `seen` tells whether the dialog started from
    // this control or from the last confirmed choice.
    other.ChoosedColor = 255;
    QColor seen;
    AnswerColorDialog(
        [](QColorDialog& d) {
            d.setCurrentColor(QColor(200, 100, 50));
            d.reject();
        },
        &seen);
    ChooseInList(other, 17);
    EXPECT_EQ(seen, QColor(10, 20, 30));

    AnswerColorDialog([](QColorDialog& d) { d.reject(); }, &seen);
    ChooseInList(other, 17);
    EXPECT_EQ(seen, QColor(10, 20, 30)) << "a cancelled use must not move the starting colour";
    EXPECT_EQ(other.ChoosedColor, 255);
}

// Item drawing, looked at pixel by pixel on a 140 x 16 item.
struct DrawCase {
    const char* name;
    int index;
    bool selected;
    bool droppedDown;
    TColor choosed;
    bool swatch;  // otherwise a centred text
    // Read only when `swatch` is true; the text cases leave it 0.
    TColor swatchColor;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class UiColorDropDownDraw : public UiColorDropDown,
                            public ::testing::WithParamInterface<DrawCase> {};

TEST_P(UiColorDropDownDraw, DrawsSwatchOrCentredText) {
    const DrawCase& c = GetParam();
    control->ChoosedColor = c.choosed;
    if (c.droppedDown)
        control->showPopup();
    QImage image(140, 16, QImage::Format_RGB32);
    // Magenta marks pixels that DrawItem leaves unpainted; the corner check below would then see
    // it instead of the fill colour.
    image.fill(Qt::magenta);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        control->DrawItem(painter, c.index, image.rect(), c.selected);
    }
    control->hidePopup();

    const QColor fill = Mapped(c.selected ? clHighlight : clWindow);
    EXPECT_EQ(QColor(image.pixel(0, 0)), fill);
    EXPECT_EQ(QColor(image.pixel(1, 8)), fill) << "2-pixel band of the fill colour";
    if (c.swatch) {
        const QColor swatch = Mapped(c.swatchColor);
        // With a 2-pixel band the swatch covers x 2 to 137 (140 - 3) and y 2 to 13 (16 - 3). The
        // next two checks look one pixel past that corner, to the right and below.
        EXPECT_EQ(QColor(image.pixel(2, 2)), swatch);
        EXPECT_EQ(QColor(image.pixel(137, 13)), swatch);
        EXPECT_EQ(QColor(image.pixel(138, 13)), fill);
        EXPECT_EQ(QColor(image.pixel(137, 14)), fill);
        return;
    }
    // Text: drawn only around the middle, nothing near either end.
    int left = 140, right = -1;
    // Finds the outermost columns that differ from the fill. If nothing was drawn, left stays 140
    // and right -1, and the assertion after the loop fails.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 140; ++x) {
            if (QColor(image.pixel(x, y)) != fill) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LE(left, right) << "no text drawn";
    // Columns 40 to 98, for example, have their middle at 69, one off the centre of 70; up to 3 is
    // accepted for uneven glyph edges.
    EXPECT_LE(std::abs((left + right) / 2 - 70), 3) << left << ".." << right;
    EXPECT_GT(left, 3);
}

// Item 17 has two looks: a swatch of the chosen colour while the list is closed, and the prompt
// text while it is open or while the colour is still DefaultColorMark.
INSTANTIATE_TEST_SUITE_P(
    Items, UiColorDropDownDraw,
    ::testing::Values(
        DrawCase{"DefaultItem", 0, false, false, 255, false, 0},
        DrawCase{"GraySwatch", 3, false, false, 255, true, clGray},
        DrawCase{"SelectedRedSwatch", 5, true, false, 0, true, clRed},
        DrawCase{"LastItemClosedIsChoosedSwatch", 17, false, false, 1193046, true, 1193046},
        DrawCase{"LastItemClosedSystemColour", 17, true, false, clWindowText, true, clWindowText},
        DrawCase{"LastItemOpenIsPrompt", 17, false, true, 1193046, false, 0},
        DrawCase{"LastItemAfterCancelledFirstChoice", 17, false, false, DefaultColorMark, false,
                 0}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(UiColorDropDown, ClosedFieldShowsTheChosenSwatch) {
    AnswerColorDialog([](QColorDialog& d) { Confirm(d, QColor(0x56, 0x34, 0x12)); });
    ChooseInList(*control, 17);
    window.activateWindow();
    control->clearFocus();
    // Goes through the widget's own painting, where the cases above call DrawItem directly. At 102
    // x 22 and a pixel ratio of 1 the sample is at (34, 11), well inside the field.
    const QImage image = control->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(image.width() / 3, image.height() / 2)), QColor(0x56, 0x34, 0x12));
}

}  // namespace
