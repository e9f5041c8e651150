#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Fakes.h"
#include "document/ConflictCopies.h"

namespace tarvik::test {
namespace {

// Notes written as letters, each letter one note of normal priority whose text is the letter.
std::string LetterBytes(const std::string& letters) {
    std::string out;
    for (const char c : letters) {
        out += std::string(1, c) + "[||][||][||]1\r\n";
    }
    return out;
}

std::string Letters(const Harness& h) {
    std::string out;
    for (const std::string& text : h.NoteTexts()) {
        out += text;
    }
    return out;
}

// Puts new bytes at `path` the way sync engines do: a new file renamed over the old one.
void ReplaceByRename(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".incoming";
    WriteBytes(temporary, bytes);
    ASSERT_EQ(::rename(temporary.c_str(), path.c_str()), 0);
}

const char* const kConflictName = "Tarvik.sync-conflict-20261216-141500-ABCDEFG.txt";

class DocumentFileSync : public ::testing::Test {
protected:
    Harness h;
    std::string file = h.dir.Path("Tarvik.txt");

    void Load(const std::string& letters) {
        WriteBytes(file, LetterBytes(letters));
        h.doc.LoadNotes(file);
    }
};

TEST_F(DocumentFileSync, UnchangedListIsReadAgainKeepingSelectionAndTopRow) {
    Load("abcde");
    h.view.SelectRow(3);
    h.view.topRow = 2;
    ReplaceByRename(file, LetterBytes("xabcde"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "xabcde");
    EXPECT_EQ(h.view.SelectedRow(), 4);  // the same note, "d"
    EXPECT_EQ(h.view.topRow, 2);
    EXPECT_EQ(h.window.caption, "Tarvik - Tarvik.txt");
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_FALSE(h.doc.CanUndo());
    EXPECT_EQ(h.window.mergedShown, 0);
    // The file read is the one Save writes over without asking.
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_EQ(ReadBytes(file), LetterBytes("xabcde"));
}

TEST_F(DocumentFileSync, OwnSaveAndAVanishedFileChangeNothing) {
    Load("ab");
    h.AddByUser("c");
    h.doc.btnSaveClick();
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abc");
    EXPECT_TRUE(h.doc.CanUndo());  // no reload started the history afresh
    std::filesystem::remove(file);
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abc");
    EXPECT_TRUE(h.window.shown.empty());
}

TEST_F(DocumentFileSync, ChangedListTakesTheFilesNotesInAsOneUndoStep) {
    Load("abc");
    h.AddByUser("x");
    ReplaceByRename(file, LetterBytes("aby"));  // the file lost "c" and got "y"
    h.doc.FileChangedOnDisk();
    // "x" follows the nearest note before it here that is still there.
    EXPECT_EQ(Letters(h), "abxy");
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - Tarvik.txt (*)");
    EXPECT_EQ(h.window.mergedShown, 1);

    h.doc.Undo();
    EXPECT_EQ(Letters(h), "abcx");
    EXPECT_TRUE(h.doc.Modified());  // the file on disk is another list now
    h.doc.Redo();
    EXPECT_EQ(Letters(h), "abxy");

    // Save writes over the merged file without the changed-file question.
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_EQ(ReadBytes(file), LetterBytes("abxy"));
    EXPECT_FALSE(h.doc.Modified());
}

// The base is the file as loaded, found again by taking back the commands since, undone ones
// and all: "a" deleted here stays deleted, "c" moved and moved back is where it was.
TEST_F(DocumentFileSync, BaseIsTheLoadedFileBehindSeveralCommands) {
    Load("abcd");
    h.AddByUser("x");
    h.view.SelectRow(0);
    h.doc.btnDeleteClick();
    h.view.SelectRow(2);
    h.doc.btnUpClick();
    h.doc.Undo();
    ASSERT_EQ(Letters(h), "bcdx");
    ReplaceByRename(file, LetterBytes("abcdy"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "bcdxy");
    h.doc.Undo();
    EXPECT_EQ(Letters(h), "bcdx");
}

TEST_F(DocumentFileSync, SecondChangeMergesOverTheFileTakenInBefore) {
    Load("ab");
    h.AddByUser("x");
    ReplaceByRename(file, LetterBytes("aby"));
    h.doc.FileChangedOnDisk();
    // The other side deletes "y" again: the base is now the file as taken in, so it goes.
    ReplaceByRename(file, LetterBytes("ab"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abx");
}

TEST_F(DocumentFileSync, MergeThatEndsAsTheFileLeavesTheListUnchanged) {
    Load("ab");
    h.AddByUser("x");
    ReplaceByRename(file, LetterBytes("abx"));  // the other side added the same note
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abx");
    EXPECT_FALSE(h.doc.Modified());
    EXPECT_EQ(h.window.caption, "Tarvik - Tarvik.txt");
}

TEST_F(DocumentFileSync, MergeFollowsTheAutomaticSort) {
    h.settings.AutoSort = true;
    Load("bd");
    h.AddByUser("c");
    ReplaceByRename(file, LetterBytes("bda"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abcd");
}

TEST_F(DocumentFileSync, FileReadPartWayIsNotMergedAndSaveStillAsks) {
    Load("ab");
    h.AddByUser("x");
    ReplaceByRename(file, LetterBytes("ab") + "c[||][||][||]high\r\n");
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abx");
    EXPECT_TRUE(h.window.shown.empty());
    h.window.replaceChanged = false;
    h.doc.btnSaveClick();
    ASSERT_EQ(h.window.shown.size(), 1u);
    EXPECT_EQ(h.window.shown[0].kind, "changed");
}

TEST_F(DocumentFileSync, UnchangedListReadPartWayIsShownAndReportedAsALoad) {
    Load("ab");
    ReplaceByRename(file, LetterBytes("abc") + "d[||][||][||]high\r\n");
    EXPECT_THROW(h.doc.FileChangedOnDisk(), ConversionError);
    EXPECT_EQ(Letters(h), "abc");
    EXPECT_FALSE(h.doc.Modified());
    // Save does not write over a file it read only part of.
    h.doc.btnSaveClick();
    ASSERT_EQ(h.window.shown.size(), 1u);
    EXPECT_EQ(h.window.shown[0].kind, "save");
}

TEST_F(DocumentFileSync, ConflictCopyIsMergedAndTrashedOnceSaved) {
    Load("abc");
    h.AddByUser("x");
    h.doc.btnSaveClick();  // both versions grew from "abc"
    const std::string copy = h.dir.Path(kConflictName);
    WriteBytes(copy, LetterBytes("acy"));  // the other side deleted "b", added "y"
    h.doc.FolderChangedOnDisk();
    EXPECT_EQ(Letters(h), "acxy");
    EXPECT_TRUE(h.doc.Modified());
    EXPECT_EQ(h.window.mergedShown, 1);
    EXPECT_TRUE(h.trash.trashed.empty());  // not before the merged list is saved
    h.doc.FolderChangedOnDisk();           // seen once, merged once
    EXPECT_EQ(Letters(h), "acxy");
    h.doc.btnSaveClick();
    EXPECT_EQ(h.trash.trashed, std::vector<std::string>{copy});
    EXPECT_EQ(ReadBytes(file), LetterBytes("acxy"));
}

TEST_F(DocumentFileSync, ConflictCopyStaysWhenTheSavedListLacksItsNotes) {
    Load("ab");
    h.AddByUser("x");
    h.doc.btnSaveClick();
    const std::string copy = h.dir.Path(kConflictName);
    WriteBytes(copy, LetterBytes("aby"));
    h.doc.FolderChangedOnDisk();
    h.view.SelectRow(3);  // "y"
    h.doc.btnDeleteClick();
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.trash.trashed.empty());
    EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(DocumentFileSync, ConflictCopiesThatFailACheckAreLeftAlone) {
    Load("ab");
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const std::string target = h.dir.Path("elsewhere.txt");
    WriteBytes(target, LetterBytes("z"));
    const Case cases[] = {
        {"Tarvik.sync-conflict-20261216-141500-ABCDEFG.txt",
         [&](const std::string& p) { ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0); }},
        {"Tarvik (conflicted copy 2026-12-16 141500).txt",
         [&](const std::string& p) { WriteBytes(p, LetterBytes("z") + "q[||][||][||]x\r\n"); }},
        {"Tarvik (Ann's conflicted copy 2026-12-16).txt",
         [&](const std::string& p) { std::filesystem::create_directory(p); }},
        {"Tarvik.sync-conflict-2026-ABCDEFG.txt",
         [&](const std::string& p) { WriteBytes(p, LetterBytes("z")); }},
        {"Other.sync-conflict-20261216-141500-ABCDEFG.txt",
         [&](const std::string& p) { WriteBytes(p, LetterBytes("z")); }},
    };
    for (const Case& c : cases) {
        c.make(h.dir.Path(c.name));
    }
    h.doc.FolderChangedOnDisk();
    EXPECT_EQ(Letters(h), "ab");
    EXPECT_FALSE(h.doc.Modified());
}

TEST_F(DocumentFileSync, OwnSaveRenamedAwayKeepsItsNotes) {
    // This side saved "x"; the engine put the other side's save in its place and renamed this
    // one to a conflict copy.
    Load("ab");
    h.AddByUser("x");
    h.doc.btnSaveClick();
    const std::string copy = h.dir.Path(kConflictName);
    ASSERT_EQ(::rename(file.c_str(), copy.c_str()), 0);
    ReplaceByRename(file, LetterBytes("aby"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abxy");
    EXPECT_TRUE(h.doc.Modified());
    h.doc.FolderChangedOnDisk();
    EXPECT_EQ(Letters(h), "abxy");
    h.doc.btnSaveClick();
    EXPECT_TRUE(h.window.shown.empty());
    EXPECT_EQ(ReadBytes(file), LetterBytes("abxy"));
    EXPECT_EQ(h.trash.trashed, std::vector<std::string>{copy});

    // The other side takes the merged file in (it holds this side's save: plain reloads from
    // here on), then deletes "x".
    ReplaceByRename(file, LetterBytes("yabx"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "yabx");
    ReplaceByRename(file, LetterBytes("yab"));
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "yab");
    EXPECT_FALSE(h.doc.Modified());
}

TEST(DocumentConflictCopyNames, EachEnginesPatternExactly) {
    struct Case {
        const char* name;
        const char* file;
        const char* candidate;
        bool copy;
    };
    const Case cases[] = {
        {"Syncthing", "Tarvik.txt", "Tarvik.sync-conflict-20261216-141500-ABCDEFG.txt", true},
        {"SyncthingShortId", "Tarvik.txt", "Tarvik.sync-conflict-20261216-141500-ABC.txt", false},
        {"SyncthingLowerId", "Tarvik.txt", "Tarvik.sync-conflict-20261216-141500-abcdefg.txt",
         false},
        {"SyncthingOtherExt", "Tarvik.txt", "Tarvik.sync-conflict-20261216-141500-ABCDEFG.bak",
         false},
        {"SyncthingNoExt", "notes", "notes.sync-conflict-20261216-141500-ABCDEFG", true},
        {"SyncthingTwoDots", "my.list.txt", "my.list.sync-conflict-20261216-141500-ABCDEFG.txt",
         true},
        {"Nextcloud", "Tarvik.txt", "Tarvik (conflicted copy 2026-12-16 141500).txt", true},
        {"NextcloudEmpty", "Tarvik.txt", "Tarvik (conflicted copy ).txt", false},
        {"Dropbox", "Tarvik.txt", "Tarvik (Ann's conflicted copy 2026-12-16).txt", true},
        {"DropboxNoBlank", "Tarvik.txt", "Tarvik (Ann'sconflicted copy 2026-12-16).txt", false},
        {"OtherBase", "Tarvik.txt", "Tarvik2 (conflicted copy 1).txt", false},
        {"TheFileItself", "Tarvik.txt", "Tarvik.txt", false},
        {"PlainCopy", "Tarvik.txt", "Tarvik (copy).txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsConflictCopyName(c.file, c.candidate), c.copy);
    }
}

TEST_F(DocumentFileSync, FileInWindows1251IsMergedIntoAListMadeUtf8) {
    Load("ab");
    h.AddByUser("é");  // the question answered Да: the list becomes UTF-8
    ASSERT_EQ(h.window.encoding, TextEncoding::Utf8);
    // Another program adds "z" and a Cyrillic note, in Windows-1251.
    ReplaceByRename(file, LetterBytes("abz") + "\xc4\xe0[||][||][||]1\r\n");
    h.doc.FileChangedOnDisk();
    std::vector<std::string> texts = h.NoteTexts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "z", "é", "Да"}));
    EXPECT_EQ(h.window.encoding, TextEncoding::Utf8);
    EXPECT_EQ(h.window.mergedShown, 1);
}

TEST_F(DocumentFileSync, FileWithCharactersTheListCannotHoldIsNotMerged) {
    Load("ab");
    h.AddByUser("c");
    ReplaceByRename(file, LetterBytes("ab") + "日[||][||][||]1\r\n");
    h.doc.FileChangedOnDisk();
    EXPECT_EQ(Letters(h), "abc");
    EXPECT_EQ(h.window.encoding, TextEncoding::Windows1251);
    EXPECT_EQ(h.window.mergedShown, 0);
    // Save still asks before it writes over the file another program changed.
    h.window.replaceChanged = false;
    h.doc.btnSaveClick();
    ASSERT_EQ(h.window.shown.size(), 1u);
    EXPECT_EQ(h.window.shown[0].kind, "changed");
}

}  // namespace
}  // namespace tarvik::test
