#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Interfaces.h"
#include "UndoHistory.h"
#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
#include "core/NoteList.h"
#include "core/NoteMerge.h"
#include "core/NotesFile.h"
#include "core/PosixFile.h"
#include "settings/Settings.h"

namespace tarvik {

// Everything the document commands reach, handed in by the window that hosts them.
struct DocumentContext {
    NoteList& notes;
    INotesView& view;
    IMainWindow& window;
    INoteEditorFactory& editors;
    IClipboard& clipboard;
    ILinkOpener& links;
    Settings& settings;
    // The settings file; each use sees it as it is then.
    std::function<IniFile()> settingsFile;
    // Where merged conflict copies go; none: they stay where they are.
    ITrash* trash = nullptr;
};

inline constexpr const char* kAppCaption = "Tarvik";
inline constexpr const char* kUntitledCaption = "Tarvik - Безымянный";
inline constexpr const char* kNamedCaptionPrefix = "Tarvik - ";
inline constexpr const char* kModifiedSuffix = " (*)";
inline constexpr const char* kSaveQuestionText =
    "Заметки были изменены!\r\nВы хотите сохранить измененный список?";
inline constexpr const char* kSaveQuestionCaption = "Список изменен";
inline constexpr const char* kEditNoteCaption = "Редактирование заметки";
// "%s" stands for the file part of the document's file name.
inline constexpr const char* kFileChangedText =
    "Файл %s изменен другой программой.\r\nЗаменить его текущим списком?";
inline constexpr const char* kFileChangedCaption = "Файл изменен";
inline constexpr const char* kUseUtf8Text =
    "Список содержит символы, которых нет в кодировке Windows-1251. Сохранять его в UTF-8?";
inline constexpr const char* kUseUtf8Caption = kAppCaption;
// Shown for a few seconds after the file's changes were merged into a changed list.
inline constexpr const char* kFileMergedText = "Добавлены изменения из файла";

// The caption of a document bound to `fileName`: "Tarvik - " and the file part.
std::string NamedCaption(const std::string& fileName);

// The open document (its file, its changed flag, the caption) and the commands on it. The
// handlers carry the names of the window's event handlers they stand behind. Errors that the
// commands do not handle (a refused index, the notes file's conversion error) leave them as
// exceptions; the window reports them.
class Document {
public:
    explicit Document(DocumentContext context);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& CurrentFileName() const { return currentFileName_; }
    bool Modified() const { return modified_; }
    // The encoding of the notes' bytes, as their file was found to be; a new list is
    // Windows-1251 until a character it lacks makes it UTF-8.
    const FileEncoding& Encoding() const { return encoding_; }

    // File commands.
    void btnNewClick();
    void btnOpenClick();
    void btnSaveClick();
    bool FormCloseQuery();  // gives CanClose
    bool ClearList();
    void LoadNotes(const std::string& fileName);
    void OpenDroppedFile(const std::string& path);
    void StartupLoad();

    // Reads Sort/Auto from the settings file into the settings in memory, as the window's
    // creation does once more just before StartupLoad.
    void RereadAutoSort();

    // Note commands: each reads what it needs (the selection, the editor) and runs the command of
    // its step class (document/NoteSteps.h), whose step Done keeps.
    void MarkModified();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnCopyClick();
    void acJumpExecute();
    void btnUpClick();
    void btnDownClick();
    void btnUppClick();
    void btnDownnClick();
    void acSortExecute();

    // The availability tick.
    void Timer1Timer();

    // Undo and redo of the note commands. With nothing to undo or redo they do nothing.
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();

    // Reads the settings file again after the options dialog's OK, re-sorting the list when
    // automatic sorting is on.
    void ReloadSettings();

    // The document's file changed on disk (the window's watcher saw it settle). An unchanged list
    // is read again; the file's notes are merged into a changed one. The program's own save, a
    // file that vanished, and a file that cannot be merged (read part-way, not a notes file)
    // change nothing here: Save's check of the file still asks.
    void FileChangedOnDisk();
    // Something changed in the folder of the document's file: conflict copies of the file that a
    // sync engine left there are merged into the list, and go to the trash after the next save
    // that holds every one of their notes.
    void FolderChangedOnDisk();

private:
    // The encoding of the notes from now on, told to the window.
    void SetEncoding(FileEncoding encoding);
    // After the editor's OK: when its texts hold characters a Windows-1251 list lacks, asks
    // whether the list becomes UTF-8 and makes it so, as a step of its own, on Yes.
    void OfferUtf8(INoteEditor& editor);
    // Whether the saved file starts with the byte-order mark: when the file had one, and when a
    // first note that starts with the mark's bytes would otherwise lose them on reading.
    bool WritesByteOrderMark() const;
    // Asks whether to save a changed list; true when the asking command may go on.
    bool ConfirmDiscard();
    void SetCleanCaption(const std::string& caption);
    void SetAction(ActionId action, bool enabled);
    // A command changed the list as `step` describes: the list is marked changed and the step
    // kept for undo.
    void Done(std::unique_ptr<UndoStep> step);
    // After an undo or redo: unchanged exactly when the list is back where its file has it.
    void FollowHistory();
    // Runs one undo or redo step, then moves through the history; a step that fails part-way
    // leaves no history and the list marked changed.
    void Replay(const std::function<void()>& step, const std::function<void()>& moved);
    // Whether the file `fileName` on disk is no longer the one loaded or last saved and the user
    // does not want it replaced. `links` gets the links Save may follow there: the document's
    // own; another link met there may be replaced only once the user agreed to replace.
    bool KeepChangedFile(const std::string& fileName, LinkPolicy& links);
    // Brings the status lines in line with the selected row `sel` and its note.
    void ShowStatus(int sel, const NoteView& note);

    DocumentContext ctx_;
    std::string currentFileName_;
    bool modified_ = false;
    UndoHistory history_;
    FileEncoding encoding_;
    // The file was not read to its end: saving over it would drop what was not read, so Save
    // asks for a name as for an untitled list.
    bool readCut_ = false;
    // The document's file as loaded or last saved, with the links at its name; empty when there
    // is none to compare with.
    std::optional<PathIdentity> fileOnDisk_;
    // The row and the list's generation the status lines were last brought in line with; none
    // when something else wrote them since.
    struct ShownNote {
        int row;
        std::uint64_t generation;
        bool operator==(const ShownNote&) const = default;
    };
    std::optional<ShownNote> shown_;

    // ---- Following the file on disk (DocumentSync.cpp) ----
    struct PendingCopy {
        FileIdentity identity;
        std::shared_ptr<const NoteList> notes;
    };
    // The list has just been bound to its file: it is its own base until it changes.
    void BaseIsList();
    // The list as its file has it, the base of a merge: kept, the list itself, or the list with
    // the undo steps since the file was loaded or saved taken back; null when none tells.
    std::shared_ptr<const NoteList> FileList() const;
    void ForgetSync();
    void KeepSaveBase();
    void AfterSave();
    void ReloadFrom(const NoteList& theirs, const ReadResult& read);
    // Takes `merge` of `theirs` into the list as one undo step; true when the list is then
    // exactly `theirs`.
    bool MergeIn(const NoteList& theirs, MergeResult merge);
    // Merges the file's notes `theirs` in (`merged`: the merge, when already worked out) and
    // takes the file as the one Save writes over.
    void TakeFileMerged(const NoteList& base, const std::shared_ptr<const NoteList>& theirs,
                        const PathIdentity& file, std::optional<MergeResult> merged);
    void TrashMergedCopies();

    // The file's list as last taken from it by a merge; null while the undo history leads back
    // to the file (or the list is unchanged).
    std::shared_ptr<const NoteList> base_;
    // The base this computer's last save grew from, kept until the file on disk holds that save:
    // a sync engine may rename the save away, and its notes must not vanish on a reload.
    std::shared_ptr<const NoteList> saveBase_;
    // While undo steps are replayed on a copy of the list (FileList), an encoding step converts
    // only the copy, and the encoding it leaves is noted here rather than taken by the document.
    mutable bool replaying_ = false;
    mutable TextEncoding replayEncoding_ = TextEncoding::Windows1251;
    // Conflict copies seen, by path, and those merged and waiting for a save that holds them.
    std::map<std::string, FileIdentity> seenCopies_;
    std::map<std::string, PendingCopy> pendingCopies_;
};

}  // namespace tarvik
