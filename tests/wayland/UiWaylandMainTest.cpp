#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "settings/SessionState.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using tarvik::test::ReadBytes;
using tarvik::test::TempSettings;

// The window, its start-up load and a save, with Qt drawing through a Wayland compositor rather
// than off screen: what a user of a Wayland desktop session gets.
TEST(UiWaylandMain, LoadsShowsAndSavesTheStartupFile) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));

    TempSettings settings("");
    const std::string notes = settings.WriteFile(
        "notes.txt", "Call Ann[||][||][||]0\r\nBuy milk[||]two litres[||]\xE0\xE1[||]1\r\n");
    const std::string ini =
        "[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=" + notes + "\r\n[Sort]\r\nAuto=0\r\n";
    settings.WriteFile("tarvik.ini", ini);

    auto window = std::make_unique<TfrmTarvikMain>(settings.Path());
    window->show();
    // Generous: the compositor shares a busy machine with the rest of the suite.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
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

// Wayland does not let a program read or set where its window stands: the state keeps the
// size only, and a place written under X11 is not applied.
TEST(UiWaylandMain, TheWindowStateKeepsTheSizeButNoPlace) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    TempSettings settings("[Startup]\r\nLoadFileAtStartup=0\r\n");
    const std::string statePath = settings.WriteFile("state", "width=500\nheight=320\nx=7\ny=9\n");
    {
        auto window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();
        window->KeepStateIn(statePath);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        EXPECT_EQ(window->size(), QSize(500, 320));
        ASSERT_TRUE(window->close());
    }
    const SessionState state = ReadSessionState(statePath);
    EXPECT_TRUE(state.hasSize);
    EXPECT_EQ(QSize(state.width, state.height), QSize(500, 320));
    EXPECT_FALSE(state.hasPosition);
}

}  // namespace
}  // namespace tarvik::ui
