#include "ui/NotesModel.h"

#include <stdexcept>
#include <string>

#include "core/NoteList.h"
#include "ui/NoteWidths.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {

int NotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant NotesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != Qt::DisplayRole) {
        return {};
    }
    // The view asks for the text only to search rows by their start; a huge row need not be
    // converted whole for that.
    return FromNoteBytes(RowText(index.row()).substr(0, NoteWidths::kLayoutLimit));
}

std::string_view NotesModel::RowText(int row) const {
    if (notes_ == nullptr || row < 0 || row >= rows_ || row >= notes_->Count()) {
        return {};
    }
    return notes_->Item(row).Note;
}

void NotesModel::CheckRow(int row, int end, const char* what) const {
    if (row < 0 || row >= end) {
        throw std::out_of_range(std::string("NotesModel::") + what);
    }
}

void NotesModel::ClearRows() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

void NotesModel::ResetRows(const NoteList& notes) {
    beginResetModel();
    notes_ = &notes;
    rows_ = notes.Count();
    endResetModel();
}

void NotesModel::RowChanged(int row) {
    CheckRow(row, rows_, "RowChanged");
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void NotesModel::InsertRow(int row) {
    CheckRow(row, rows_ + 1, "InsertRow");
    beginInsertRows(QModelIndex(), row, row);
    ++rows_;
    endInsertRows();
}

void NotesModel::RemoveRow(int row) {
    CheckRow(row, rows_, "RemoveRow");
    beginRemoveRows(QModelIndex(), row, row);
    --rows_;
    endRemoveRows();
}

void NotesModel::ReorderRows(const std::vector<int>& from, bool /*backwards*/) {
    if (from.size() != static_cast<std::size_t>(rows_)) {
        throw std::invalid_argument("NotesModel::ReorderRows");
    }
    for (const int row : from) {
        CheckRow(row, rows_, "ReorderRows");
    }
    beginResetModel();
    endResetModel();
}

}  // namespace tarvik::ui
