/*
 * Runs the options command of a real main window and checks the list after OK and after Cancel.
 * The fixture fills the window with three unsorted notes, selects the middle one and offers
 * RunOptions, which hands the open dialog to a test's callback and reports whether it was the
 * options dialog. The callbacks work the controls and press a button; the tests then compare row
 * order, selection and background, and for OK also the stored setting and the painted pixels.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <ostream>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/ColorDropDown.h"
#include "ui/TarvikMainForm.h"
#include "ui/TarvikOptionsForm.h"

namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;

// A yellow list without automatic sorting.
constexpr const char* kIni =
    "[Startup]\r\nLoadFileAtStartup=0\r\n[Colors]\r\nBk=65535\r\n[Sort]\r\nAuto=0\r\n";

// Bk=65535 is 0x00FFFF with red in the lowest byte: red 255, green 255, blue 0.
const QColor kYellow(255, 255, 0);
const QColor kAqua(0, 255, 255);
// Row of the colour list that has to yield kAqua; reordering that list means changing this number.
constexpr int kAquaItem = 13;

// Picks a row as a user does at the keyboard. Qt's combo box popup watches its view for Return as
// a ShortcutOverride event and takes the view's current row, so the row must be set before the
// event is sent.
void ChooseInList(TColorDropDown& control, int index) {
    control.showPopup();
    control.view()->setCurrentIndex(control.model()->index(index, 0));
    QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(control.view(), &enter);
}

struct Case {
    const char* name;
    bool autoSort;
    std::vector<std::string> rows;
    int selected;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class UiMainWindowOptions : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();  // the tests set the states the tick would
        for (const auto& [text, priority] :
             {std::pair{"b", npLow}, std::pair{"c", npHigh}, std::pair{"a", npLow}}) {
            window->Notes()->AddNote(text, "", "", priority, false);
        }
        window->Notes()->RefreshNotes({-1});
        window->show();
        // Without a selection beforehand, the -1 expected after sorting would prove nothing.
        window->NotesBox->SelectRow(1);
    }

    // Runs the options command; `answer` works the dialog and confirms or leaves it. Gives
    // whether the dialog that came up was the options dialog.
    bool RunOptions(const std::function<void(TOptionsForm&)>& answer) {
        bool found = false;
        // Set up before the trigger, since `found` is read as soon as the command returns, when
        // the dialog must already have been answered.
        test::AnswerNextModal([&](QWidget* modal) {
            auto* form = qobject_cast<TOptionsForm*>(modal);
            found = form != nullptr;
            if (form != nullptr) {
                answer(*form);
            } else {
                modal->close();
            }
            return true;
        });
        window->acOptions->trigger();
        return found;
    }

    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < window->NotesBox->RowCount(); ++i) {
            rows.emplace_back(window->NotesBox->Model().RowText(i));
        }
        return rows;
    }

    TempSettings settings{kIni};
    std::unique_ptr<TfrmTarvikMain> window;
};

class UiMainOptions : public UiMainWindowOptions, public testing::WithParamInterface<Case> {};

TEST_P(UiMainOptions, OkAppliesSortingAndBackgroundAtOnceWithoutMarkingTheList) {
    const Case& c = GetParam();
    ASSERT_EQ(window->NotesBox->palette().color(QPalette::Base), kYellow);
    ASSERT_TRUE(RunOptions([&](TOptionsForm& form) {
        form.AutoSortCheckBox->setChecked(c.autoSort);
        ChooseInList(*form.BkColor, kAquaItem);
        form.OKButton->click();
    }));
    // The default 7 is neither 0 nor 1, so a key that was never written fails both cases.
    EXPECT_EQ(IniFile(settings.Path()).ReadInteger(kSectionSort, kKeyAuto, 7), c.autoSort ? 1 : 0);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(window->NotesBox->SelectedRow(), c.selected);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik"));
    EXPECT_FALSE(window->Doc()->Modified());

    EXPECT_EQ(window->NotesBox->palette().color(QPalette::Base), kAqua);
    // The palette alone does not show what is painted, so a pixel near the bottom edge, below the
    // three rows, is sampled too.
    const QImage shown = window->NotesBox->viewport()->grab().toImage();
    const QPoint belowTheRows(shown.width() / 2, shown.height() - 2);
    EXPECT_EQ(shown.pixelColor(belowTheRows), kAqua);
}

// Sorting puts the high note c first, then the low notes by text, a before b.
INSTANTIATE_TEST_SUITE_P(
    Sorting, UiMainOptions,
    testing::Values(Case{"SwitchedOnSortsAndClearsTheSelection", true, {"c", "a", "b"}, -1},
                    Case{"LeftOffKeepsOrderAndSelection", false, {"b", "c", "a"}, 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(UiMainWindowOptions, CancelKeepsTheListAsItWas) {
    ASSERT_TRUE(RunOptions([](TOptionsForm& form) {
        form.AutoSortCheckBox->setChecked(true);
        ChooseInList(*form.BkColor, kAquaItem);
        form.CancelButton->click();
    }));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(window->NotesBox->SelectedRow(), 1);
    EXPECT_EQ(window->NotesBox->palette().color(QPalette::Base), kYellow);
}

}  // namespace
}  // namespace tarvik::ui
