#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <cstdio>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;
using tarvik::test::WriteBytes;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";
// inotify, the settling time and the poll, on a loaded machine.
constexpr int kNoticedMs = 10000;

// New bytes put in place by a rename, as sync engines and most editors write.
void ReplaceByRename(const std::string& path, const std::string& bytes) {
    WriteBytes(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

std::string Texts(TfrmTarvikMain& window) {
    std::string out;
    for (int i = 0; i < window.Notes()->Count(); ++i) {
        out += std::string(window.Notes()->Item(i).Note) + ";";
    }
    return out;
}

class UiFileFollow : public ::testing::Test {
protected:
    TempSettings settings{kIni};
    std::string path = settings.WriteFile("notes.txt", "b[||][||][||]1\r\na[||][||][||]1\r\n");
    TfrmTarvikMain window{settings.Path()};

    void SetUp() override {
        window.Doc()->LoadNotes(path);
        window.show();
        // The tick hands the document's file to the watcher.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Watcher()->Path() == path; }, kNoticedMs));
    }
};

// A file replaced twice by renames is followed both times: the watch is taken up again by name.
TEST_F(UiFileFollow, UnchangedListFollowsRenamedReplacements) {
    ReplaceByRename(path, "a[||][||][||]1\r\nb[||][||][||]1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Texts(window) == "a;b;"; }, kNoticedMs));
    EXPECT_EQ(Texts(window), "a;b;");
    ReplaceByRename(path, "c[||][||][||]1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Texts(window) == "c;"; }, kNoticedMs));
    EXPECT_EQ(Texts(window), "c;");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik - notes.txt"));
    EXPECT_FALSE(window.MergedPanel->isVisible());
}

// A change waits while a modal dialog is open; the merge then tells of itself beside the status
// lines.
TEST_F(UiFileFollow, ChangeWaitsForTheModalDialogThenMergesAndTellsOfIt) {
    window.acSort->trigger();  // "a;b;", a change of this side's
    bool seen = false;
    test::AnswerNext<QMessageBox>([&](QMessageBox& box) {
        seen = true;
        ReplaceByRename(path, "b[||][||][||]1\r\na[||][||][||]1\r\nc[||][||][||]1\r\n");
        QTest::qWait(1500);  // well past the settling time
        EXPECT_EQ(Texts(window), "a;b;");
        box.button(QMessageBox::No)->click();
    });
    window.AskReplaceChangedFile("?", "?");
    ASSERT_TRUE(seen);
    // Only this side reordered: its order stays, the file's "c" after the "a" it followed there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Texts(window) == "a;c;b;"; }, kNoticedMs));
    EXPECT_EQ(Texts(window), "a;c;b;");
    EXPECT_TRUE(window.MergedPanel->isVisible());
    EXPECT_EQ(window.MergedPanel->text(), QStringLiteral("Добавлены изменения из файла"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik - notes.txt (*)"));
}

}  // namespace
}  // namespace tarvik::ui
