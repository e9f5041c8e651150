// What the user types is what the file keeps: the note fields' rules in the real editor, the
// question whether a list becomes UTF-8 in the real window, and UTF-8 notes read back as typed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikMainForm.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

using tarvik::test::AnswerNextMessageBox;
using tarvik::test::ReadBytes;
using tarvik::test::SeenBox;
using tarvik::test::TempSettings;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

void Paste(QLineEdit* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->paste();
}

// CR and LF, alone or together, and every other control character become spaces as they enter
// a field, typed or pasted; the bytes taken are those of the one line the field shows.
TEST(UiEncodingEditor, LineBreaksAndControlsEnterAFieldAsSpaces) {
    struct Row {
        const char* name;
        QString pasted;
        QString shown;
        std::string bytes;
    } rows[] = {
        {"CR LF", U("Купить\r\nхлеб"), U("Купить  хлеб"),
         "\xCA\xF3\xEF\xE8\xF2\xFC  \xF5\xEB\xE5\xE1"},
        {"LF", U("a\nb"), U("a b"), "a b"},
        {"CR", U("a\rb"), U("a b"), "a b"},
        {"tab, Ctrl+Z and NUL", U("a\tb") + QChar(26) + QChar(0) + U("c"), U("a b  c"), "a b  c"},
        {"next line and DEL", U("a") + QChar(0x85) + U("b") + QChar(0x7F), U("a b "), "a b "},
    };
    for (const auto& r : rows) {
        QtNoteEditor editor(nullptr);
        TfrmAddNote& dialog = editor.Dialog();
        for (QLineEdit* field : {dialog.edNote, dialog.edComment, dialog.URLEdit}) {
            Paste(field, r.pasted);
            EXPECT_EQ(field->text(), r.shown) << r.name;
        }
        EXPECT_EQ(editor.NoteText(), r.bytes) << r.name;
        EXPECT_EQ(editor.CommentText(), r.bytes) << r.name;
        EXPECT_EQ(editor.UrlText(), r.bytes) << r.name;
        QLineEdit typed;
        typed.setValidator(dialog.edNote->validator());
        QTest::keyClicks(&typed, QStringLiteral("x"));
        typed.insert(r.pasted);
        EXPECT_EQ(typed.text(), U("x") + r.shown) << r.name << ", typed";
    }
}

// A field the user leaves alone hands back the very bytes it was given, even those it shows
// otherwise (a line break, an LF from another tool, a byte the code page leaves unused).
TEST(UiEncodingEditor, FieldsLeftAloneKeepTheirBytes) {
    struct Row {
        const char* name;
        TextEncoding encoding;
        std::string given;
    } rows[] = {
        {"Windows-1251 with line breaks", TextEncoding::Windows1251, "a\nb\r\x98\xFF"},
        {"UTF-8 with an invalid byte", TextEncoding::Utf8, "日本\n\xFF"},
    };
    for (const auto& r : rows) {
        QtNoteEditor editor(nullptr);
        editor.SetEncoding(r.encoding);
        editor.SetNoteText(r.given);
        editor.SetCommentText(r.given);
        EXPECT_FALSE(editor.Dialog().edNote->text().contains(u'\n')) << r.name;
        EXPECT_EQ(editor.NoteText(), r.given) << r.name;
        editor.Dialog().edComment->insert(QStringLiteral("!"));
        EXPECT_NE(editor.CommentText(), r.given) << r.name;
        EXPECT_TRUE(editor.FitsEncoding(r.encoding)) << r.name;
    }
}

TEST(UiEncodingEditor, CharactersBeyondWindows1251NeedUtf8) {
    QtNoteEditor editor(nullptr);
    editor.SetNoteText("\xA8\xEB\xEA\xE0");  // Ёлка
    editor.Dialog().edComment->insert(U("café ✓ 日本 😀"));
    EXPECT_FALSE(editor.FitsEncoding(TextEncoding::Windows1251));
    EXPECT_TRUE(editor.FitsEncoding(TextEncoding::Utf8));
    EXPECT_EQ(editor.CommentText(), "caf? ? ?? ?");
    // Taking the list to UTF-8 takes the field left alone with it.
    editor.SetEncoding(TextEncoding::Utf8);
    EXPECT_EQ(editor.NoteText(), "Ёлка");
    EXPECT_EQ(editor.CommentText(), "café ✓ 日本 😀");
}

// OK with "[||]" in a field shows a warning naming the field; the editor stays open with every
// text as it was, and takes OK once the field is mended.
TEST(UiEncodingEditor, DelimiterInAFieldIsRefusedByName) {
    struct Row {
        const char* name;
        QLineEdit* TfrmAddNote::*field;
        const char* warning;
    } rows[] = {
        {"note", &TfrmAddNote::edNote, "Поле «Заметка» не может содержать [||]"},
        {"comment", &TfrmAddNote::edComment, "Поле «Комментарий» не может содержать [||]"},
        {"link", &TfrmAddNote::URLEdit, "Поле «URL» не может содержать [||]"},
    };
    for (const auto& r : rows) {
        QtNoteEditor editor(nullptr);
        TfrmAddNote& dialog = editor.Dialog();
        dialog.edNote->setText(U("Купить "));
        QLineEdit* field = dialog.*r.field;
        Paste(field, U("хлеб [||] молоко"));
        const QString before = field->text();
        dialog.show();
        SeenBox seen;
        AnswerNextMessageBox(seen, QMessageBox::Ok);
        dialog.BitBtn1->click();
        EXPECT_TRUE(seen.shown) << r.name;
        EXPECT_EQ(seen.text, U(r.warning)) << r.name;
        EXPECT_EQ(seen.icon, QMessageBox::Warning) << r.name;
        EXPECT_TRUE(dialog.isVisible()) << r.name;
        EXPECT_EQ(dialog.result(), 0) << r.name;
        EXPECT_EQ(field->text(), before) << r.name;
        EXPECT_EQ(dialog.focusWidget(), field) << r.name;

        field->setText(U("хлеб, молоко"));
        dialog.BitBtn1->click();
        EXPECT_FALSE(dialog.isVisible()) << r.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << r.name;
    }
}

// The real window over a Windows-1251 list: a note with characters the code page lacks, typed
// in the real editor, brings the question; each answer leaves its own file.
class UiEncodingWindow : public testing::Test {
protected:
    void SetUp() override {
        file = settings.WriteFile("list.txt", "\xCA\xF3\xEF\xE8\xF2\xFC[||][||][||]1\r\n");
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();
        window->show();
    }

    // Adds "café ✓ 日本 😀" with its link through the editor and answers the question.
    SeenBox AddAndAnswer(QMessageBox::StandardButton answer) {
        SeenBox seen;
        test::AnswerNext<TfrmAddNote>([&seen, answer](TfrmAddNote& editor) {
            Paste(editor.edNote, U("café ✓ 日本 😀"));
            Paste(editor.URLEdit, U("https://example.org/café/日本"));
            AnswerNextMessageBox(seen, answer);
            editor.BitBtn1->click();
        });
        window->acAdd->trigger();
        return seen;
    }

    QString StatusText(QStatusBar* strip) const { return strip->findChild<QLabel*>()->text(); }

    TempSettings settings{"[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n"};
    std::string file;
    std::unique_ptr<TfrmTarvikMain> window;
};

TEST_F(UiEncodingWindow, YesMakesTheListUtf8) {
    window->Doc()->LoadNotes(file);
    const SeenBox seen = AddAndAnswer(QMessageBox::Yes);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, U("Список содержит символы, которых нет в кодировке Windows-1251. "
                           "Сохранять его в UTF-8?"));
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(window->windowTitle().endsWith(U(" (*)")));

    window->NotesBox->SelectRow(1);
    window->Doc()->Timer1Timer();
    EXPECT_EQ(window->NotesBox->model()->index(1, 0).data().toString(), U("café ✓ 日本 😀"));
    EXPECT_EQ(window->NotesBox->model()->index(0, 0).data().toString(), U("Купить"));
    EXPECT_EQ(StatusText(window->UrlSTB), U("https://example.org/café/日本"));
    window->acCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), U("café ✓ 日本 😀"));

    window->Doc()->btnSaveClick();
    EXPECT_EQ(ReadBytes(file),
              "Купить[||][||][||]1\r\n"
              "café ✓ 日本 😀[||][||]https://example.org/café/日本[||]1\r\n");
    window->Doc()->btnNewClick();
    window->Doc()->LoadNotes(file);
    EXPECT_EQ(window->NotesBox->model()->index(1, 0).data().toString(), U("café ✓ 日本 😀"));
}

TEST_F(UiEncodingWindow, NoKeepsWindows1251WithQuestionMarks) {
    window->Doc()->LoadNotes(file);
    const SeenBox seen = AddAndAnswer(QMessageBox::No);
    ASSERT_TRUE(seen.shown);
    window->Doc()->btnSaveClick();
    EXPECT_EQ(ReadBytes(file),
              "\xCA\xF3\xEF\xE8\xF2\xFC[||][||][||]1\r\n"
              "caf? ? ?? ?[||][||]https://example.org/caf?/??[||]1\r\n");
}

// A UTF-8 list's rows, cut for Qt at 4,096 bytes, end at a whole character.
TEST_F(UiEncodingWindow, LongUtf8RowsAreCutBetweenCharacters) {
    std::string longNote;
    while (longNote.size() < 5000) {
        longNote += "日本";
    }
    const std::string utf8 = settings.WriteFile("utf8.txt", longNote + "[||][||][||]1\r\n");
    window->Doc()->LoadNotes(utf8);
    const QString shown = window->NotesBox->model()->index(0, 0).data().toString();
    EXPECT_EQ(shown, QString::fromUtf8(longNote.substr(0, 4095)));
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
}

}  // namespace
}  // namespace tarvik::ui
