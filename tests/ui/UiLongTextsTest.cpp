#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>

#include "settings/Settings.h"
#include "tests/ui/UiTestMain.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikMainForm.h"
#include "ui/TarvikOptionsForm.h"

namespace tarvik::ui {
namespace {

using testing_support::TempSettings;

constexpr const char* kIni = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";

// `length` bytes running through every code-page byte from the blank up, so a cut or a changed
// byte anywhere shows.
std::string LongText(std::size_t length, unsigned char first = 0x20) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(0x20 + (first - 0x20 + i) % 0xE0);
    }
    return text;
}

// Presses OK in the next modal dialog once it shows, and records that it did.
void ConfirmNextDialog(bool& confirmed) {
    QTimer::singleShot(0, [&confirmed] {
        if (auto* editor = qobject_cast<TfrmAddNote*>(QApplication::activeModalWidget())) {
            confirmed = true;
            editor->BitBtn1->click();
        }
    });
}

TEST(UiLongTexts, EditConfirmedUnchangedKeepsEveryByteOfLongFields) {
    TempSettings settings(kIni);
    TfrmTarvikMain window(settings.Path());
    window.Timer1->stop();
    const std::string note = LongText(100'000);
    const std::string comment = LongText(100'000, 0x80);
    const std::string url = LongText(40'000, 0x41);
    window.Notes()->AddNote(note, comment, url, npLow, true);
    window.show();
    window.NotesBox->SelectRow(0);
    window.Doc()->Timer1Timer();

    bool confirmed = false;
    ConfirmNextDialog(confirmed);
    window.acEdit->trigger();
    ASSERT_TRUE(confirmed);
    const TNote& edited = window.Notes()->Item(0);
    EXPECT_TRUE(edited.Note == note) << edited.Note.size();
    EXPECT_TRUE(edited.Comment == comment) << edited.Comment.size();
    EXPECT_TRUE(edited.URL == url) << edited.URL.size();
    EXPECT_EQ(edited.Priority, npLow);
}

TEST(UiLongTexts, TypingGoesOnPastQtsDefaultLimit) {
    TfrmAddNote dialog;
    TempSettings settings("");
    Settings current;
    QFileDialog dlgOpen;
    TOptionsForm options(nullptr, current, settings.Path(), dlgOpen);
    for (QLineEdit* field :
         {dialog.edNote, dialog.edComment, dialog.URLEdit, options.AutoLoadFileName}) {
        field->setText(QString(40'000, u'a'));
        field->end(false);
        field->insert(QStringLiteral("bc"));
        EXPECT_EQ(field->text().size(), 40'002);
    }
}

TEST(UiLongTexts, OptionsWriteALongStartupNameWhole) {
    TempSettings settings("");
    Settings current;
    QFileDialog dlgOpen;
    TOptionsForm options(nullptr, current, settings.Path(), dlgOpen);
    const std::string name = "/tmp/" + std::string(100'000, 'n') + ".txt";
    options.AutoLoadFileName->setText(QString::fromStdString(name));
    options.OKButton->click();
    // The file holds the whole name (reading it back is limited to 2047 bytes, as the settings
    // always were).
    QFile file(QString::fromStdString(settings.Path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QByteArray entry = QByteArray::fromStdString("LoadFileName=" + name);
    const qsizetype at = written.indexOf(entry);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(written.mid(at + entry.size(), 1) == "\r" ||
                written.mid(at + entry.size(), 1) == "\n");
}

}  // namespace
}  // namespace tarvik::ui

int main(int argc, char** argv) {
    return tarvik::ui::testing_support::RunUiTests(argc, argv);
}
