#pragma once

#include <QAbstractListModel>
#include <string_view>
#include <vector>

#include "core/Note.h"
#include "core/RowView.h"
#include "core/TextEncoding.h"

namespace tarvik {
class NoteList;
}

namespace tarvik::ui {

// The rows of the note list, as Qt's views see them: row i is note i of the list shown, read from
// the list whenever asked, so that a rebuild of a million rows copies nothing. The model keeps no
// count of its own: the list announces every change before and after it, and each announcement
// is the Qt model call of the same meaning, in the same place.
class NotesModel : public QAbstractListModel, public IRowView {
    Q_OBJECT
public:
    explicit NotesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // A row's note priority, the byte as an int, for the delegate's colours.
    static constexpr int kPriorityRole = Qt::UserRole;
    // What a screen reader says of a row beside its text: the priority its colour shows, for
    // the three named ones.
    static QString PriorityDescription(TNotePriority priority);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The rows show `notes` from now on (none for nullptr): a reset. The caller has the list
    // announce its changes to this model for as long as it is shown.
    void ShowNotes(const NoteList* notes);
    const NoteList* Notes() const { return notes_; }
    int RowCount() const;
    // The text row `row` shows; empty outside the rows.
    std::string_view RowText(int row) const;
    // The encoding the notes' bytes are read in. Its change comes with the notes' own (a load
    // or a conversion, each a reset), so it announces nothing itself.
    void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }
    TextEncoding Encoding() const { return encoding_; }

    // IRowView
    void RowsAboutToBeInserted(const NoteList& notes, int first, int last) override;
    void RowsInserted(const NoteList& notes, int first, int last) override;
    void RowsAboutToBeRemoved(const NoteList& notes, int first, int last) override;
    void RowsRemoved(const NoteList& notes, int first, int last) override;
    void RowAboutToBeMoved(const NoteList& notes, int from, int to) override;
    void RowMoved(const NoteList& notes, int from, int to) override;
    void RowReplaced(const NoteList& notes, int index) override;
    void RowChanged(const NoteList& notes, int index) override;
    void RowsAboutToBeReordered(const NoteList& notes) override;
    void RowsReordered(const NoteList& notes, const RowsMoved& moved) override;
    void RowsAboutToBeReset(const NoteList& notes, Reset kind) override;
    void RowsReset(const NoteList& notes, Reset kind) override;

private:
    void RowShown(int row);

    const NoteList* notes_ = nullptr;
    TextEncoding encoding_ = TextEncoding::Windows1251;
    // The persistent indexes (selection, current row) as a reordering found them.
    QModelIndexList reordered_;
};

}  // namespace tarvik::ui
