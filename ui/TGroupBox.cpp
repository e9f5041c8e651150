/*
 * Paints a group box without the style's own frame: two offset outlines from FrameRect, then the
 * title in CaptionRect. Both rectangles are recomputed from the current font, so neither can go
 * stale.
 */
#include "ui/TGroupBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace tarvik::ui {

namespace {

constexpr int kCaptionLeft = 8;

}  // namespace

TGroupBox::TGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QRect TGroupBox::FrameRect() const {
    // With a 15-pixel line, the frame starts at y = 7 and still ends at the widget's bottom.
    const int middle = QFontMetrics(font()).height() / 2;
    return QRect(0, middle, width(), height() - middle);
}

QRect TGroupBox::CaptionRect() const {
    const QFontMetrics metrics(font());
    return QRect(kCaptionLeft, 0, metrics.horizontalAdvance(title()), metrics.height());
}

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = FrameRect();
    // Etched: a shadow line with a light line just inside and below it.
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws one pixel past the rectangle's size: at width 100 this covers columns
    // 0 to 98, the light one 1 to 99.
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    if (title().isEmpty()) {
        return;
    }
    const QRect caption = CaptionRect();
    // Must follow both outlines, to erase them behind the text.
    painter.fillRect(caption, palette().color(QPalette::Window));
    style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                          palette(), isEnabled(), title(), QPalette::WindowText);
}

}  // namespace tarvik::ui
