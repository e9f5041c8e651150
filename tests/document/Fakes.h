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
    std::string kind;  // "open", "save", "question", "changed", "file error"
    std::string text;
    std::string caption;
    unsigned flags = 0;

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
    std::vector<ShownDialog> shown;

    std::optional<std::string> openAnswer;  // nullopt: the dialog is cancelled
    std::optional<std::string> saveAnswer;
    SaveAnswer question = SaveAnswer::Cancel;
    bool replaceChanged = false;   // the answer to the changed-file question
    Document* document = nullptr;  // runs the save command behind the save action

    std::string Caption() const override { return caption; }
    void SetCaption(const std::string& c) override { caption = c; }

    const std::string& CommentStatus() const override { return commentStatus; }
    void SetCommentStatus(const std::string& t) override {
        ++setterCalls;
        commentStatus = t;
    }
    const std::string& UrlStatus() const override { return urlStatus; }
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
        shown.push_back({"open", "", "", 0});
        if (openAnswer) {
            fileName = *openAnswer;
        }
        return openAnswer.has_value();
    }
    bool ExecuteSaveDialog(std::string& fileName) override {
        shown.push_back({"save", "", "", 0});
        if (saveAnswer) {
            fileName = *saveAnswer;
        }
        return saveAnswer.has_value();
    }
    SaveAnswer AskSaveQuestion(const std::string& text, const std::string& cap) override {
        shown.push_back({"question", text, cap, 0});
        return question;
    }
    bool AskReplaceChangedFile(const std::string& text, const std::string& cap) override {
        shown.push_back({"changed", text, cap, 0});
        return replaceChanged;
    }
    void ExecuteSaveAction() override { document->btnSaveClick(); }
    int mergedShown = 0;  // times the "changes taken in" notice was shown
    void ShowFileMerged() override { ++mergedShown; }
    void ShowFileError(const std::string& text, const std::string& cap, unsigned flags) override {
        shown.push_back({"file error", text, cap, flags});
    }
};

// What one run of the editor is to do: confirm or cancel, and the fields the user types
// (nullopt leaves what the command put there).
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

    void SetCaption(const std::string& c) override { seen_.caption = c; }
    std::string NoteText() const override { return seen_.note; }
    void SetNoteText(const std::string& t) override { seen_.note = t; }
    std::string CommentText() const override { return seen_.comment; }
    void SetCommentText(const std::string& t) override { seen_.comment = t; }
    std::string UrlText() const override { return seen_.url; }
    void SetUrlText(const std::string& t) override { seen_.url = t; }
    int PriorityIndex() const override { return seen_.priority; }
    void SetPriorityIndex(int i) override { seen_.priority = (i >= 0 && i <= 2) ? i : -1; }
    bool ShowModal() override;

private:
    FakeEditorFactory& factory_;
    EditorScript script_;
    EditorSeen seen_{"Добавление заметки", "", "", "", 1};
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
    if (script_.note)
        seen_.note = *script_.note;
    if (script_.comment)
        seen_.comment = *script_.comment;
    if (script_.url)
        seen_.url = *script_.url;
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
