#pragma once

#include <QAbstractListModel>
#include <string_view>
#include <vector>

namespace tarvik {
class NoteList;
}

namespace tarvik::ui {

// The rows of the note list. A row holds no text of its own: row i shows note i of the list the
// rows were last reset from, so a rebuild of a million rows copies nothing. The number of rows
// is the model's own and changes only through the row operations, so a note added without a
// refresh has no row until the next one.
class NotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NotesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int RowCount() const { return rows_; }
    // The text row `row` shows; empty for a row whose note is gone until the next refresh.
    std::string_view RowText(int row) const;
    const NoteList* Notes() const { return notes_; }

    void ClearRows();
    void ResetRows(const NoteList& notes);
    void RowChanged(int row);
    // Row steps that tell the view exactly which rows moved, where a reset would make it forget
    // the selection and look at every row again.
    void InsertRow(int row);
    void RemoveRow(int row);
    // Row k now shows what row from[k] showed (backwards: row from[k] what row k showed): the
    // notes were reordered under the rows. A reset, so no row is selected afterwards.
    void ReorderRows(const std::vector<int>& from, bool backwards);

private:
    void CheckRow(int row, int end, const char* what) const;

    const NoteList* notes_ = nullptr;
    int rows_ = 0;
};

}  // namespace tarvik::ui
