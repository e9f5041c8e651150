#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "tests/ui/UiTestMain.h"
#include "ui/QtTranslation.h"
#include "ui/TarvikMainForm.h"

// Runs as the program does: Qt's Russian texts installed at start under an English-only locale.
namespace tarvik::ui {
namespace {

using testing_support::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

class UiTranslation : public testing::Test {
protected:
    void SetUp() override { window.Timer1->stop(); }

    TempSettings settings{kIni};
    TfrmTarvikMain window{settings.Path()};
};

TEST_F(UiTranslation, SaveQuestionButtonsReadRussian) {
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            shown << box->button(button)->text().remove(u'&');
        }
        box->done(QMessageBox::Cancel);
    });
    EXPECT_EQ(window.AskSaveQuestion("Сохранить изменения?", "Список изменен"), SaveAnswer::Cancel);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
}

TEST_F(UiTranslation, ContextMenuKeepsItsOwnKeyNames) {
    QStringList keys;
    for (const QAction* item : window.mainPopup->actions()) {
        if (!item->isSeparator()) {
            keys << item->text().section(u'\t', 1);
        }
    }
    EXPECT_EQ(keys, (QStringList{"Ctrl+C", "Ctrl+E", "Del", "Ctrl+PgUp", "Ctrl+Up", "Ctrl+Down",
                                 "Ctrl+PgDn"}));
    // What the translation would have made of them.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Up).toString(QKeySequence::NativeText),
              QStringLiteral("Ctrl+Вверх"));
}

}  // namespace
}  // namespace tarvik::ui

int main(int argc, char** argv) {
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tarvik::ui::InstallQtTranslation();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
