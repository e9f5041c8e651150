#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

#include "document/Interfaces.h"
#include "ui/NotesModel.h"

class QMenu;

namespace tarvik::ui {

// Paints one row; the painter is clipped to the row. `rect` is the row in viewport coordinates,
// its left edge at the row's drawing origin (it moves left as the list scrolls sideways).
using DrawNoteHandler =
    std::function<void(QPainter& painter, int index, const QRect& rect, QStyle::State state)>;

// Hands every row to the owner's draw handler, then adds the focus frame. Rows are all of one
// size: the tracked sideways extent wide and the fixed row height high.
class NotesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NotesDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    DrawNoteHandler onDraw;
    QSize rowSize{4, 13};
};

// The note list: one owner-drawn row per note, single selection, a sunken frame, a sideways
// range set by ResizeNotes, and files dropped from the file manager.
class TDropListBox : public QListView, public INotesView {
    Q_OBJECT
public:
    explicit TDropListBox(QWidget* parent = nullptr);

    NotesModel& Model() { return *model_; }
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

    // INotesView
    void ClearRows() override { model_->ClearRows(); }
    void AppendRow(const std::string& text) override { model_->AppendRow(text); }
    void ReplaceRow(int index, const std::string& text) override {
        model_->ReplaceRow(index, text);
    }
    void BeginRebuild() override { model_->BeginRebuild(); }
    void EndRebuild() override { model_->EndRebuild(); }
    int RowCount() const override { return model_->RowCount(); }
    int SelectedRow() const override;
    void SelectRow(int row) override;
    void ResizeNotes() override;
    void WidenFor(const std::string& text) override;
    void ClearSelection() override;
    void InsertRow(int index, const std::string& text) override { model_->InsertRow(index, text); }
    void RemoveRow(int index) override { model_->RemoveRow(index); }
    void ReorderRows(const std::vector<int>& from, bool backwards) override {
        model_->ReorderRows(from, backwards);
    }

    // Where an empty list that has the focus draws its focus frame: the first row's place.
    QRect EmptyFocusRect() const;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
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
    NotesModel* model_;
    NotesDelegate* delegate_;
    bool fittingRanges_ = false;
};

}  // namespace tarvik::ui
