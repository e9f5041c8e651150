// The availability tick, which runs twenty times a second for the program's whole life, with a
// note of a 50 MB comment selected: at rest it must cost next to nothing, however large the note.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/Document.h"

namespace {

using namespace tarvik;

// The window as the tick sees it: two status lines and the action flags, kept as given.
class Window : public IMainWindow {
public:
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    const std::string& CommentStatus() const override { return comment_; }
    // Assigning copies the whole string, so a tick that sets a status again pays for the text's
    // length within the measured time.
    void SetCommentStatus(const std::string& text) override { comment_ = text; }
    const std::string& UrlStatus() const override { return url_; }
    void SetUrlStatus(const std::string& text) override { url_ = text; }
    bool ActionEnabled(ActionId action) const override { return enabled_[Index(action)]; }
    void SetActionEnabled(ActionId action, bool on) override { enabled_[Index(action)] = on; }
    bool ExecuteOpenDialog(std::string&) override { return false; }
    bool ExecuteSaveDialog(std::string&) override { return false; }
    // The questions and dialogs answer at once with a refusal or a cancel, so nothing here can
    // block the loop waiting for a user.
    SaveAnswer AskSaveQuestion(const std::string&, const std::string&) override {
        return SaveAnswer::Cancel;
    }
    bool AskReplaceChangedFile(const std::string&, const std::string&) override { return false; }
    bool AskUseUtf8(const std::string&, const std::string&) override { return false; }
    void SetNoteEncoding(TextEncoding) override {}
    void ExecuteSaveAction() override {}
    void ShowFileError(const std::string&, const std::string&) override {}

private:
    // The enum's value is the array index with no range check: an action numbered 16 or above
    // would reach past `enabled_`, so the array must grow with the enum.
    static int Index(ActionId action) { return static_cast<int>(action); }
    std::string caption_, comment_, url_;
    bool enabled_[16] = {};
};

// Rows are counted live from the list, which the view only refers to and which must outlive it;
// the selection is a bare number, -1 for none, and is not checked against the count.
class View : public INotesView {
public:
    explicit View(const NoteList& notes) : notes_(notes) {}
    int RowCount() const override { return notes_.Count(); }
    int SelectedRow() const override { return selected_; }
    void SelectRow(int row) override { selected_ = row; }
    void ResizeNotes() override {}
    void ClearSelection() override { selected_ = -1; }

private:
    const NoteList& notes_;
    int selected_ = -1;
};

// One object fills three places in the DocumentContext. It gives no note editor, so this setup
// suits the tick but not commands that need one.
struct Nothing : INoteEditorFactory, IClipboard, ILinkOpener {
    std::unique_ptr<INoteEditor> CreateNoteEditor() override { return nullptr; }
    void SetText(const std::string&) override {}
    void OpenLink(const std::string&) override {}
};

void BM_TickWithHugeNoteSelected(benchmark::State& state) {
    NoteList notes;
    notes.AddNote("small", "c", "", npNormal, false);
    // 50 << 20 is 52,428,800 characters.
    notes.AddNote("huge", std::string(std::size_t{50} << 20, 'x'), "http://example.org/", npNormal,
                  false);
    notes.AddNote("last", "", "", npLow, false);
    View view(notes);
    Window window;
    Nothing nothing;
    Settings settings;
    // Declared last, the document is destroyed before the objects it was given.
    Document doc(DocumentContext{notes, view, window, nothing, nothing, nothing, settings,
                                 [] { return IniFile(std::string()); }});
    // Rows count from 0, so 1 is the huge note as long as the list keeps the order of adding.
    view.SelectRow(1);
    doc.Timer1Timer();  // the status lines take the note once
    // Neither selection nor notes change between iterations, so these ticks measure the state at
    // rest.
    for (auto _ : state) {
        doc.Timer1Timer();
    }
}

}  // namespace

BENCHMARK(BM_TickWithHugeNoteSelected)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
