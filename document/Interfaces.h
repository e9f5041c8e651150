#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FileError.h"
#include "core/TextEncoding.h"

namespace tarvik {

// Texts crossing these interfaces: program texts (captions, questions) are UTF-8; note fields
// (note, comment, link) are bytes in the document's encoding, Windows-1251 or UTF-8, which the
// document tells the window (IMainWindow::SetNoteEncoding) and each note editor; file names are
// bytes in the locale's encoding. The window side converts each kind once.

// The list view as the commands see it: its selection and its sideways range. Its rows follow
// the note list, which tells the view of every change itself (core/RowView.h).
class INotesView {
public:
    virtual ~INotesView() = default;

    // As many as the list has notes.
    virtual int RowCount() const = 0;
    // -1 when no row is selected.
    virtual int SelectedRow() const = 0;
    // Selects `row` (when it is not selected already) and scrolls it into view.
    virtual void SelectRow(int row) = 0;
    // Sets the sideways scroll range to the widest note's width, which the view keeps as texts
    // come and go, and repaints.
    virtual void ResizeNotes() = 0;
    virtual void ClearSelection() = 0;
    // The first row the view shows, so that a list taken anew from its file can be shown where
    // it was; a view that does not scroll has none to keep.
    virtual int TopRow() const { return 0; }
    virtual void SetTopRow(int /*row*/) {}
};

// The nine actions whose availability the tick manages.
enum class ActionId { Copy, Delete, Edit, Upp, Up, Down, Downn, Sort, Jump };

enum class SaveAnswer { Yes, No, Cancel };

// What the document needs of the main window and the platform dialogs. File errors are shown
// through the IFileErrorReport base.
class IMainWindow : public IFileErrorReport {
public:
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;

    // By reference: the tick compares them with the selected note's texts whenever the
    // selection or the list changed, and a note's text may be huge.
    virtual const std::string& CommentStatus() const = 0;
    virtual void SetCommentStatus(const std::string& noteText) = 0;
    virtual const std::string& UrlStatus() const = 0;
    virtual void SetUrlStatus(const std::string& noteText) = 0;

    virtual bool ActionEnabled(ActionId action) const = 0;
    virtual void SetActionEnabled(ActionId action, bool enabled) = 0;

    // Modal file dialogs; true when confirmed, with the chosen file's full path in `fileName`.
    virtual bool ExecuteOpenDialog(std::string& fileName) = 0;
    virtual bool ExecuteSaveDialog(std::string& fileName) = 0;

    // Yes/No/Cancel with the warning icon, Yes the default, modal over the whole program.
    virtual SaveAnswer AskSaveQuestion(const std::string& text, const std::string& caption) = 0;

    // Yes/No with the warning icon, No the default and the answer to Escape, modal over the
    // whole program; true for Yes.
    virtual bool AskReplaceChangedFile(const std::string& text, const std::string& caption) = 0;

    // Yes/No with the question icon, Yes the default, No the answer to Escape, modal over the
    // whole program; true for Yes.
    virtual bool AskUseUtf8(const std::string& text, const std::string& caption) = 0;

    // Runs the save action (which is always enabled, so it runs the save command).
    virtual void ExecuteSaveAction() = 0;

    // The encoding of the note fields the window is given and shows, from now on.
    virtual void SetNoteEncoding(TextEncoding encoding) = 0;

    // Tells the user for a few seconds, beside the two status lines, that changes of the file on
    // disk were taken into the list.
    virtual void ShowFileMerged() {}
};

// The note editor dialog, created anew for each Add or Edit and released when the command ends.
// Its fields keep the bytes they were given until the user edits them.
class INoteEditor {
public:
    virtual ~INoteEditor() = default;

    // The encoding of the texts given and taken, Windows-1251 until set. Setting another one
    // converts the texts already given.
    virtual void SetEncoding(TextEncoding encoding) = 0;
    // Whether every character the user typed or pasted has a place in `encoding`; one that has
    // none becomes "?" in the texts taken.
    virtual bool FitsEncoding(TextEncoding encoding) const = 0;

    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string NoteText() const = 0;
    virtual void SetNoteText(const std::string& text) = 0;
    virtual std::string CommentText() const = 0;
    virtual void SetCommentText(const std::string& text) = 0;
    virtual std::string UrlText() const = 0;
    virtual void SetUrlText(const std::string& text) = 0;
    // Rows 0..2 are the three priorities; -1 when none is chosen. Writing an index outside 0..2
    // leaves no row chosen.
    virtual int PriorityIndex() const = 0;
    virtual void SetPriorityIndex(int index) = 0;
    // True when the user confirmed with OK.
    virtual bool ShowModal() = 0;
};

class INoteEditorFactory {
public:
    virtual ~INoteEditorFactory() = default;
    // A fresh dialog: caption "Добавление заметки", empty fields, priority row 1.
    virtual std::unique_ptr<INoteEditor> CreateNoteEditor() = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Puts plain text on the clipboard; throws std::runtime_error("Cannot open clipboard") when
    // the clipboard cannot be had.
    virtual void SetText(const std::string& noteText) = 0;
};

// The desktop's trash, where a sync engine's conflict copy goes once its notes are saved.
class ITrash {
public:
    virtual ~ITrash() = default;
    // True when the file went to the trash.
    virtual bool MoveToTrash(const std::string& path) = 0;
};

class ILinkOpener {
public:
    virtual ~ILinkOpener() = default;
    // Hands a note's link to the desktop's opener; the outcome is not examined.
    virtual void OpenLink(const std::string& noteText) = 0;
};

}  // namespace tarvik
