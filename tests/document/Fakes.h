#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "core/TextEncoding.h"
#include "document/Document.h"
#include "document/Interfaces.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/FakeRowView.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace tarvik::test {

// The list view: rows that follow the list's announcements with one selection (FakeRowView), and
// a log of the selection steps among the row changes, which a wrong order would change.
class FakeView : public INotesView, public FakeRowView {
public:
    int resizeCount = 0;
    int topRow = 0;

    int TopRow() const override { return topRow; }
    void SetTopRow(int row) override { topRow = row; }

    int RowCount() const override { return static_cast<int>(rows.size()); }
    int SelectedRow() const override { return selected; }
    void SelectRow(int row) override {
        if (row == selected) {
            log.push_back("select " + std::to_string(row) + " kept");
            return;
        }
        if (row < 0 || row >= RowCount()) {
            ADD_FAILURE() << "SelectRow outside the rows: " << row;
            return;
        }
        selected = row;
        log.push_back("select " + std::to_string(row));
    }
    void ResizeNotes() override {
        ++resizeCount;
        log.push_back("resize");
    }
    void ClearSelection() override {
        selected = -1;
        log.push_back("unselect");
    }
};

// One dialog or box the user saw.
struct ShownDialog {
    std::string kind;  // "open", "save", "question", "changed", "utf8", "file error"
    std::string text;
    std::string caption;

    bool operator==(const ShownDialog&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ShownDialog& d) {
    return os << d.kind << " [" << d.caption << "] " << d.text;
}

// The main window: caption, status lines, action flags, and the dialogs with scripted answers.
class FakeWindow : public IMainWindow {
public:
    std::string caption = kAppCaption;
    std::string commentStatus;
    std::string urlStatus;
    std::map<ActionId, bool> enabled;  // absent: available, as every action is created
    int setterCalls = 0;               // action flags and status texts written
    mutable int statusReads = 0;       // status texts read, to be compared with a note's
    std::vector<ShownDialog> shown;

    std::optional<std::string> openAnswer;  // nullopt: the dialog is cancelled
    std::optional<std::string> saveAnswer;
    SaveAnswer question = SaveAnswer::Cancel;
    bool replaceChanged = false;   // the answer to the changed-file question
    bool useUtf8 = true;           // the answer to the question whether to become UTF-8
    Document* document = nullptr;  // runs the save command behind the save action
    // The encoding the document last told, and how many times it told one.
    TextEncoding encoding = TextEncoding::Windows1251;
    int encodingCalls = 0;

    std::string Caption() const override { return caption; }
    void SetCaption(const std::string& c) override { caption = c; }

    const std::string& CommentStatus() const override {
        ++statusReads;
        return commentStatus;
    }
    void SetCommentStatus(const std::string& t) override {
        ++setterCalls;
        commentStatus = t;
    }
    const std::string& UrlStatus() const override {
        ++statusReads;
        return urlStatus;
    }
    void SetUrlStatus(const std::string& t) override {
        ++setterCalls;
        urlStatus = t;
    }

    bool ActionEnabled(ActionId a) const override {
        const auto it = enabled.find(a);
        return it == enabled.end() || it->second;
    }
    void SetActionEnabled(ActionId a, bool on) override {
        ++setterCalls;
        enabled[a] = on;
    }

    bool ExecuteOpenDialog(std::string& fileName) override {
        shown.push_back({"open", "", ""});
        if (openAnswer) {
            fileName = *openAnswer;
        }
        return openAnswer.has_value();
    }
    bool ExecuteSaveDialog(std::string& fileName) override {
        shown.push_back({"save", "", ""});
        if (saveAnswer) {
            fileName = *saveAnswer;
        }
        return saveAnswer.has_value();
    }
    SaveAnswer AskSaveQuestion(const std::string& text, const std::string& cap) override {
        shown.push_back({"question", text, cap});
        return question;
    }
    bool AskReplaceChangedFile(const std::string& text, const std::string& cap) override {
        shown.push_back({"changed", text, cap});
        return replaceChanged;
    }
    bool AskUseUtf8(const std::string& text, const std::string& cap) override {
        shown.push_back({"utf8", text, cap});
        return useUtf8;
    }
    void ExecuteSaveAction() override { document->btnSaveClick(); }
    int mergedShown = 0;  // times the "changes taken in" notice was shown
    void ShowFileMerged() override { ++mergedShown; }
    void SetNoteEncoding(TextEncoding e) override {
        encoding = e;
        ++encodingCalls;
    }
    void ShowFileError(const std::string& text, const std::string& cap) override {
        shown.push_back({"file error", text, cap});
    }
};

// What one run of the editor is to do: confirm or cancel, and the fields the user types as
// characters, in UTF-8 (nullopt leaves what the command put there). The editor hands typed
// texts on in its encoding, a character Windows-1251 lacks as "?".
struct EditorScript {
    bool ok = true;
    std::optional<std::string> note, comment, url;
    std::optional<int> priority;
};

// The editor as the user saw it when it was shown.
struct EditorSeen {
    std::string caption, note, comment, url;
    int priority = 0;
};

class FakeEditorFactory;

class FakeEditor : public INoteEditor {
public:
    FakeEditor(FakeEditorFactory& factory, EditorScript script);
    ~FakeEditor() override;

    void SetEncoding(TextEncoding e) override {
        if (e != encoding_) {
            for (std::string* given : {&seen_.note, &seen_.comment, &seen_.url}) {
                *given =
                    e == TextEncoding::Utf8 ? Windows1251ToUtf8(*given) : Utf8ToWindows1251(*given);
            }
        }
        encoding_ = e;
    }
    bool FitsEncoding(TextEncoding e) const override {
        for (const auto* typed : {&typedNote_, &typedComment_, &typedUrl_}) {
            if (e == TextEncoding::Windows1251 && *typed &&
                Windows1251ToUtf8(Utf8ToWindows1251(**typed)) != **typed) {
                return false;
            }
        }
        return true;
    }
    void SetCaption(const std::string& c) override { seen_.caption = c; }
    std::string NoteText() const override { return Taken(typedNote_, seen_.note); }
    void SetNoteText(const std::string& t) override { seen_.note = t; }
    std::string CommentText() const override { return Taken(typedComment_, seen_.comment); }
    void SetCommentText(const std::string& t) override { seen_.comment = t; }
    std::string UrlText() const override { return Taken(typedUrl_, seen_.url); }
    void SetUrlText(const std::string& t) override { seen_.url = t; }
    int PriorityIndex() const override { return seen_.priority; }
    void SetPriorityIndex(int i) override { seen_.priority = (i >= 0 && i <= 2) ? i : -1; }
    bool ShowModal() override;

private:
    std::string Taken(const std::optional<std::string>& typed, const std::string& given) const {
        if (!typed) {
            return given;
        }
        return encoding_ == TextEncoding::Utf8 ? *typed : Utf8ToWindows1251(*typed);
    }

    FakeEditorFactory& factory_;
    EditorScript script_;
    EditorSeen seen_{"Добавление заметки", "", "", "", 1};
    TextEncoding encoding_ = TextEncoding::Windows1251;
    std::optional<std::string> typedNote_, typedComment_, typedUrl_;
};

class FakeEditorFactory : public INoteEditorFactory {
public:
    std::deque<EditorScript> scripts;  // one per editor created; cancel when none is left
    std::vector<EditorSeen> seen;      // one per editor shown
    int alive = 0;

    std::unique_ptr<INoteEditor> CreateNoteEditor() override {
        EditorScript script{false, {}, {}, {}, {}};
        if (!scripts.empty()) {
            script = scripts.front();
            scripts.pop_front();
        }
        return std::make_unique<FakeEditor>(*this, script);
    }
};

inline FakeEditor::FakeEditor(FakeEditorFactory& factory, EditorScript script)
    : factory_(factory), script_(std::move(script)) {
    ++factory_.alive;
}

inline FakeEditor::~FakeEditor() {
    --factory_.alive;
}

inline bool FakeEditor::ShowModal() {
    factory_.seen.push_back(seen_);
    typedNote_ = script_.note;
    typedComment_ = script_.comment;
    typedUrl_ = script_.url;
    if (script_.priority)
        SetPriorityIndex(*script_.priority);
    return script_.ok;
}

class FakeClipboard : public IClipboard {
public:
    std::optional<std::string> text;
    bool busy = false;

    void SetText(const std::string& t) override {
        if (busy) {
            throw std::runtime_error("Cannot open clipboard");
        }
        text = t;
    }
};

// The trash: records what went there and removes it, as the desktop's trash takes it away.
class FakeTrash : public ITrash {
public:
    std::vector<std::string> trashed;
    bool MoveToTrash(const std::string& path) override {
        trashed.push_back(path);
        std::error_code ec;
        return std::filesystem::remove(path, ec);
    }
};

class FakeLinks : public ILinkOpener {
public:
    std::vector<std::string> opened;
    void OpenLink(const std::string& t) override { opened.push_back(t); }
};

// A document wired to fakes, with a temporary folder for its files and its settings file.
struct Harness {
    TempFolder dir;
    FakeView view;
    NoteList notes{&view};
    FakeWindow window;
    FakeEditorFactory editors;
    FakeClipboard clipboard;
    FakeLinks links;
    FakeTrash trash;
    Settings settings;
    std::string iniPath = dir.Path("Tarvik.ini");
    Document doc{DocumentContext{notes, view, window, editors, clipboard, links, settings,
                                 [this] { return IniFile(iniPath); }, &trash}};

    Harness() { window.document = &doc; }
    explicit Harness(const std::filesystem::path& tempBase) : dir(tempBase) {
        window.document = &doc;
    }

    // Puts notes in the list and the view as a load would, leaving the document untouched.
    void Fill(std::initializer_list<TNote> list) {
        for (const TNote& n : list) {
            notes.AddNote(n.Note, n.Comment, n.URL, n.Priority, false);
        }
        notes.RefreshNotes({-1});
    }

    std::vector<std::string> NoteTexts() const { return test::NoteTexts(notes); }

    // Adds a note through the editor, as the user does.
    void AddByUser(const std::string& text, int priority = 1) {
        editors.scripts.push_back({true, text, "", "", priority});
        doc.btnAddClick();
    }
};

// The file bytes of notes given as (text, priority) pairs with empty comment and link.
inline std::string NotesBytes(std::initializer_list<std::pair<std::string, int>> notes) {
    std::string out;
    for (const auto& [text, priority] : notes) {
        out += text + "[||][||][||]" + std::to_string(priority) + "\r\n";
    }
    return out;
}

}  // namespace tarvik::test
