#pragma once

#include <QDialog>
#include <memory>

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

private:
    void FormCreate();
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
