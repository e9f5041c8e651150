/*
 * Checks the note dialog, first as a widget and then through the QtNoteEditor that wraps it. The
 * widget tests cover layout, pictures, fonts, focus order and keys; those that send keys call
 * ShowActive first, because the keys need a focused widget. The closing and access key tests take
 * their rows from tables and set the result to -1 beforehand, so that an untouched result shows.
 * The editor tests write on one side and read on the other to check priority and text conversion,
 * and end with the modal result.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "settings/Settings.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikOptionsForm.h"
#include "ui/TextCodec.h"

#include "UiKeys.h"

namespace tarvik::ui {
namespace {

using testing_support::SendKey;
using testing_support::Settle;
using testing_support::U;
using testing_support::WaitActive;

// Shows the dialog the way exec() would and waits until it has the focus.
void ShowActive(TfrmAddNote& dialog) {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitActive(&dialog));
}

// The desktop font for the length of one test.
class ScopedAppFont {
public:
    // saved_ is filled before the change, so the destructor has the old font to put back and the
    // new one differs from it in size alone. A dialog must be made after this object to be laid
    // out with the new font.
    explicit ScopedAppFont(int pixelSize) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPixelSize(pixelSize);
        QApplication::setFont(font);
    }
    // Runs after a failed ASSERT too, since that returns from the test, so the next test starts
    // with the usual font.
    ~ScopedAppFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST(UiAddNote, NewDialogHasItsLayoutTextsAndStartsAtNormalPriority) {
    const ScopedAppFont small(8);  // captions fit the laid-out label column
    TfrmAddNote dialog;
    EXPECT_EQ(dialog.windowTitle(), U("Добавление заметки"));
    EXPECT_EQ(dialog.size(), QSize(317, 108));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.pos(), QPoint(194, 104));

    ASSERT_EQ(dialog.PriorityChooser->count(), 3);
    EXPECT_EQ(dialog.PriorityChooser->itemText(0), U("Высокий"));
    EXPECT_EQ(dialog.PriorityChooser->itemText(1), U("Обычный"));
    EXPECT_EQ(dialog.PriorityChooser->itemText(2), U("Низкий"));
    EXPECT_FALSE(dialog.PriorityChooser->isEditable());
    EXPECT_EQ(dialog.PriorityChooser->currentIndex(), 1);
    EXPECT_TRUE(dialog.edNote->text().isEmpty());
    EXPECT_TRUE(dialog.edComment->text().isEmpty());
    EXPECT_TRUE(dialog.URLEdit->text().isEmpty());

    // Positions inside the 2-pixel inner border.
    EXPECT_EQ(dialog.PriorityChooser->geometry(), QRect(79, 4, 156, 21));
    // The rows are 27 pixels apart: a field of 21 and a gap of 6.
    EXPECT_EQ(dialog.edNote->geometry(), QRect(79, 31, 156, 21));
    EXPECT_EQ(dialog.edComment->geometry(), QRect(79, 58, 156, 21));
    EXPECT_EQ(dialog.URLEdit->geometry(), QRect(79, 85, 156, 21));
    // The buttons start 161 pixels right of the fields' left edge, 79 + 161 = 240, a distance the
    // wide font test expects to stay.
    EXPECT_EQ(dialog.BitBtn1->geometry(), QRect(240, 4, 75, 24));
    EXPECT_EQ(dialog.BitBtn2->geometry(), QRect(240, 30, 75, 24));
    EXPECT_EQ(dialog.Label4->pos(), QPoint(2, 8));
    EXPECT_EQ(dialog.Label3->pos(), QPoint(2, 89));

    EXPECT_EQ(dialog.BitBtn1->text(), U("&ОК"));
    EXPECT_EQ(dialog.BitBtn2->text(), U("О&тмена"));
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    EXPECT_FALSE(dialog.BitBtn1->icon().isNull());
    EXPECT_FALSE(dialog.BitBtn2->icon().isNull());
    EXPECT_EQ(dialog.BitBtn1->iconSize(), QSize(18, 18));
}

// The editor's and the options dialog's OK and Cancel show our check mark and cross, and a
// greyed form of it while disabled.
TEST(UiAddNote, OkAndCancelShowOurPicturesGreyedWhenDisabled) {
    TfrmAddNote editor;
    QTemporaryDir dir;
    FileDialogMemory fileDialogs;
    const TOptionsForm options(nullptr, Settings{},
                               IniFile(dir.filePath(QStringLiteral("tarvik.ini")).toStdString()),
                               fileDialogs);
    struct Case {
        const char* name;
        QPushButton* button;
        const char* picture;
    };
    const Case cases[] = {
        {"EditorOk", editor.BitBtn1, ":/buttons/ok.png"},
        {"EditorCancel", editor.BitBtn2, ":/buttons/cancel.png"},
        {"OptionsOk", options.OKButton, ":/buttons/ok.png"},
        {"OptionsCancel", options.CancelButton, ":/buttons/cancel.png"},
    };
    // Both images are put in one pixel format, because QImages of different formats compare as
    // unequal.
    const auto image = [](const QIcon& icon, QIcon::Mode mode) {
        return icon.pixmap(QSize(18, 18), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (const Case& c : cases) {
        const QImage picture =
            QImage(QString::fromLatin1(c.picture)).convertToFormat(QImage::Format_ARGB32);
        // A picture that fails to load has no size and stops the test here, before it could be
        // compared with an equally empty icon.
        ASSERT_EQ(picture.size(), QSize(18, 18)) << c.name;
        EXPECT_EQ(c.button->iconSize(), QSize(18, 18)) << c.name;
        EXPECT_EQ(image(c.button->icon(), QIcon::Normal), picture) << c.name;
        const QImage greyed = image(c.button->icon(), QIcon::Disabled);
        int coloured = 0;
        for (int y = 0; y < greyed.height(); ++y) {
            for (int x = 0; x < greyed.width(); ++x) {
                const QColor pixel = greyed.pixelColor(x, y);
                // Fully transparent pixels are skipped because their colour cannot be seen.
                // Saturation runs from 0 for pure grey to 255, and a faint tint is allowed: 40
                // still passes as grey, 41 counts as coloured.
                coloured += pixel.alpha() > 0 && pixel.hsvSaturation() > 40 ? 1 : 0;
            }
        }
        EXPECT_NE(greyed, picture) << c.name;
        EXPECT_EQ(coloured, 0) << c.name;
    }
}

TEST(UiAddNote, WideDesktopFontMovesFieldsAndButtonsClearOfTheCaptions) {
    const ScopedAppFont large(30);
    TfrmAddNote dialog;
    const int fields = dialog.edNote->x();
    ASSERT_GT(fields, 79);
    for (const QLabel* label : {dialog.Label1, dialog.Label2, dialog.Label3, dialog.Label4}) {
        // right() is the last pixel column inside the label, so a label ending at 99 may have its
        // field at 100.
        EXPECT_LT(label->geometry().right(), fields) << label->text().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    // The casts give the braced list one element type; it could not be deduced from a mix of line
    // edits and a combo box.
    for (const QWidget* field :
         {(QWidget*)dialog.edComment, (QWidget*)dialog.URLEdit, (QWidget*)dialog.PriorityChooser}) {
        EXPECT_EQ(field->x(), fields);
    }
    EXPECT_EQ(dialog.BitBtn1->x(), fields + 161);
    EXPECT_EQ(dialog.BitBtn2->x(), fields + 161);
    // The dialog widens by as much as the fields moved: with fields at 120 it is 317 + 120 - 79 =
    // 358 wide, and the height stays.
    EXPECT_EQ(dialog.size(), QSize(317 + fields - 79, 108));
}

// The list opens below the field, not as a menu over it, with rows 13 pixels high at a font of
// the layout's 13-pixel line and taller with a taller font.
TEST(UiAddNote, PriorityListDropsBelowItsFieldWithRowsScaledFromThirteen) {
    // The pixel size that gives the desktop font the layout's 13-pixel line.
    int layoutSize = 6;
    QFont probe = QApplication::font();
    // Tries sizes 6 to 19 and stops at the first whose line is 13 pixels high. If none fits, the
    // probe is left at 19 and the assertion below stops the test.
    for (; layoutSize < 20; ++layoutSize) {
        probe.setPixelSize(layoutSize);
        if (QFontMetrics(probe).height() == 13) {
            break;
        }
    }
    ASSERT_EQ(QFontMetrics(probe).height(), 13);
    struct Case {
        const char* name;
        int pixelSize;
    };
    const Case cases[] = {{"LayoutFont", layoutSize}, {"LargeFont", 24}};
    for (const Case& c : cases) {
        const ScopedAppFont font(c.pixelSize);
        TfrmAddNote dialog;
        QComboBox* chooser = dialog.PriorityChooser;
        const int line = QFontMetrics(chooser->font()).height();
        // Adding 6 before dividing by 13 rounds to the nearest whole pixel: a line of 28 gives
        // (364 + 6) / 13 = 28. The layout font's case is written as 13 itself rather than
        // computed.
        const int expected = c.pixelSize == layoutSize ? 13 : (13 * line + 6) / 13;
        ShowActive(dialog);
        chooser->showPopup();
        QAbstractItemView* list = chooser->view();
        ASSERT_TRUE(list->isVisible()) << c.name;
        const QRect popup(list->window()->mapToGlobal(QPoint(0, 0)), list->window()->size());
        const QRect field(chooser->mapToGlobal(QPoint(0, 0)), chooser->size());
        // bottom() is the last pixel row inside the field: one at 100 and 21 high ends at 120, so
        // a popup starting at 120 passes.
        EXPECT_GE(popup.top(), field.bottom()) << c.name;
        // A hint of 0 asks for a list rather than a menu laid over the field.
        EXPECT_EQ(chooser->style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, chooser), 0);
        for (int row = 0; row < chooser->count(); ++row) {
            EXPECT_EQ(list->visualRect(list->model()->index(row, 0)).height(), expected)
                << c.name << " row " << row;
        }
        chooser->hidePopup();
    }
}

TEST(UiAddNote, LabelsNameTheirFields) {
    TfrmAddNote dialog;
    // The & in a label's text makes the next letter an access key, which moves the focus to the
    // label's buddy, so a wrong buddy would send the user to another field.
    const struct {
        QLabel* label;
        const char* text;
        QWidget* buddy;
    } rows[] = {
        {dialog.Label4, "&Приоритет:", dialog.PriorityChooser},
        {dialog.Label1, "&Заметка:", dialog.edNote},
        {dialog.Label2, "&Комментарий:", dialog.edComment},
        {dialog.Label3, "&URL:", dialog.URLEdit},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.label->text(), U(row.text));
        EXPECT_EQ(row.label->buddy(), row.buddy) << row.text;
    }
}

TEST(UiAddNote, FocusStartsInTheNoteAndTabFollowsTheFieldsThenTheButtons) {
    TfrmAddNote dialog;
    ShowActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.edNote);
    // Priority stands at the top of the dialog but comes after the URL in the tab order. The sixth
    // Tab wraps round to the note, where the focus began.
    const QWidget* order[] = {dialog.edComment, dialog.URLEdit, dialog.PriorityChooser,
                              dialog.BitBtn1,   dialog.BitBtn2, dialog.edNote};
    for (const QWidget* expected : order) {
        SendKey(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}

struct CloseCase {
    const char* name;
    std::function<void(TfrmAddNote&)> act;
    int result;  // QDialog::Accepted or Rejected
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class UiAddNoteClose : public testing::TestWithParam<CloseCase> {};

TEST_P(UiAddNoteClose, EndsWithTheExpectedResult) {
    TfrmAddNote dialog;
    ShowActive(dialog);
    dialog.setResult(-1);
    GetParam().act(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), GetParam().result);
}

void Key(QWidget* target, int key) {
    SendKey(target, static_cast<Qt::Key>(key));
}

// Enter in an empty note must accept as well, so these rows rule out a dialog that refuses to
// close over missing text.
INSTANTIATE_TEST_SUITE_P(
    Table, UiAddNoteClose,
    testing::Values(
        CloseCase{"ClickOk", [](TfrmAddNote& d) { d.BitBtn1->click(); }, QDialog::Accepted},
        CloseCase{"ClickCancel", [](TfrmAddNote& d) { d.BitBtn2->click(); }, QDialog::Rejected},
        CloseCase{"EnterInEmptyNote", [](TfrmAddNote& d) { Key(d.edNote, Qt::Key_Return); },
                  QDialog::Accepted},
        CloseCase{"EnterInComment",
                  [](TfrmAddNote& d) {
                      d.edComment->setFocus();
                      d.edComment->insert("note");
                      Key(d.edComment, Qt::Key_Return);
                  },
                  QDialog::Accepted},
        CloseCase{"KeypadEnterInUrl",
                  [](TfrmAddNote& d) {
                      d.URLEdit->setFocus();
                      // The keypad's key has a code of its own, Key_Enter rather than Key_Return,
                      // and carries the keypad modifier.
                      SendKey(d.URLEdit, Qt::Key_Enter, Qt::KeypadModifier);
                  },
                  QDialog::Accepted},
        CloseCase{"EnterInPriority",
                  [](TfrmAddNote& d) {
                      d.PriorityChooser->setFocus();
                      Key(d.PriorityChooser, Qt::Key_Return);
                  },
                  QDialog::Accepted},
        CloseCase{"EscInNote", [](TfrmAddNote& d) { Key(d.edNote, Qt::Key_Escape); },
                  QDialog::Rejected},
        CloseCase{"CloseBox", [](TfrmAddNote& d) { d.close(); }, QDialog::Rejected}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

struct AccessKeyCase {
    const char* name;
    int key;  // as a keyboard layout delivers it: a Cyrillic letter as its capital's code
    enum { Focus, Accept, Reject, Nothing } outcome;
    // Picks the widget expected to have the focus. It is left empty in rows with another outcome
    // and called for Focus alone, as calling an empty std::function throws.
    std::function<QWidget*(TfrmAddNote&)> focus;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const AccessKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class UiAddNoteAccessKeys : public testing::TestWithParam<AccessKeyCase> {};

TEST_P(UiAddNoteAccessKeys, AltWithTheMarkedLetter) {
    const AccessKeyCase& c = GetParam();
    TfrmAddNote dialog;
    ShowActive(dialog);
    dialog.setResult(-1);
    SendKey(QApplication::focusWidget(), static_cast<Qt::Key>(c.key), Qt::AltModifier);
    Settle();
    switch (c.outcome) {
        case AccessKeyCase::Focus:
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), c.focus(dialog));
            break;
        case AccessKeyCase::Accept:
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            break;
        case AccessKeyCase::Reject:
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            break;
        // A letter that marks nothing must change nothing: the dialog stays open, the result keeps
        // its -1 and the focus stays in the note, where it began.
        case AccessKeyCase::Nothing:
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), -1);
            EXPECT_EQ(QApplication::focusWidget(), dialog.edNote);
            break;
    }
}

// The button captions mark Cyrillic letters: 0x041E is the O of OK and 0x0422 the te of Cancel.
// Latin O and K look like the letters of the OK caption but have other codes, so their rows expect
// nothing to happen.
INSTANTIATE_TEST_SUITE_P(
    Table, UiAddNoteAccessKeys,
    testing::Values(AccessKeyCase{"PriorityPe", 0x041F, AccessKeyCase::Focus,
                                  [](TfrmAddNote& d) -> QWidget* { return d.PriorityChooser; }},
                    AccessKeyCase{"NoteZe", 0x0417, AccessKeyCase::Focus,
                                  [](TfrmAddNote& d) -> QWidget* { return d.edNote; }},
                    AccessKeyCase{"CommentKa", 0x041A, AccessKeyCase::Focus,
                                  [](TfrmAddNote& d) -> QWidget* { return d.edComment; }},
                    AccessKeyCase{"UrlLatinU", Qt::Key_U, AccessKeyCase::Focus,
                                  [](TfrmAddNote& d) -> QWidget* { return d.URLEdit; }},
                    AccessKeyCase{"OkCyrillicO", 0x041E, AccessKeyCase::Accept, {}},
                    AccessKeyCase{"CancelCyrillicTe", 0x0422, AccessKeyCase::Reject, {}},
                    AccessKeyCase{"LatinOIsNoAccessKey", Qt::Key_O, AccessKeyCase::Nothing, {}},
                    AccessKeyCase{"LatinKIsNoAccessKey", Qt::Key_K, AccessKeyCase::Nothing, {}}),
    [](const testing::TestParamInfo<AccessKeyCase>& info) { return std::string(info.param.name); });

TEST(UiAddNoteEditor, FreshEditorFromTheFactory) {
    QtNoteEditorFactory factory(nullptr);
    const auto first = factory.CreateNoteEditor();
    const auto second = factory.CreateNoteEditor();
    // A cast to a reference throws if the factory made another type, which fails the test. editor
    // refers to the object first owns, so first must stay alive while it is used.
    auto& editor = dynamic_cast<QtNoteEditor&>(*first);
    EXPECT_NE(&editor.Dialog(), &dynamic_cast<QtNoteEditor&>(*second).Dialog());
    EXPECT_EQ(editor.Dialog().windowTitle(), U("Добавление заметки"));
    EXPECT_EQ(first->PriorityIndex(), 1);
    EXPECT_EQ(first->NoteText(), "");
    EXPECT_EQ(first->CommentText(), "");
    EXPECT_EQ(first->UrlText(), "");
}

TEST(UiAddNoteEditor, PriorityRowOutsideTheThreeLeavesNoneChosen) {
    // A fresh editor starts at row 1, so reading -1 shows that a number outside 0 to 2 cleared the
    // choice instead of being ignored.
    const struct {
        int written;
        int read;
    } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {-1, -1}, {255, -1}};
    for (const auto& row : rows) {
        QtNoteEditor editor(nullptr);
        editor.SetPriorityIndex(row.written);
        EXPECT_EQ(editor.PriorityIndex(), row.read) << row.written;
        EXPECT_EQ(editor.Dialog().PriorityChooser->currentIndex(), row.read) << row.written;
    }
}

TEST(UiAddNoteEditor, NoteFieldsCrossAsCodePageBytesAndTheCaptionAsUtf8) {
    QtNoteEditor editor(nullptr);
    TfrmAddNote& dialog = editor.Dialog();
    editor.SetCaption("Редактирование заметки");
    // Windows-1251 takes one byte a letter, so these six bytes become six letters, while the
    // caption above is passed as UTF-8.
    editor.SetNoteText("\xCC\xEE\xEB\xEE\xEA\xEE");  // Молоко
    editor.SetCommentText("\xA8\xEB\xEA\xE0 \x88");  // Ёлка €
    editor.SetUrlText("http://example.org/?a=1&b=2");
    EXPECT_EQ(dialog.windowTitle(), U("Редактирование заметки"));
    EXPECT_EQ(dialog.edNote->text(), U("Молоко"));
    EXPECT_EQ(dialog.edComment->text(), U("Ёлка €"));
    EXPECT_EQ(dialog.URLEdit->text(), U("http://example.org/?a=1&b=2"));
    // Filled fields show their texts from the start, not scrolled to the end.
    for (const QLineEdit* field : {dialog.edNote, dialog.edComment, dialog.URLEdit}) {
        EXPECT_EQ(field->cursorPosition(), 0) << field->text().toStdString();
    }

    // Now the way back. Characters the code page lacks become question marks, so the two Chinese
    // ones at the end give two.
    dialog.edNote->setText(U("Чай 日本"));
    dialog.edComment->setText(U("ёж😀"));
    dialog.URLEdit->setText(U("www.пример.рф"));
    EXPECT_EQ(editor.NoteText(), "\xD7\xE0\xE9 ??");
    // The emoji takes two units in a QString but yields a single question mark.
    EXPECT_EQ(editor.CommentText(), "\xB8\xE6?");
    EXPECT_EQ(editor.UrlText(), "www.\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4");
}

TEST(UiAddNoteEditor, ShowModalIsTrueOnlyForOk) {
    const struct {
        const char* name;
        bool ok;
    } rows[] = {{"ok", true}, {"cancel", false}};
    for (const auto& row : rows) {
        QtNoteEditor editor(nullptr);
        TfrmAddNote& dialog = editor.Dialog();
        // ShowModal does not return until the dialog closes, so the click is queued beforehand and
        // runs from the event loop inside that call. The captured references stay valid, since row
        // and dialog outlive it.
        QTimer::singleShot(
            0, &dialog, [&dialog, &row] { (row.ok ? dialog.BitBtn1 : dialog.BitBtn2)->click(); });
        EXPECT_EQ(editor.ShowModal(), row.ok) << row.name;
    }
}

}  // namespace
}  // namespace tarvik::ui
