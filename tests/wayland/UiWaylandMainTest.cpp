#include <QAction>
#include <QGuiApplication>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/ui/UiTestMain.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using testing_support::TempSettings;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window, its start-up load and a save, with Qt drawing through a Wayland compositor rather
// than off screen: what a user of a Wayland desktop session gets.
TEST(UiWaylandMain, LoadsShowsAndSavesTheStartupFile) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));

    TempSettings settings("");
    const std::string notes = settings.WriteFile(
        "notes.txt", "Call Ann[||][||][||]0\r\nBuy milk[||]two litres[||]\xE0\xE1[||]1\r\n");
    const std::string ini = "[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=" + notes +
                            "\r\n[Sort]\r\nAuto=0\r\n";
    settings.WriteFile("tarvik.ini", ini);

    auto window = std::make_unique<TfrmTarvikMain>(settings.Path());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik - notes.txt"));
    EXPECT_EQ(window->NotesBox->model()->rowCount(), 2);

    window->Notes()->AddNote("Pay rent", "", "", npHigh, true);
    window->Doc()->MarkModified();
    window->acSave->trigger();

    EXPECT_EQ(ReadBytes(notes),
              "Call Ann[||][||][||]0\r\nBuy milk[||]two litres[||]\xE0\xE1[||]1\r\n"
              "Pay rent[||][||][||]0\r\n");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik - notes.txt"));
    window->Timer1->stop();
}

}  // namespace
}  // namespace tarvik::ui

int main(int argc, char** argv) {
    return tarvik::ui::testing_support::RunUiTests(argc, argv);
}
