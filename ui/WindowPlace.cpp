/*
 * Saves a window's place in the session state and restores it so that the window can be seen and
 * moved. Recording stores the unmaximized rectangle; restoring fits it to the screens present now,
 * and centres it when the old position is unknown or out of reach.
 */
#include "ui/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "settings/SessionState.h"

namespace tarvik::ui {
namespace {

// Enough of a window to see it and take it by the mouse.
constexpr QSize kGrip(64, 32);

// A window smaller than the grip must lie wholly inside. An 800-wide window at x 1900 on a
// 1920-wide screen shares 20 pixels, under the 64 needed, so it fails.
bool Reachable(const QRect& window, const QRect& screen) {
    const QRect shared = window.intersected(screen);
    return shared.width() >= std::min(kGrip.width(), window.width()) &&
           shared.height() >= std::min(kGrip.height(), window.height());
}

// The primary screen goes first because PlaceRestoredWindow centres on the front of the list.
QList<QRect> AvailableScreens() {
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        areas << primary->availableGeometry();
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas << screen->availableGeometry();
        }
    }
    return areas;
}

}  // namespace

QRect PlaceRestoredWindow(std::optional<QPoint> position, QSize size, const QList<QRect>& screens,
                          QSize minimum) {
    size = size.expandedTo(minimum);
    if (screens.isEmpty()) {
        return QRect(position.value_or(QPoint()), size);
    }
    const QRect* home = &screens.front();
    if (position) {
        const QRect saved(*position, size);
        const auto on = std::find_if(screens.begin(), screens.end(),
                                     [&saved](const QRect& s) { return Reachable(saved, s); });
        if (on != screens.end()) {
            // The position is kept and the size cut to the screen; the minimum is applied last, so
            // it wins over a smaller screen.
            return QRect(*position, size.boundedTo(on->size()).expandedTo(minimum));
        }
    }
    size = size.boundedTo(home->size()).expandedTo(minimum);
    // Centres with the screen's own offset: 800x600 on a 1920x1080 area at 0,0 lands at 560,240.
    return QRect(home->x() + (home->width() - size.width()) / 2,
                 home->y() + (home->height() - size.height()) / 2, size.width(), size.height());
}

// Wayland does not let a program place its own top-level windows, so positions are neither saved
// nor used there.
bool WindowSystemPlacesByProgram() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void RestoreWindow(QWidget& window, const SessionState& state) {
    if (state.hasSize) {
        const std::optional<QPoint> position = state.hasPosition && WindowSystemPlacesByProgram()
                                                   ? std::optional(QPoint(state.x, state.y))
                                                   : std::nullopt;
        window.setGeometry(PlaceRestoredWindow(position, QSize(state.width, state.height),
                                               AvailableScreens(), window.minimumSize()));
    }
    // Comes after the geometry, which then serves as the size to return to from maximized.
    if (state.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

void RecordWindow(const QWidget& window, SessionState& state) {
    const bool maximized = window.windowState() & Qt::WindowMaximized;
    // A maximized or minimized window's current geometry is not the one to restore, hence
    // normalGeometry.
    const QRect normal =
        maximized || window.isMinimized() ? window.normalGeometry() : window.geometry();
    state.maximized = maximized;
    state.hasSize = normal.isValid();
    state.width = normal.width();
    state.height = normal.height();
    state.hasPosition = state.hasSize && WindowSystemPlacesByProgram();
    state.x = state.hasPosition ? normal.x() : 0;
    state.y = state.hasPosition ? normal.y() : 0;
}

}  // namespace tarvik::ui
