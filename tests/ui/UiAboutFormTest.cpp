/*
 * Checks the about dialog's looks, its mail link, the ways to close it and its picture. kSteps
 * installs the hand cursor once the application object exists and before the tests run, which the
 * layout test relies on. The tests that click or press keys bring the dialog up through
 * ShowActive, act on it, and then read its visibility, its result or the links handed to the
 * callback given to its constructor. The closing test runs once for each row of its table.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>

#include "tests/support/QtTestMain.h"
#include "ui/MainCursor.h"
#include "ui/TarvikAboutForm.h"

#include "UiKeys.h"

namespace tarvik::ui {
namespace {

using testing_support::SendKey;
using testing_support::Settle;
using testing_support::U;
using testing_support::WaitActive;

// The hand cursor of the links, as the program installs it at start.
const test::QtTestMainSteps kSteps(nullptr, [] {
    InstallHandPointCursor();
    // An empty value lets the shared main go on to the tests; a number would end the program with
    // it.
    return std::optional<int>();
});

void ShowActive(TfrmAbout& dialog) {
    dialog.show();
    dialog.activateWindow();
    // Keys go to the focused widget, and there may be none until the window is active. A failed
    // assertion leaves just this helper, not the calling test.
    ASSERT_TRUE(WaitActive(&dialog));
}

TEST(UiAboutForm, LayoutColoursAndTexts) {
    TfrmAbout dialog;
    EXPECT_EQ(dialog.windowTitle(), U("О программе"));
    EXPECT_EQ(dialog.size(), QSize(280, 126));
    // Equal limits mean the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0, 56, 120));
    EXPECT_EQ(dialog.palette().color(QPalette::WindowText), QColor(255, 255, 128));
    EXPECT_EQ(dialog.font().pointSize(), 11);

    EXPECT_EQ(dialog.AboutImage->geometry(), QRect(-3, -5, 250, 80));
    EXPECT_EQ(dialog.Bevel1->geometry(), QRect(4, 66, 272, 9));
    EXPECT_EQ(dialog.Bevel1->frameShape(), QFrame::HLine);
    EXPECT_EQ(dialog.Bevel1->frameShadow(), QFrame::Sunken);

    EXPECT_EQ(dialog.Label1->pos(), QPoint(4, 85));
    EXPECT_TRUE(dialog.Label1->font().underline());
    EXPECT_TRUE(dialog.Label1->text().contains(QRegularExpression("20[0-9][0-9]")));
    EXPECT_FALSE(dialog.Label1->autoFillBackground());
    EXPECT_EQ(dialog.Label1->toolTip(), TfrmAbout::ContactAddress());
    EXPECT_EQ(dialog.Label1->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(dialog.Label1->cursor().hotSpot(), QPoint(6, 0));
    // The program-wide hand installed at start, not a cursor of the dialog's own.
    EXPECT_EQ(dialog.Label1->cursor().pixmap().cacheKey(), HandPointCursor().pixmap().cacheKey());

    EXPECT_EQ(dialog.Label2->text(), U("Версия 2.0"));
    EXPECT_EQ(dialog.Label2->pos(), QPoint(4, 107));

    EXPECT_EQ(dialog.btnCloseAbout->text(), U("&Закрыть"));
    EXPECT_EQ(dialog.btnCloseAbout->geometry(), QRect(201, 100, 75, 22));
    EXPECT_TRUE(dialog.btnCloseAbout->isDefault());
}

TEST(UiAboutForm, MailLinkWritesToTheContactAddressWithTheProgramAsSubject) {
    const QString address = TfrmAbout::ContactAddress();
    EXPECT_TRUE(address.contains('@'));
    EXPECT_EQ(TfrmAbout::MailLink(), "mailto:" + address + "?subject=Tarvik");
}

void SendClick(QWidget* target, Qt::MouseButton button) {
    const QPointF inside(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, inside, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // A release lists no buttons as still held, while the press above counts its own button among
    // them.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST(UiAboutForm, ClickOnTheCreditLineOpensTheMailLinkAndTheDialogStays) {
    QStringList opened;
    TfrmAbout dialog(nullptr, [&](const QString& link) { opened << link; });
    ShowActive(dialog);
    SendClick(dialog.Label1, Qt::LeftButton);
    SendClick(dialog.Label1, Qt::RightButton);
    // One entry after two clicks: the left one opened the link, the right one did nothing.
    EXPECT_EQ(opened, QStringList{TfrmAbout::MailLink()});
    EXPECT_TRUE(dialog.isVisible());
}

struct KeyCase {
    const char* name;
    std::function<void(TfrmAbout&)> act;
    bool closes;
    // The dialog's result afterwards; -1 where the action must leave it untouched.
    int result;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class UiAboutFormKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(UiAboutFormKeys, CloseOnlyByTheButtonEnterOrTheCloseBox) {
    TfrmAbout dialog;
    ShowActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btnCloseAbout);
    // -1 is neither Accepted nor Rejected, so an action that sets no result can be told from one
    // that rejects.
    dialog.setResult(-1);
    GetParam().act(dialog);
    Settle();
    EXPECT_EQ(dialog.isVisible(), !GetParam().closes);
    EXPECT_EQ(dialog.result(), GetParam().result);
}

// Sends the key to the focused widget, which the test has just checked to be the close button.
void Key(TfrmAbout&, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendKey(QApplication::focusWidget(), key, mods);
}

// Key 0x0417 is the capital Cyrillic letter Ze, marked by & in the button's caption. Esc would
// reject a plain QDialog, so its row expects -1 to show that this dialog ignores it.
INSTANTIATE_TEST_SUITE_P(
    Table, UiAboutFormKeys,
    testing::Values(
        KeyCase{"Enter", [](TfrmAbout& d) { Key(d, Qt::Key_Return); }, true, QDialog::Accepted},
        KeyCase{"Space", [](TfrmAbout& d) { Key(d, Qt::Key_Space); }, true, QDialog::Accepted},
        KeyCase{"AccessKeyZe", [](TfrmAbout& d) { Key(d, Qt::Key(0x0417), Qt::AltModifier); }, true,
                QDialog::Accepted},
        KeyCase{"ButtonClick", [](TfrmAbout& d) { d.btnCloseAbout->click(); }, true,
                QDialog::Accepted},
        KeyCase{"EscDoesNothing", [](TfrmAbout& d) { Key(d, Qt::Key_Escape); }, false, -1},
        KeyCase{"CloseBox", [](TfrmAbout& d) { d.close(); }, true, QDialog::Rejected}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(UiAboutForm, EachDialogLoadsThePictureAnew) {
    auto first = std::make_unique<TfrmAbout>();
    const QLabel* firstImage = first->AboutImage;
    EXPECT_EQ(firstImage->pixmap().size(), QSize(250, 80));
    // The first dialog goes, and firstImage with it, before the second is made, so the second
    // cannot lean on a picture the first still holds.
    first.reset();
    TfrmAbout second;
    EXPECT_EQ(second.AboutImage->pixmap().size(), QSize(250, 80));
    EXPECT_FALSE(second.AboutImage->pixmap().isNull());
}

}  // namespace
}  // namespace tarvik::ui
