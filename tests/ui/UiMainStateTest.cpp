/*
 * Checks what the main window carries from one run to the next: size, place, maximised state and
 * the folder of the file dialogs. The first test feeds PlaceRestoredWindow with made-up screens,
 * so it needs no real ones. The others play successive runs by creating windows on the same
 * settings and state paths: closing one writes the state file, and the next Start reads it back.
 * Some tests prepare the state file themselves, or block it, to reach cases that a normal close
 * would not leave behind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "settings/SessionState.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"
#include "ui/WindowPlace.h"

// Readable failure output for places.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace tarvik::ui {
namespace {

using test::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";
// Both the smallest size a window may have and the size of a first start.
const QSize kMinimum(413, 253);

// A place is kept while enough of the window can still be seen: at (1100, 700) a part of 180 x 100
// pixels remains on the 1280 x 800 screen and the place stands, while at x = 1250 only 30 columns
// remain and it is given up. The window is then centred on the first screen: (1280 - 600) / 2 =
// 340 and (800 - 400) / 2 = 200.
TEST(UiWindowPlace, AWindowComesBackWhereItWasUnlessNoScreenShowsIt) {
    const QRect left(0, 0, 1280, 800);
    const QRect right(1280, 100, 1024, 768);
    const QList<QRect> two{left, right};
    const struct {
        const char* name;
        std::optional<QPoint> position;
        // The size is cut to the screen first and raised to the minimum last, so the minimum wins:
        // 900 x 900 on a 320 x 240 screen gives 413 x 253, larger than the screen.
        QSize size;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"on the primary screen", QPoint(100, 50), QSize(600, 400), two, QRect(100, 50, 600, 400)},
        {"on the second screen", QPoint(1500, 300), QSize(600, 400), two,
         QRect(1500, 300, 600, 400)},
        {"half off a screen but easy to grab",
         QPoint(1100, 700),
         QSize(600, 400),
         {left},
         QRect(1100, 700, 600, 400)},
        {"a sliver left on the screen",
         QPoint(1250, 20),
         QSize(600, 400),
         {left},
         QRect(340, 200, 600, 400)},
        {"on a screen that is gone",
         QPoint(1500, 300),
         QSize(600, 400),
         {left},
         QRect(340, 200, 600, 400)},
        {"far above every screen", QPoint(100, -5000), QSize(600, 400), two,
         QRect(340, 200, 600, 400)},
        {"smaller than the smallest window",
         QPoint(10, 10),
         QSize(100, 50),
         {left},
         QRect(10, 10, 413, 253)},
        {"larger than its screen now",
         QPoint(0, 0),
         QSize(2000, 1500),
         {left},
         QRect(0, 0, 1280, 800)},
        {"larger than a screen smaller than the smallest window",
         QPoint(0, 0),
         QSize(900, 900),
         {QRect(0, 0, 320, 240)},
         QRect(0, 0, 413, 253)},
        {"place not known (Wayland)", std::nullopt, QSize(600, 400), two,
         QRect(340, 200, 600, 400)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceRestoredWindow(c.position, c.size, c.screens, kMinimum), c.expected)
            << c.name;
    }
}

class UiMainState : public testing::Test {
protected:
    // Gives a window that is not shown yet, so a test can look at or change its state before Show.
    // A second call in the same test stands for the next run of the program, as the paths stay the
    // same.
    std::unique_ptr<TfrmTarvikMain> Start(bool keepState = true) {
        auto window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();
        if (keepState) {
            window->KeepStateIn(statePath);
        }
        return window;
    }
    // Returns void because ASSERT_TRUE needs that; a failure here leaves only this helper, and the
    // calling test runs on.
    static void Show(TfrmTarvikMain& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    TempSettings settings{kIni};
    QTemporaryDir stateHome;
    // Built from stateHome, so it must be declared after it. Nothing here creates the subfolder
    // "tarvik"; writing the state has to do that.
    std::string statePath = stateHome.filePath(QStringLiteral("tarvik/state")).toStdString();
};

TEST_F(UiMainState, TheFirstStartHasTheClientSizeCentredAndTheWindowKeepsItsMinimum) {
    auto window = Start();
    Show(*window);
    EXPECT_EQ(window->size(), kMinimum);
    EXPECT_EQ(window->minimumSize(), kMinimum);
    EXPECT_FALSE(window->isMaximized());
    // Centring is measured on the frame, with its borders, and only sideways; 8 pixels of slack
    // are allowed.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - Screen().center().x()), 8);
}

// Size, place and the folder come back at the next start from the state file, which the close
// wrote; the settings file is not touched.
TEST_F(UiMainState, TheNextStartBringsBackTheWindowAndTheLastFolder) {
    const std::string iniBefore = test::ReadBytes(settings.Path());
    // Larger than kMinimum both ways, so the minimum cannot alter the size on its return.
    const QRect place(Screen().topLeft() + QPoint(30, 40), QSize(520, 330));
    {
        auto window = Start();
        Show(*window);
        window->setGeometry(place);
        // Lets the events of the move and resize arrive before the close records the geometry.
        QTest::qWait(50);
        window->FileDialogs().folder = stateHome.path();
        ASSERT_TRUE(window->close());
    }
    // Looking at the file between the two runs tells a failed write from a failed restore.
    const SessionState written = ReadSessionState(statePath);
    EXPECT_TRUE(written.hasSize);
    EXPECT_EQ(written.folder, stateHome.path().toStdString());
    EXPECT_EQ(test::ReadBytes(settings.Path()), iniBefore);

    auto again = Start();
    Show(*again);
    EXPECT_EQ(again->geometry(), place);
    EXPECT_EQ(again->FileDialogs().folder, stateHome.path());
}

TEST_F(UiMainState, AMaximisedWindowComesBackMaximisedWithItsFormerSizeUnderneath) {
    const QRect place(Screen().topLeft() + QPoint(20, 20), QSize(500, 300));
    {
        auto window = Start();
        // Set before maximising, so that there is a normal size to go back to.
        window->setGeometry(place);
        Show(*window);
        window->showMaximized();
        QTest::qWait(50);
        ASSERT_TRUE(window->isMaximized());
        ASSERT_TRUE(window->close());
    }
    const SessionState written = ReadSessionState(statePath);
    EXPECT_TRUE(written.maximized);
    // The stored size is the normal one, 500 x 300, not that of the maximised window.
    EXPECT_EQ(QSize(written.width, written.height), place.size());

    auto again = Start();
    // The flag has to be there before the first show, not be added afterwards.
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
    Show(*again);
    EXPECT_TRUE(again->isMaximized());
    again->showNormal();
    QTest::qWait(50);
    EXPECT_EQ(again->size(), place.size());
}

TEST_F(UiMainState, AWindowLeftOffEveryScreenIsBroughtBackAndAGoneFolderForgotten) {
    SessionState state;
    state.hasSize = state.hasPosition = true;
    state.width = 500;
    state.height = 300;
    // Past the right and bottom edges by 5000 pixels, so no part of the 500 x 300 window touches
    // the primary screen.
    state.x = Screen().right() + 5000;
    state.y = Screen().bottom() + 5000;
    // This folder is never created, so the path is well formed but leads nowhere.
    state.folder = stateHome.filePath(QStringLiteral("gone")).toStdString();
    ASSERT_EQ(WriteSessionState(statePath, state), 0);
    auto window = Start();
    Show(*window);
    EXPECT_TRUE(Screen().contains(window->geometry())) << window->geometry().x();
    // Only the place is replaced; the stored size still holds.
    EXPECT_EQ(window->size(), QSize(500, 300));
    EXPECT_TRUE(window->FileDialogs().folder.isEmpty());
}

// A state file that cannot be read or written changes nothing and says nothing.
TEST_F(UiMainState, AStateFileThatCannotBeUsedIsIgnored) {
    // With a folder under this name, neither the read at the start nor the write at the close can
    // succeed.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(statePath)));  // a folder in its place
    auto window = Start();
    Show(*window);
    EXPECT_EQ(window->size(), kMinimum);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(statePath)).isDir());
}

TEST_F(UiMainState, AWindowNotAskedToKeepItsStateWritesNone) {
    auto window = Start(false);
    Show(*window);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(statePath)));
}

// Where the file dialogs start: the open list's folder (also a list loaded at start or dropped),
// else the folder last chosen, also in a former run.
TEST_F(UiMainState, FileDialogsStartInTheListsFolderElseTheLastChosenOne) {
    // Three separate folders, so that each answer shows which rule picked it.
    QTemporaryDir chosen;
    QTemporaryDir dropped;
    QTemporaryDir work;
    {
        // This run only stores `chosen` as the last folder; the window created further down has to
        // get it from the state file.
        auto window = Start();
        window->FileDialogs().folder = chosen.path();
        ASSERT_TRUE(window->close());
    }
    const QString savedFolder = QDir::currentPath();
    // The list is loaded below by its bare name, which is resolved against the current folder.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    test::WriteBytes(work.filePath(QStringLiteral("Tarvik.txt")).toStdString(),
                     "a[||][||][||]1\r\n");
    const std::string droppedFile = dropped.filePath(QStringLiteral("d.txt")).toStdString();
    test::WriteBytes(droppedFile, "b[||][||][||]1\r\n");

    auto window = Start();
    // Triggers a command, notes the folder its file dialog opens in and rejects the dialog, so the
    // list and the last chosen folder stay as they were for the next check.
    const auto startsIn = [&window](QAction* command) {
        QString folder;
        test::AnswerNext<QFileDialog>([&folder](QFileDialog& dialog) {
            // Resolves symbolic links, since a temporary folder may be reached through one and the
            // plain paths would then differ.
            folder = QFileInfo(dialog.directory().absolutePath()).canonicalFilePath();
            dialog.reject();
        });
        command->trigger();
        return folder;
    };
    const auto canonical = [](const QTemporaryDir& dir) {
        return QFileInfo(dir.path()).canonicalFilePath();
    };
    EXPECT_EQ(startsIn(window->acOpen), canonical(chosen)) << "untitled: the last folder chosen";
    EXPECT_EQ(startsIn(window->acSave), canonical(chosen));

    window->Doc()->LoadNotes("Tarvik.txt");  // as the start-up load names it
    EXPECT_EQ(startsIn(window->acOpen), canonical(work)) << "the list's folder";

    window->Doc()->OpenDroppedFile(droppedFile);
    EXPECT_EQ(startsIn(window->acOpen), canonical(dropped)) << "a dropped list's folder";

    // The list still carries the name of the dropped file, but its folder no longer exists, so the
    // last chosen one counts again.
    QDir(dropped.path()).removeRecursively();
    EXPECT_EQ(startsIn(window->acOpen), canonical(chosen)) << "the list's folder is gone";
    // The current folder belongs to the whole process: later tests would inherit it, and `work` is
    // removed when this test ends.
    QDir::setCurrent(savedFolder);
}

}  // namespace
}  // namespace tarvik::ui
