#pragma once

#include <QComboBox>
#include <QString>
#include <array>

#include "settings/Colors.h"

class QColorDialog;
class QPainter;

namespace tarvik::ui {

// The value of ChoosedColor that means "the owner's default colour"; not a colour itself.
inline constexpr TColor DefaultColorMark = -30;

// The swatches of items 1 to 16, in list order; owners search this same table to select an item.
inline constexpr std::array<TColor, 16> StdColors = {
    clWhite, clSilver, clGray,   clBlack, clRed,  clMaroon, clLime,    clGreen,
    clBlue,  clNavy,   clYellow, clOlive, clAqua, clTeal,   clFuchsia, clPurple,
};

// Makes `box` drop its list below its field with a scroll bar past its visible items, as a
// drop-down list does, where the style would open it as a menu over the field.
void DropListBelowField(QComboBox& box);

// The height of a list item laid out as `layoutHeight` pixels for the 13-pixel line of the
// layout's font, grown or shrunk with the line height of `font`.
int ScaledItemHeight(int layoutHeight, const QFont& font);

// The colour-choice dialog shared by every drop-down of the process. It is created on first use
// without a parent and keeps the colour and custom colours of its last confirmed use.
QColorDialog& ColorDialog();

// A choose-only colour list: the default item, sixteen swatches and an item that opens the shared
// colour dialog. Its items are drawn by the control itself.
class TColorDropDown : public QComboBox {
    Q_OBJECT
public:
    explicit TColorDropDown(QWidget* parent = nullptr);

    // The colour last chosen, or DefaultColorMark. Plain data: setting it repaints nothing,
    // selects nothing and fires nothing.
    TColor ChoosedColor = DefaultColorMark;
    QString DefaultPrompt;
    QString ChoosePrompt;
    int ItemHeight = 16;

    // Fills the list the first time the control needs it (first showing, or an owner about to
    // select by program); afterwards it does nothing, so the list never holds a second set.
    void EnsureFilled();

    // Whether the list is open right now.
    bool DroppedDown() const { return droppedDown_; }

    // Draws item `index` into `rect`; `selected` chooses the highlight colours.
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const;

    void showPopup() override;
    void hidePopup() override;

signals:
    // Fired after every user choice, a cancelled colour dialog included, once ChoosedColor holds
    // the outcome.
    void onChange(tarvik::ui::TColorDropDown* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillColors();
    void SelectionChange(int index);
    bool ChooseInDialog();

    bool filled_ = false;
    bool droppedDown_ = false;
};

}  // namespace tarvik::ui
