/*
 * Drives the options dialog through its own widgets and checks what it shows, what it writes to
 * the settings file and how it closes. A test prepares the in-memory settings, and sometimes the
 * ini file, before it opens the form, because the form takes its colours and sorting from memory
 * but its start-up keys from the file. It then clicks or types, and reads the file back either by
 * key or as raw bytes. Modal boxes are answered by a callback armed before the click that raises
 * them. The read-only case runs a second copy of the program, which finds its task in an
 * environment variable and answers by exit code.
 */
#include <gtest/gtest.h>
#include <QDir>

#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/ColorDropDown.h"
#include "ui/ColorMap.h"

#include "UiColorChoice.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "ui/TGroupBox.h"
#include "ui/TarvikOptionsForm.h"

using namespace tarvik;
using namespace tarvik::ui;

namespace {

using tarvik::ui::testing_support::ChooseInList;
using tarvik::ui::testing_support::Mapped;

// Raw content, for the tests where reading by key would hide a changed comment, space or line end.
QByteArray FileBytes(const QString& path) {
    return QByteArray::fromStdString(test::ReadBytes(path.toStdString()));
}

// GoogleTest builds a new fixture object for each test, so the folder, the settings and the
// remembered dialog names never carry over from one test to another.
class UiOptionsForm : public ::testing::Test {
protected:
    // Only names the ini file and does not create it: a test that writes nothing beforehand sees a
    // first run. A failed ASSERT here keeps the test body from running with an unusable folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("tarvik.ini"));
        current.AutoSort = true;
    }

    // Shows the form without exec(), so control returns at once and the test can act as the user.
    // The form works on the fixture's fileDialogs itself, not on a copy, so it must be gone before
    // the fixture is; a local unique_ptr in the test body ensures that.
    std::unique_ptr<TOptionsForm> Open() {
        auto form = std::make_unique<TOptionsForm>(nullptr, current, IniFile(path.toStdString()),
                                                   fileDialogs);
        form->show();
        return form;
    }

    // What the main window does after OK: the settings in memory come back from the file.
    void Reload() { LoadSettings(current, IniFile(path.toStdString())); }

    IniFile Ini() const { return IniFile(path.toStdString()); }

    // Deletes the folder and its content when destroyed. Being the first member, it is destroyed
    // last.
    QTemporaryDir dir;
    QString path;
    FileDialogMemory fileDialogs;
    Settings current;
};

// No caption or control touches a frame line: each child of a group box, a nested group box
// with its caption included, lies inside the frame with at least a pixel to spare and clear of
// the caption; and the frame is drawn where the box says, broken behind the caption.
TEST_F(UiOptionsForm, GroupBoxesKeepTextsAndControlsOffTheirFrameLines) {
    auto form = Open();
    for (TGroupBox* group :
         {form->GroupBox1, form->ColorsGroup, form->GroupBox2, form->GroupBox3}) {
        const std::string name = group->title().toStdString();
        const QRect frame = group->FrameRect();
        // QRect::contains accepts touching edges, so the margin of 3 decides: with the frame's
        // left edge at 0, a child may start at column 3 and columns 1 and 2 stay empty.
        const QRect clear = frame.adjusted(3, 3, -3, -3);
        // Direct children only: geometry() is relative to the parent, so deeper widgets would be
        // measured against the wrong frame. They are checked when their own box takes its turn in
        // the outer loop.
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const std::string childName = name + " / " + child->metaObject()->className() + " at " +
                                          std::to_string(child->x()) + "," +
                                          std::to_string(child->y());
            EXPECT_TRUE(clear.contains(child->geometry())) << childName;
            EXPECT_FALSE(child->geometry().intersects(group->CaptionRect())) << childName;
        }

        // The rectangles above are only what the box claims. The picture proves the painting: the
        // line colour must appear halfway down the left edge and just right of the caption, and
        // must be absent behind the caption.
        const QImage image = group->grab().toImage();
        const QColor line = group->palette().color(QPalette::Mid);
        const QRect caption = group->CaptionRect();
        EXPECT_EQ(image.pixelColor(frame.left(), frame.center().y()).rgb(), line.rgb()) << name;
        EXPECT_EQ(image.pixelColor(caption.right() + 4, frame.top()).rgb(), line.rgb()) << name;
        // The bound is inclusive because QRect::right() is the last column inside the rectangle.
        // ASSERT stops at the first bad column instead of reporting the whole width.
        for (int x = caption.left(); x <= caption.right(); ++x) {
            ASSERT_NE(image.pixelColor(x, frame.top()).rgb(), line.rgb()) << name << " x " << x;
        }
    }
    // The nested box sits below the frame line of the colours' box, so its caption is not crossed.
    EXPECT_GT(form->GroupBox2->y(), form->ColorsGroup->FrameRect().top() + 1);
}

TEST_F(UiOptionsForm, FirstRunWithoutSettingsFileShowsDefaults) {
    auto form = Open();
    EXPECT_TRUE(form->AutoLoadCheckBox->isChecked());
    EXPECT_EQ(form->AutoLoadFileName->text(), QStringLiteral("Tarvik.txt"));
    EXPECT_TRUE(form->AutoLoadFileName->isEnabled());
    EXPECT_TRUE(form->ChooseAutoLoadFile->isEnabled());
    // The controls hold the marker for "default", not a colour; the real default colours are
    // visible only in the example labels checked below.
    for (TColorDropDown* control : {form->BkColor, form->HiColor, form->NormColor, form->LoColor}) {
        EXPECT_EQ(control->ChoosedColor, DefaultColorMark);
        // Item 0 is the default and item 17 opens the colour dialog, which leaves items 1 to 16
        // for the standard colours.
        EXPECT_EQ(control->count(), 18);
        EXPECT_EQ(control->currentText(), QStringLiteral("По умолчанию"));
    }
    EXPECT_TRUE(form->AutoSortCheckBox->isChecked());
    for (QLabel* example : {form->HiExample, form->NormExample, form->LoExample}) {
        EXPECT_EQ(example->palette().color(QPalette::Window), Mapped(clWindow));
    }
    EXPECT_EQ(form->HiExample->palette().color(QPalette::WindowText), Mapped(clRed));
    EXPECT_EQ(form->NormExample->palette().color(QPalette::WindowText), Mapped(clWindowText));
    EXPECT_EQ(form->LoExample->palette().color(QPalette::WindowText), Mapped(clGray));
    EXPECT_FALSE(QFile::exists(path)) << "opening the dialog writes nothing";
}

TEST_F(UiOptionsForm, LayoutTextsKeyboardAndTabOrder) {
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Параметры Tarvik"));
    EXPECT_EQ(form->size(), QSize(348, 230));
    EXPECT_EQ(form->GroupBox1->title(), QStringLiteral(" При старте... "));
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("Отмена "));
    EXPECT_EQ(form->AutoSortCheckBox->text(), QStringLiteral("Сортировать автоматически "));
    EXPECT_TRUE(form->OKButton->isDefault());
    // Without focus the button takes no part in tabbing, which is why it is missing from the order
    // list below.
    EXPECT_EQ(form->ChooseAutoLoadFile->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->HiColor->toolTip(),
              QStringLiteral("Выберите из списка цвет заметок с высоким приоритетом"));
    EXPECT_EQ(form->Label1->buddy(), form->BkColor);
    EXPECT_EQ(form->Label2->buddy(), form->HiColor);
    EXPECT_EQ(form->Label3->buddy(), form->NormColor);
    EXPECT_EQ(form->Label4->buddy(), form->LoColor);

    // Creation order or explicit tab order in the form decides this sequence, so a control added
    // to the form has to be entered here at its place.
    const std::vector<QWidget*> order = {
        form->OKButton,         form->CancelButton, form->AutoLoadCheckBox,
        form->AutoLoadFileName, form->BkColor,      form->HiColor,
        form->NormColor,        form->LoColor,      form->AutoSortCheckBox};
    QWidget* widget = order.front();
    for (std::size_t i = 1; i < order.size(); ++i) {
        // The focus chain also holds labels, group boxes and inner parts of controls. Stepping
        // first and testing afterwards leaves the current widget, then passes over those that Tab
        // does not stop at.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(widget, order[i]) << "after " << order[i - 1]->metaObject()->className();
    }
}

// A colour picked from the list is written as its value; the next opening shows a built-in
// default as "По умолчанию" and any other standard colour as its swatch.
struct PickCase {
    const char* name;
    // A pointer to member, because the table is built before any form exists. The test applies it
    // to two different forms in turn.
    TColorDropDown* TOptionsForm::*control;
    int item;
    const char* key;
    // The number expected in the file, which is a real colour even when the default item was
    // picked; nextChoosed is what the control holds after reopening.
    TColor written;
    int nextIndex;
    TColor nextChoosed;
};

// GoogleTest finds this by the argument's namespace and prints the case name instead of the bytes
// of the struct.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class UiOptionsFormPick : public UiOptionsForm, public ::testing::WithParamInterface<PickCase> {};

TEST_P(UiOptionsFormPick, PickedColourIsWrittenAndShownNextTime) {
    const PickCase& c = GetParam();
    {
        // The block destroys the first form before the second is opened, so nothing can survive in
        // the widgets and only the file carries the choice over.
        auto form = Open();
        ChooseInList(*((*form).*c.control), c.item);
        form->OKButton->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    // Read as text, so the decimal spelling is checked as well as the value; "missing" would show
    // that the key was not written at all.
    EXPECT_EQ(Ini().ReadString(kSectionColors, c.key, "missing"), std::to_string(c.written));
    // Needed before reopening: the form takes its colours from memory, and OK has put the new one
    // in the file.
    Reload();
    auto form = Open();
    TColorDropDown* control = (*form).*c.control;
    EXPECT_EQ(control->currentIndex(), c.nextIndex);
    EXPECT_EQ(control->ChoosedColor, c.nextChoosed);
}

// Colours are stored with red in the lowest byte, so pure red is 255. Item 5 writes 255, which
// equals the default for high priority, so the next opening selects item 0, not 5. White,
// 16777215, is not the background's default and comes back as item 1. The default item for normal
// priority writes clWindowText as a signed number: 0x80000008 is -2147483640.
INSTANTIATE_TEST_SUITE_P(
    Picks, UiOptionsFormPick,
    ::testing::Values(PickCase{"RedForHighIsItsDefault", &TOptionsForm::HiColor, 5, kKeyHi, 255, 0,
                               DefaultColorMark},
                      PickCase{"GrayForLowIsItsDefault", &TOptionsForm::LoColor, 3, kKeyLo, 8421504,
                               0, DefaultColorMark},
                      PickCase{"WhiteBackground", &TOptionsForm::BkColor, 1, kKeyBk, 16777215, 1,
                               clWhite},
                      PickCase{"DefaultItemWritesTheBuiltInValue", &TOptionsForm::NormColor, 0,
                               kKeyNorm, -2147483640, 0, DefaultColorMark}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST_F(UiOptionsForm, PreviewsFollowEachPickAndDefaultMeansTheBuiltInColour) {
    auto form = Open();
    // The background choice applies to all three examples, while a priority's own choice changes
    // only the text of its label.
    ChooseInList(*form->BkColor, 1);
    ChooseInList(*form->HiColor, 9);
    ChooseInList(*form->NormColor, 0);
    for (QLabel* example : {form->HiExample, form->NormExample, form->LoExample}) {
        EXPECT_EQ(example->palette().color(QPalette::Window), Mapped(clWhite));
    }
    EXPECT_EQ(form->HiExample->palette().color(QPalette::WindowText), Mapped(clBlue));
    EXPECT_EQ(form->NormExample->palette().color(QPalette::WindowText), Mapped(clWindowText));
    // Going back to the default item must undo the white background, not merely leave the last
    // colour in place.
    ChooseInList(*form->BkColor, 0);
    EXPECT_EQ(form->LoExample->palette().color(QPalette::Window), Mapped(clWindow));
}

TEST_F(UiOptionsForm, OffTableColourIsWrittenAndSelectsTheLastItemNextTime) {
    {
        auto form = Open();
        // Armed before the item is picked, because picking item 17 opens a modal dialog and the
        // call does not return until that is answered.
        test::AnswerNext<QColorDialog>([](QColorDialog& dialog) {
            dialog.setCurrentColor(QColor(0x56, 0x34, 0x12));
            dialog.accept();
        });
        ChooseInList(*form->HiColor, 17);
        EXPECT_EQ(form->HiExample->palette().color(QPalette::WindowText), QColor(0x56, 0x34, 0x12));
        form->OKButton->click();
    }
    // Red goes in the low byte: red 0x56, green 0x34 and blue 0x12 give 0x123456, which is
    // 1193046.
    EXPECT_EQ(Ini().ReadInteger(kSectionColors, kKeyHi, 0), 1193046);
    Reload();
    auto form = Open();
    EXPECT_EQ(form->HiColor->currentIndex(), 17);
    EXPECT_EQ(form->HiColor->ChoosedColor, 1193046);
}

TEST_F(UiOptionsForm, StartColoursFromMemoryByTheDefaultStandardOtherRule) {
    current.ColorBk = clWindowText;  // a system colour, not this setting's default
    current.ColorHi = clRed;         // stored explicitly, still the default
    current.ColorNorm = clGray;      // another setting's default is just a standard colour
    current.ColorLo = 1193046;
    auto form = Open();
    // The default is compared first, then the standard colours, and whatever is left lands on item
    // 17. clWindowText is the default of the normal priority but not of the background, so here it
    // counts as another colour and keeps its value.
    EXPECT_EQ(form->BkColor->currentIndex(), 17);
    EXPECT_EQ(form->BkColor->ChoosedColor, clWindowText);
    EXPECT_EQ(form->HiColor->currentIndex(), 0);
    // A stored value equal to the default becomes the marker, so choosing red by hand and choosing
    // the default cannot be told apart after reopening.
    EXPECT_EQ(form->HiColor->ChoosedColor, DefaultColorMark);
    EXPECT_EQ(form->NormColor->currentIndex(), 3);
    EXPECT_EQ(form->NormColor->ChoosedColor, clGray);
    EXPECT_EQ(form->LoColor->currentIndex(), 17);
    EXPECT_EQ(form->LoExample->palette().color(QPalette::WindowText), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(form->HiExample->palette().color(QPalette::Window), Mapped(clWindowText));
}

TEST_F(UiOptionsForm, StartupKeysComeFromTheFile) {
    // Written before Open(), since the form reads these two keys when it is built. AutoSort is set
    // in memory instead, because the check box follows that.
    IniFile ini = Ini();
    // 2 must leave the box clear, so the form may not treat just any non-zero number as on.
    ini.WriteInteger(kSectionStartup, kKeyLoadFileAtStartup, 2);
    ini.WriteString(kSectionStartup, kKeyLoadFileName, "/home/u/мои заметки.txt");
    current.AutoSort = false;
    auto form = Open();
    EXPECT_FALSE(form->AutoLoadCheckBox->isChecked());
    EXPECT_FALSE(form->AutoLoadFileName->isEnabled());
    EXPECT_FALSE(form->ChooseAutoLoadFile->isEnabled());
    EXPECT_EQ(form->AutoLoadFileName->text(), QStringLiteral("/home/u/мои заметки.txt"));
    EXPECT_FALSE(form->AutoSortCheckBox->isChecked());
    form->AutoLoadCheckBox->click();
    EXPECT_TRUE(form->AutoLoadFileName->isEnabled());
    EXPECT_TRUE(form->ChooseAutoLoadFile->isEnabled());
}

// The tooltip as the user reads it.
QString ShownTip(const QWidget* widget) {
    // The tooltip is rendered as HTML, so a name with its markup escaped comes back as the plain
    // characters the user typed, while an unescaped one would lose its tags and fail the
    // comparison.
    QTextDocument shown;
    shown.setHtml(widget->toolTip());
    return widget->toolTip().isEmpty() ? QString() : shown.toPlainText();
}

// A relative start-up name is the current folder's; the field's tooltip names the very file, as
// the name stands now and after each edit.
TEST_F(UiOptionsForm, StartupFieldTooltipShowsTheFullPathTheNameResolvesTo) {
    QTemporaryDir work;
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    const QString savedFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // Asked again instead of using work.path(): the system may report the folder under another
    // spelling when a link lies on the way.
    const QString here = QDir::currentPath();
    auto form = Open();
    EXPECT_EQ(ShownTip(form->AutoLoadFileName), here + QStringLiteral("/Tarvik.txt"));
    // An absolute name is shown unchanged and a relative one gets the current folder in front. The
    // ".." is kept, because shortening it as text can name a different file when links are
    // involved.
    const struct {
        const char* name;
        QString text;
        QString tip;
    } cases[] = {
        {"full path", QStringLiteral("/srv/notes/a.txt"), QStringLiteral("/srv/notes/a.txt")},
        {"in a subfolder", QStringLiteral("sub/b.txt"), here + QStringLiteral("/sub/b.txt")},
        {"up a folder, as the system takes it", QStringLiteral("../c.txt"),
         here + QStringLiteral("/../c.txt")},
        {"markup stays text", QStringLiteral("<b>x</b> &amp;.txt"),
         here + QStringLiteral("/<b>x</b> &amp;.txt")},
        {"no name, no tooltip", QString(), QString()},
    };
    for (const auto& c : cases) {
        form->AutoLoadFileName->setText(c.text);
        EXPECT_EQ(ShownTip(form->AutoLoadFileName), c.tip) << c.name;
    }
    // Done before work is destroyed, so the process does not stand in a folder that is being
    // deleted.
    QDir::setCurrent(savedFolder);
}

TEST_F(UiOptionsForm, OkOnANewFileWritesTheSevenKeysInOrder) {
    current.AutoSort = false;
    auto form = Open();
    form->OKButton->click();
    QStringList lines;
    // Blank lines, line ends and spaces are dropped before comparing, so the test fixes the order
    // of sections and keys and their values but not the spacing of the file. The colours must
    // appear as real numbers although nothing was picked.
    for (const QString& line : QString::fromUtf8(FileBytes(path)).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed().remove(QLatin1Char(' '));
    }
    EXPECT_EQ(lines.join(QLatin1Char(' ')),
              QStringLiteral("[Startup] LoadFileAtStartup=1 LoadFileName=Tarvik.txt [Colors] "
                             "Bk=-2147483643 Hi=255 Norm=-2147483640 Lo=8421504 [Sort] Auto=0"));
}

TEST_F(UiOptionsForm, UncheckedStartupStillWritesTheFieldText) {
    auto form = Open();
    form->AutoLoadCheckBox->click();
    form->AutoLoadFileName->setText(QStringLiteral("другой.txt"));
    form->OKButton->click();
    // The fallback 7 is a value the form does not write, so a missing key cannot pass for 0.
    EXPECT_EQ(Ini().ReadInteger(kSectionStartup, kKeyLoadFileAtStartup, 7), 0);
    EXPECT_EQ(Ini().ReadString(kSectionStartup, kKeyLoadFileName, ""), "другой.txt");
}

// The start-up name goes back byte for byte while the field still shows it; an edited name is
// written in the locale's encoding (UTF-8).
TEST_F(UiOptionsForm, StartupNameKeepsItsBytesUntilEdited) {
    // Each byte that is not valid UTF-8 shows in the field as the replacement character, EF BF BD
    // in UTF-8. Three such bytes before ".txt" therefore become nine once edited. The field text
    // alone cannot give back the old bytes, so an untouched name has to be written from the stored
    // ones.
    const struct {
        const char* name;
        std::string stored;
        std::string edited;  // after "2" is typed at the end of the field
    } rows[] = {
        {"invalid UTF-8", "/tmp/\xFF\xFEn.txt", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBDn.txt2"},
        {"Windows-1251", "\xEC\xEE\xE8.txt", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt2"},
        {"UTF-8", "мои.txt", "мои.txt2"},
    };
    for (const auto& row : rows) {
        for (const bool edit : {false, true}) {
            // All rounds share one file, so the name is stored anew before each opening; otherwise
            // a round would start from the previous result.
            Ini().WriteString(kSectionStartup, kKeyLoadFileName, row.stored);
            auto form = Open();
            if (edit) {
                // Moves the cursor to the end and, with false, selects nothing; insert() would
                // replace a selection.
                form->AutoLoadFileName->end(false);
                form->AutoLoadFileName->insert(QStringLiteral("2"));
            }
            form->OKButton->click();
            EXPECT_EQ(Ini().ReadString(kSectionStartup, kKeyLoadFileName, ""),
                      edit ? row.edited : row.stored)
                << row.name << (edit ? ", edited" : ", unchanged");
        }
    }
}

// The file button shows the Open command's dialog afresh: it starts at the name last chosen by
// either, its choice becomes the next starting name, and a cancel changes nothing.
TEST_F(UiOptionsForm, FileButtonShowsTheOpenDialogAndSharesItsName) {
    const QString earlier = dir.filePath(QStringLiteral("earlier.txt"));
    const QString chosen = dir.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement, so both names exist before the dialog is shown.
    QFile(earlier).open(QIODevice::WriteOnly);
    QFile(chosen).open(QIODevice::WriteOnly);
    fileDialogs.openName = earlier;
    auto form = Open();
    QFileDialog* seen = nullptr;
    QStringList startedWith;
    test::AnswerNext<QFileDialog>([&](QFileDialog& dialog) {
        seen = &dialog;
        // Taken before selectFile() below replaces the selection.
        startedWith = dialog.selectedFiles();
        dialog.selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the file
        // dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    form->ChooseAutoLoadFile->click();
    // Only tells whether the dialog appeared. The pointer must not be followed here, as the dialog
    // has already been released.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(startedWith, QStringList{earlier});
    EXPECT_EQ(form->AutoLoadFileName->text(), chosen);
    EXPECT_EQ(fileDialogs.openName, chosen);
    EXPECT_EQ(fileDialogs.folder, dir.path());
    EXPECT_TRUE(form->findChildren<QFileDialog*>().isEmpty()) << "the dialog is released";

    // The field now differs from the remembered name, so the second dialog shows which one it
    // starts from: the remembered name, not the field.
    form->AutoLoadFileName->setText(QStringLiteral("kept.txt"));
    bool asked = false;
    test::AnswerNext<QFileDialog>([&](QFileDialog& dialog) {
        asked = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть список"));
        EXPECT_EQ(dialog.selectedFiles(), QStringList{chosen});
        dialog.reject();
    });
    form->ChooseAutoLoadFile->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(form->AutoLoadFileName->text(), QStringLiteral("kept.txt"));
    EXPECT_EQ(fileDialogs.openName, chosen);
}

// Every way out but OK leaves the file byte for byte as it was.
struct CancelCase {
    const char* name;
    // Receives a form that is already shown and must close it before returning, because the checks
    // follow at once.
    std::function<void(TOptionsForm&)> close;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class UiOptionsFormCancel : public UiOptionsForm,
                            public ::testing::WithParamInterface<CancelCase> {};

TEST_P(UiOptionsFormCancel, WritesNothing) {
    // The comment line, the spaces around "=", the CRLF ends and the $FF spelling make a rewrite
    // visible even if it kept the same values.
    const QByteArray before = "; mine\r\n[Sort]\r\nAuto = 0\r\n[Colors]\r\nBk=$FF\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    auto form = Open();
    // Changes the start-up, colour and sorting settings alike, so a write of any of these groups
    // would alter the file.
    form->AutoLoadCheckBox->click();
    form->AutoLoadFileName->setText(QStringLiteral("x.txt"));
    ChooseInList(*form->BkColor, 4);
    ChooseInList(*form->LoColor, 6);
    form->AutoSortCheckBox->click();
    GetParam().close(*form);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Rejected is also the result of a dialog that has not been closed yet, so this check is what
    // proves that it closed.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UiOptionsFormCancel,
    ::testing::Values(CancelCase{"CancelButton", [](TOptionsForm& f) { f.CancelButton->click(); }},
                      CancelCase{"EscKey",
                                 [](TOptionsForm& f) {
                                     // Sent straight to the form, so the case does not depend on
                                     // which widget has the focus or whether the window is active.
                                     // sendEvent() does not take ownership, so the event may live
                                     // on the stack.
                                     QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape,
                                                   Qt::NoModifier);
                                     QApplication::sendEvent(&f, &esc);
                                 }},
                      CancelCase{"CloseBox", [](TOptionsForm& f) { f.close(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// The reported text and the dialog's result; the error box is answered as a user would.
struct FailedOk {
    QString report;
    // -1 is neither Rejected (0) nor Accepted (1), so a result that was never filled in matches no
    // expectation.
    int result = -1;
};

// Set in the unprivileged copy that confirms the dialog on a read-only file.
constexpr const char* kChildIniVariable = "TARVIK_TEST_READ_ONLY_INI";

// Stands apart from the fixture because the unprivileged copy, which runs no tests, calls it too.
// If no error box appears, report stays empty and the callers' comparison of its beginning fails.
FailedOk OkOnUnwritableFile(const std::string& settingsPath, FileDialogMemory& fileDialogs) {
    FailedOk outcome;
    Settings current;
    TOptionsForm form(nullptr, current, IniFile(settingsPath), fileDialogs);
    form.show();
    // Armed before the click, which does not return while the box is open. The text is copied out
    // because the box does not outlive the click.
    test::AnswerNext<QMessageBox>([&outcome](QMessageBox& box) {
        outcome.report = box.text();
        box.accept();
    });
    form.OKButton->click();
    outcome.result = form.result();
    return outcome;
}

// The unprivileged copy of this program that the read-only case starts: it answers by its exit
// code and runs no tests.
std::optional<int> ConfirmOnReadOnlyFileInCopy() {
    const QByteArray ini = qgetenv(kChildIniVariable);
    // An unset variable also reads as empty. The empty optional means this is the ordinary run and
    // the tests should go ahead.
    if (ini.isEmpty()) {
        return std::nullopt;
    }
    FileDialogMemory fileDialogs;
    const FailedOk outcome = OkOnUnwritableFile(ini.toStdString(), fileDialogs);
    const bool reported = outcome.report.startsWith(QStringLiteral("Unable to write to ") +
                                                    QString::fromLocal8Bit(ini));
    // The exit code is all the parent learns: 0 only if the message named the file and the dialog
    // still closed with OK.
    return reported && outcome.result == QDialog::Accepted ? 0 : 1;
}

// An object at namespace scope is constructed before main() starts, so the check for the copy is
// handed over before any test can run.
const test::QtTestMainSteps kSteps(nullptr, ConfirmOnReadOnlyFileInCopy);

TEST_F(UiOptionsForm, FailedWriteIsReportedAndTheDialogStillClosesWithOk) {
    // A folder where the file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tarvik.ini")));
    const FailedOk outcome = OkOnUnwritableFile(path.toStdString(), fileDialogs);
    EXPECT_TRUE(outcome.report.startsWith(QStringLiteral("Unable to write to ") + path))
        << outcome.report.toStdString();
    // A failed write does not keep the dialog open: the user is told, and the result is still that
    // of OK.
    EXPECT_EQ(outcome.result, QDialog::Accepted);
}

TEST_F(UiOptionsForm, ReadOnlySettingsFileIsReportedAndLeftAsItWas) {
    const QByteArray before = "[Colors]\r\nHi=128\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    ASSERT_TRUE(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // QTemporaryDir makes a folder that only its owner can enter. Others get the right to list and
    // enter it, so the switched user can reach the settings file and the program, but no right to
    // write in it.
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::ExeOther));
    // As root the file would be written anyway: the refusal is checked as an ordinary user, in a
    // fresh copy of this program (a fork of a process that runs Qt threads may not use Qt). The
    // copy lies in the temporary folder, which that user can reach wherever the build tree is.
    const QString program = dir.filePath(QStringLiteral("UiOptionsFormTest"));
    // On Linux this link leads to the running program itself, whatever its path or name.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/proc/self/exe"), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QByteArray programPath = program.toLocal8Bit();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid() the process no longer has the right to
        // change it. A run that is not root keeps its own user. _exit() leaves without running the
        // exit handlers or flushing the output buffers inherited from the parent.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // Set after the fork, so only the copy sees it and the parent's own environment stays as
        // it was. execl() passes the environment on.
        setenv(kChildIniVariable, path.toLocal8Bit().constData(), 1);
        execl(programPath.constData(), "UiOptionsFormTest", static_cast<char*>(nullptr));
        // Reached only if execl() failed, since on success it does not return.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A copy killed by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: not reported or not accepted, 3: could not drop root, 4: could not start";
    EXPECT_EQ(FileBytes(path), before);
    Reload();
    // The dialog offered other colour values, so 128 can only come from the untouched file.
    EXPECT_EQ(current.ColorHi, 128) << "memory keeps what the file holds";
}

// Automatic sorting switched on is read back after OK (the document then sorts its list: the
// main window's options tests).
TEST_F(UiOptionsForm, SwitchingAutomaticSortingOnIsReadBackAfterOk) {
    // Starts from off, so the click below turns sorting on and the value read back differs from
    // the one in memory.
    current.AutoSort = false;
    auto form = Open();
    form->AutoSortCheckBox->click();
    form->OKButton->click();
    // The fallback 7 keeps a missing key from passing for 1.
    EXPECT_EQ(Ini().ReadInteger(kSectionSort, kKeyAuto, 7), 1);
    LoadSettings(current, Ini());
    EXPECT_TRUE(current.AutoSort);
}

}  // namespace
