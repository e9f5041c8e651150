/*
 * Puts texts far longer than a line edit's default limit of 32767 characters through the editor,
 * the options, loading, drawing and the status lines, and checks that no byte is lost on the way.
 * LongText supplies the bytes, and UiHugeNote starts a window on a file with one note of eight
 * million. The windows' timers are stopped, so a test calls Timer1Timer itself after selecting a
 * row, to bring the commands and status lines up to date. Dialog answers are armed before the
 * command that opens the dialog, since it returns only once the dialog is closed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <vector>
#include "settings/Settings.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikMainForm.h"
#include "ui/TarvikOptionsForm.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

// `length` bytes running through every code-page byte from the blank up, so a cut or a changed
// byte anywhere shows.
std::string LongText(std::size_t length, unsigned char first = 0x20) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        // Cycles through the 224 values 0x20 to 0xFF and so never yields a line break. With first
        // 0x80, index 127 gives 0xFF and index 128 wraps round to 0x20. The start has to be 0x20
        // or more, or the unsigned sum wraps below zero.
        text[i] = static_cast<char>(0x20 + (first - 0x20 + i) % 0xE0);
    }
    return text;
}

// Presses OK in the next modal dialog once it shows, and records that it did.
void ConfirmNextDialog(bool& confirmed) {
    test::AnswerNext<TfrmAddNote>([&confirmed](TfrmAddNote& editor) {
        confirmed = true;
        editor.BitBtn1->click();
    });
}

TEST(UiLongTexts, EditConfirmedUnchangedKeepsEveryByteOfLongFields) {
    TempSettings settings(kIni);
    TfrmTarvikMain window(settings.Path());
    window.Timer1->stop();
    const std::string note = LongText(100'000);
    // Each field starts at a different byte, so fields swapped with one another would show too.
    const std::string comment = LongText(100'000, 0x80);
    const std::string url = LongText(40'000, 0x41);
    window.Notes()->AddNote(note, comment, url, npLow, true);
    window.show();
    window.NotesBox->SelectRow(0);
    // The edit action has to be enabled for the new selection; triggering a disabled action does
    // nothing.
    window.Doc()->Timer1Timer();

    bool confirmed = false;
    ConfirmNextDialog(confirmed);
    window.acEdit->trigger();
    ASSERT_TRUE(confirmed);
    const NoteView edited = window.Notes()->Item(0);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 100,000 bytes of text.
    EXPECT_TRUE(edited.Note == note) << edited.Note.size();
    EXPECT_TRUE(edited.Comment == comment) << edited.Comment.size();
    EXPECT_TRUE(edited.URL == url) << edited.URL.size();
    EXPECT_EQ(edited.Priority, npLow);
}

TEST(UiLongTexts, TypingGoesOnPastQtsDefaultLimit) {
    TfrmAddNote dialog;
    TempSettings settings("");
    Settings current;
    FileDialogMemory fileDialogs;
    TOptionsForm options(nullptr, current, IniFile(settings.Path()), fileDialogs);
    for (QLineEdit* field :
         {dialog.edNote, dialog.edComment, dialog.URLEdit, options.AutoLoadFileName}) {
        field->setText(QString(40'000, u'a'));
        field->end(false);
        // Inserting at the cursor obeys the field's maximum length as typing does, so the two
        // letters would be dropped if the limit were 40,000 or less.
        field->insert(QStringLiteral("bc"));
        EXPECT_EQ(field->text().size(), 40'002);
    }
}

TEST(UiLongTexts, OptionsWriteALongStartupNameWhole) {
    TempSettings settings("");
    Settings current;
    FileDialogMemory fileDialogs;
    TOptionsForm options(nullptr, current, IniFile(settings.Path()), fileDialogs);
    const std::string name = "/tmp/" + std::string(100'000, 'n') + ".txt";
    options.AutoLoadFileName->setText(QString::fromStdString(name));
    options.OKButton->click();
    // The file holds the whole name (reading it back is limited to 2047 bytes, as the settings
    // always were).
    QFile file(QString::fromStdString(settings.Path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QByteArray entry = QByteArray::fromStdString("LoadFileName=" + name);
    // Searched for in the raw bytes, key and value together. The byte after the entry has to be a
    // line end, which shows that nothing was appended to the name; at the end of the file mid()
    // would be empty and fail the check.
    const qsizetype at = written.indexOf(entry);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(written.mid(at + entry.size(), 1) == "\r" ||
                written.mid(at + entry.size(), 1) == "\n");
}

// A note of several megabytes, loaded at start and drawn in red.
class UiHugeNote : public testing::Test {
protected:
    void SetUp() override {
        note = LongText(kHuge, 'A');
        // "[" and "|" make up the field separator "[||]", so they are taken out to keep the loaded
        // note in one field and byte for byte equal to this string.
        std::replace_if(
            note.begin(), note.end(), [](char c) { return c == '[' || c == '|'; }, 'x');
        const std::string file = settings.WriteFile("huge.txt", note + "[||]c[||]u[||]0\r\n");
        settings.WriteFile("tarvik.ini", "[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=" +
                                             file + "\r\n[Sort]\r\nAuto=0\r\n");
        // Made last, when the settings file and the notes file it names are both in place, because
        // the note is loaded at start.
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();
        window->show();
        box = window->NotesBox;
    }

    // Columns of the first row holding red text pixels.
    std::vector<int> RedColumns() {
        const QImage image = box->viewport()->grab().toImage();
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < box->RowHeight(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // The bounds let in the paler edge pixels of smoothed red glyphs but keep out a
                // white background, whose green and blue are high.
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                    columns.push_back(x);
                    // One red pixel is enough for a column, so columns come out once each and in
                    // rising order: front() is the leftmost and back() the rightmost.
                    break;
                }
            }
        }
        return columns;
    }

    static constexpr std::size_t kHuge = 8'000'000;
    // Declared before the window, so the temporary files are removed after the window is
    // destroyed.
    TempSettings settings{""};
    std::string note;
    std::unique_ptr<TfrmTarvikMain> window;
    TDropListBox* box = nullptr;
};

TEST_F(UiHugeNote, LoadsWholeAndGetsTheRangeFromItsCharacterWidths) {
    ASSERT_EQ(window->Notes()->Count(), 1);
    EXPECT_TRUE(window->Notes()->Item(0).Note == note);
    // Qt would lay the whole text out to measure it; its characters' widths add up to the same.
    const QFontMetricsF metrics(box->font());
    // One width for each byte value, so eight million characters cost 256 measurements and a sum.
    std::array<qreal, 256> width{};
    for (int byte = 0; byte < 256; ++byte) {
        width[byte] = metrics.horizontalAdvance(FromNoteBytes(std::string(1, char(byte))));
    }
    qreal expected = 4;
    for (const char c : note) {
        // Bytes from 0x80 up are negative where char is signed and would index before the table
        // without the cast.
        expected += width[static_cast<unsigned char>(c)];
    }
    EXPECT_NEAR(box->HorizontalExtent(), expected, expected * 1e-3);
}

TEST_F(UiHugeNote, DrawsTheVisiblePartAtEitherEnd) {
    // Red from the left margin to near the right edge shows that the visible part was filled,
    // although the text runs far beyond it.
    const std::vector<int> start = RedColumns();
    ASSERT_FALSE(start.empty());
    EXPECT_LE(start.front(), 4);
    EXPECT_GE(start.back(), box->viewport()->width() - 10);

    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
    // In a viewport 400 pixels wide, columns 398 and 399 are the margin, so the last red column is
    // expected near 397.
    const std::vector<int> end = RedColumns();
    ASSERT_FALSE(end.empty());
    EXPECT_LE(end.front(), 10);
    // The text ends where the range puts it: 2 pixels of margin before the right edge, give or
    // take a glyph's overhang and the rounding of the widths.
    EXPECT_NEAR(end.back(), box->viewport()->width() - 3, 6);
}

TEST_F(UiHugeNote, StatusLinesShowTheStartOfHugeTextsAndKeepThemWhole) {
    TNote huge = window->Notes()->Item(0).ToNote();
    huge.Comment = note;
    huge.URL = note;
    window->Notes()->Replace(0, huge);
    window->NotesBox->SelectRow(0);
    window->Doc()->Timer1Timer();
    EXPECT_TRUE(window->CommentStatus() == note);
    EXPECT_TRUE(window->UrlStatus() == note);
    // The labels get only a beginning of the text, between 1000 and 9999 characters, while
    // CommentStatus and UrlStatus above still return all of it.
    for (QStatusBar* strip : {window->CommentSTB, window->UrlSTB}) {
        const QString shown = strip->findChild<QLabel*>()->text();
        EXPECT_GE(shown.size(), 1000);
        EXPECT_LT(shown.size(), 10'000);
        EXPECT_TRUE(FromNoteBytes(note).startsWith(shown));
    }
}

TEST_F(UiHugeNote, EditorOpensOnHugeFieldsAndHandsThemBackWhole) {
    TNote huge = window->Notes()->Item(0).ToNote();
    huge.Comment = note;
    window->Notes()->Replace(0, huge);
    window->NotesBox->SelectRow(0);
    window->Doc()->Timer1Timer();
    bool seen = false;
    // A field shows each control character (DEL, U+0098) as a space.
    QString shown = FromNoteBytes(note);
    // The same replacement is made here so that the field's text can be compared with the start of
    // the note.
    for (QChar& c : shown) {
        c = c.category() == QChar::Other_Control ? QChar(u' ') : c;
    }
    test::AnswerNext<TfrmAddNote>([&seen, &shown](TfrmAddNote& editor) {
        seen = true;
        for (QLineEdit* field : {editor.edNote, editor.edComment}) {
            // The field holds no more than a start of the text, so typing into it could not give a
            // whole note; the short URL stays open to editing.
            EXPECT_TRUE(field->isReadOnly());
            EXPECT_TRUE(shown.startsWith(field->text()));
            EXPECT_GE(field->text().size(), 1000);
        }
        EXPECT_FALSE(editor.URLEdit->isReadOnly());
        editor.URLEdit->setText(QStringLiteral("changed"));
        editor.PriorityChooser->setCurrentIndex(2);
        editor.BitBtn1->click();
    });
    window->acEdit->trigger();
    ASSERT_TRUE(seen);
    const NoteView edited = window->Notes()->Item(0);
    // The note keeps its control characters although the field showed them as spaces, so the
    // result has to come from the stored bytes and not from the field.
    EXPECT_TRUE(edited.Note == note);
    EXPECT_TRUE(edited.Comment == note);
    EXPECT_EQ(edited.URL, "changed");
    EXPECT_EQ(edited.Priority, npLow);
}

}  // namespace
}  // namespace tarvik::ui
