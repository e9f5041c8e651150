/*
 * Drives the document's New, Open, drop, Save, close and start-up load against real files and a
 * fake window and view held by a Harness. A test sets the answers the fake dialogs will give, runs
 * a command, then checks the dialogs recorded in window.shown, the caption, the file name, the
 * modified mark, the list, the view and the bytes on disk. Because window.shown keeps growing,
 * tests clear it before the step they want to judge. The central rule under test is that neither
 * unsaved notes nor another program's file contents are lost without the user's agreement.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "core/NotesFile.h"
#include "tests/support/ChildProcess.h"

namespace tarvik::test {
namespace {

// The full record of the save question, so a comparison with it checks the text and caption as
// well as the kind.
const ShownDialog kQuestion{"question", kSaveQuestionText, kSaveQuestionCaption};

// The bytes a save of the harness's list writes.
std::string RefBytes(const Harness& h) {
    // Built from the live list, so tests that end up with different notes share one expectation. A
    // note "a" with priority 1 and empty comment and URL becomes a[||][||][||]1 followed by CR LF.
    std::string out;
    for (int i = 0; i < h.notes.Count(); ++i) {
        const TNote n = h.notes.Item(i).ToNote();
        // The braces make this compile only while Priority converts to unsigned without narrowing.
        out += n.Note + "[||]" + n.Comment + "[||]" + n.URL + "[||]" +
               std::to_string(unsigned{n.Priority}) + "\r\n";
    }
    return out;
}

// Keeps the order of the dialogs and drops their texts, so a test can state a sequence such as
// "save", "file error" when the wording is not its point.
std::vector<std::string> Kinds(const std::vector<ShownDialog>& shown) {
    std::vector<std::string> out;
    for (const auto& d : shown) {
        out.push_back(d.kind);
    }
    return out;
}

// Only the forward slash separates. Text after a trailing slash is empty, so "/tmp/" gives "" and
// not "tmp".
TEST(DocumentFilePart, TextAfterTheLastSlash) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"path", "/home/ann/work.txt", "work.txt"},
        {"bare name", "work.txt", "work.txt"},
        {"relative", "lists/work.txt", "work.txt"},
        {"backslash is a plain byte", "C:\\Notes\\work.txt", "C:\\Notes\\work.txt"},
        {"colon is a plain byte", "a:b.txt", "a:b.txt"},
        {"trailing slash", "/tmp/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilePart(c.in), c.out) << c.name;
    }
}

// The rows of the state table that follow one another in a session of use.
TEST(DocumentLifecycle, CaptionNameAndModifiedThroughASession) {
    Harness h;
    EXPECT_EQ(h.window.caption, "Tarvik");
    // The name is empty both before any document exists and for an untitled one; only the caption
    // tells these two states apart.
    EXPECT_EQ(h.doc.CurrentFileName(), "");
    EXPECT_FALSE(h.doc.Modified());

    h.doc.btnNewClick();  // unchanged list: no question
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_EQ(h.window.caption, "Tarvik - Безымянный");

    h.AddByUser("a");
    h.AddByUser("b");
    EXPECT_EQ(h.window.caption, "Tarvik - Безымянный (*)");  // once, however many changes
    EXPECT_TRUE(h.doc.Modified());

    const std::string path = h.dir.Path("list.txt");
    // The path the fake save dialog will return. Tests that leave it unset get a cancelled dialog.
    h.window.saveAnswer = path;
    h.doc.btnSaveClick();
    EXPECT_EQ(h.doc.CurrentFileName(), path);
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - list.txt");
    // The pairs are note text and priority; notes added through AddByUser are saved with priority
    // 1.
    EXPECT_EQ(ReadBytes(path), NotesBytes({{"a", 1}, {"b", 1}}));

    // A named, unchanged document is written again, without a dialog (also when its file has
    // gone meanwhile).
    std::filesystem::remove(path);
    // The save dialog of the first save is still recorded, and would hide whether the second save
    // showed one.
    h.window.shown.clear();
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_EQ(ReadBytes(path), NotesBytes({{"a", 1}, {"b", 1}}));

    EXPECT_TRUE(h.doc.FormCloseQuery());  // unchanged: closes without a question
    EXPECT_TRUE(h.window.shown.empty());
}

TEST(DocumentSave, UntitledWithTheDialogCancelledKeepsTheMark) {
    Harness h;
    h.doc.btnNewClick();
    h.AddByUser("a");
    // No saveAnswer was set, so the dialog counts as cancelled and the save must leave name, mark
    // and caption as they were.
    h.doc.btnSaveClick();
    EXPECT_EQ(Kinds(h.window.shown), std::vector<std::string>{"save"});
    EXPECT_EQ(h.doc.CurrentFileName(), "");
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - Безымянный (*)");
}

// A save that fails leaves the document changed, so closing still asks.
TEST(DocumentSave, FailedWriteLeavesModifiedAndTheCaption) {
    Harness h;
    // The file gets a folder of its own, so that the folder can be taken away later without
    // touching the rest of the test directory.
    const std::string path = h.dir.Path("docs/list.txt");
    WriteBytes(path, NotesBytes({{"a", 1}}));
    h.doc.LoadNotes(path);
    h.AddByUser("b");
    // Removing the file alone would not do: a save simply creates it again. With the folder gone
    // the write has nowhere to go and fails.
    std::filesystem::remove_all(h.dir.Path("docs"));

    h.doc.btnSaveClick();
    ASSERT_EQ(Kinds(h.window.shown), std::vector<std::string>{"file error"});
    EXPECT_EQ(h.window.shown[0].caption, std::string(kWriteErrorCaption) + path);
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - list.txt (*)");
    EXPECT_EQ(h.doc.CurrentFileName(), path);

    h.window.shown.clear();
    // FormCloseQuery returns false here because of the Cancel answer; the recorded question proves
    // that the failed save did not clear the modified mark.
    h.window.question = SaveAnswer::Cancel;
    EXPECT_FALSE(h.doc.FormCloseQuery());
    EXPECT_EQ(h.window.shown, std::vector<ShownDialog>{kQuestion});
}

// A chosen name becomes the document's name only after the write succeeds. Otherwise the next Save
// would go straight to a path that failed, without offering another.
TEST(DocumentSave, FailedWriteOfAnUntitledListAsksForANameAgain) {
    Harness h;
    h.doc.btnNewClick();
    h.AddByUser("a");
    // The folder "missing" is not created, so the dialog is confirmed but the write after it
    // fails.
    h.window.saveAnswer = h.dir.Path("missing/list.txt");
    h.doc.btnSaveClick();
    EXPECT_EQ(Kinds(h.window.shown), (std::vector<std::string>{"save", "file error"}));
    EXPECT_EQ(h.doc.CurrentFileName(), "");
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - Безымянный (*)");

    const std::string good = h.dir.Path("list.txt");
    h.window.saveAnswer = good;
    h.window.shown.clear();
    h.doc.btnSaveClick();
    // The dialog appears a second time because the failed path was not kept as the file name.
    EXPECT_EQ(Kinds(h.window.shown), std::vector<std::string>{"save"});
    EXPECT_EQ(ReadBytes(good), NotesBytes({{"a", 1}}));
    EXPECT_EQ(h.window.caption, "Tarvik - list.txt");
}

// ---- The save question of New, Open, a drop and the close --------------------------------------

enum class Asker { New, Open, Drop, Close };

// Indexed by the numeric value of Asker, so the order here must match the enumerators.
const char* const kAskerNames[] = {"New", "Open", "Drop", "Close"};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Asker.
void PrintTo(Asker asker, std::ostream* os) {
    *os << kAskerNames[static_cast<int>(asker)];
}

// One situation in which a changed list is about to be given up, with the expected outcome. The
// rows are combined with each Asker, so a row must hold for all four commands.
struct AskCase {
    // Becomes part of the test's name, so it must be unique and use only characters GoogleTest
    // accepts there.
    const char* name;
    bool named;  // the changed list has a file
    SaveAnswer answer;
    bool chooseName;  // an untitled list's save dialog is confirmed
    bool writeFails;  // the list's folder is gone
    bool goesOn;      // the asking command completes
    bool listSaved;   // the file holds the changed list afterwards
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

// The command goes on after "No", which drops the changes, or after a "Yes" whose save succeeded.
// A cancelled save dialog and a failed write count the same as Cancel. The chooseName flag matters
// only in the untitled rows, since a named list is saved without a dialog.
const AskCase kAskCases[] = {
    {"Cancel", true, SaveAnswer::Cancel, false, false, false, false},
    {"No", true, SaveAnswer::No, false, false, true, false},
    {"YesNamed", true, SaveAnswer::Yes, false, false, true, true},
    {"YesUntitledNameChosen", false, SaveAnswer::Yes, true, false, true, true},
    {"YesUntitledDialogCancelled", false, SaveAnswer::Yes, false, false, false, false},
    {"YesWriteFails", true, SaveAnswer::Yes, false, true, false, false},
};

class DocumentSaveQuestion : public ::testing::TestWithParam<std::tuple<Asker, AskCase>> {};

TEST_P(DocumentSaveQuestion, GoesOnOnlyWhenTheListIsSafe) {
    const auto [asker, c] = GetParam();
    Harness h;
    const std::string listPath = h.dir.Path("docs/list.txt");
    const std::string savePath = h.dir.Path("saved.txt");
    const std::string otherPath = h.dir.Path("other.txt");
    // The file that Open and Drop would load. Its notes x and y share nothing with a, b and c, so
    // a replaced list cannot be mistaken for a kept one.
    WriteBytes(otherPath, NotesBytes({{"x", 1}, {"y", 2}}));
    // Both branches lead to the notes a and b. The "c" added afterwards is what makes the loaded
    // list changed; the untitled one is changed already.
    if (c.named) {
        WriteBytes(listPath, NotesBytes({{"a", 1}, {"b", 1}}));
        h.doc.LoadNotes(listPath);
    } else {
        h.doc.btnNewClick();
        h.AddByUser("a");
        h.AddByUser("b");
    }
    h.AddByUser("c");
    // A completed load leaves the selection at -1, so a row selected here reveals whether a
    // stopped command touched the view.
    h.view.SelectRow(1);
    if (c.writeFails) {
        std::filesystem::remove_all(h.dir.Path("docs"));
    }
    // Taken after the setup and before the command, to prove that a stopped command restores or
    // keeps exactly this state.
    const std::string nameBefore = h.doc.CurrentFileName();
    const std::string captionBefore = h.window.caption;
    const std::string savedFile = c.named ? listPath : savePath;

    h.window.question = c.answer;
    if (c.chooseName) {
        h.window.saveAnswer = savePath;
    }
    h.window.openAnswer = otherPath;
    // Drops what the setup recorded, so that positions in the list below count from the command
    // itself.
    h.window.shown.clear();
    bool canClose = false;
    // All four commands must reach the same question; only Close reports its decision through a
    // return value.
    switch (asker) {
        case Asker::New:
            h.doc.btnNewClick();
            break;
        case Asker::Open:
            h.doc.btnOpenClick();
            break;
        case Asker::Drop:
            h.doc.OpenDroppedFile(otherPath);
            break;
        case Asker::Close:
            canClose = h.doc.FormCloseQuery();
            break;
    }

    const auto& shown = h.window.shown;
    const std::size_t q = asker == Asker::Open ? 1 : 0;  // Open asks after its dialog
    // Must be a fatal check: the next line reads shown[q], which would be out of range if the
    // question never came. For Open, q is 1 and at least two dialogs are needed.
    ASSERT_GT(shown.size(), q);
    EXPECT_EQ(shown[q], kQuestion);
    // Asked once in the whole run, so a failed or cancelled save does not lead to a second
    // question.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kQuestion), 1);

    const std::string abc = NotesBytes({{"a", 1}, {"b", 1}, {"c", 1}});
    if (c.listSaved) {
        EXPECT_EQ(ReadBytes(savedFile), abc);
    } else if (std::filesystem::exists(savedFile)) {
        // The file may be absent, as after a cancelled dialog or with its folder removed, and then
        // there is nothing to compare. After "No" on a named list it exists and still holds only a
        // and b.
        EXPECT_NE(ReadBytes(savedFile), abc);
    }

    // A stopped command must leave no trace: list, view, selection, name, caption and mark are all
    // as before. The early return leaves only completed commands for the switch below.
    if (!c.goesOn) {
        EXPECT_EQ(h.view.rows, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(h.NoteTexts(), h.view.rows);
        EXPECT_EQ(h.view.selected, 1);
        EXPECT_EQ(h.doc.CurrentFileName(), nameBefore);
        EXPECT_EQ(h.window.caption, captionBefore);
        EXPECT_TRUE(h.doc.Modified());
        if (asker == Asker::Close) {
            EXPECT_FALSE(canClose);
        }
        return;
    }
    // New ends with an empty untitled list, while Open and Drop end with the other file loaded and
    // no row selected. For Close only the permission to close is checked.
    switch (asker) {
        case Asker::New:
            EXPECT_TRUE(h.view.rows.empty());
            EXPECT_EQ(h.notes.Count(), 0);
            EXPECT_EQ(h.doc.CurrentFileName(), "");
            EXPECT_EQ(h.window.caption, "Tarvik - Безымянный");
            EXPECT_FALSE(h.doc.Modified());
            break;
        case Asker::Open:
        case Asker::Drop:
            EXPECT_EQ(h.view.rows, (std::vector<std::string>{"x", "y"}));
            EXPECT_EQ(h.NoteTexts(), h.view.rows);
            EXPECT_EQ(h.view.selected, -1);
            EXPECT_EQ(h.doc.CurrentFileName(), otherPath);
            EXPECT_EQ(h.window.caption, "Tarvik - other.txt");
            EXPECT_FALSE(h.doc.Modified());
            break;
        case Asker::Close:
            EXPECT_TRUE(canClose);
            break;
    }
}

// Joins the command and the row, for example "Open_YesNamed", so a failing combination can be read
// from the test name and run alone by a filter.
std::string AskCaseName(const ::testing::TestParamInfo<std::tuple<Asker, AskCase>>& info) {
    return std::string(kAskerNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
           std::get<1>(info.param).name;
}

// Four commands times six rows give 24 tests.
INSTANTIATE_TEST_SUITE_P(Answers, DocumentSaveQuestion,
                         ::testing::Combine(::testing::Values(Asker::New, Asker::Open, Asker::Drop,
                                                              Asker::Close),
                                            ::testing::ValuesIn(kAskCases)),
                         AskCaseName);

// The save question comes only after a file has been picked, so even a changed list raises no
// question when the open dialog is cancelled.
TEST(DocumentOpen, CancelledOpenDialogAsksNothingAndChangesNothing) {
    Harness h;
    h.doc.btnNewClick();
    h.AddByUser("a");
    h.doc.btnOpenClick();
    EXPECT_EQ(Kinds(h.window.shown), std::vector<std::string>{"open"});
    EXPECT_EQ(h.view.rows, std::vector<std::string>{"a"});
    EXPECT_EQ(h.window.caption, "Tarvik - Безымянный (*)");
}

TEST(DocumentOpen, LoadsSortedWhenAutoSortIsOn) {
    Harness h;
    h.settings.AutoSort = true;
    const std::string path = h.dir.Path("list.txt");
    WriteBytes(path, NotesBytes({{"b", 1}, {"a", 1}, {"z", 0}}));
    h.window.openAnswer = path;
    h.doc.btnOpenClick();
    // Priority comes before text: z has priority 0 and leads, then a and b with priority 1 follow
    // in text order.
    EXPECT_EQ(h.view.rows, (std::vector<std::string>{"z", "a", "b"}));
    // The resize has to be the view's last step, after the rows stand in their final order.
    EXPECT_EQ(h.view.log.back(), "resize");
}

TEST(DocumentOpen, MissingFileIsReportedAndBecomesTheDocument) {
    Harness h;
    const std::string path = h.dir.Path("gone.txt");
    h.window.openAnswer = path;
    h.doc.btnOpenClick();
    ASSERT_EQ(Kinds(h.window.shown), (std::vector<std::string>{"open", "file error"}));
    // Compares the whole dialog, so the reason and the caption with its path are both fixed, not
    // just the kind.
    EXPECT_EQ(h.window.shown[1],
              (ShownDialog{"file error", "File not found", std::string(kReadErrorCaption) + path}));
    // The failed read still binds the name, which is why the Save below needs no dialog.
    EXPECT_EQ(h.doc.CurrentFileName(), path);
    EXPECT_EQ(h.window.caption, "Tarvik - gone.txt");
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_TRUE(h.view.rows.empty());

    h.doc.btnSaveClick();  // creates it, empty
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ReadBytes(path), "");
}

// The list and the view agree after a read that stops at a bad priority field.
TEST(DocumentOpen, BadPriorityBindsTheFileAndShowsTheNotesRead) {
    // Opening and dropping must end in the same state, so both run through the same checks.
    for (const bool drop : {false, true}) {
        Harness h;
        const std::string path = h.dir.Path("bad.txt");
        // The fourth line is well formed. Its absence from the list shows that reading stops at
        // the bad field instead of skipping that line.
        WriteBytes(path,
                   NotesBytes({{"a", 1}, {"b", 2}}) + "c[||][||][||]abc\r\nd[||][||][||]1\r\n");
        h.window.openAnswer = path;
        // The error leaves the command as an exception, so the name, caption and view checked
        // below have to be settled before it gets out. ADD_FAILURE records a missing exception
        // without ending the test.
        try {
            drop ? h.doc.OpenDroppedFile(path) : h.doc.btnOpenClick();
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Field(), "abc");
        }
        EXPECT_EQ(h.doc.CurrentFileName(), path);
        EXPECT_EQ(h.window.caption, "Tarvik - bad.txt");
        EXPECT_FALSE(h.doc.Modified());
        EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(h.view.rows, h.NoteTexts());
        EXPECT_EQ(h.view.resizeCount, 1) << "only the one of emptying the list";
    }
}

// A file that was not read to its end keeps its name in the caption, but no Save goes over it
// unless the user picks it in the save dialog: the notes after the stop would be lost.
TEST(DocumentSave, FileReadPartWayIsWrittenOnlyWhereTheUserChooses) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a named pipe
        std::vector<std::string> notesRead;
    };
    // In each row something in the file never reached the list. In the first, a and b are read,
    // the field "x" stops the load, and d and e exist only on disk; writing the list back would
    // erase them.
    const Case cases[] = {
        {"bad priority on line 3",
         NotesBytes({{"a", 1}, {"b", 2}}) + "c[||][||][||]x\r\n" + NotesBytes({{"d", 1}, {"e", 1}}),
         {"a", "b"}},
        {"line ends of LF alone", "a[||][||][||]1\nb[||][||][||]1\n", {}},
        {"bytes after a byte 26", NotesBytes({{"a", 1}}) + "\x1a" + NotesBytes({{"b", 1}}), {"a"}},
        {"a pipe", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const std::string path = h.dir.Path("notes.txt");
        if (c.bytes.empty()) {
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        } else {
            WriteBytes(path, c.bytes);
        }
        h.window.openAnswer = path;
        // Only the row with the bad priority needs the catch. The error itself is tested
        // elsewhere; here only the state it leaves counts.
        try {
            // A pipe is dropped: a file manager shows it like any other file.
            c.bytes.empty() ? h.doc.OpenDroppedFile(path) : h.doc.btnOpenClick();
        } catch (const ConversionError&) {
        }
        if (c.bytes.empty()) {
            // The load must report the pipe rather than open it for ordinary reading, which would
            // wait until some writer appeared.
            EXPECT_EQ(h.window.shown,
                      (std::vector<ShownDialog>{{"file error", "File access denied",
                                                 std::string(kReadErrorCaption) + path}}));
        }
        EXPECT_EQ(h.window.caption, "Tarvik - notes.txt");
        EXPECT_EQ(h.NoteTexts(), c.notesRead);
        EXPECT_FALSE(h.doc.Modified());

        // A plain Save, and Save after a change, with the dialog cancelled: nothing written.
        for (const bool change : {false, true}) {
            if (change) {
                h.AddByUser("new");
            }
            h.window.shown.clear();
            h.doc.btnSaveClick();
            // The document has a name, yet Save shows the dialog as if it were untitled; with no
            // answer set, it is cancelled.
            EXPECT_EQ(Kinds(h.window.shown), std::vector<std::string>{"save"});
            EXPECT_EQ(h.doc.Modified(), change);
            EXPECT_EQ(h.window.caption, change ? "Tarvik - notes.txt (*)" : "Tarvik - notes.txt");
        }
        // A pipe holds no stored bytes to compare, so only regular files are read back.
        if (!c.bytes.empty()) {
            EXPECT_EQ(ReadBytes(path), c.bytes);
        }

        // A name chosen in the dialog is written and becomes the document's file.
        const std::string other = h.dir.Path("other.txt");
        h.window.saveAnswer = other;
        h.window.shown.clear();
        h.doc.btnSaveClick();
        EXPECT_EQ(Kinds(h.window.shown), std::vector<std::string>{"save"});
        // The notes that were read plus the one added in the loop: a, b and new for the first row.
        std::vector<std::string> written = c.notesRead;
        written.push_back("new");
        EXPECT_EQ(h.NoteTexts(), written);
        EXPECT_EQ(ReadBytes(other), RefBytes(h));
        EXPECT_EQ(h.doc.CurrentFileName(), other);
        EXPECT_EQ(h.window.caption, "Tarvik - other.txt");
        EXPECT_FALSE(h.doc.Modified());
        h.window.shown.clear();
        // The restriction belonged to the partly read file. Once the list is written whole to
        // another name, Save works without a dialog again.
        h.doc.btnSaveClick();
        EXPECT_TRUE(h.window.shown.empty()) << "the chosen file is the document's own now";
    }
}

// A byte 26 that is the file's last byte hides nothing, and a missing file holds nothing: both
// are saved over directly.
TEST(DocumentSave, WholeOrMissingFileIsSavedDirectly) {
    for (const bool missing : {false, true}) {
        Harness h;
        const std::string path = h.dir.Path("notes.txt");
        if (!missing) {
            // The byte 26 does not count as unread content, and it is not written back: the save
            // leaves exactly the notes a and b.
            WriteBytes(path, NotesBytes({{"a", 1}}) + "\x1a");
        }
        h.doc.LoadNotes(path);
        h.AddByUser("b");
        // Only the dialogs of the save matter here, not what the load may have shown.
        h.window.shown.clear();
        h.doc.btnSaveClick();
        EXPECT_TRUE(h.window.shown.empty()) << missing;
        EXPECT_EQ(ReadBytes(path),
                  missing ? NotesBytes({{"b", 1}}) : NotesBytes({{"a", 1}, {"b", 1}}));
    }
}

// Another program's change to the document's file is replaced only after the user agrees. The
// name's own entry counts, not only the file it leads to: a link where the file was, or a link
// that leads elsewhere or nowhere now, is a change, and a link that was not the document's is
// never written through, not even after "Да" (the link itself is replaced then).
TEST(DocumentSave, AsksBeforeReplacingAFileAnotherProgramChanged) {
    const std::string question =
        "Файл notes.txt изменен другой программой.\r\nЗаменить его текущим списком?";
    using Step = std::function<void(const std::string&)>;
    const auto folder = [](const std::string& p) { return std::filesystem::path(p).parent_path(); };
    // Builds a step that swaps whatever stands at the name for a symbolic link. The link text is
    // captured by value because the step runs after this call has returned. A relative text is
    // resolved from the link's own folder, and its target need not exist.
    const auto relink = [](const std::string& text) {
        return [text](const std::string& p) {
            std::filesystem::remove(p);
            std::filesystem::create_symlink(text, p);
        };
    };
    const Step file = [](const std::string& p) { WriteBytes(p, NotesBytes({{"mine", 1}})); };
    // Here the name is a link before the load, so the link belongs to the document and a save is
    // expected to keep it.
    const Step ownLink = [&](const std::string& p) {
        WriteBytes((folder(p) / "own.txt").string(), NotesBytes({{"mine", 1}}));
        std::filesystem::create_symlink("own.txt", p);
    };
    struct Case {
        const char* name;
        Step atLoad;   // what stands at the name when the list is loaded
        Step outside;  // what another program does
        bool asked;
        bool linkAfterSave;  // the name is still a link once the list is saved
    };
    // What decides is whether something would be overwritten that the document did not load or
    // save itself. A vanished file leaves nothing to lose, so no question. When the document's own
    // link has lost its target, the question comes, and "Yes" writes own.txt anew through the
    // link, which stays.
    const Case cases[] = {
        {"unchanged", file, [](const std::string&) {}, false, false},
        {"rewritten", file,
         [](const std::string& p) {
             WriteBytes(p, NotesBytes({{"theirs", 0}}));
         },
         true, false},
        {"rewritten with its size and modification time put back", file,
         [](const std::string& p) {
             struct stat st {};
             // A fatal check returns only from this lambda, which must therefore return void; the
             // test body would carry on after it.
             ASSERT_EQ(stat(p.c_str(), &st), 0);
             usleep(30000);  // the change time moves in steps of a few milliseconds
             // "MINE" is as long as "mine", so the size is unchanged too. With the modification
             // time put back below, the change time still gives the rewrite away, as programs
             // cannot set it to a chosen value.
             WriteBytes(p, NotesBytes({{"MINE", 1}}));
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         true, false},
        {"replaced by a rename", file,
         [](const std::string& p) {
             // Same bytes, but the rename puts a different file at the name. Equal content does
             // not spare the question.
             WriteBytes(p + ".new", NotesBytes({{"mine", 1}}));
             std::filesystem::rename(p + ".new", p);
         },
         true, false},
        {"vanished", file, [](const std::string& p) { std::filesystem::remove(p); }, false, false},
        {"made after a load that found none", [](const std::string&) {},
         [](const std::string& p) { WriteBytes(p, "theirs"); }, true, false},
        {"came back as a link to a file", file, relink("victim.txt"), true, false},
        {"came back as a link to a file not there yet", file, relink("locked/new.txt"), true,
         false},
        {"link unchanged", ownLink, [](const std::string&) {}, false, true},
        {"link leads elsewhere", ownLink, relink("victim.txt"), true, false},
        {"link leads nowhere", ownLink,
         [&](const std::string& p) { std::filesystem::remove(folder(p) / "own.txt"); }, true, true},
    };
    for (const auto& c : cases) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (replace ? ", Yes" : ", No"));
            Harness h;
            const std::string path = h.dir.Path("notes.txt");
            const std::string victim = h.dir.Path("victim.txt");
            WriteBytes(victim, "victim");
            // The folder exists so that writing through the link to locked/new.txt could really
            // succeed. Without it the check that no such file appeared would prove nothing.
            std::filesystem::create_directory(h.dir.Path("locked"));
            // The order matters: the state at the load is what the document remembers, and only
            // what changes between the load and the save counts as another program's work.
            c.atLoad(path);
            h.doc.LoadNotes(path);
            h.window.shown.clear();
            h.AddByUser("added");
            c.outside(path);
            // Read after the outside step, so that a "No" can be checked to leave exactly these
            // bytes.
            const std::string theirs = ReadBytes(path);
            h.window.replaceChanged = replace;
            h.doc.btnSaveClick();

            if (c.asked) {
                const ShownDialog asked{"changed", question, "Файл изменен"};
                EXPECT_EQ(h.window.shown, std::vector<ShownDialog>{asked});
            } else {
                EXPECT_TRUE(h.window.shown.empty());
            }
            // Saved when no question was due or when it was answered with "Yes"; the mark, caption
            // and file contents all follow from this one value.
            const bool saved = !c.asked || replace;
            EXPECT_EQ(h.doc.Modified(), !saved);
            EXPECT_EQ(h.window.caption, saved ? "Tarvik - notes.txt" : "Tarvik - notes.txt (*)");
            // Checked in all rows and for both answers: the other file keeps its bytes even after
            // the user agrees to the replacement.
            EXPECT_EQ(ReadBytes(victim), "victim");
            EXPECT_FALSE(std::filesystem::exists(h.dir.Path("locked/new.txt")));
            if (saved) {
                EXPECT_EQ(ReadBytes(path), RefBytes(h));
                // Separates the two ways of saving: through the document's own link, which
                // survives, or in place of a foreign link, which becomes a regular file.
                EXPECT_EQ(std::filesystem::is_symlink(path), c.linkAfterSave);
                // Our own save is the file as it is now: the next one asks nothing.
                h.window.shown.clear();
                h.doc.btnSaveClick();
                EXPECT_TRUE(h.window.shown.empty());
            } else {
                EXPECT_EQ(ReadBytes(path), theirs);
            }
        }
    }
}

// A name chosen in the save dialog is the user's choice, links and all: the list goes to the file
// the link names, and that link is the document's own from then on.
TEST(DocumentSave, LinkChosenInTheSaveDialogIsTheDocumentsOwn) {
    Harness h;
    const std::string link = h.dir.Path("notes.txt");
    // The old content is overwritten without the "changed" question, because picking the name in
    // the dialog already is the agreement.
    WriteBytes(h.dir.Path("real.txt"), "old");
    std::filesystem::create_symlink("real.txt", link);
    h.AddByUser("mine");
    h.window.saveAnswer = link;
    h.doc.btnSaveClick();
    h.AddByUser("more");
    h.window.shown.clear();
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Reads the target directly, so a save that replaced the link by a regular file would be
    // noticed.
    EXPECT_EQ(ReadBytes(h.dir.Path("real.txt")), RefBytes(h));
}

// The planted link of another user, run as root and as an ordinary user: root's save would make
// a file where only root may write, the user's would overwrite the user's own private file. The
// save asks, "Нет" leaves the link, and "Да" replaces the link by the list.
TEST(DocumentSave, PlantedLinkIsNeverWrittenThroughWhoeverSaves) {
    for (const bool asUser : {false, true}) {
        SCOPED_TRACE(asUser ? "as a user" : "as root");
        // Assertions made in a child process would not fail the test in its parent, so the child
        // returns a message and an empty one means success.
        const std::string msg = RunInChild(asUser, [] {
            Harness h;
            const std::string path = h.dir.Path("notes.txt");
            const std::string locked = h.dir.Path("locked");
            std::filesystem::create_directory(locked);
            // Leaves the folder open to its owner alone, giving the link targets a place that
            // others may not enter.
            std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
            WriteBytes(locked + "/private.txt", "private");
            WriteBytes(path, NotesBytes({{"mine", 1}}));
            h.doc.LoadNotes(path);
            h.AddByUser("added");
            // The first target does not exist and would be created by writing through the link;
            // the second exists and would be overwritten.
            for (const char* target : {"locked/new.txt", "locked/private.txt"}) {
                std::filesystem::remove(path);
                std::filesystem::create_symlink(target, path);
                // "No" runs first, because it leaves the link in place for "Yes" to meet. For the
                // second target the document starts out unchanged, but Save writes a named
                // document anyway.
                for (const bool replace : {false, true}) {
                    h.window.shown.clear();
                    h.window.replaceChanged = replace;
                    h.doc.btnSaveClick();
                    if (Kinds(h.window.shown) != std::vector<std::string>{"changed"})
                        return std::string("not asked about ") + target;
                    // The link must be there after "No" and gone after "Yes", so the two values
                    // being equal is the failure in both passes.
                    if (std::filesystem::is_symlink(path) == replace)
                        return std::string("the link to ") + target + " was not kept or replaced";
                    if (ReadBytes(locked + "/private.txt") != "private" ||
                        std::filesystem::exists(locked + "/new.txt"))
                        return std::string("written through the link to ") + target;
                }
                // By now "Yes" has turned the name into a regular file, so this reads the saved
                // list itself and not a link's target.
                if (ReadBytes(path) != RefBytes(h))
                    return std::string("the list was not saved");
            }
            return std::string();
        });
        EXPECT_EQ(msg, "");
    }
}

// "No" is a save that did not happen: New keeps the list, as after a failed write.
TEST(DocumentSave, KeepingTheChangedFileStopsTheCommandThatAsked) {
    Harness h;
    const std::string path = h.dir.Path("notes.txt");
    WriteBytes(path, NotesBytes({{"mine", 1}}));
    h.doc.LoadNotes(path);
    h.AddByUser("added");
    // Changed after the load, so the save started by the "Yes" below meets a file the document
    // does not know.
    WriteBytes(path, "theirs");
    h.window.question = SaveAnswer::Yes;
    h.window.replaceChanged = false;
    h.doc.btnNewClick();
    // The order shows the chain: New asks, "Yes" starts the save, and the save asks about the
    // changed file. The "No" there travels back and stops New.
    EXPECT_EQ(Kinds(h.window.shown), (std::vector<std::string>{"question", "changed"}));
    EXPECT_EQ(h.NoteTexts(), (std::vector<std::string>{"mine", "added"}));
    EXPECT_EQ(h.doc.CurrentFileName(), path);
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(ReadBytes(path), "theirs");
}

// ---- Start-up load -----------------------------------------------------------------------------

class CurrentDir {
public:
    // Start-up names are relative, so these tests need a current folder of their own. It is shared
    // by the whole process, so the old one is remembered before the switch and put back by the
    // destructor, also when a fatal check leaves the test early.
    explicit CurrentDir(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST(DocumentStartupLoad, FollowsTheStartupSettings) {
    struct Case {
        const char* name;
        std::string ini;       // settings file; empty: none
        std::string create;    // file made in the current folder ("dir/" makes a folder)
        std::string loadedAs;  // expected CurrentFileName; empty: nothing loaded
    };
    // Besides the trailing slash for a folder, a trailing "|" in the create field asks for a named
    // pipe.
    const Case cases[] = {
        {"defaults load Tarvik.txt", "", "Tarvik.txt", "Tarvik.txt"},
        {"switched on explicitly", "[Startup]\r\nLoadFileAtStartup=1\r\n", "Tarvik.txt",
         "Tarvik.txt"},
        {"switched off", "[Startup]\r\nLoadFileAtStartup=0\r\n", "Tarvik.txt", ""},
        {"only 1 switches it on", "[Startup]\r\nLoadFileAtStartup=2\r\n", "Tarvik.txt", ""},
        {"missing file is silent", "", "", ""},
        {"a folder is not a file", "", "Tarvik.txt/", ""},
        {"nor is a pipe", "", "Tarvik.txt|", ""},
        {"stored relative name", "[Startup]\r\nLoadFileName=lists/mine.txt\r\n", "lists/mine.txt",
         "lists/mine.txt"},
        {"empty stored name", "[Startup]\r\nLoadFileName=\r\n", "Tarvik.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const std::string cwd = h.dir.Path("cwd");
        std::filesystem::create_directories(cwd);
        // Declared after the harness and so destroyed before it: the process leaves this folder
        // while the harness still exists.
        CurrentDir in(cwd);
        if (!c.ini.empty()) {
            WriteBytes(h.iniPath, c.ini);
        }
        if (!c.create.empty() && c.create.back() == '/') {
            std::filesystem::create_directories(cwd + "/" + c.create);
        } else if (!c.create.empty() && c.create.back() == '|') {
            // Cuts off the marker, so "Tarvik.txt|" makes a pipe called Tarvik.txt.
            const std::string pipe = cwd + "/" + c.create.substr(0, c.create.size() - 1);
            ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
        } else if (!c.create.empty()) {
            WriteBytes(cwd + "/" + c.create, NotesBytes({{"a", 1}}));
        }
        h.doc.StartupLoad();
        // Unlike Open, the start-up load reports nothing in any of these cases, not even for a
        // missing file, a folder or a pipe.
        EXPECT_TRUE(h.window.shown.empty());
        // The name is kept just as stored and is not made absolute: "lists/mine.txt" stays
        // relative.
        EXPECT_EQ(h.doc.CurrentFileName(), c.loadedAs);
        EXPECT_FALSE(h.doc.Modified());
        if (c.loadedAs.empty()) {
            // When nothing is loaded the program is left without a document, not with an untitled
            // one, so the caption is the bare name.
            EXPECT_EQ(h.window.caption, "Tarvik");
            EXPECT_TRUE(h.view.rows.empty());
        } else {
            EXPECT_EQ(h.window.caption, NamedCaption(c.loadedAs));
            EXPECT_EQ(h.view.rows, std::vector<std::string>{"a"});
        }
    }
}

TEST(DocumentStartupLoad, SortsWhenTheStoredAutoSortIsOn) {
    Harness h;
    const std::string cwd = h.dir.Path("cwd");
    WriteBytes(cwd + "/Tarvik.txt", NotesBytes({{"b", 1}, {"a", 1}}));
    WriteBytes(h.iniPath, "[Sort]\r\nAuto=1\r\n");
    CurrentDir in(cwd);
    // Has to run before the load: it brings the stored value into settings.AutoSort, and the load
    // sorts by that setting. The file holds b before a, so the order at the end shows that it took
    // effect.
    h.doc.RereadAutoSort();
    h.doc.StartupLoad();
    EXPECT_TRUE(h.settings.AutoSort);
    EXPECT_EQ(h.view.rows, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tarvik::test
