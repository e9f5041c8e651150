#pragma once

#include <QString>
#include <optional>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarvik::test {

// Every Qt test program shares one main(): the toolkit draws off screen and keeps what it might
// remember away from the user's home. A program that needs more declares one of these at
// namespace scope.
class QtTestMainSteps {
public:
    // `beforeApplication` sets what the toolkit reads when the application object is made;
    // `withApplication` runs once it exists, and a value it gives ends the program with that exit
    // code instead of running the tests (a copy of the program started for one job).
    QtTestMainSteps(void (*beforeApplication)(), std::optional<int> (*withApplication)());
};

}  // namespace tarvik::test
