#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace tarvik {
struct SessionState;
}

namespace tarvik::ui {

// Where a window brought back from a former run goes: `size` at `position` (its former client
// rectangle), or centred on the primary screen when the place is not known. `screens` are the
// available areas of the screens now, the primary first. A window that would share too little
// with every screen to be seen and grabbed (64 x 32 pixels, or all of it when smaller) is centred
// on the primary screen, as at a first start. It is never smaller than `minimum` and, as far as
// that allows, never larger than the screen it lands on.
QRect PlaceRestoredWindow(std::optional<QPoint> position, QSize size, const QList<QRect>& screens,
                          QSize minimum);

// Whether the window system lets a program read and set where its window stands (X11 does,
// Wayland does not).
bool WindowSystemPlacesByProgram();

// Gives `window`, not yet shown, the size, place and maximised state of `state`.
void RestoreWindow(QWidget& window, const SessionState& state);
// Records in `state` the size and place `window` has when not maximised, and whether it is.
void RecordWindow(const QWidget& window, SessionState& state);

}  // namespace tarvik::ui
