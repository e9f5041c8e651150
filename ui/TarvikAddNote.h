#pragma once

#include <QDialog>
#include <QString>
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

    // OK: a field that holds the notes file's delimiter is refused with a warning that names
    // it, and the dialog stays open with the text as it was.
    void accept() override;

private:
    void FormCreate();
};

// The warning for a field that holds "[||]", with the field's name in place of %1.
inline constexpr const char* kDelimiterInFieldText = "Поле «%1» не может содержать [||]";

// INoteEditor over one TfrmAddNote: note fields cross as bytes in the editor's encoding, the
// caption as UTF-8. A field the user did not edit hands back the very bytes it was given.
class QtNoteEditor : public INoteEditor {
public:
    explicit QtNoteEditor(QWidget* parent);
    ~QtNoteEditor() override;

    void SetEncoding(TextEncoding encoding) override;
    bool FitsEncoding(TextEncoding encoding) const override;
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
        // The bytes given, handed back while the field shows the text it showed for them.
        std::string given;
        QString shown;
        // Too long to show whole: the field shows the start, read-only.
        bool held = false;
    };
    // Whether the field's text is other than the one it showed for the bytes it was given.
    static bool Edited(const Field& field);
    void Fill(Field& field, const std::string& text) const;
    std::string Read(const Field& field) const;

    std::unique_ptr<TfrmAddNote> dialog_;
    TextEncoding encoding_ = TextEncoding::Windows1251;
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
