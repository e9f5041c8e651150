#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "document/Document.h"
#include "tests/support/FakeRowView.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempSettings.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikMainForm.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

using tarvik::test::TempSettings;

constexpr const char* kIniSortOff = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n";
constexpr const char* kIniSortOn = "[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=1\r\n";

// Counts the rows from the model's signals alone, as a view that kept its own rows would: a change
// of the rows that the model does not announce leaves this count behind.
class SignalledRows : public QObject {
public:
    explicit SignalledRows(QAbstractItemModel& model) : model_(model), rows_(model.rowCount()) {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { rows_ += last - first + 1; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { rows_ -= last - first + 1; });
        connect(&model, &QAbstractItemModel::modelReset, this,
                [this] { rows_ = model_.rowCount(); });
    }
    int Rows() const { return rows_; }

private:
    QAbstractItemModel& model_;
    int rows_;
};

// Answers every modal window the commands bring up: the note editor with the next texts, the file
// dialog with the next file, a question with No.
class ModalAnswers : public QObject {
public:
    std::string noteText;
    int priority = 1;
    QString fileName;

    ModalAnswers() {
        connect(&poll_, &QTimer::timeout, this, [this] { Answer(); });
        poll_.start(2);
    }

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* editor = qobject_cast<TfrmAddNote*>(modal)) {
            editor->edNote->setText(FromNoteBytes(noteText));
            editor->PriorityChooser->setCurrentIndex(priority);
            editor->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(fileName);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->done(QMessageBox::No);
        }
    }

    QTimer poll_;
};

std::string RandomText(std::mt19937& rng) {
    static const char* const kTexts[] = {"a", "b", "Ab", "\xc0\xc1", "\xe0", "", "b", "z z"};
    return kTexts[rng() % std::size(kTexts)];
}

// A notes file of a few random notes, some equal.
std::string NotesFileBytes(std::mt19937& rng) {
    std::string bytes;
    const int count = static_cast<int>(rng() % 7);
    for (int i = 0; i < count; ++i) {
        bytes += RandomText(rng) + "[||]c[||][||]" + std::to_string(rng() % 3) + "\r\n";
    }
    return bytes;
}

class UiListModel : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TfrmTarvikMain>(settings.Path());
        window->Timer1->stop();  // the steps run the tick themselves
        list = window->NotesBox;
    }

    // One random step: a selection, a key, a command (run by its action, as the tick left it
    // enabled), undo, redo, a load or the options' re-sort. Its name goes to `steps`.
    void RandomStep(std::mt19937& rng, std::vector<std::string>& steps) {
        Document& doc = *window->Doc();
        doc.Timer1Timer();
        const int rows = list->RowCount();
        answers.noteText = RandomText(rng);
        answers.priority = static_cast<int>(rng() % 3);
        QAction* const commands[] = {window->acAdd,  window->acEdit, window->acDelete,
                                     window->acUp,   window->acDown, window->acUpp,
                                     window->acDownn, window->acSort};
        const unsigned pick = rng() % 16;
        if (pick < 8) {
            QAction* command = commands[pick];
            steps.push_back(command->objectName().toStdString() +
                            (command->isEnabled() ? "" : " (disabled)"));
            command->trigger();
        } else if (pick == 8) {
            const int row = rows > 0 ? static_cast<int>(rng() % (rows + 1)) - 1 : -1;
            steps.push_back("select " + std::to_string(row));
            if (row < 0) {
                list->ClearSelection();
            } else {
                list->SelectRow(row);
            }
        } else if (pick == 9) {
            const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home};
            const Qt::Key key = keys[rng() % std::size(keys)];
            steps.push_back("key " + QKeySequence(key).toString().toStdString());
            QTest::keyClick(list, key);
        } else if (pick <= 11) {
            steps.push_back("undo");
            doc.Undo();
        } else if (pick <= 13) {
            steps.push_back("redo");
            doc.Redo();
        } else if (pick == 14) {
            const std::string file = settings.WriteFile("load.txt", NotesFileBytes(rng));
            answers.fileName = QString::fromStdString(file);
            const bool dropped = rng() % 2 == 0;
            steps.push_back(dropped ? "drop" : "open");
            if (dropped) {
                doc.OpenDroppedFile(file);
            } else {
                window->acOpen->trigger();
            }
        } else {
            const bool on = rng() % 2 == 0;
            steps.push_back(on ? "options: sorting on" : "options: sorting off");
            settings.WriteFile("tarvik.ini", on ? kIniSortOn : kIniSortOff);
            doc.ReloadSettings();
        }
    }

    TempSettings settings{kIniSortOff};
    std::unique_ptr<TfrmTarvikMain> window;
    TDropListBox* list = nullptr;
    ModalAnswers answers;
};

// Qt's model tester watches the real window's rows through random commands, undo and redo,
// loads and sorts; after every step the rows show the notes, and a view counting rows by the
// model's signals alone counts as many.
TEST_F(UiListModel, EveryStepKeepsQtsModelRules) {
    QAbstractItemModel& model = *list->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalledRows signalled(model);
    const char* seedText = std::getenv("TARVIK_LIST_MODEL_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : 19;
    std::mt19937 rng(seed);
    std::vector<std::string> steps;
    for (int k = 0; k < 400; ++k) {
        RandomStep(rng, steps);
        const NoteList& notes = *window->Notes();
        std::vector<std::string> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            rows.emplace_back(list->Model().RowText(row));
        }
        if (rows != test::NoteTexts(notes) || signalled.Rows() != notes.Count()) {
            std::ostringstream trail;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                trail << "  " << s << ": " << steps[s] << "\n";
            }
            FAIL() << "seed " << seed << " (rerun with TARVIK_LIST_MODEL_SEED), rows "
                   << rows.size() << ", counted from signals " << signalled.Rows() << ", notes "
                   << notes.Count() << "; steps:\n"
                   << trail.str();
        }
    }
    window->Doc()->btnNewClick();  // no question at the end
}

}  // namespace
}  // namespace tarvik::ui
