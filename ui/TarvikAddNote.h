#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "document/Interfaces.h"

class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;

namespace tarvik::ui {

// The note editor dialog: priority, text, comment and link of one note.
class TfrmAddNote : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddNote(QWidget* parent = nullptr);

    QComboBox* PriorityChooser = nullptr;
    QLineEdit* edNote = nullptr;
    QLineEdit* edComment = nullptr;
    QLineEdit* URLEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

    QLabel* Label1 = nullptr;  // "&Заметка:"
    QLabel* Label2 = nullptr;  // "&Комментарий:"
    QLabel* Label3 = nullptr;  // "&URL:"
    QLabel* Label4 = nullptr;  // "&Приоритет:"

private:
    void FormCreate();
};

// INoteEditor over one TfrmAddNote: note fields cross as Windows-1251 bytes, the caption as UTF-8.
class QtNoteEditor : public INoteEditor {
public:
    explicit QtNoteEditor(QWidget* parent);
    ~QtNoteEditor() override;

    void SetCaption(const std::string& caption) override;
    std::string NoteText() const override;
    void SetNoteText(const std::string& text) override;
    std::string CommentText() const override;
    void SetCommentText(const std::string& text) override;
    std::string UrlText() const override;
    void SetUrlText(const std::string& text) override;
    int PriorityIndex() const override;
    void SetPriorityIndex(int index) override;
    bool ShowModal() override;

    TfrmAddNote& Dialog() { return *dialog_; }

    // A text field lays its whole text out at once, which for many megabytes takes minutes and
    // gigabytes. A longer text is held here whole; its field shows the start of it, read-only,
    // and hands the text back unchanged.
    static constexpr std::size_t kFieldLimit = 1'000'000;

private:
    struct Field {
        QLineEdit* edit;
        std::optional<std::string> held;
    };
    static void Fill(Field& field, const std::string& text);
    static std::string Read(const Field& field);

    std::unique_ptr<TfrmAddNote> dialog_;
    Field note_;
    Field comment_;
    Field url_;
};

// The document's view of the dialog: one fresh TfrmAddNote per command.
class QtNoteEditorFactory : public INoteEditorFactory {
public:
    explicit QtNoteEditorFactory(QWidget* parent) : parent_(parent) {}
    std::unique_ptr<INoteEditor> CreateNoteEditor() override;

private:
    QWidget* parent_;
};

}  // namespace tarvik::ui
