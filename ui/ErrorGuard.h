#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace tarvik::ui {

// The text the application-wide error report shows for an error: its message, with "." appended
// when the last character's code is greater than that of ".".
QString ErrorReportText(const std::exception& error);

// Shows the error report: a message box titled "Tarvik" with the error icon and one OK button.
void ReportError(const std::exception& error);

// Runs a handler; whatever it throws is reported and goes no further, so no exception ever
// crosses Qt's event loop. The handlers that run the program's own work go through this: the main
// window's actions, history keys, availability tick, list clicks and drops, resizes and closing,
// and the options dialog's controls and its OK. The others only call Qt (a colour picked in a
// colour list, the start-up file name's tooltip, a button that closes a dialog).
void Guarded(const std::function<void()>& handler) noexcept;

}  // namespace tarvik::ui
