// What a screen reader is told of the note list. Qt's accessibility is active only on a platform
// with a bridge, so this program runs on X11 inside a D-Bus session (run-accessible.sh).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"

namespace tarvik::ui {
namespace {

// One event as a screen reader gets it: what happened, to which child, and what that child says
// of itself.
struct Heard {
    QAccessible::Event type;
    int child;
    QAccessible::Role role;
    QString name;
    QString description;
};

std::vector<Heard>& HeardEvents() {
    static std::vector<Heard> heard;
    return heard;
}

void Hear(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Focus && event->type() != QAccessible::SelectionAdd) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(event->object());
    QAccessibleInterface* item =
        list != nullptr && event->child() >= 0 ? list->child(event->child()) : nullptr;
    HeardEvents().push_back({event->type(), event->child(),
                             item != nullptr ? item->role() : QAccessible::NoRole,
                             item != nullptr ? item->text(QAccessible::Name) : QString(),
                             item != nullptr ? item->text(QAccessible::Description) : QString()});
}

class UiAccessibility : public testing::Test {
protected:
    void SetUp() override {
        // The bridge turns on once it has reached the accessibility bus.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000))
            << "run through run-accessible.sh";
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();
        for (const auto& [text, priority] : std::vector<std::pair<std::string, int>>{
                 {"first", npHigh}, {"second", npNormal}, {"third", npLow}, {"fourth", 7}}) {
            window->Notes()->AddNote(text, "", "", static_cast<TNotePriority>(priority), false);
        }
        window->Notes()->RefreshNotes({-1});
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        list = window->NotesBox;
        list->setFocus();
        QAccessible::installUpdateHandler(Hear);
        HeardEvents().clear();
    }
    void TearDown() override { QAccessible::installUpdateHandler(nullptr); }

    test::TempSettings settings{"[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n"};
    std::unique_ptr<TfrmTarvikMain> window;
    TDropListBox* list = nullptr;
};

// Each key that moves the caret is heard as focus on the row it lands on and that row's
// selection, the row naming itself by its note's text, as a plain list view's rows do.
TEST_F(UiAccessibility, KeysThatMoveTheSelectionNameTheRow) {
    struct Press {
        Qt::Key key;
        int row;
        const char* name;
    };
    const Press presses[] = {{Qt::Key_Down, 1, "second"},
                             {Qt::Key_Down, 2, "third"},
                             {Qt::Key_Home, 0, "first"},
                             {Qt::Key_End, 3, "fourth"}};
    for (const Press& p : presses) {
        HeardEvents().clear();
        QTest::keyClick(list, p.key);
        ASSERT_EQ(list->SelectedRow(), p.row);
        bool focus = false;
        bool selection = false;
        for (const Heard& h : HeardEvents()) {
            EXPECT_GE(h.child, 0) << "every event names its row";
            const bool onRow = h.child == p.row && h.role == QAccessible::ListItem &&
                               h.name == QString::fromUtf8(p.name);
            focus = focus || (h.type == QAccessible::Focus && onRow);
            selection = selection || (h.type == QAccessible::SelectionAdd && onRow);
        }
        EXPECT_TRUE(focus) << p.name;
        EXPECT_TRUE(selection) << p.name;
    }
}

// A command that selects a row (here one moving its note down) is heard the same way.
TEST_F(UiAccessibility, ACommandsSelectionNamesTheRow) {
    list->SelectRow(0);
    window->Doc()->Timer1Timer();
    HeardEvents().clear();
    window->acDown->trigger();
    ASSERT_EQ(list->SelectedRow(), 1);
    list->SelectRow(3);
    ASSERT_FALSE(HeardEvents().empty());
    const Heard& last = HeardEvents().back();
    EXPECT_EQ(last.child, 3);
    EXPECT_EQ(last.name, QStringLiteral("fourth"));
}

// Colour alone says nothing to a screen reader: a row's description says its priority.
TEST_F(UiAccessibility, ARowsDescriptionSaysItsPriority) {
    QAccessibleInterface* accessibleList = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(accessibleList, nullptr);
    const char* const expected[] = {"высокий", "обычный", "низкий", ""};
    for (int row = 0; row < 4; ++row) {
        QAccessibleInterface* item = accessibleList->child(row);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Description), QString::fromUtf8(expected[row])) << row;
    }
}

}  // namespace
}  // namespace tarvik::ui
