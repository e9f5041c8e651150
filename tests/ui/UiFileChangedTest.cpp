#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "tests/ui/UiTestMain.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using testing_support::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

std::string ReadFile(const std::string& path) {
    QFile in(QString::fromStdString(path));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(unreadable)");
}

// Once the next modal box is up, hands it to `answer`; gives up after a few seconds so a missing
// box fails rather than hangs.
void WhenBoxShows(std::function<void(QMessageBox&)> answer, bool& shown) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, answer, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr && ++*tries < 300) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (box != nullptr) {
            shown = true;
            answer(*box);
        }
    });
    poll->start(10);
}

// Saving over a file that another program changed since it was loaded asks first, in the
// program's own words; Escape keeps the other program's file, "Да" replaces it.
TEST(UiFileChanged, SaveAsksBeforeReplacingAndEscapeKeepsTheFile) {
    TempSettings settings(kIni);
    const std::string path = settings.WriteFile("notes.txt", "mine[||][||][||]1\r\n");
    TfrmTarvikMain window(settings.Path());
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
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
            EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            QTest::keyClick(&box, Qt::Key_Escape);
        },
        shown);
    window.acSave->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadFile(path), "theirs, longer than mine\r\n");

    shown = false;
    WhenBoxShows([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, shown);
    window.acSave->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadFile(path), "mine[||][||][||]1\r\n");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik - notes.txt"));
}

}  // namespace
}  // namespace tarvik::ui

int main(int argc, char** argv) {
    return tarvik::ui::testing_support::RunUiTests(argc, argv);
}
