#include "tests/support/QtTestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include "tests/support/TempFolder.h"

namespace tarvik::test {
namespace {

struct Steps {
    void (*beforeApplication)() = nullptr;
    std::optional<int> (*withApplication)() = nullptr;
};

// A function's own static, so that a program's declaration may come before or after this file's
// statics are made.
Steps& ProgramSteps() {
    static Steps steps;
    return steps;
}

}  // namespace

QtTestMainSteps::QtTestMainSteps(void (*beforeApplication)(),
                                 std::optional<int> (*withApplication)()) {
    ProgramSteps() = {beforeApplication, withApplication};
}

}  // namespace tarvik::test

int main(int argc, char** argv) {
    using tarvik::test::ProgramSteps;
    const tarvik::test::TempFolder home;
    const QByteArray homePath = QByteArray::fromStdString(home.Path());
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath);
    qputenv("XDG_STATE_HOME", homePath);
    // Test discovery runs the programs at build time, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (ProgramSteps().beforeApplication != nullptr) {
        ProgramSteps().beforeApplication();
    }
    QApplication app(argc, argv);
    if (ProgramSteps().withApplication != nullptr) {
        if (const std::optional<int> exitCode = ProgramSteps().withApplication()) {
            return *exitCode;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
