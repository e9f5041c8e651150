/*
 * Answers Qt's views from the note list and turns the list's announcements into model signals. The
 * calls come in pairs around one change: the first opens a Qt begin call or layout signal, the
 * second closes it, and the list has to change between the two because row counts are read
 * straight from it. A reordering also carries the persistent indexes from its first call to its
 * second in `reordered_`.
 */
#include "ui/NotesModel.h"

#include "core/NoteList.h"
#include "ui/NoteWidths.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {

int NotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int NotesModel::RowCount() const {
    return notes_ != nullptr ? notes_->Count() : 0;
}

QString NotesModel::PriorityDescription(TNotePriority priority) {
    switch (priority) {
        case npHigh:
            return QStringLiteral("высокий");
        case npNormal:
            return QStringLiteral("обычный");
        case npLow:
            return QStringLiteral("низкий");
        default:
            return {};
    }
}

QVariant NotesModel::data(const QModelIndex& index, int role) const {
    // This also guards the uses of `notes_` below: with no list shown the row count is 0, so no
    // index passes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            // A huge row need not be converted whole for whoever asks for its text.
            const std::string_view text = RowText(index.row());
            // A cut at a fixed byte could split a multi-byte UTF-8 character, hence the boundary
            // taken in the current encoding.
            return FromNoteBytes(
                text.substr(0, CharBoundary(text, NoteWidths::kLayoutLimit, encoding_)), encoding_);
        }
        case Qt::AccessibleDescriptionRole: {
            const QString description = PriorityDescription(notes_->Item(index.row()).Priority);
            return description.isEmpty() ? QVariant() : QVariant(description);
        }
        case kPriorityRole:
            return static_cast<int>(notes_->Item(index.row()).Priority);
        default:
            return {};
    }
}

std::string_view NotesModel::RowText(int row) const {
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    return notes_->Item(row).Note;
}

void NotesModel::ShowNotes(const NoteList* notes) {
    // The pointer changes inside the reset, so views drop their indexes into the old list before
    // reading the new one.
    beginResetModel();
    notes_ = notes;
    endResetModel();
}

void NotesModel::RowsAboutToBeInserted(const NoteList&, int first, int last) {
    beginInsertRows(QModelIndex(), first, last);
}

void NotesModel::RowsInserted(const NoteList&, int, int) {
    endInsertRows();
}

void NotesModel::RowsAboutToBeRemoved(const NoteList&, int first, int last) {
    beginRemoveRows(QModelIndex(), first, last);
}

void NotesModel::RowsRemoved(const NoteList&, int, int) {
    endRemoveRows();
}

// Qt names the row the moved one goes before, counted before the move.
void NotesModel::RowAboutToBeMoved(const NoteList&, int from, int to) {
    // Moving row 2 to 5 passes 6; moving row 5 to 2 passes 2.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void NotesModel::RowMoved(const NoteList&, int, int) {
    endMoveRows();
}

void NotesModel::RowShown(int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

void NotesModel::RowReplaced(const NoteList&, int index) {
    RowShown(index);
}

void NotesModel::RowChanged(const NoteList&, int index) {
    RowShown(index);
}

void NotesModel::RowsAboutToBeReordered(const NoteList&) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, since its receivers may create persistent indexes of their own in
    // answer to it.
    reordered_ = persistentIndexList();
}

// The persistent indexes follow their notes; the few there are (the selection, the current
// row) are each asked where they went, which for a sort of a list kept sorted reads none of the
// others.
void NotesModel::RowsReordered(const NoteList&, const RowsMoved& moved) {
    if (!reordered_.isEmpty()) {
        QModelIndexList now;
        now.reserve(reordered_.size());
        for (const QModelIndex& old : reordered_) {
            now.push_back(index(moved.NewRowOf(old.row())));
        }
        // The two lists pair up by position, so `now` keeps the order of `reordered_`; views must
        // find the indexes updated when layoutChanged reaches them.
        changePersistentIndexList(reordered_, now);
        reordered_.clear();
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NotesModel::RowsAboutToBeReset(const NoteList&, Reset) {
    beginResetModel();
}

void NotesModel::RowsReset(const NoteList&, Reset) {
    endResetModel();
}

}  // namespace tarvik::ui
