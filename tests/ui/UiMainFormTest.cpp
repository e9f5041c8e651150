/*
 * Drives the real main window with triggered actions, key presses and mouse clicks, and checks
 * what comes out: captions, dialogs, message boxes, list rows and drawn pixels. Most tests get
 * their window from the fixture, while those about start-up and palettes build their own, because
 * their settings or colours must be in place before the constructor runs. Timer1 is stopped in
 * both kinds, so action states change when a test sets them or calls Timer1Timer itself. A modal
 * dialog blocks the command that opens it, so its answer is armed before the command is triggered.
 * PATH, current folder, palette and icon theme belong to the whole process and are put back
 * afterwards.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikAboutForm.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

using tarvik::test::AnswerNextMessageBox;
using tarvik::test::SeenBox;
using tarvik::test::TempSettings;

// Both switches are off, so the window starts with an empty, untitled list and rows stay in the
// order in which a test adds them.
constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

class UiMainForm : public testing::Test {
protected:
    // The window is created here and not in a member initialiser, so that each test gets a new one
    // and the timer is stopped before the test body runs.
    void SetUp() override {
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();  // the tests set the states the tick would
    }
    void TearDown() override {
        // Nothing may ask about unsaved changes while the fixture goes away.
        window->Timer1->stop();
    }
    // Fills the list with rows numbered from zero, so "note 0" stands at row 0. The notes go in
    // directly, past the window's commands: the caption gains no modified mark, and there is
    // nothing to undo. The list is refreshed once, after the last note is in.
    void AddNotes(int count) {
        for (int i = 0; i < count; ++i) {
            window->Notes()->AddNote("note " + std::to_string(i), "", "", npNormal, false);
        }
        window->Notes()->RefreshNotes({-1});
    }

    // Declared before the window so that it is destroyed after it: the settings file's holder
    // outlives the window that was given its path.
    TempSettings settings{kIni};
    std::unique_ptr<TfrmTarvikMain> window;
};

TEST_F(UiMainForm, ActionListHoldsTheSixteenActionsInItsOrder) {
    struct Expected {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
    };
    // The rows follow the order of aclMain, because the loop below pairs the two by index. Where
    // caption and name are equal, the action has no readable caption and its hint carries the
    // wording.
    const Expected expected[] = {
        {"acNew", "acNew", "Новый список", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"acOptions", "acOptions", "Настройки...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)},
        {"acAbout", "acAbout", "О программе...", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"acOpen", "acOpen", "Открыть список", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"acSave", "acSave", "Сохранить список", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"acCopy", "Скопировать", "Скопировать в буфер", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"acAdd", "acAdd", "Добавить заметку", QKeySequence(Qt::Key_Insert)},
        {"acDelete", "Удалить", "Удалить заметку", QKeySequence(Qt::Key_Delete)},
        {"acEdit", "Редактировать...", "Редактировать заметку", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"acUpp", "В начало", "В начало списка", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {"acUp", "Выше", "Выше", QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {"acDown", "Ниже", "Ниже", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"acDownn", "В конец", "В конец списка", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"acExit", "acExit", "Выход", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"acSort", "acSort", "Сортировать", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"acJump", "acJump", "Перейти по ссылке", QKeySequence(Qt::CTRL | Qt::Key_J)},
    };
    // A fatal check, because the loop runs to the size of aclMain and would read past the table if
    // the window had more actions than it has rows.
    ASSERT_EQ(std::size(expected), window->aclMain.size());
    for (std::size_t i = 0; i < window->aclMain.size(); ++i) {
        const QAction* act = window->aclMain[i];
        const Expected& e = expected[i];
        EXPECT_EQ(act->objectName(), QString::fromLatin1(e.name)) << i;
        EXPECT_EQ(act->text(), QString::fromUtf8(e.caption)) << e.name;
        EXPECT_EQ(act->toolTip(), QString::fromUtf8(e.hint)) << e.name;
        EXPECT_EQ(act->shortcut(), e.shortcut) << e.name;
        EXPECT_FALSE(act->icon().isNull()) << e.name;
    }
}

TEST_F(UiMainForm, ToolBarShowsTheActionsAndSeparatorsLeftToRight) {
    // Separators become "|" in the same vector as the names, so a single comparison covers order,
    // grouping and completeness.
    std::vector<std::string> shown;
    for (QAction* item : window->ToolBar1->actions()) {
        shown.push_back(item->isSeparator() ? "|" : item->objectName().toStdString());
    }
    const std::vector<std::string> expected = {
        "acNew",  "acOpen",  "acSave",   "acSort",    "|",       "acCopy", "acJump",
        "|",      "acAdd",   "acDelete", "acEdit",    "|",       "acUpp",  "acUp",
        "acDown", "acDownn", "|",        "acOptions", "acAbout", "|",      "acExit"};
    EXPECT_EQ(shown, expected);
    // The cast gives null if the bar shows the action by some other kind of widget, and the fatal
    // check then stops the test before the pointer is used.
    auto* button = qobject_cast<QToolButton*>(window->ToolBar1->widgetForAction(window->acNew));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(23, 23));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(UiMainForm, ContextMenuItemsSpellTheirKeysAndGreyWithTheirActions) {
    // A null text stands for a separator, and such a row's action pointer is not used.
    struct Item {
        const char* text;
        QAction* act;
    };
    // The key is part of the item's text, after a tab, which a menu draws as its shortcut column.
    // The tool bar action's own text lacks it ("Скопировать" against "Скопировать\tCtrl+C"), so
    // the menu items are separate QAction objects and their enabled state has to be carried over.
    const Item expected[] = {
        {"Скопировать\tCtrl+C", window->acCopy}, {"Редактировать...\tCtrl+E", window->acEdit},
        {"Удалить\tDel", window->acDelete},      {nullptr, nullptr},
        {"В начало\tCtrl+PgUp", window->acUpp},  {"Выше\tCtrl+Up", window->acUp},
        {"Ниже\tCtrl+Down", window->acDown},     {"В конец\tCtrl+PgDn", window->acDownn},
    };
    const QList<QAction*> items = window->mainPopup->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& e = expected[i];
        if (e.text == nullptr) {
            EXPECT_TRUE(items[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(e.text)) << i;
        // Both states are tried on the tool bar action and read back from the menu item. An item
        // stuck in one state fails one of the two passes.
        for (const bool enabled : {false, true}) {
            e.act->setEnabled(enabled);
            EXPECT_EQ(items[i]->isEnabled(), enabled) << e.text;
        }
    }
}

// Every widget of a file dialog, its completion list included, still alive or on screen.
int FileDialogLeftovers(const QWidget* mainWindow) {
    // Adds two overlapping counts, so a visible file dialog counts twice. Zero is the one result
    // with a clear meaning: no dialog object exists, even a hidden one, and no other window is on
    // screen.
    int left = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<QFileDialog*>(widget) != nullptr) {
            ++left;
        }
    }
    // A completion list pops up as a top-level window of its own and is not a QFileDialog, so the
    // first loop would miss it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != mainWindow && top->isVisible()) {
            ++left;
        }
    }
    return left;
}

TEST_F(UiMainForm, FileDialogsCarryTheirTitlesFilterAndOptions) {
    // Holds copies of the dialog's properties, because the dialog itself is gone by the time the
    // checks run.
    struct Seen {
        QString title;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QString suffix;
        bool confirmOverwrite = false;
        QStringList filters;
    };
    // Makes a handler that fills the given record and then cancels the dialog. The record is
    // captured by reference, so it has to outlive the command that opens the dialog.
    const auto look = [](Seen& seen) {
        return [&seen](QFileDialog& dialog) {
            // Qt's option is the negative one, so it is inverted here: confirmOverwrite is true
            // when DontConfirmOverwrite is not set.
            seen = {dialog.windowTitle(),
                    dialog.fileMode(),
                    dialog.acceptMode(),
                    dialog.defaultSuffix(),
                    !dialog.testOption(QFileDialog::DontConfirmOverwrite),
                    dialog.nameFilters()};
            // Rejecting ends the dialog's modal loop. Until then the trigger call that opened it
            // does not return.
            dialog.reject();
        };
    };
    window->show();
    Seen open;
    // Armed first, since the trigger on the next line blocks while the dialog is open and leaves
    // no later moment to answer it.
    test::AnswerNext<QFileDialog>(look(open));
    window->acOpen->trigger();
    EXPECT_EQ(open.title, QStringLiteral("Открыть список"));
    EXPECT_EQ(open.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(open.acceptMode, QFileDialog::AcceptOpen);

    Seen save;
    test::AnswerNext<QFileDialog>(look(save));
    window->acSave->trigger();  // no file yet: Save asks for a name
    // The save title is spelt with a Latin "p" as its fourth letter.
    EXPECT_EQ(save.title, QStringLiteral("Сохpанить список"));
    // The Latin and Cyrillic letters look the same on screen. Checking the character by its code
    // keeps the literal above from being retyped in pure Cyrillic without a failure.
    EXPECT_EQ(save.title.at(3), QChar(u'p'));
    EXPECT_EQ(save.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(save.suffix, QStringLiteral("txt"));
    EXPECT_TRUE(save.confirmOverwrite);
    for (const Seen* seen : {&open, &save}) {
        EXPECT_EQ(seen->filters, QStringList{QStringLiteral("Текстовые файлы (*.txt)")});
    }
    EXPECT_EQ(FileDialogLeftovers(window.get()), 0);
}

// A name typed into the open dialog and confirmed with Enter opens the file; the dialog and its
// completion list are gone when the command ends, the next Open shows a fresh dialog that starts
// at that name, and a save dialog starts in its folder.
TEST_F(UiMainForm, EachFileCommandShowsAFreshDialogAndCarriesTheNameAndFolder) {
    // Two names with the common start "alp" are needed so that typing those three letters leaves
    // the completion list with more than one match.
    const std::string first = settings.WriteFile("alpha.txt", "one[||][||][||]1\r\n");
    settings.WriteFile("alpine.txt", "two[||][||][||]1\r\n");
    const QString folder = QFileInfo(QString::fromStdString(first)).absolutePath();
    window->show();
    window->activateWindow();
    // Typed keys depend on focus, and focus works as it does for a user only once the window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Kept just to show that the handler ran. The dialog is gone after the command, so the pointer
    // is compared with null and not followed.
    QFileDialog* shown = nullptr;
    test::AnswerNext<QFileDialog>([&](QFileDialog& dialog) {
        shown = &dialog;
        dialog.setDirectory(folder);
        // This is the object name of the name field in Qt's own file dialog. A native platform
        // dialog has no such child, so the lookup also shows that Qt's dialog is in use.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("alp"));  // both names match: the list opens
        // Gives the event loop time to open the completion list before typing goes on, so that the
        // test covers a dialog closed with its list already created.
        QTest::qWait(50);
        QTest::keyClicks(name, QStringLiteral("ha.txt"));
        // Sent to whichever widget has the focus, as a real Enter would be, because an open
        // completion list can change who receives keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The first Enter may do no more than close the completion list. If the dialog is still
        // there, a second one on the name field confirms it.
        if (dialog.isVisible()) {
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    window->acOpen->trigger();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(window->Caption(), "Tarvik - alpha.txt");
    EXPECT_EQ(FileDialogLeftovers(window.get()), 0);
    EXPECT_EQ(window->FileDialogs().openName, QString::fromStdString(first));

    QStringList startedWith;
    QFileDialog* second = nullptr;
    test::AnswerNext<QFileDialog>([&](QFileDialog& dialog) {
        second = &dialog;
        // Read before anything is chosen, so it holds the name that the dialog was given to start
        // with.
        startedWith = dialog.selectedFiles();
        dialog.reject();
    });
    window->acOpen->trigger();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(startedWith, QStringList{QString::fromStdString(first)});

    // Drops the current file name. Without this, Save would write straight to alpha.txt and show
    // no dialog. The list is unchanged at this point, so no save question comes up.
    window->acNew->trigger();
    QString saveFolder;
    test::AnswerNext<QFileDialog>([&](QFileDialog& dialog) {
        saveFolder = dialog.directory().absolutePath();
        dialog.reject();
    });
    window->acSave->trigger();
    EXPECT_EQ(saveFolder, folder);
    EXPECT_EQ(FileDialogLeftovers(window.get()), 0);
}

TEST_F(UiMainForm, OpensAtItsClientSizeWithTheStatusStrips) {
    window->show();
    EXPECT_EQ(window->size(), QSize(413, 253));
    EXPECT_EQ(window->minimumSize(), QSize(413, 253));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik"));
    EXPECT_EQ(window->CommentSTB->height(), 19);
    EXPECT_EQ(window->UrlSTB->height(), 19);
    EXPECT_FALSE(window->CommentSTB->isSizeGripEnabled());
    EXPECT_TRUE(window->UrlSTB->isSizeGripEnabled());
    // The same 413 as the window's own width: the list spans the client area with no side margins.
    EXPECT_EQ(window->NotesBox->width(), 413);
    EXPECT_EQ(window->NotesBox->frameShadow(), QFrame::Sunken);
}

// Records the keys that reach the list as ordinary key presses.
class KeyRecorder : public QObject {
public:
    // Filled by the filter below and cleared by the test before each key, so its size tells how
    // many presses the last key brought to the list.
    std::vector<QKeyCombination> keys;

protected:
    // Returns false on every path, so the list still handles the key as usual. A key taken as a
    // shortcut is first offered as a ShortcutOverride event and does not go on to become a
    // KeyPress, which is why recording KeyPress alone tells the two apart.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // The modifiers arrive as presses of their own; only the combined key matters.
        if (key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Shift &&
            key != Qt::Key_Meta) {
            keys.push_back(press->keyCombination());
        }
        return false;
    }
};

TEST_F(UiMainForm, ShortcutsRunEnabledActionsAndTreatDisabledOnesByTheirPlace) {
    // Runs means the action fires once. Swallowed means that neither the action nor the list gets
    // the key. ReachesList means the disabled action lets the key through as an ordinary press. In
    // the table below, the disabled actions that also stand in the context menu swallow their key,
    // while Sort and Jump, which are not in that menu, let it through.
    enum class Outcome { Runs, Swallowed, ReachesList };
    struct Case {
        const char* name;
        // A pointer to member rather than to an action, so that a row names a field of the window
        // class and is bound to the actual window inside the loop.
        QAction* TfrmTarvikMain::*act;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool enabled;
        Outcome outcome;
    };
    const Case cases[] = {
        {"CopyEnabled", &TfrmTarvikMain::acCopy, Qt::Key_C, Qt::ControlModifier, true,
         Outcome::Runs},
        {"CopyDisabled", &TfrmTarvikMain::acCopy, Qt::Key_C, Qt::ControlModifier, false,
         Outcome::Swallowed},
        {"DeleteDisabled", &TfrmTarvikMain::acDelete, Qt::Key_Delete, Qt::NoModifier, false,
         Outcome::Swallowed},
        {"UpDisabled", &TfrmTarvikMain::acUp, Qt::Key_Up, Qt::ControlModifier, false,
         Outcome::Swallowed},
        {"ToTopDisabled", &TfrmTarvikMain::acUpp, Qt::Key_PageUp, Qt::ControlModifier, false,
         Outcome::Swallowed},
        {"DownEnabled", &TfrmTarvikMain::acDown, Qt::Key_Down, Qt::ControlModifier, true,
         Outcome::Runs},
        {"ToBottomDisabled", &TfrmTarvikMain::acDownn, Qt::Key_PageDown, Qt::ControlModifier, false,
         Outcome::Swallowed},
        {"SortEnabled", &TfrmTarvikMain::acSort, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier,
         true, Outcome::Runs},
        {"SortDisabled", &TfrmTarvikMain::acSort, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier,
         false, Outcome::ReachesList},
        {"JumpDisabled", &TfrmTarvikMain::acJump, Qt::Key_J, Qt::ControlModifier, false,
         Outcome::ReachesList},
    };
    // Several rows are needed for the move commands: Down from row 0 has somewhere to go.
    AddNotes(3);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    KeyRecorder recorder;
    window->NotesBox->installEventFilter(&recorder);
    for (const Case& c : cases) {
        // Set again for every case, since a command that ran before, such as Down, may have moved
        // the selection.
        window->NotesBox->SelectRow(0);
        window->NotesBox->setFocus();
        QAction* act = window.get()->*c.act;
        act->setEnabled(c.enabled);
        int runs = 0;
        // The lambda refers to the loop's local counter, so the connection is cut within the same
        // pass, before that counter goes out of scope.
        const auto connection = QObject::connect(act, &QAction::triggered, [&] { ++runs; });
        recorder.keys.clear();
        QTest::keyClick(window->NotesBox, c.key, c.mods);
        QObject::disconnect(connection);
        // Leaves the action enabled, so that one case's disabled state does not carry over into
        // the following ones.
        act->setEnabled(true);
        // Together the two counts separate the three outcomes: 1 and 0 for Runs, 0 and 0 for
        // Swallowed, 0 and 1 for ReachesList. Exact numbers also catch an action that fires twice
        // for one key.
        EXPECT_EQ(runs, c.outcome == Outcome::Runs ? 1 : 0) << c.name;
        EXPECT_EQ(recorder.keys.size(), c.outcome == Outcome::ReachesList ? 1u : 0u) << c.name;
    }
}

TEST_F(UiMainForm, UndoAndRedoKeysTakeBackAndRepeatTheLastNoteCommand) {
    AddNotes(3);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TDropListBox* list = window->NotesBox;
    list->setFocus();
    // Reads the rows from the list's model on each call, so a comparison covers both their number
    // and their order.
    const auto rows = [list] {
        std::vector<std::string> out;
        for (int i = 0; i < list->RowCount(); ++i) {
            out.emplace_back(list->Model().RowText(i));
        }
        return out;
    };
    const std::vector<std::string> start{"note 0", "note 1", "note 2"};
    const std::vector<std::string> moved{"note 1", "note 0", "note 2"};
    // Nothing to undo or redo yet: the keys do nothing.
    list->SelectRow(2);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(rows(), start);
    EXPECT_EQ(list->SelectedRow(), 2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik"));

    list->SelectRow(0);
    // Moves "note 0" from row 0 to row 1. This is the single command on which the undo and redo
    // steps below work, and it puts the modified mark in the title.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(rows(), moved);
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Tarvik (*)"));

    // The expected rows are a reference to one of the two vectors above, which outlive the table.
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const std::vector<std::string>& rows;
        int selected;
        const char* title;
    };
    // The steps build on one another. The first undo restores the order, row 0 and the unmarked
    // title; the second finds nothing left and must change nothing. Ctrl+Y repeats the move, so
    // row 1 is selected and the mark returns. Another undo then makes room to show that
    // Ctrl+Shift+Z redoes just as Ctrl+Y does.
    const Press presses[] = {
        {Qt::Key_Z, Qt::ControlModifier, start, 0, "Tarvik"},
        {Qt::Key_Z, Qt::ControlModifier, start, 0, "Tarvik"},
        {Qt::Key_Y, Qt::ControlModifier, moved, 1, "Tarvik (*)"},
        {Qt::Key_Z, Qt::ControlModifier, start, 0, "Tarvik"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, moved, 1, "Tarvik (*)"},
    };
    for (std::size_t k = 0; k < std::size(presses); ++k) {
        const Press& p = presses[k];
        QTest::keyClick(list, p.key, p.mods);
        EXPECT_EQ(rows(), p.rows) << k;
        EXPECT_EQ(list->SelectedRow(), p.selected) << k;
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(p.title)) << k;
    }
    // No action was added for the keys.
    EXPECT_EQ(window->actions().size(), 16);
}

TEST_F(UiMainForm, ExitAsksAboutAChangedListAndCancelKeepsTheWindowOpen) {
    AddNotes(1);
    // Needed because notes added directly do not mark the list as changed, and without the mark
    // Exit would have nothing to ask about.
    window->Doc()->MarkModified();
    window->show();
    SeenBox seen;
    AnswerNextMessageBox(seen, QMessageBox::Cancel);
    window->acExit->trigger();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QString::fromUtf8(kSaveQuestionCaption));
    EXPECT_EQ(seen.text, QString::fromUtf8(kSaveQuestionText));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(window->isVisible());

    // No discards the changes and lets the window close.
    SeenBox again;
    // A second record, so that the first box's shown flag cannot pass for this one's.
    AnswerNextMessageBox(again, QMessageBox::No);
    window->acExit->trigger();
    EXPECT_TRUE(again.shown);
    EXPECT_FALSE(window->isVisible());
}

// A notes file that cannot be read or written is reported in an error box of the window's own:
// the operation and the file in its title, the error's text, one OK button, modal to the program.
TEST_F(UiMainForm, FileErrorsAreReportedInTheirOwnErrorBox) {
    window->show();
    // Writing the file and then removing it yields a full path in an existing folder with no file
    // behind it, so reading fails for that one reason.
    const std::string missing = settings.WriteFile("gone.txt", "");
    QFile::remove(QString::fromStdString(missing));
    const std::string readOnly = settings.WriteFile("locked.txt", "n[||][||][||]1\r\n");
    QFile::setPermissions(QString::fromStdString(readOnly), QFile::ReadOwner | QFile::ReadGroup);
    // The commands are stored as functions because the two errors are reached in different ways.
    // The expected titles differ in more than words: the read title has two spaces before the file
    // name, the write title one.
    const struct {
        const char* name;
        std::function<void()> command;
        QString title;
        QString text;
    } cases[] = {
        {"Read", [&] { window->Doc()->LoadNotes(missing); },
         QStringLiteral("Ошибка чтения файла  ") + QString::fromStdString(missing),
         QStringLiteral("File not found")},
        {"Write",
         [&] {
             // Loading works, as the file can still be read, and makes it the current file. Save
             // then writes to it directly and does not ask for a name.
             window->Doc()->LoadNotes(readOnly);
             window->acSave->trigger();
         },
         QStringLiteral("Ошибка записи в файл ") + QString::fromStdString(readOnly),
         QStringLiteral("File access denied")},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a box seen in the previous pass cannot satisfy the check.
        SeenBox seen;
        AnswerNextMessageBox(seen, QMessageBox::Ok);
        c.command();
        ASSERT_TRUE(seen.shown) << c.name;
        EXPECT_EQ(seen.title, c.title) << c.name;
        EXPECT_EQ(seen.text, c.text) << c.name;
        EXPECT_EQ(seen.icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(seen.buttons, QMessageBox::Ok) << c.name;
        EXPECT_EQ(seen.modality, Qt::ApplicationModal) << c.name;
    }
}

// Qt reads "[*]" in a title as the place of its modified mark; a file name shows as it is.
TEST_F(UiMainForm, CaptionShowsAFileNameLiterally) {
    // The platform window behind windowHandle() exists only once the window has been shown.
    window->show();
    // Three different shapes: a complete mark inside the name, two in a row, which Qt would
    // otherwise collapse into one, and an unclosed "[*", which is no mark at all.
    for (const char* name : {"a[*]b.txt", "[*][*].txt", "x[*.txt"}) {
        const std::string file = settings.WriteFile(name, "n[||][||][||]1\r\n");
        window->Doc()->OpenDroppedFile(file);
        const std::string caption = std::string("Tarvik - ") + name;
        EXPECT_EQ(window->Caption(), caption);
        // Caption() is the program's own text, while the window handle holds what Qt made of the
        // title after handling its marks. Checking both shows that the text is escaped on the way
        // in and unescaped on the way back.
        EXPECT_EQ(window->windowHandle()->title(), QString::fromStdString(caption));
        window->Doc()->MarkModified();
        EXPECT_EQ(window->Caption(), caption + " (*)");
        EXPECT_EQ(window->windowHandle()->title(), QString::fromStdString(caption + " (*)"));
        window->Doc()->MarkModified();  // the caption read back is the one written
        EXPECT_EQ(window->windowHandle()->title(), QString::fromStdString(caption + " (*)"));
        SeenBox question;
        // Starting a new list asks about the changes just marked. Answering No drops them, so the
        // next name begins with an unmodified list.
        AnswerNextMessageBox(question, QMessageBox::No);
        window->Doc()->btnNewClick();
    }
}

// Jump hands the link, as the note holds it, to the desktop's opener: one argument, no shell, in
// the program's current folder. A stand-in opener early in PATH records what it got.
TEST_F(UiMainForm, JumpHandsTheLinkUnchangedToTheDesktopOpener) {
    QTemporaryDir bin;
    QTemporaryDir work;
    const QString record = bin.filePath(QStringLiteral("record"));
    {
        // The inner block closes the file, which writes out its buffer, before anything can run
        // the script.
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // The script writes its current folder, its argument count and its first argument to a
        // ".part" file and then renames it. The record thus appears in one step, and the loop that
        // waits for it cannot read a half-written one. The argument has no newline after it, so
        // one added on the way would show.
        opener.write(("#!/bin/sh\n{ pwd; echo \"$#\"; printf %s \"$1\"; } > '" + record +
                      ".part' && mv '" + record + ".part' '" + record + "'\n")
                         .toUtf8());
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    // Put in front of the old PATH so that this opener is found first. The rest is kept because
    // the script itself needs mv.
    qputenv("PATH", bin.path().toUtf8() + ':' + savedPath);
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(work.path());

    // The links cover leading spaces, a percent escape and "&" that must stay as they are, and a
    // "; touch" that a shell would run as a second command. The bytes F1 E0 E9 F2 are "сайт" in
    // Windows-1251, so the opener must receive them converted to UTF-8. The last link is stored as
    // UTF-8 already.
    const struct {
        std::string link;
        QString handed;
        TextEncoding encoding = TextEncoding::Windows1251;
    } cases[] = {
        {"five.txt", QStringLiteral("five.txt")},
        {"  www.example.org", QStringLiteral("  www.example.org")},
        {"http://example.org/%41?a=1&b=2", QStringLiteral("http://example.org/%41?a=1&b=2")},
        {"a b;touch x", QStringLiteral("a b;touch x")},
        {"\xF1\xE0\xE9\xF2.html", QStringLiteral("сайт.html")},
        {"https://example.org/café/日本", QStringLiteral("https://example.org/café/日本"),
         TextEncoding::Utf8},
    };
    AddNotes(1);
    for (const auto& c : cases) {
        window->SetNoteEncoding(c.encoding);
        // The note is taken out as a copy, changed and put back with Replace; changing the copy
        // alone would leave the list as it was.
        TNote note = window->Notes()->Item(0).ToNote();
        note.URL = c.link;
        window->Notes()->Replace(0, note);
        window->NotesBox->SelectRow(0);
        // Does by hand what the stopped timer would do, bringing the action states up to date for
        // the selected note. Triggering a disabled Jump would do nothing.
        window->Doc()->Timer1Timer();
        // Removes the previous case's record, which would otherwise end the wait at once with the
        // old link.
        QFile::remove(record);
        window->acJump->trigger();
        // The opener is a separate process, so its result comes some time after the trigger
        // returns. Ten seconds is the limit; the loop normally ends as soon as the record exists.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(record) && !deadline.hasExpired()) {
            QTest::qWait(20);
        }
        QFile got(record);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << c.link;
        const QStringList lines = QString::fromUtf8(got.readAll()).split(u'\n');
        // Folder, count and link joined by two newlines split into three parts. A newline inside
        // or after the link would make a fourth.
        ASSERT_EQ(lines.size(), 3) << c.link;
        // The temporary folder may be reached through a symbolic link, so both paths are resolved
        // before they are compared.
        EXPECT_EQ(QFileInfo(lines[0]).canonicalFilePath(),
                  QFileInfo(work.path()).canonicalFilePath());
        EXPECT_EQ(lines[1], QStringLiteral("1")) << c.link;
        EXPECT_EQ(lines[2], c.handed);
    }
    // Had "a b;touch x" passed through a shell, this file would now exist in the current folder.
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("x"))));
    QDir::setCurrent(savedFolder);
    qputenv("PATH", savedPath);
}

// Waits for the next message box, which comes through the event loop.
SeenBox WaitForBox() {
    // Used after the command, unlike the boxes elsewhere that are answered in advance: here the
    // trigger returns first and the report follows later. If no box comes within ten seconds, the
    // record goes back unfilled and the caller's comparisons fail.
    SeenBox seen;
    AnswerNextMessageBox(seen, QMessageBox::Ok);
    QDeadlineTimer deadline(10000);
    while (!seen.shown && !deadline.hasExpired()) {
        QTest::qWait(20);
    }
    return seen;
}

// Where no opener can take a link (none on PATH, or one that fails), Jump and the about box's
// credit line say so rather than leaving it to standard error.
TEST_F(UiMainForm, ALinkThatCannotBeOpenedIsReportedInAnErrorBox) {
    QTemporaryDir bin;
    const QByteArray savedPath = qgetenv("PATH");
    // PATH is replaced here, not extended, so that no opener installed on the machine can be
    // found. The folder is still empty at this point, which is the "none on PATH" case.
    qputenv("PATH", bin.path().toUtf8());
    AddNotes(1);
    TNote note = window->Notes()->Item(0).ToNote();
    // The link holds something that looks like a tag, and the expected message repeats it
    // character for character.
    note.URL = "http://example.org/<i>";
    window->Notes()->Replace(0, note);
    window->NotesBox->SelectRow(0);
    window->Doc()->Timer1Timer();
    window->acJump->trigger();
    const SeenBox jump = WaitForBox();
    EXPECT_EQ(jump.title, QStringLiteral("Tarvik"));
    EXPECT_EQ(jump.icon, QMessageBox::Critical);
    EXPECT_EQ(jump.text, QStringLiteral("Не удалось открыть ссылку\nhttp://example.org/<i>"));

    {
        // Now an opener does exist but ends with a non-zero exit code, which is the second way to
        // fail.
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 4\n");
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The about box is modal as well, so its handler is armed first. It clicks the credit line and
    // then closes the box, which lets the trigger return before the error is awaited.
    test::AnswerNext<TfrmAbout>([](TfrmAbout& about) {
        QTest::mouseClick(about.Label1, Qt::LeftButton);
        about.accept();
    });
    window->acAbout->trigger();
    const SeenBox mail = WaitForBox();
    EXPECT_EQ(mail.text, QStringLiteral("Не удалось открыть ссылку\n") + TfrmAbout::MailLink());
    qputenv("PATH", savedPath);
}

TEST(UiMainFormStart, AnErrorWhileCreatingIsReportedAndTheWindowStillOpens) {
    TempSettings settings("");
    // The last of the four fields has to be an integer, so the "x" there makes loading fail with
    // the conversion error expected below. The file is written before the settings because they
    // must name its full path.
    const std::string bad = settings.WriteFile("bad.txt", "a[||]b[||]c[||]x\r\n");
    settings.WriteFile("tarvik.ini", "[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=" + bad +
                                         "\r\n[Sort]\r\nAuto=0\r\n");
    SeenBox seen;
    // Armed before the window is constructed, since the error arises and is reported inside the
    // constructor.
    AnswerNextMessageBox(seen, QMessageBox::Ok);
    TfrmTarvikMain window(settings.Path());
    window.Timer1->stop();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("Tarvik"));
    EXPECT_EQ(seen.text, QStringLiteral("'x' is not a valid integer value."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    window.show();
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(window.NotesBox, nullptr);
}

TEST(UiMainFormStart, StatusLinesShowTheSelectedNotesCommentAndLink) {
    TempSettings settings(kIni);
    TfrmTarvikMain window(settings.Path());
    window.Timer1->stop();
    // "Заметка" in Windows-1251.
    window.Notes()->AddNote("n", "\xC7\xE0\xEC\xE5\xF2\xEA\xE0", "www.example.com", npNormal, true);
    window.NotesBox->SelectRow(0);
    // The strips follow the selection on the timer's tick, so with the timer stopped the tick is
    // made by hand after the row is selected.
    window.Doc()->Timer1Timer();
    // Takes the text of the first label inside the strip, or an empty string if there is none, so
    // a missing panel shows as a failed comparison and not as a crash.
    const auto panelText = [](QStatusBar* strip) {
        const QList<QLabel*> labels = strip->findChildren<QLabel*>();
        return labels.isEmpty() ? QString() : labels.first()->text();
    };
    EXPECT_EQ(panelText(window.CommentSTB), QStringLiteral("Заметка"));
    EXPECT_EQ(panelText(window.UrlSTB), QStringLiteral("www.example.com"));
    EXPECT_TRUE(window.ActionEnabled(ActionId::Jump));
    EXPECT_FALSE(window.ActionEnabled(ActionId::Sort));
}

// The sideways range right after start counts the texts alone, with or without a vertical bar.
TEST(UiMainFormStart, TheSidewaysRangeAtStartIsTheWidestTextPlusFour) {
    struct Case {
        const char* name;
        int rows;
        int widest;  // characters of the widest text
    };
    // Wide and narrow texts are each tried with many rows, because a vertical bar takes width from
    // the view and must not change the measured range. Three rows fit without the bar; the other
    // counts need it.
    const Case cases[] = {{"FewRows", 3, 120},
                          {"RowsForAVerticalBar", 60, 120},
                          {"RowsJustOverflowingNarrow", 14, 20},
                          {"RowsForAVerticalBarNarrow", 60, 20}};
    for (const Case& c : cases) {
        TempSettings settings("");
        // The widest text is in the first row, and the loop adds the remaining rows - 1 short
        // ones.
        const std::string wide(static_cast<std::size_t>(c.widest), 'W');
        std::string notes = wide + "[||][||][||]1\r\n";
        for (int i = 1; i < c.rows; ++i) {
            notes += "note[||][||][||]1\r\n";
        }
        const std::string file = settings.WriteFile("start.txt", notes);
        settings.WriteFile("tarvik.ini", "[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=" +
                                             file + "\r\n[Sort]\r\nAuto=0\r\n");
        TfrmTarvikMain window(settings.Path());
        window.Timer1->stop();
        window.show();
        // The view's width is final only after the window has been laid out and shown, and the
        // bar's maximum below depends on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TDropListBox* box = window.NotesBox;
        const int extent =
            QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(wide)) + 4;
        EXPECT_EQ(box->HorizontalExtent(), extent) << c.name;
        const QScrollBar* bar = box->horizontalScrollBar();
        // The bar covers the part of the range that does not fit: a range of 500 over a view 400
        // wide gives 100, and a range narrower than the view gives 0, not a negative number.
        EXPECT_EQ(bar->maximum(), std::max(0, extent - box->viewport()->width()))
            << c.name << " max " << bar->maximum() << " viewport " << box->viewport()->width();
        // Rows that do not fit keep their vertical bar.
        QCoreApplication::processEvents();
        // The test rows > 3 is shorthand for this table, where the three-row case is the one that
        // fits.
        EXPECT_EQ(box->verticalScrollBar()->isVisible(), c.rows > 3) << c.name;
        EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, c.rows > 3) << c.name;
    }
}

QPalette DarkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Light, QColor(80, 80, 80));
    dark.setColor(QPalette::Midlight, QColor(66, 66, 66));
    dark.setColor(QPalette::Mid, QColor(40, 40, 40));
    dark.setColor(QPalette::Dark, QColor(30, 30, 30));
    dark.setColor(QPalette::Shadow, QColor(10, 10, 10));
    // Has to come after the calls above, because setColor without a group sets the role for all
    // groups, Disabled included. The grey 127 lies between the text's 230 and the window's 53.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    }
    return dark;
}

// An icon theme whose every tool bar glyph is a filled square of one colour, as a desktop theme's
// monochrome icons are: light ones for a dark palette, dark ones for a light one.
class FakeIconTheme {
public:
    // Remembers the current search paths and theme name before replacing them, then builds a
    // complete theme in a temporary folder. Icons are looked up by name, so the object must exist
    // before the window that should use it is built.
    FakeIconTheme(const char* name, const QColor& colour)
        : savedPaths_(QIcon::themeSearchPaths()), savedName_(QIcon::themeName()) {
        const QString root = dir_.filePath(QString::fromLatin1(name));
        QDir().mkpath(root + QStringLiteral("/16x16/actions"));
        // Qt accepts a folder as an icon theme by its index.theme, whose Directories entry names
        // the subfolder where the images are looked up.
        QFile index(root + QStringLiteral("/index.theme"));
        if (index.open(QIODevice::WriteOnly)) {
            index.write(QByteArray("[Icon Theme]\nName=") + name +
                        "\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
        }
        QImage glyph(16, 16, QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        // Fills pixels 3 to 12 both ways, a 10 by 10 square with a transparent margin of three
        // pixels, so the bar still shows around the glyph.
        for (int y = 3; y < 13; ++y) {
            for (int x = 3; x < 13; ++x) {
                glyph.setPixelColor(x, y, colour);
            }
        }
        // Sixteen names, as many as the window has actions, so that no button falls back to
        // another glyph while this theme is set.
        for (const char* icon : {"document-new", "document-open", "document-save", "edit-copy",
                                 "list-add", "list-remove", "document-edit", "go-top", "go-up",
                                 "go-down", "go-bottom", "preferences-system", "help-about",
                                 "application-exit", "view-sort-ascending", "go-jump"}) {
            glyph.save(root + QStringLiteral("/16x16/actions/%1.png").arg(QLatin1String(icon)));
        }
        // The paths are replaced rather than extended, so a theme installed on the machine cannot
        // supply an icon.
        QIcon::setThemeSearchPaths({dir_.path()});
        QIcon::setThemeName(QString::fromLatin1(name));
    }
    // The old theme is set again before the members are destroyed, so Qt has stopped using the
    // folder by the time dir_ deletes it.
    ~FakeIconTheme() {
        QIcon::setThemeSearchPaths(savedPaths_);
        QIcon::setThemeName(savedName_);
    }

private:
    QTemporaryDir dir_;
    QStringList savedPaths_;
    QString savedName_;
};

// Mean distance of a button's glyph from the bar behind it, the bar taken at the button's edge
// on the same line (a bar may be shaded from top to bottom).
double GlyphContrast(const QImage& button) {
    // Leaves out a three-pixel edge and averages the colour difference over the three channels and
    // the remaining pixels. On a 23 by 23 button that is 17 * 17 = 289 pixels. A glyph of 100
    // pixels with value 235 on a flat bar of 53 differs by 182 in each, giving 18200 / 289, about
    // 63.
    double sum = 0;
    int count = 0;
    for (int y = 3; y < button.height() - 3; ++y) {
        const QColor bar = button.pixelColor(0, y);
        for (int x = 3; x < button.width() - 3; ++x) {
            const QColor c = button.pixelColor(x, y);
            sum += (std::abs(c.red() - bar.red()) + std::abs(c.green() - bar.green()) +
                    std::abs(c.blue() - bar.blue())) /
                   3.0;
            ++count;
        }
    }
    // An image no more than six pixels wide or high has no inner pixels. It yields 0 instead of a
    // division by zero.
    return count != 0 ? sum / count : 0;
}

// A disabled button's glyph stands out from the bar at most half as much as the enabled one's,
// on a light and a dark palette, with our glyphs and with a desktop theme's.
TEST(UiMainFormToolBar, DisabledGlyphsAreGreyedOnLightAndDarkPalettes) {
    struct Case {
        const char* name;
        bool dark;
        const char* theme;  // nullptr: our own glyphs
    };
    const Case cases[] = {
        {"LightOurs", false, nullptr},
        {"DarkOurs", true, nullptr},
        {"LightThemeIcons", false, "FakeDarkIcons"},
        {"DarkThemeIcons", true, "FakeLightIcons"},
    };
    // The light cases use whatever palette the application had at the start, and the same one is
    // set again at the end.
    const QPalette saved = QApplication::palette();
    for (const Case& c : cases) {
        // Set before the window is built, so that the window takes its colours from this palette
        // from the beginning.
        QApplication::setPalette(c.dark ? DarkPalette() : saved);
        // Declared before the window, so that at the end of each pass the window goes first and
        // the theme's icons outlast it. For the cases with our own glyphs it stays null.
        std::unique_ptr<FakeIconTheme> theme;
        if (c.theme != nullptr) {
            theme = std::make_unique<FakeIconTheme>(
                c.theme, c.dark ? QColor(235, 235, 235) : QColor(20, 20, 20));
            // If Qt did not find the theme, the window would show its own glyphs and the case
            // would pass without testing what it names.
            ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("document-new"))) << c.name;
        }
        TempSettings settings(kIni);
        TfrmTarvikMain window(settings.Path());
        window.Timer1->stop();
        window.show();
        for (QAction* act : window.aclMain) {
            auto* button = qobject_cast<QToolButton*>(window.ToolBar1->widgetForAction(act));
            ASSERT_NE(button, nullptr);
            act->setEnabled(true);
            // The same button is drawn twice with nothing but its enabled state changed, so the
            // two figures can be compared directly.
            const double enabled = GlyphContrast(button->grab().toImage());
            act->setEnabled(false);
            const double disabled = GlyphContrast(button->grab().toImage());
            act->setEnabled(true);
            // A glyph that is not drawn at all would score 0 both times and pass the next check,
            // since 0 is not more than half of 0. This lower limit rules that out.
            EXPECT_GT(enabled, 5.0) << c.name << " " << act->objectName().toStdString();
            // The limit is relative to the enabled glyph, so it suits strong and faint icons
            // alike: 63 when enabled allows at most 31.5 when disabled.
            EXPECT_LE(disabled, enabled / 2)
                << c.name << " " << act->objectName().toStdString() << " enabled " << enabled;
        }
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace tarvik::ui
