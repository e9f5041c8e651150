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
// crosses Qt's event loop. Every slot and event handler of the program goes through this.
void Guarded(const std::function<void()>& handler) noexcept;

}  // namespace tarvik::ui
