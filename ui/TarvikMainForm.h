#pragma once

#include <QMainWindow>
#include <QStyle>
#include <array>
#include <memory>
#include <string>

#include "core/NoteList.h"
#include "document/Document.h"
#include "document/Interfaces.h"
#include "settings/SessionState.h"
#include "settings/Settings.h"
#include "ui/FileDialogs.h"
#include "ui/FileWatcher.h"
#include "ui/LinkOpener.h"
#include "ui/MainCursor.h"
#include "ui/TDropListBox.h"
#include "ui/TarvikAddNote.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QShortcut;
class QStatusBar;
class QTimer;
class QToolBar;

namespace tarvik::ui {

// The main window: tool bar, note list, the two status lines, the actions and their shortcuts,
// the file dialogs and the availability timer. It hosts the open document and shows its
// dialogs, message boxes, clipboard and links.
class TfrmTarvikMain : public QMainWindow,
                       public IMainWindow,
                       public IClipboard,
                       public ILinkOpener,
                       public ITrash {
    Q_OBJECT
public:
    // `settingsPath` is the settings file, opened afresh for every use.
    explicit TfrmTarvikMain(std::string settingsPath, QWidget* parent = nullptr);
    ~TfrmTarvikMain() override;

    QToolBar* ToolBar1 = nullptr;
    TDropListBox* NotesBox = nullptr;
    QStatusBar* CommentSTB = nullptr;
    QStatusBar* UrlSTB = nullptr;
    // The third field: "Добавлены изменения из файла" for a few seconds after a merge.
    QLabel* MergedPanel = nullptr;
    QMenu* mainPopup = nullptr;
    QTimer* Timer1 = nullptr;

    QAction* acNew = nullptr;
    QAction* acOptions = nullptr;
    QAction* acAbout = nullptr;
    QAction* acOpen = nullptr;
    QAction* acSave = nullptr;
    QAction* acCopy = nullptr;
    QAction* acAdd = nullptr;
    QAction* acDelete = nullptr;
    QAction* acEdit = nullptr;
    QAction* acUpp = nullptr;
    QAction* acUp = nullptr;
    QAction* acDown = nullptr;
    QAction* acDownn = nullptr;
    QAction* acExit = nullptr;
    QAction* acSort = nullptr;
    QAction* acJump = nullptr;
    // The action list in its stored order.
    std::array<QAction*, 16> aclMain{};

    // Brings back the window's size, place and state and the file dialogs' last folder from the
    // state file at `statePath`, and writes them there when the window closes. Called before the
    // window is shown; without it the window starts as at a first start and keeps nothing.
    void KeepStateIn(std::string statePath);

    const std::string& SettingsPath() const { return settingsPath_; }
    Settings& CurrentSettings() { return settings_; }
    // The starting names and folder of the file dialogs, which each command shows afresh.
    FileDialogMemory& FileDialogs() { return fileDialogs_; }
    NoteList* Notes() { return notes_.get(); }
    Document* Doc() { return doc_.get(); }

    // Handlers that belong to the window itself.
    void FormCreate();
    void FormDestroy();
    void btnExitClick();
    void acAboutExecute();
    void acOptionsExecute();
    void ResizeNotes();
    void NotesClicked(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

    // IMainWindow
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    const std::string& CommentStatus() const override { return commentStatus_; }
    void SetCommentStatus(const std::string& noteText) override;
    const std::string& UrlStatus() const override { return urlStatus_; }
    void SetUrlStatus(const std::string& noteText) override;
    bool ActionEnabled(ActionId action) const override;
    void SetActionEnabled(ActionId action, bool enabled) override;
    bool ExecuteOpenDialog(std::string& fileName) override;
    bool ExecuteSaveDialog(std::string& fileName) override;
    SaveAnswer AskSaveQuestion(const std::string& text, const std::string& caption) override;
    bool AskReplaceChangedFile(const std::string& text, const std::string& caption) override;
    bool AskUseUtf8(const std::string& text, const std::string& caption) override;
    void ExecuteSaveAction() override;
    void SetNoteEncoding(TextEncoding encoding) override;
    void ShowFileError(const std::string& text, const std::string& caption) override;
    void ShowFileMerged() override;
    // ITrash
    bool MoveToTrash(const std::string& path) override;

    // Follows the document's file on disk; the tests shorten its settling time.
    FileWatcher* Watcher() { return watcher_; }

    // IClipboard
    void SetText(const std::string& noteText) override;
    // ILinkOpener
    void OpenLink(const std::string& noteText) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreatePopup();
    void CreateStatusBars();
    void PlaceDialog(QWidget& dialog) const;
    void Run(void (Document::*command)());
    QAction* Action(ActionId id) const;
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; true when `key` is one of them.
    bool HistoryKey(const QKeyEvent& key);
    void ApplyListColors();

    std::string settingsPath_;
    std::string statePath_;
    // One handle for the window's life, so that a file read once is not parsed again unchanged.
    IniFile settingsFile_;
    Settings settings_;
    FileDialogMemory fileDialogs_;
    std::unique_ptr<NoteList> notes_;
    std::unique_ptr<QtNoteEditorFactory> editors_;
    std::unique_ptr<Document> doc_;
    // Links of notes and of the about box; a failure shows an error box over this window.
    LinkOpener* links_ = nullptr;
    QWidget* client_ = nullptr;
    FileWatcher* watcher_ = nullptr;
    QTimer* mergedShown_ = nullptr;
    QLabel* commentPanel_ = nullptr;
    QLabel* urlPanel_ = nullptr;
    // The caption as the document set it; the window title is its escaped form.
    std::string caption_;
    std::string commentStatus_;
    std::string urlStatus_;
    // The document's encoding, in which the note fields the window is given are read.
    TextEncoding noteEncoding_ = TextEncoding::Windows1251;
};

}  // namespace tarvik::ui
