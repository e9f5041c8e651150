#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

#include "document/Interfaces.h"
#include "settings/Settings.h"
#include "ui/NoteWidths.h"
#include "ui/NotesModel.h"
#include "ui/TypeAhead.h"

class QMenu;

namespace tarvik::ui {

// Draws every row (DrawNote), then adds the focus frame. Rows are all of one size: the tracked
// sideways extent wide and the fixed row height high.
class NotesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NotesDelegate(const NoteWidths& widths, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), widths_(widths) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Fills row `index` and writes its note's text at x = 2 in the colours ChooseRowColors gives
    // for the note's priority (read through the model's priority role) and the row's state.
    // `rect` is the row in viewport coordinates, its left edge at the row's drawing origin (it
    // moves left as the list scrolls sideways); the painter is clipped to it.
    void DrawNote(QPainter& painter, const QModelIndex& index, const QRect& rect,
                  const QStyleOptionViewItem& option) const;

    // The colour settings the rows are drawn with; none draws every row in the list's colours.
    const Settings* settings = nullptr;
    QSize rowSize{4, 13};

private:
    const NoteWidths& widths_;
};

// The note list: one owner-drawn row per note, single selection, a sunken frame, a sideways
// range set by ResizeNotes, and files dropped from the file manager. Rows are all of one height
// and as wide as the range or the viewport, so every position is a multiplication and a
// division: no step costs more with a million rows than with ten.
//
// It is a list view only for what Qt gives a list view beyond the item view (the accessible
// list that screen readers read row by row); every place the list view would lay its rows out,
// a walk over all of them, is replaced by the item view's own or by these:
// - replaced here: visualRect, indexAt, scrollTo, moveCursor, horizontalOffset, verticalOffset,
//   setSelection, visualRegionForSelection, updateGeometries, scrollContentsBy, paintEvent,
//   viewportSizeHint, selectedIndexes, keyboardSearch, and the accessibility events of
//   currentChanged and selectionChanged;
// - taken from the item view, past the list view's: doItemsLayout, reset, rowsInserted,
//   rowsAboutToBeRemoved, dataChanged, resizeEvent, timerEvent, mouseMoveEvent,
//   mouseReleaseEvent;
// - no longer apply, as they belong to the layout this view never builds: rectForIndex,
//   setPositionForIndex, setRowHidden and isRowHidden (no row is hidden), setUniformItemSizes
//   (every row has one size anyway), setFlow, setWrapping, setViewMode, setGridSize, setSpacing,
//   setBatchSize, setLayoutMode, setMovement, setResizeMode, setModelColumn, setWordWrap.
class TDropListBox : public QListView, public INotesView {
    Q_OBJECT
public:
    explicit TDropListBox(QWidget* parent = nullptr);

    NotesModel& Model() { return *model_; }
    NoteWidths& Widths() { return widths_; }
    NotesDelegate& Delegate() { return *delegate_; }

    // Owner hooks. Each runs inside the error guard of the caller that sets it.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> onMousePress;
    std::function<void(const std::string& path)> onDropFile;
    QMenu* popupMenu = nullptr;

    // The row height every row gets.
    void SetRowHeight(int height);
    int RowHeight() const { return delegate_->rowSize.height(); }
    // The sideways range ResizeNotes last set: widest row text + 4.
    int HorizontalExtent() const { return delegate_->rowSize.width(); }

    // The first row whose rectangle holds `pos` (viewport coordinates); -1 outside the rows.
    int RowAt(QPoint pos) const;

    // Whether the drop of `path` (the full local path, locale bytes) opens it: the text from the
    // last "." of the whole path must be exactly ".txt".
    static bool IsNotesFileName(const std::string& path);

    // The rows show `notes` from now on and follow its changes: the model and the widest-width
    // record become its views. nullptr shows none; the caller first takes the views off the
    // list it showed.
    void ShowNotes(NoteList* notes);
    // The encoding the notes' bytes are drawn, measured and searched in from now on.
    void SetEncoding(TextEncoding encoding);

    // INotesView
    int RowCount() const override { return model_->RowCount(); }
    int SelectedRow() const override;
    void SelectRow(int row) override;
    void ResizeNotes() override;
    void ClearSelection() override;
    int TopRow() const override;
    void SetTopRow(int row) override;

    // Where an empty list that has the focus draws its focus frame: the first row's place.
    QRect EmptyFocusRect() const;

    // QAbstractItemView
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;
    // Qt's search asks the model for the text of every row it passes; this one reads the notes.
    void keyboardSearch(const QString& search) override;

protected:
    // The list view's versions name the row by its place in a layout this view never builds
    // (child -1); these name it by its row, which is its index among the accessible list's
    // children.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    QModelIndexList selectedIndexes() const override;
    QSize viewportSizeHint() const override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The rectangle of rows first to last (viewport coordinates).
    QRect RowsRect(int first, int last) const;
    int RowWidth() const;
    void SetExtent(int extent);
    // The rows now number differently: the scroll ranges follow and the list repaints.
    void RowsCounted();
    // Rows first..last show new texts: the sideways range widens when one would not fit in it.
    // It never narrows but through ResizeNotes.
    void WidenForRows(int first, int last);

    NotesModel* model_;
    NotesDelegate* delegate_;
    NoteWidths widths_;
    TypeAhead typeAhead_;
    bool fittingRanges_ = false;
    // The sideways range waits for a pass over a long list's notes, made after the next paint.
    bool rangeAfterPaint_ = false;
};

}  // namespace tarvik::ui
