/*
 * Plays another program that rewrites the notes file behind an open window, then saves twice from
 * that window. Each save brings up a modal box inside trigger(), so the answer is armed with
 * WhenBoxShows beforehand, and the file is read after trigger() has returned. The first answer
 * refuses and the second agrees, both against the same changed file.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using tarvik::test::ReadBytes;
using tarvik::test::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

// Once the next message box is up, hands it to `answer` and notes that it was shown.
void WhenBoxShows(std::function<void(QMessageBox&)> answer, bool& shown) {
    // The flag is held by reference, so the caller's variable has to live until the box has been
    // answered. It is set before the answer runs, so it tells of the box even if a check inside
    // the answer fails.
    test::AnswerNext<QMessageBox>([answer = std::move(answer), &shown](QMessageBox& box) {
        shown = true;
        answer(box);
    });
}

// Saving over a file that another program changed since it was loaded asks first, in the
// program's own words; Escape keeps the other program's file, "Да" replaces it.
TEST(UiFileChanged, SaveAsksBeforeReplacingAndEscapeKeepsTheFile) {
    TempSettings settings(kIni);
    const std::string path = settings.WriteFile("notes.txt", "mine[||][||][||]1\r\n");
    TfrmTarvikMain window(settings.Path());
    // The tick would hand the file to the watcher, and the list could then take in the other
    // program's text before the save is tried.
    window.Timer1->stop();
    window.Doc()->LoadNotes(path);
    window.show();
    settings.WriteFile("notes.txt", "theirs, longer than mine\r\n");

    bool shown = false;
    WhenBoxShows(
        [](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Файл изменен"));
            EXPECT_EQ(box.text(), QStringLiteral("Файл notes.txt изменен другой программой.\r\n"
                                                 "Заменить его текущим списком?"));
            EXPECT_EQ(box.icon(), QMessageBox::Warning);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
            EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("Нет"));
            // Both Enter and Escape lead to "Нет", so a hasty key press leaves the other program's
            // file alone.
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
            EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            QTest::keyClick(&box, Qt::Key_Escape);
        },
        shown);
    window.acSave->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadBytes(path), "theirs, longer than mine\r\n");

    // Still true from the first box; without the reset the second assertion would pass even if no
    // box came up.
    shown = false;
    WhenBoxShows([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, shown);
    window.acSave->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadBytes(path), "mine[||][||][||]1\r\n");
    // The title carries no " (*)", the mark of unsaved changes, once the list has been written.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik - notes.txt"));
}

}  // namespace
}  // namespace tarvik::ui
