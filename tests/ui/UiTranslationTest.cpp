/*
 * Checks that Qt's own button texts appear in Russian while the window's context menu keeps its
 * English key names. The environment is set to a plain C locale, so the Russian can come only from
 * the installed translation. Each test gets a fresh window over its own settings file.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/QtTranslation.h"
#include "ui/TarvikMainForm.h"

// Runs as the program does: Qt's Russian texts installed at start under an English-only locale.
namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;

const test::QtTestMainSteps kSteps(
    [] {
        // LC_ALL outranks LANG, and Qt also consults LANGUAGE for interface languages, so all
        // three are dealt with.
        setenv("LANG", "C", 1);
        setenv("LC_ALL", "C", 1);
        unsetenv("LANGUAGE");
    },
    [] {
        InstallQtTranslation();
        return std::optional<int>();
    });

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

class UiTranslation : public testing::Test {
protected:
    void SetUp() override { window.Timer1->stop(); }

    // Must stay declared before window, which takes its path when built and is destroyed first.
    TempSettings settings{kIni};
    TfrmTarvikMain window{settings.Path()};
};

// The answer is set up before the question, because AskSaveQuestion returns only once the box is
// closed. Mnemonic marks are removed, so "&Да" compares as "Да".
TEST_F(UiTranslation, SaveQuestionButtonsReadRussian) {
    QStringList shown;
    test::AnswerNext<QMessageBox>([&shown](QMessageBox& box) {
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            shown << box.button(button)->text().remove(u'&');
        }
        box.done(QMessageBox::Cancel);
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
    // The check after this one shows the translation is active, without which this list would
    // prove nothing.
    EXPECT_EQ(keys, (QStringList{"Ctrl+C", "Ctrl+E", "Del", "Ctrl+PgUp", "Ctrl+Up", "Ctrl+Down",
                                 "Ctrl+PgDn"}));
    // What the translation would have made of them.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Up).toString(QKeySequence::NativeText),
              QStringLiteral("Ctrl+Вверх"));
}

}  // namespace
}  // namespace tarvik::ui
