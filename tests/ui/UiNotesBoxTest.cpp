#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikMainForm.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;

// Background yellow, high red, normal blue, low green: no two alike, none a palette colour.
constexpr const char* kIni =
    "[Startup]\r\nLoadFileAtStartup=0\r\n"
    "[Colors]\r\nBk=65535\r\nHi=255\r\nNorm=16711680\r\nLo=32768\r\n"
    "[Sort]\r\nAuto=0\r\n";

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);

struct Row {
    std::string text;
    int priority;
};

class UiNotesBox : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();  // the tests set the states the tick would
        window->show();
        box = window->NotesBox;
        ASSERT_NE(box, nullptr);
    }

    void Fill(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            window->Notes()->AddNote(row.text, "", "", static_cast<TNotePriority>(row.priority),
                                     false);
        }
        window->Notes()->RefreshNotes({-1});
        window->ResizeNotes();
    }

    QImage Render() { return box->viewport()->grab().toImage(); }
    QRect RowRect(int row) { return box->visualRect(box->model()->index(row, 0)); }
    int Measure(const std::string& text) {
        return QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(text));
    }

    TempSettings settings{kIni};
    std::unique_ptr<TfrmTarvikMain> window;
    TDropListBox* box = nullptr;
};

// Glyph edges are blended with the fill, so a text pixel counts when it is close to the colour.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
           std::abs(a.blue() - b.blue()) <= 40;
}

int CountPixels(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += Near(image.pixelColor(x, y), color) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(UiNotesBox, DrawsEachRowInItsPriorityColourAndTheSelectionInHighlightColours) {
    Fill({{"HHHHHHHH", 0}, {"HHHHHHHH", 1}, {"HHHHHHHH", 2}, {"HHHHHHHH", 7}, {"HHHHHHHH", 1}});
    box->SelectRow(4);
    const QPalette& system = window->palette();
    struct Case {
        const char* name;
        int row;
        QColor fill;
        QColor text;
    };
    const Case cases[] = {
        {"High", 0, kYellow, kRed},
        {"Normal", 1, kYellow, kBlue},
        {"Low", 2, kYellow, kGreen},
        {"OutOfRangeUsesTheListTextColour", 3, kYellow, box->palette().color(QPalette::Text)},
        {"Selected", 4, system.color(QPalette::Highlight), system.color(QPalette::HighlightedText)},
    };
    const QImage image = Render();
    const QColor allTexts[] = {kRed, kBlue, kGreen, box->palette().color(QPalette::Text),
                               system.color(QPalette::HighlightedText)};
    for (const Case& c : cases) {
        const QRect rect = RowRect(c.row);
        const QPoint blank(box->viewport()->width() - 3, rect.center().y());
        EXPECT_EQ(image.pixelColor(blank).rgb(), c.fill.rgb()) << c.name;
        EXPECT_GT(CountPixels(image, rect, c.text), 0) << c.name;
        for (const QColor& other : allTexts) {
            if (other.rgb() != c.text.rgb()) {
                EXPECT_EQ(CountPixels(image, rect, other), 0) << c.name;
            }
        }
    }
    // The area below the last row shows the background setting too.
    EXPECT_EQ(image.pixelColor(5, box->viewport()->height() - 2).rgb(), kYellow.rgb());
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A rewritten row is repainted with its new text, though the list does not lay its rows out again
// for it.
TEST_F(UiNotesBox, ARewrittenRowIsRepaintedWithItsNewText) {
    Fill({{"", 1}, {"b", 1}});
    QTest::qWait(20);
    PaintCounter counter;
    box->viewport()->installEventFilter(&counter);
    window->Notes()->Replace(0, TNote{"HHHHHHHH", "", "", 1});
    window->Notes()->RefreshNotes({0});
    QTest::qWait(20);
    EXPECT_GT(counter.paints, 0);
    EXPECT_GT(CountPixels(Render(), RowRect(0), kBlue), 0);
}

TEST_F(UiNotesBox, WritesTheTextAtTwoPixelsFromTheRowOriginAndScrollsItSideways) {
    Fill({{"H" + std::string(300, 'W'), 1}});
    const QRect rect = RowRect(0);
    const QImage before = Render();
    int first = -1;
    for (int x = 0; x < before.width() && first < 0; ++x) {
        if (CountPixels(before, QRect(x, rect.top(), 1, rect.height()), kBlue) > 0) {
            first = x;
        }
    }
    EXPECT_GE(first, 2);
    EXPECT_LE(first, 4);

    constexpr int kShift = 20;
    box->horizontalScrollBar()->setValue(kShift);
    const QImage after = Render();
    for (int x = 0; x < 100; ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            ASSERT_EQ(after.pixelColor(x, y).rgb(), before.pixelColor(x + kShift, y).rgb())
                << x << "," << y;
        }
    }
}

TEST_F(UiNotesBox, SidewaysRangeIsTheWidestTextPlusFour) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string widest;
    };
    const Case cases[] = {
        {"Empty", {}, ""},
        {"WidestIsNotTheLongest", {{"iiiiiiiiiiii", 1}, {"WWWWWWWW", 0}, {"ab", 2}}, "WWWWWWWW"},
        {"WiderThanTheList", {{std::string(200, 'W'), 1}, {"x", 1}}, std::string(200, 'W')},
    };
    for (const Case& c : cases) {
        window->Notes()->Clear();
        Fill(c.rows);
        const int extent = Measure(c.widest) + 4;
        EXPECT_EQ(box->HorizontalExtent(), extent) << c.name;
        const int hidden = std::max(0, extent - box->viewport()->width());
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), hidden) << c.name;
    }
}

TEST_F(UiNotesBox, SidewaysRangeFollowsEditsAndIgnoresResizes) {
    Fill({{"WWWWWWWWWW", 1}, {"ab", 1}});
    const int wide = Measure("WWWWWWWWWW") + 4;
    window->resize(window->width() + 40, window->height() + 10);
    EXPECT_EQ(box->HorizontalExtent(), wide);

    // The widest note grows narrower, and narrower again.
    window->Notes()->Replace(0, TNote{"abcd", "", "", npNormal});
    window->Notes()->RefreshNotes({0});
    window->ResizeNotes();
    EXPECT_EQ(box->HorizontalExtent(), Measure("abcd") + 4);
    window->Notes()->Replace(0, TNote{"abc", "", "", npNormal});
    window->Notes()->RefreshNotes({0});
    window->ResizeNotes();
    EXPECT_EQ(box->HorizontalExtent(), Measure("abc") + 4);

    // A note added without a refresh counts at the next ResizeNotes, and a delete leaves the
    // range as it is until then.
    window->Notes()->AddNote("WWWWWWWWWWWWWWWW", "", "", npLow, false);
    window->ResizeNotes();
    EXPECT_EQ(box->HorizontalExtent(), Measure("WWWWWWWWWWWWWWWW") + 4);
    window->Notes()->Delete(2);
    window->Notes()->RefreshNotes({-1});
    EXPECT_EQ(box->HorizontalExtent(), Measure("WWWWWWWWWWWWWWWW") + 4);
    window->ResizeNotes();
    EXPECT_EQ(box->HorizontalExtent(), Measure("abc") + 4);
}

// A list too long to rank its widths during the load shows its notes first; the range follows
// once they are painted.
TEST_F(UiNotesBox, ALongListsRangeFollowsItsFirstPaint) {
    const std::string wide(30, 'W');
    {
        const NoteList::Rebuild load(*window->Notes());
        for (std::size_t i = 0; i <= NoteWidths::kGatheredAtMost; ++i) {
            window->Notes()->AppendNote(i == NoteWidths::kGatheredAtMost / 2 ? wide : "ab", "", "",
                                        npNormal);
        }
    }
    window->ResizeNotes();
    for (int spins = 0; spins < 200 && box->HorizontalExtent() != Measure(wide) + 4; ++spins) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(box->HorizontalExtent(), Measure(wide) + 4);
    EXPECT_EQ(box->horizontalScrollBar()->maximum(),
              std::max(0, Measure(wide) + 4 - box->viewport()->width()));
}

TEST_F(UiNotesBox, PressSelectsWithTheRightButtonAndClearsBelowTheRows) {
    box->popupMenu = nullptr;  // no menu to wait on after a right press
    Fill({{"a", 1}, {"b", 1}, {"c", 1}});
    struct Case {
        const char* name;
        int selectedBefore;
        Qt::MouseButton button;
        int pressedRow;  // -1: below the last row
        int selectedAfter;
    };
    const Case cases[] = {
        {"RightSelectsTheRowUnderThePointer", 0, Qt::RightButton, 2, 2},
        {"RightWithNothingSelected", -1, Qt::RightButton, 1, 1},
        {"LeftSelectsAsAListDoes", 0, Qt::LeftButton, 1, 1},
        {"MiddleChangesNothing", 0, Qt::MiddleButton, 2, 0},
        {"LeftBelowTheRowsClears", 1, Qt::LeftButton, -1, -1},
        {"RightBelowTheRowsClears", 1, Qt::RightButton, -1, -1},
        {"MiddleBelowTheRowsClears", 1, Qt::MiddleButton, -1, -1},
    };
    for (const Case& c : cases) {
        box->ClearSelection();
        if (c.selectedBefore >= 0) {
            box->SelectRow(c.selectedBefore);
        }
        const QPoint pos = c.pressedRow >= 0 ? RowRect(c.pressedRow).center()
                                             : QPoint(5, box->viewport()->height() - 3);
        QTest::mousePress(box->viewport(), c.button, Qt::NoModifier, pos);
        QTest::mouseRelease(box->viewport(), c.button, Qt::NoModifier, pos);
        EXPECT_EQ(box->SelectedRow(), c.selectedAfter) << c.name;
    }
}

TEST_F(UiNotesBox, AnEmptyListWithTheFocusFramesAnEmptyFirstRow) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        const char* name;
        bool focused;
        bool framed;
    };
    const Case cases[] = {
        {"Focused", true, true},
        {"NotFocused", false, false},
    };
    const QRect first = box->EmptyFocusRect();
    ASSERT_EQ(first, QRect(0, 0, box->viewport()->width(), box->RowHeight()));
    for (const Case& c : cases) {
        if (c.focused) {
            box->setFocus();
        } else {
            box->clearFocus();
        }
        ASSERT_EQ(box->hasFocus(), c.focused) << c.name;
        const QImage shown = Render();
        const int framePixels = first.width() * first.height() - CountPixels(shown, first, kYellow);
        EXPECT_EQ(framePixels > 0, c.framed) << c.name;
        const QRect below(0, first.bottom() + 2, shown.width(),
                          shown.height() - first.height() - 2);
        EXPECT_EQ(CountPixels(shown, below, kYellow), below.width() * below.height()) << c.name;
    }
}

// Pixels on the frame of `rect` (clipped to `visible`) whose x + y is even, and the others.
struct FramePixels {
    std::vector<QColor> dots;
    std::vector<QColor> gaps;
};

FramePixels FrameOf(const QImage& image, const QRect& rect) {
    FramePixels pixels;
    const auto take = [&](int x, int y) {
        if (image.rect().contains(x, y)) {
            ((x + y) % 2 == 0 ? pixels.dots : pixels.gaps).push_back(image.pixelColor(x, y));
        }
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        take(x, rect.top());
        take(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        take(rect.left(), y);
        take(rect.right(), y);
    }
    return pixels;
}

QColor Inverted(const QColor& c) {
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// The focused row carries a dotted frame of inverted pixels and nothing else of the focus: its
// fill and text stay the row's own colours, and the other rows keep the background setting.
TEST_F(UiNotesBox, TheFocusedRowGetsADottedFrameAndKeepsItsColours) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Fill({{"HHHH", 1}, {"HHHH", 0}, {"HHHH", 1}});
    const QColor highlight = window->palette().color(QPalette::Highlight);
    struct Case {
        const char* name;
        bool selected;
        QColor fill;
    };
    const Case cases[] = {
        {"NotSelected", false, kYellow},
        {"Selected", true, highlight},
    };
    for (const Case& c : cases) {
        box->ClearSelection();
        box->selectionModel()->setCurrentIndex(
            box->model()->index(1, 0),
            c.selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        box->setFocus();
        ASSERT_TRUE(box->hasFocus()) << c.name;
        const QImage image = Render();
        const QRect row = RowRect(1);
        const QRect frame(0, row.top(), box->viewport()->width(), row.height());

        const FramePixels pixels = FrameOf(image, frame);
        ASSERT_FALSE(pixels.dots.empty()) << c.name;
        for (const QColor& dot : pixels.dots) {
            ASSERT_EQ(dot.rgb(), Inverted(c.fill).rgb()) << c.name;
        }
        for (const QColor& gap : pixels.gaps) {
            ASSERT_EQ(gap.rgb(), c.fill.rgb()) << c.name;
        }
        const QRect inside = frame.adjusted(1, 1, -1, -1);
        EXPECT_EQ(image.pixelColor(inside.right() - 2, inside.center().y()).rgb(), c.fill.rgb())
            << c.name;
        if (!c.selected) {
            // Red text on yellow blends without blue; a tinted focus box would add some.
            EXPECT_GT(CountPixels(image, inside, kRed), 0) << c.name;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    ASSERT_EQ(image.pixelColor(x, y).blue(), 0) << c.name << " " << x << "," << y;
                }
            }
        }
        for (int other : {0, 2}) {
            const QRect rect = RowRect(other);
            EXPECT_EQ(image.pixelColor(box->viewport()->width() - 3, rect.center().y()).rgb(),
                      kYellow.rgb())
                << c.name;
            EXPECT_EQ(image.pixelColor(0, rect.top()).rgb(), kYellow.rgb()) << c.name;
        }
    }
}

// Screen readers read the list row by row, as they read any list view.
TEST_F(UiNotesBox, ScreenReadersSeeAListOfTheNotes) {
    Fill({{"\xCA\xF3\xEF\xE8\xF2\xFC \xF5\xEB\xE5\xE1", 1}, {"second", 0}});  // Windows-1251
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    QAccessibleTableInterface* rows = list->tableInterface();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 2);
    ASSERT_NE(rows->cellAt(1, 0), nullptr);
    EXPECT_EQ(rows->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("second"));
    EXPECT_EQ(rows->cellAt(0, 0)->text(QAccessible::Name), QString::fromUtf8("Купить хлеб"));
}

// A page key moves the selection by one row less than the list shows whole, so one row of the
// old page stays in sight; it stops at the ends, and a list under two rows high has no page.
TEST_F(UiNotesBox, PageKeysKeepOneRowOfTheOldPage) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Fill(std::vector<Row>(40, Row{"note", 1}));
    box->setFocus();
    const int rowHeight = box->RowHeight();
    const struct {
        int wholeRows;
        int from;
        Qt::Key key;
        int expected;
    } cases[] = {
        {12, 0, Qt::Key_PageDown, 11},  {12, 20, Qt::Key_PageDown, 31},
        {12, 35, Qt::Key_PageDown, 39}, {12, 20, Qt::Key_PageUp, 9},
        {12, 5, Qt::Key_PageUp, 0},     {3, 20, Qt::Key_PageDown, 22},
        {2, 20, Qt::Key_PageUp, 19},    {1, 20, Qt::Key_PageDown, 20},
    };
    for (const auto& c : cases) {
        // A few pixels over the whole rows: a part row does not count.
        const int extra = box->height() - box->viewport()->height();
        box->setFixedHeight(c.wholeRows * rowHeight + rowHeight / 2 + extra);
        QCoreApplication::processEvents();
        ASSERT_EQ(box->viewport()->height() / rowHeight, c.wholeRows);
        box->SelectRow(c.from);
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->SelectedRow(), c.expected)
            << c.wholeRows << " rows shown, from " << c.from << " key " << c.key;
    }
}

// With no row selected the caret rests on a row (the first after a rebuild) and a navigation key
// selects the row it lands on, also when that is the caret's own row.
TEST_F(UiNotesBox, NavigationKeysSelectTheRowTheyLandOnWhenNothingIsSelected) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        const char* name;
        Qt::Key key;
        int expected[3];  // for 1, 2 and 5 rows
    };
    const Case cases[] = {
        {"Home", Qt::Key_Home, {0, 0, 0}},     {"Up", Qt::Key_Up, {0, 0, 0}},
        {"Down", Qt::Key_Down, {0, 1, 1}},     {"End", Qt::Key_End, {0, 1, 4}},
        {"PageUp", Qt::Key_PageUp, {0, 0, 0}}, {"PageDown", Qt::Key_PageDown, {0, 1, 4}},
    };
    const int sizes[] = {1, 2, 5};
    for (int s = 0; s < 3; ++s) {
        for (const Case& c : cases) {
            for (const bool caretSet : {false, true}) {
                window->Notes()->Clear();
                std::vector<Row> rows(static_cast<std::size_t>(sizes[s]), Row{"note", 1});
                box->setFocus();
                Fill(rows);
                if (caretSet) {
                    box->selectionModel()->setCurrentIndex(box->model()->index(0, 0),
                                                           QItemSelectionModel::NoUpdate);
                }
                ASSERT_EQ(box->SelectedRow(), -1);
                QTest::keyClick(box, c.key);
                EXPECT_EQ(box->SelectedRow(), c.expected[s])
                    << c.name << " with " << sizes[s] << " rows" << (caretSet ? ", caret set" : "");
            }
        }
    }
    // An empty list has nothing to select.
    window->Notes()->Clear();
    Fill({});
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->SelectedRow(), -1);
}

// Only the copy command copies: the view's own copy keys do nothing, selected row or not.
TEST_F(UiNotesBox, TheViewsOwnCopyKeysCopyNothing) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Fill({{"first", 1}, {"second", 1}});
    for (const int selected : {-1, 1}) {
        box->ClearSelection();
        box->selectionModel()->setCurrentIndex(box->model()->index(1, 0),
                                               QItemSelectionModel::NoUpdate);
        if (selected >= 0) {
            box->SelectRow(selected);
        }
        box->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTest::keyClick(box, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"))
            << "selected " << selected;
        // Whatever the platform binds to copying besides.
        for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Copy)) {
            if (binding == QKeySequence(Qt::CTRL | Qt::Key_C)) {
                continue;  // the copy command's own key
            }
            QTest::keySequence(box, binding);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"))
                << binding.toString().toStdString();
        }
    }
    // The command's key still copies the selected note.
    box->SelectRow(0);
    window->acCopy->setEnabled(true);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
}

// Selecting a row brings it into view, also when it is the selected row already and the list
// was scrolled away from it, as undoing an edit does.
TEST_F(UiNotesBox, SelectingARowScrollsItIntoViewEvenWhenItIsSelectedAlready) {
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back({"note " + std::to_string(i), 1});
    }
    Fill(rows);
    window->CurrentSettings().AutoSort = false;
    struct Case {
        const char* name;
        std::function<void()> selectAgain;
    };
    const Case cases[] = {
        {"SelectRow", [&] { box->SelectRow(5); }},
        {"UndoOfAnEdit",
         [&] {
             test::AnswerNext<TfrmAddNote>([](TfrmAddNote& editor) {
                 editor.edNote->setText(QStringLiteral("edited"));
                 editor.accept();
             });
             window->Doc()->btnEditClick();
             ASSERT_EQ(box->Model().RowText(5), "edited");
             box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
             window->Doc()->Undo();
         }},
    };
    const auto inView = [&](int row) { return box->viewport()->rect().contains(RowRect(row)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SelectRow(5);
        ASSERT_TRUE(inView(5));
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        ASSERT_FALSE(inView(5));
        c.selectAgain();
        EXPECT_EQ(box->SelectedRow(), 5);
        EXPECT_TRUE(inView(5));
    }
}

std::vector<std::string> RowTexts(const NotesModel& model) {
    std::vector<std::string> out;
    for (int row = 0; row < model.RowCount(); ++row) {
        out.emplace_back(model.RowText(row));
    }
    return out;
}

// Rows read their texts from the notes and are counted by them: the list announces each change
// and the model passes it on as Qt's model calls, which Qt's model tester holds to Qt's rules
// through every kind of change, in the middle of the list too.
TEST(UiNotesModel, RowsFollowTheListsAnnouncementsByQtsRules) {
    NotesModel model;
    NoteList notes;
    for (const char* text : {"b", "d"}) {
        notes.AddNote(text, "", "", npNormal, false);
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.ShowNotes(&notes);
    notes.AddView(&model);
    EXPECT_EQ(RowTexts(model), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("d"));
    notes.AddNote("e", "", "", npNormal, false);
    notes.Replace(0, TNote{"c", "", "", npNormal});
    notes.Reorder({1, 2, 0}, false);
    EXPECT_EQ(RowTexts(model), (std::vector<std::string>{"d", "e", "c"}));
    notes.Delete(1);
    notes.Insert(0, TNote{"a", "", "", npNormal});
    notes.Move(0, 2);
    notes.SwapNotes(0, 2, true);
    EXPECT_EQ(RowTexts(model), (std::vector<std::string>{"a", "c", "d"}));
    notes.Reorder({2, 0, 1}, true);
    notes.Sort();
    EXPECT_EQ(RowTexts(model), (std::vector<std::string>{"a", "c", "d"}));
    {
        const NoteList::Rebuild rebuild(notes);
        notes.Clear();
        notes.AddNote("x", "", "", npLow, true);
    }
    notes.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.data(model.index(0)).toString(), QString());
    notes.SetView(nullptr);
}

// The widest width kept while notes come, go and change equals a fresh measure of every note,
// also past the number of notes a pass measures exactly, where most notes are never measured.
TEST(UiNoteWidths, TheWidestFollowsEveryChangeOfTheTexts) {
    for (const int count : {5, 1500}) {
        SCOPED_TRACE(count);
        TDropListBox box;
        NoteList notes;
        box.ShowNotes(&notes);
        const auto measured = [&box, &notes] {
            int widest = 0;
            for (int i = 0; i < notes.Count(); ++i) {
                widest = std::max(widest, box.Widths().Measure(notes.Item(i).Note));
            }
            return widest;
        };
        NoteWidths& widths = box.Widths();
        for (int i = 0; i < count; ++i) {
            notes.AddNote(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26), "", "",
                          npNormal, false);
        }
        EXPECT_EQ(widths.Widest(notes), measured());
        // Take the widest away one after another: the kept widths run out and a new pass runs.
        for (int step = 0; step < 40 && notes.Count() > 1; ++step) {
            int widest = 0;
            for (int i = 1; i < notes.Count(); ++i) {
                if (box.Widths().Measure(notes.Item(i).Note) >
                    box.Widths().Measure(notes.Item(widest).Note)) {
                    widest = i;
                }
            }
            if (step % 3 == 0) {
                notes.Delete(widest);
            } else {
                notes.Replace(widest, TNote{"i", "", "", npNormal});
            }
            ASSERT_EQ(widths.Widest(notes), measured()) << "step " << step;
        }
        notes.Insert(1, TNote{std::string(300, 'W'), "", "", npLow});
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.Move(1, notes.Count() - 1);
        notes.Sort();
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.Replace(0, TNote{std::string(400, 'W'), "", "", notes.Item(0).Priority});
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.Clear();
        EXPECT_EQ(widths.Widest(notes), 0);

        // A load after a clear is measured as it comes; a delete before the first question, or a
        // new font, sends the measure back to the notes.
        // Open and a drop size the cleared list before they read.
        const auto load = [&] {
            notes.Clear();
            EXPECT_EQ(widths.Widest(notes), 0);
            for (int i = 0; i < count; ++i) {
                notes.AddNote(std::string(static_cast<std::size_t>(i % 97), 'W'), "", "", npNormal,
                              false);
            }
        };
        load();
        EXPECT_EQ(widths.Widest(notes), measured());
        load();
        notes.Delete(std::min(count, 97) - 1);
        EXPECT_EQ(widths.Widest(notes), measured());
        load();
        QFont larger = box.font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        box.setFont(larger);
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.SetView(nullptr);
    }
}

// The notes measured exactly in a pass are the only ones kept; once deletes or edits have taken
// every one of them, the widest is among notes never measured, and a new pass must find it.
TEST(UiNoteWidths, TheWidestIsFoundAgainWhenEveryMeasuredNoteIsGone) {
    struct Case {
        const char* name;
        std::function<void(NoteList&, int)> takeAway;
    };
    const Case cases[] = {
        {"Deleted", [](NoteList& notes, int index) { notes.Delete(index); }},
        {"Shortened",
         [](NoteList& notes, int index) {
             notes.Replace(index, TNote{"i", "", "", npNormal});
         }},
    };
    constexpr int kCount = 1500;
    constexpr int kLengths = 97;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDropListBox box;
        NoteList notes;
        box.ShowNotes(&notes);
        NoteWidths& widths = box.Widths();
        // Runs of one letter: a longer note is wider, so the widest is the longest.
        std::multiset<std::size_t> lengths;
        for (int i = 0; i < kCount; ++i) {
            const std::size_t length = static_cast<std::size_t>(1 + i % kLengths);
            notes.AddNote(std::string(length, 'W'), "", "", npNormal, false);
            lengths.insert(length);
        }
        ASSERT_EQ(widths.Widest(notes), widths.Measure(std::string(kLengths, 'W')));
        // Far more than a pass measures exactly, each time one of the longest.
        for (int step = 0; step < 300; ++step) {
            const std::size_t longest = *lengths.rbegin();
            int index = 0;
            while (notes.Item(index).Note.size() != longest) {
                ++index;
            }
            c.takeAway(notes, index);
            lengths.erase(std::prev(lengths.end()));
            ASSERT_EQ(widths.Widest(notes), widths.Measure(std::string(*lengths.rbegin(), 'W')))
                << "step " << step;
        }
        notes.SetView(nullptr);
    }
}

// Kerning pairs make a text narrower than its characters' advances: many notes of "AV", "To" or
// mixed scripts outrank a plain note on their advances while the plain note is wider in fact. The
// widest width is still the exact width of the widest note, however many kerned notes there are,
// for a load (gathered) and for a pass over the notes.
TEST(UiNoteWidths, KernedNotesDoNotHideAWiderPlainNote) {
    struct Case {
        const char* name;
        std::string pair;  // Windows-1251 bytes
    };
    const Case cases[] = {
        {"AV", "AV"}, {"To", "To"}, {"Te", "Te"}, {"Cyrillic Ту", "\xd2\xf3"},
        {"mixed scripts", "AV\xd2\xf3To"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDropListBox box;
        NoteWidths& widths = box.Widths();
        const QFontMetricsF metrics(box.font());
        const auto sum = [&](const std::string& text) {
            qreal w = 0;
            for (const char ch : text) {
                w += metrics.horizontalAdvance(FromNoteBytes(std::string(1, ch)));
            }
            return w;
        };
        const std::string kerned = [&] {
            std::string text;
            for (int k = 0; k < 20; ++k) {
                text += c.pair;
            }
            return text;
        }();
        // A plain note wider than the kerned ones in fact, though not on its advances: grown
        // from a letter that kerns with nothing around it.
        std::string plain;
        while (widths.Measure(plain) <= widths.Measure(kerned) + 1) {
            plain += '0';
        }
        const bool hidden = sum(plain) < sum(kerned);
        NoteList notes;
        box.ShowNotes(&notes);
        const auto measured = [&] {
            int widest = 0;
            for (int i = 0; i < notes.Count(); ++i) {
                widest = std::max(widest, widths.Measure(notes.Item(i).Note));
            }
            return widest;
        };
        {
            const NoteList::Rebuild load(notes);
            for (int i = 0; i < 200; ++i) {
                notes.AddNote(i == 137 ? plain : kerned, "", "", npNormal, false);
            }
        }
        EXPECT_EQ(widths.Widest(notes), widths.Measure(plain)) << "kerning hides it: " << hidden;
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.Delete(137);
        EXPECT_EQ(widths.Widest(notes), widths.Measure(kerned));
        notes.Insert(5, TNote{plain, "", "", npLow});
        EXPECT_EQ(widths.Widest(notes), measured());
        notes.SetView(nullptr);
    }
}

// UTF-8 notes of every length of sequence: the widest is the exact width of the widest note,
// whether the notes came in UTF-8 (gathered during the load) or the list became UTF-8 after.
TEST(UiNoteWidths, Utf8NotesGiveTheExactWidest) {
    const char* const texts[] = {"Купить хлеб", "café", "日本語のテキスト", "😀😀😀", "AVAVAV",
                                 "Ёлка № 5 — «да»", "ﷺ", "x"};
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "UTF-8 before the load" : "UTF-8 after the load");
        TDropListBox box;
        NoteWidths& widths = box.Widths();
        if (before) {
            box.SetEncoding(TextEncoding::Utf8);
        }
        NoteList notes;
        box.ShowNotes(&notes);
        {
            const NoteList::Rebuild load(notes);
            for (int i = 0; i < 300; ++i) {
                std::string text = texts[i % std::size(texts)];
                for (int k = 0; k < i % 7; ++k) {
                    text += texts[(i + k) % std::size(texts)];
                }
                notes.AddNote(text, "", "", npNormal, false);
            }
        }
        box.SetEncoding(TextEncoding::Utf8);
        const QFontMetrics metrics(box.font());
        int widest = 0;
        for (int i = 0; i < notes.Count(); ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(
                                          QString::fromUtf8(std::string(notes.Item(i).Note))));
        }
        EXPECT_EQ(widths.Widest(notes), widest);
        notes.SetView(nullptr);
    }
}

// A UTF-8 text too long to lay out whole is drawn piece by piece; no piece starts or ends inside
// a character.
TEST(UiNoteWidths, PiecesOfALongUtf8TextHoldWholeCharacters) {
    TDropListBox box;
    box.SetEncoding(TextEncoding::Utf8);
    std::string text;
    while (text.size() < 3 * NoteWidths::kLayoutLimit) {
        text += "a日Ж😀";
    }
    const NoteWidths& widths = box.Widths();
    const qreal whole = widths.Measure(text);
    for (qreal from = 0; from < whole; from += whole / 97) {
        const NoteWidths::TextPiece piece = widths.PieceBetween(text, from, from + 300);
        const std::string part = text.substr(piece.first, piece.count);
        EXPECT_EQ(DetectEncoding(part + "\xC3\xA9"), TextEncoding::Utf8) << from;
        EXPECT_LE(piece.x, from);
    }
}

void Drop(QWidget* target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(UiNotesBox, OpensOnlyTheFirstDroppedFileAndOnlyWhenItEndsInDotTxt) {
    struct Case {
        const char* name;
        QStringList dropped;
        std::string opened;  // empty: nothing opened
    };
    const Case cases[] = {
        {"LowerCaseTxt", {"/data/a.txt"}, "/data/a.txt"},
        {"UpperCaseTxt", {"/data/a.TXT"}, ""},
        {"DotInTheFolderName", {"/data/dir.txt/file"}, ""},
        {"NoDotAtAll", {"/data/readme"}, ""},
        {"TwoFilesTheFirstCounts", {"/data/a.txt", "/data/b.txt"}, "/data/a.txt"},
        {"TwoFilesTheFirstIsNotTxt", {"/data/a.doc", "/data/b.txt"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> opened;
        box->onDropFile = [&](const std::string& path) { opened.push_back(path); };
        Drop(box->viewport(), c.dropped);
        const std::vector<std::string> expected =
            c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        EXPECT_EQ(opened, expected) << c.name;
    }
}

// A file manager deletes the source of a drop taken as a move.
TEST_F(UiNotesBox, DropsAreTakenAsCopyOrLinkNeverAsMove) {
    const struct {
        const char* name;
        Qt::DropActions offered;
        Qt::DropAction taken;  // Qt::IgnoreAction: refused
    } cases[] = {
        {"CopyOrMove", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {"MoveOrLink", Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
        {"CopyOnly", Qt::CopyAction, Qt::CopyAction},
        {"MoveOnly", Qt::MoveAction, Qt::IgnoreAction},
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/a.txt"))});
    for (const auto& c : cases) {
        QDragEnterEvent enter(QPoint(5, 5), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &enter);
        QDragMoveEvent move(QPoint(6, 6), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &move);
        QDropEvent drop(QPointF(6, 6), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        std::vector<std::string> opened;
        box->onDropFile = [&](const std::string& path) { opened.push_back(path); };
        QApplication::sendEvent(box->viewport(), &drop);
        const bool taken = c.taken != Qt::IgnoreAction;
        for (const QDropEvent* event :
             {static_cast<QDropEvent*>(&enter), static_cast<QDropEvent*>(&move), &drop}) {
            EXPECT_EQ(event->isAccepted(), taken) << c.name << " " << event->type();
            if (taken) {
                EXPECT_EQ(event->dropAction(), c.taken) << c.name << " " << event->type();
            }
        }
        EXPECT_EQ(opened.size(), taken ? 1u : 0u) << c.name;
    }
}

TEST_F(UiNotesBox, ADroppedNotesFileIsOpenedInTheList) {
    const std::string file =
        settings.WriteFile("dropped.txt", "one[||]c[||]u[||]1\r\ntwo[||][||][||]0\r\n");
    Drop(box->viewport(), {QString::fromStdString(file)});
    ASSERT_EQ(box->RowCount(), 2);
    EXPECT_EQ(box->Model().RowText(0), "one");
    EXPECT_EQ(box->Model().RowText(1), "two");
}

}  // namespace
}  // namespace tarvik::ui
