#include "document/Document.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/NotesFile.h"
#include "document/EncodingStep.h"
#include "document/NoteSteps.h"

namespace tarvik {

std::string NamedCaption(const std::string& fileName) {
    return kNamedCaptionPrefix + FilePart(fileName);
}

Document::Document(DocumentContext context) : ctx_(std::move(context)) {
    ctx_.window.SetNoteEncoding(encoding_.encoding);
}

void Document::SetEncoding(FileEncoding encoding) {
    const bool told = encoding.encoding == encoding_.encoding;
    encoding_ = encoding;
    if (!told) {
        ctx_.window.SetNoteEncoding(encoding_.encoding);
    }
}

void Document::OfferUtf8(INoteEditor& editor) {
    if (encoding_.encoding != TextEncoding::Windows1251 ||
        editor.FitsEncoding(TextEncoding::Windows1251) ||
        !ctx_.window.AskUseUtf8(kUseUtf8Text, kUseUtf8Caption)) {
        return;
    }
    // A Windows-1251 list has no byte-order mark, and gets none by becoming UTF-8.
    Done(EncodingStep::Run(ctx_.notes, ctx_.view, TextEncoding::Windows1251, TextEncoding::Utf8,
                           [this](TextEncoding encoding) {
                               if (replaying_) {
                                   replayEncoding_ = encoding;
                               } else {
                                   SetEncoding({encoding, false});
                               }
                           }));
    editor.SetEncoding(TextEncoding::Utf8);
}

bool Document::WritesByteOrderMark() const {
    return encoding_.byteOrderMark ||
           (encoding_.encoding == TextEncoding::Utf8 && ctx_.notes.Count() > 0 &&
            ctx_.notes.Item(0).Note.starts_with(kUtf8ByteOrderMark));
}

// ---- File commands -------------------------------------------------------------------------

void Document::SetCleanCaption(const std::string& caption) {
    ctx_.window.SetCaption(caption);
    modified_ = false;
    history_.Clear(true);
    BaseIsList();
}

bool Document::ConfirmDiscard() {
    if (!modified_) {
        return true;
    }
    switch (ctx_.window.AskSaveQuestion(kSaveQuestionText, kSaveQuestionCaption)) {
        case SaveAnswer::Cancel:
            return false;
        case SaveAnswer::No:
            return true;
        case SaveAnswer::Yes:
            ctx_.window.ExecuteSaveAction();
            // A save that did not happen (dialog cancelled, file error) leaves the list changed;
            // going on would throw away exactly what the user asked to keep.
            return !modified_;
    }
    return false;
}

bool Document::ClearList() {
    if (!ConfirmDiscard()) {
        return false;
    }
    // The list goes; another one takes its place and its file, and is its own base.
    ForgetSync();
    ctx_.notes.Clear();
    history_.Clear(false);
    ctx_.view.ResizeNotes();
    return true;
}

void Document::btnNewClick() {
    if (!ClearList()) {
        return;
    }
    currentFileName_.clear();
    readCut_ = false;
    fileOnDisk_.reset();
    SetEncoding({});
    SetCleanCaption(kUntitledCaption);
}

void Document::btnOpenClick() {
    std::string fileName;
    if (!ctx_.window.ExecuteOpenDialog(fileName)) {
        return;
    }
    if (!ClearList()) {
        return;
    }
    LoadNotes(fileName);
    ctx_.view.ResizeNotes();
}

void Document::OpenDroppedFile(const std::string& path) {
    if (!ClearList()) {
        return;
    }
    LoadNotes(path);
    ctx_.view.ResizeNotes();
}

void Document::LoadNotes(const std::string& fileName) {
    // The document takes the file's name even when the reading stopped on a bad priority field;
    // the error goes on to the caller only after that.
    auto bindToFile = [&](const ReadResult& read) {
        currentFileName_ = fileName;
        readCut_ = read.end == ReadEnd::Cut;
        fileOnDisk_ = read.file;
        SetEncoding(read.encoding);
        SetCleanCaption(NamedCaption(currentFileName_));
    };
    ReadResult read;
    FileEncoding encoding;
    try {
        read = ReadNotesFile(fileName, ctx_.notes, ctx_.settings.AutoSort, ctx_.window, &encoding);
    } catch (const ConversionError&) {
        bindToFile({ReadEnd::Cut, {}, encoding});
        throw;
    }
    bindToFile(read);
}

bool Document::KeepChangedFile(const std::string& fileName, LinkPolicy& links) {
    links.follow = LinkTexts(fileOnDisk_->links);
    // A file that vanished is simply written again; one that came back as a link did not vanish.
    const PathIdentity now = PathIdentityOf(fileName);
    if (now.Vanished() || now == *fileOnDisk_) {
        return false;
    }
    std::string text = kFileChangedText;
    text.replace(text.find("%s"), 2, FilePart(fileName));
    if (!ctx_.window.AskReplaceChangedFile(text, kFileChangedCaption)) {
        return true;
    }
    // Replacing is what the user agreed to; a link that is not the document's is still never
    // written through.
    links.replaceOther = true;
    return false;
}

void Document::btnSaveClick() {
    // A file read only part-way is written only where the user chooses in the save dialog, which
    // asks before it replaces a file; so is one that another program changed, after asking.
    std::string fileName = readCut_ ? std::string() : currentFileName_;
    const bool named = !fileName.empty();
    if (!named) {
        std::string chosen;
        if (ctx_.window.ExecuteSaveDialog(chosen)) {
            fileName = chosen;
        }
    }
    if (fileName.empty()) {
        return;
    }
    // The document's own file follows only the links it had when it was loaded or last saved; a
    // name chosen in the dialog is the user's choice, links and all.
    const bool ownFile = named && fileOnDisk_;
    LinkPolicy links;
    if (ownFile && KeepChangedFile(fileName, links)) {
        return;
    }
    // Only a file that was really written makes the document unchanged and bound to its name;
    // after a failure the next Save asks for a name again when the list was untitled.
    PathIdentity written;
    const bool byteOrderMark = WritesByteOrderMark();
    if (!WriteNotesFile(fileName, ctx_.notes, ctx_.window, &written, ownFile ? &links : nullptr,
                        byteOrderMark)) {
        // A failed in-place save put the old bytes and time back, which changed the file's change
        // time; it is still the document's file, not one another program changed.
        if (ownFile && written.file.exists) {
            fileOnDisk_ = written;
        }
        return;
    }
    currentFileName_ = fileName;
    readCut_ = false;
    fileOnDisk_ = written;
    encoding_.byteOrderMark = byteOrderMark;
    KeepSaveBase();
    modified_ = false;
    history_.MarkClean();
    ctx_.window.SetCaption(NamedCaption(currentFileName_));
    AfterSave();
}

bool Document::FormCloseQuery() {
    return ConfirmDiscard();
}

void Document::RereadAutoSort() {
    ctx_.settings.AutoSort = ReadAutoSort(ctx_.settingsFile());
}

void Document::StartupLoad() {
    const IniFile ini = ctx_.settingsFile();
    if (ini.ReadInteger(kSectionStartup, kKeyLoadFileAtStartup, kDefaultLoadFileAtStartup) != 1) {
        return;
    }
    const std::string name =
        ini.ReadString(kSectionStartup, kKeyLoadFileName, kDefaultLoadFileName);
    std::error_code ec;
    if (!name.empty() && std::filesystem::is_regular_file(name, ec)) {
        LoadNotes(name);
    }
}

// ---- Note commands -------------------------------------------------------------------------

void Document::MarkModified() {
    if (modified_) {
        return;
    }
    ctx_.window.SetCaption(ctx_.window.Caption() + kModifiedSuffix);
    modified_ = true;
}

void Document::btnAddClick() {
    const auto editor = ctx_.editors.CreateNoteEditor();
    editor->SetEncoding(encoding_.encoding);
    if (!editor->ShowModal()) {
        return;
    }
    OfferUtf8(*editor);
    TNote added{editor->NoteText(), editor->CommentText(), editor->UrlText(),
                static_cast<TNotePriority>(editor->PriorityIndex())};
    Done(AddStep::Run(ctx_.notes, ctx_.view, std::move(added), ctx_.settings.AutoSort));
}

void Document::btnEditClick() {
    const auto editor = ctx_.editors.CreateNoteEditor();
    const NoteView before = ctx_.notes.Item(ctx_.view.SelectedRow());
    editor->SetEncoding(encoding_.encoding);
    editor->SetCaption(kEditNoteCaption);
    editor->SetNoteText(std::string(before.Note));
    editor->SetCommentText(std::string(before.Comment));
    editor->SetUrlText(std::string(before.URL));
    editor->SetPriorityIndex(before.Priority);
    if (!editor->ShowModal()) {
        return;
    }
    OfferUtf8(*editor);
    // No priority chosen (-1) is kept as 255, like any value outside the three named ones.
    TNote edited{editor->NoteText(), editor->CommentText(), editor->UrlText(),
                 static_cast<TNotePriority>(editor->PriorityIndex())};
    Done(EditStep::Run(ctx_.notes, ctx_.view, std::move(edited), ctx_.settings.AutoSort));
}

void Document::btnDeleteClick() {
    auto step = DeleteStep::Run(ctx_.notes, ctx_.view);
    ctx_.window.SetCommentStatus("");
    shown_.reset();
    Done(std::move(step));
}

void Document::btnCopyClick() {
    ctx_.clipboard.SetText(std::string(ctx_.notes.Item(ctx_.view.SelectedRow()).Note));
}

void Document::acJumpExecute() {
    ctx_.links.OpenLink(std::string(ctx_.notes.Item(ctx_.view.SelectedRow()).URL));
}

void Document::btnUpClick() {
    Done(MoveStep::Up(ctx_.notes, ctx_.view));
}

void Document::btnDownClick() {
    Done(MoveStep::Down(ctx_.notes, ctx_.view));
}

void Document::btnUppClick() {
    Done(MoveStep::ToTop(ctx_.notes, ctx_.view));
}

void Document::btnDownnClick() {
    Done(MoveStep::ToBottom(ctx_.notes, ctx_.view));
}

void Document::acSortExecute() {
    Done(SortStep::Run(ctx_.notes));
}

// ---- Availability --------------------------------------------------------------------------

void Document::SetAction(ActionId action, bool enabled) {
    if (ctx_.window.ActionEnabled(action) != enabled) {
        ctx_.window.SetActionEnabled(action, enabled);
    }
}

void Document::Timer1Timer() {
    const int sel = ctx_.view.SelectedRow();
    const int rows = ctx_.view.RowCount();
    const int count = ctx_.notes.Count();
    const bool autoSort = ctx_.settings.AutoSort;
    // The view and the list are in step after every command; the bound only keeps a tick from
    // raising twenty errors a second if they ever were not.
    const bool hasNote = sel >= 0 && sel < count;
    const NoteView note = hasNote ? ctx_.notes.Item(sel) : NoteView();

    SetAction(ActionId::Copy, sel >= 0);
    SetAction(ActionId::Delete, sel >= 0);
    SetAction(ActionId::Edit, sel >= 0);
    SetAction(ActionId::Upp, sel > 0 && !autoSort);
    SetAction(ActionId::Up, sel > 0 && !autoSort);
    SetAction(ActionId::Down, sel >= 0 && sel < rows - 1 && !autoSort);
    SetAction(ActionId::Downn, sel >= 0 && sel < rows - 1 && !autoSort);
    SetAction(ActionId::Sort, count >= 2);
    SetAction(ActionId::Jump, hasNote && !note.URL.empty());

    ShowStatus(sel, note);
}

// A note's texts may be huge, and comparing them with the status lines twenty times a second
// would keep a core busy: the lines are compared only when another row is selected or the list
// changed since they were last brought in line.
void Document::ShowStatus(int sel, const NoteView& note) {
    const ShownNote now{sel, ctx_.notes.Generation()};
    if (shown_ == now) {
        return;
    }
    if (ctx_.window.CommentStatus() != note.Comment) {
        ctx_.window.SetCommentStatus(std::string(note.Comment));
    }
    if (ctx_.window.UrlStatus() != note.URL) {
        ctx_.window.SetUrlStatus(std::string(note.URL));
    }
    shown_ = now;
}

}  // namespace tarvik
