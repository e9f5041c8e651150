/*
 * A colour combo box that paints its own items and shares one colour dialog across the process.
 * EnsureFilled builds the list once, on first show or earlier if an owner asks. A user's pick
 * arrives through Qt's activated signal at SelectionChange, which sets ChoosedColor, through the
 * dialog for the last item, and then emits onChange. DrawItem paints both the popup rows and the
 * closed field, and uses droppedDown_ to decide whether the last item shows its prompt or the
 * chosen colour. Both prompts must be set before the first fill, which copies them into the items.
 */
#include "ui/ColorDropDown.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVector>
#include <algorithm>

#include "ui/ColorMap.h"

namespace tarvik::ui {

namespace {

// The dialog itself forgets nothing on cancel, so what a confirmed use leaves is kept here.
struct SharedColorDialog {
    QPointer<QColorDialog> dialog;
    QColor confirmed = Qt::black;
};

// Built on first call and kept for the life of the process, so the confirmed colour outlasts any
// one control and the dialog object itself.
SharedColorDialog& Shared() {
    static SharedColorDialog shared;
    return shared;
}

// Packs red into the low byte, then green, then blue: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023. Alpha is dropped.
TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QVector<QColor> CustomColors() {
    QVector<QColor> colors;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        colors.append(QColorDialog::customColor(i));
    return colors;
}

void RestoreCustomColors(const QVector<QColor>& colors) {
    for (int i = 0; i < colors.size(); ++i) QColorDialog::setCustomColor(i, colors[i]);
}

// Centred across the monitor, a third of the free height above it, as the program has always
// placed this dialog.
void PlaceOnScreen(QColorDialog& dialog, const QWidget* near) {
    // With no widget to go by, the primary screen is used; with no screen at all the dialog is
    // left where it is.
    const QScreen* screen = near ? near->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    // Sized before it is measured, since the offsets depend on its size: a 520 by 420 dialog on a
    // 1920 by 1080 screen goes 700 right and 220 down from the screen's corner.
    dialog.adjustSize();
    const QRect area = screen->geometry();
    const QSize size = dialog.frameGeometry().size();
    dialog.move(area.left() + (area.width() - size.width()) / 2,
                area.top() + (area.height() - size.height()) / 3);
}

// The list view's items are drawn by the control, so the popup and the closed field look alike.
class ItemDelegate : public QAbstractItemDelegate {
public:
    // The owner is also the QObject parent, so the delegate is deleted with the control that
    // owner_ points to.
    explicit ItemDelegate(TColorDropDown* owner) : QAbstractItemDelegate(owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        owner_->DrawItem(*painter, index.row(), option.rect,
                         option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {owner_->width(), owner_->ItemHeight};
    }

private:
    TColorDropDown* owner_;
};

// Some styles open a combo box's list as a menu over the field, showing every item; this control
// drops its list below the field with at most 8 rows and a scroll bar.
class DropListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void DropListBelowField(QComboBox& box) {
    auto* dropListStyle = new DropListStyle();
    // QWidget::setStyle does not take ownership, so the parent link is what frees the style along
    // with the box.
    dropListStyle->setParent(&box);
    box.setStyle(dropListStyle);
}

// Scales by the ratio of line heights, rounding to nearest by adding half the divisor: 16 with a
// 20-pixel line gives (320 + 6) / 13 = 25. The result is at least 1.
int ScaledItemHeight(int layoutHeight, const QFont& font) {
    constexpr int kLayoutLineHeight = 13;
    const int line = QFontMetrics(font).height();
    return std::max(1, (layoutHeight * line + kLayoutLineHeight / 2) / kLayoutLineHeight);
}

QColorDialog& ColorDialog() {
    SharedColorDialog& shared = Shared();
    if (!shared.dialog) {
        shared.dialog = new QColorDialog();
        shared.dialog->setCurrentColor(shared.confirmed);
        QPointer<QColorDialog> dialog = shared.dialog;
        // The dialog has no parent to delete it, and a widget must not outlive the application
        // object. The captured QPointer turns null if the dialog has already gone, which makes the
        // delete harmless.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [dialog] { delete dialog; });
    }
    return *shared.dialog;
}

TColorDropDown::TColorDropDown(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    DropListBelowField(*this);
    // Qt honours this limit only when the style's popup hint is off, which the style set just
    // above ensures.
    setMaxVisibleItems(8);
    setItemDelegate(new ItemDelegate(this));
    resize(100, height());
    // activated fires for user choices only, even when the current item is picked again, so the
    // last item can reopen the dialog and setCurrentIndex never reaches SelectionChange.
    connect(this, &QComboBox::activated, this, &TColorDropDown::SelectionChange);
}

void TColorDropDown::EnsureFilled() {
    if (filled_)
        return;
    filled_ = true;
    FillColors();
}

// Item 0 is the default and the last item opens the dialog; between them each item's text is its
// colour as a decimal number, which DrawItem and SelectionChange parse back.
void TColorDropDown::FillColors() {
    addItem(DefaultPrompt);
    for (TColor color : StdColors) addItem(QString::number(color));
    addItem(ChoosePrompt);
    setCurrentIndex(0);
}

void TColorDropDown::showEvent(QShowEvent* event) {
    EnsureFilled();
    QComboBox::showEvent(event);
}

void TColorDropDown::showPopup() {
    // Set before the popup opens so that its first painting already shows the last item as its
    // prompt.
    droppedDown_ = true;
    update();
    QComboBox::showPopup();
}

void TColorDropDown::hidePopup() {
    QComboBox::hidePopup();
    droppedDown_ = false;
    update();
}

void TColorDropDown::DrawItem(QPainter& painter, int index, const QRect& rect,
                              bool selected) const {
    const QPalette& palette = QApplication::palette();
    const QColor fill = ToQColor(selected ? clHighlight : clWindow, palette);
    painter.fillRect(rect, fill);

    const int last = count() - 1;
    QString text;
    if (index == 0 || (index == last && droppedDown_)) {
        text = itemText(index);
    } else if (index == last && ChoosedColor == DefaultColorMark) {
        // A cancelled first choice leaves no colour to show: the value still means the default.
        text = DefaultPrompt;
    } else {
        // The last item stands for whatever the dialog gave; the others carry their own number.
        // The two-pixel inset leaves the background visible as a frame, which shows the selection.
        const TColor color = index == last ? ChoosedColor : itemText(index).toInt();
        painter.fillRect(rect.adjusted(2, 2, -2, -2), ToQColor(color, palette));
        return;
    }

    painter.save();
    painter.setFont(font());
    painter.setPen(ToQColor(selected ? clHighlightText : clWindowText, palette));
    const QFontMetrics metrics(font());
    const int centreX = (rect.left() + rect.left() + rect.width()) / 2;
    const int top = (rect.top() + rect.top() + rect.height()) / 2 - metrics.height() / 2;
    // drawText takes the baseline, hence the ascent added to the top of the centred line.
    painter.drawText(centreX - metrics.horizontalAdvance(text) / 2, top + metrics.ascent(), text);
    painter.restore();
}

void TColorDropDown::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // An unfilled list has no current item, so just the empty frame is drawn.
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, currentIndex(), field, hasFocus());
}

void TColorDropDown::SelectionChange(int index) {
    // A cancelled dialog leaves ChoosedColor as it was while the last item stays current, so the
    // field goes on showing the earlier colour or the default prompt.
    if (index == count() - 1) {
        ChooseInDialog();
    } else if (index != 0) {
        ChoosedColor = itemText(index).toInt();
    } else {
        ChoosedColor = DefaultColorMark;
    }
    update();
    emit onChange(this);
}

bool TColorDropDown::ChooseInDialog() {
    QColorDialog& dialog = ColorDialog();
    SharedColorDialog& shared = Shared();
    // Custom colours belong to QColorDialog as a whole and can change before the user cancels, so
    // they are copied first and put back unless the dialog is accepted.
    const QVector<QColor> customBefore = CustomColors();
    dialog.setCurrentColor(shared.confirmed);
    PlaceOnScreen(dialog, window());
    if (dialog.exec() != QDialog::Accepted) {
        RestoreCustomColors(customBefore);
        return false;
    }
    shared.confirmed = dialog.selectedColor();
    ChoosedColor = FromQColor(shared.confirmed);
    return true;
}

}  // namespace tarvik::ui
