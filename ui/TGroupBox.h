#pragma once

#include <QGroupBox>
#include <QRect>

namespace tarvik::ui {

// A group box laid out in fixed pixels: its frame line runs through the middle of the caption
// line, and the caption sits on it, broken out of the line. Children placed below the caption
// line are thus clear of the frame whatever the style would reserve for a caption above it.
class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TGroupBox(const QString& title, QWidget* parent = nullptr);

    // The two-pixel etched frame, outer edge: its lines are the outermost two pixels.
    QRect FrameRect() const;
    // Where the caption is written, the frame broken behind it.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvik::ui
