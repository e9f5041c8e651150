#include "ui/TDropListBox.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "ui/TextCodec.h"

namespace tarvik::ui {

namespace {

// The dotted frame a list box draws around its focused row.
void DrawFocusFrame(QPainter* painter, const QStyleOption& option, const QRect& rect,
                    const QColor& background, const QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = rect;
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = background;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

// The list only reads a dropped file, so it takes the drop as a copy (or a link), never as a
// move: a file manager deletes the source of a move once the drop is done.
bool AcceptAsCopy(QDropEvent* event) {
    if (event->mimeData()->hasUrls()) {
        for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
            if (event->possibleActions() & action) {
                event->setDropAction(action);
                event->accept();
                return true;
            }
        }
    }
    event->ignore();
    return false;
}

}  // namespace

void NotesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The row reaches at least the viewport's right edge so a narrow list shows no gap.
    QRect rect = option.rect;
    if (option.widget != nullptr) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int right = view != nullptr ? view->viewport()->width() : option.widget->width();
        rect.setRight(std::max(rect.right(), right - 1));
    }
    painter->save();
    painter->setClipRect(rect);
    if (onDraw) {
        onDraw(*painter, index.row(), rect, option.state);
    }
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        DrawFocusFrame(
            painter, option, rect,
            option.palette.color((option.state & QStyle::State_Selected) ? QPalette::Highlight
                                                                         : QPalette::Base),
            option.widget);
    }
}

QSize NotesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return rowSize;
}

TDropListBox::TDropListBox(QWidget* parent)
    : QListView(parent), model_(new NotesModel(this)), delegate_(new NotesDelegate(this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by whole rows makes the view walk every row for its page steps on each resize
    // (milliseconds with a million rows); by pixels it is a division. Rows are all one height,
    // so a wheel or arrow step still moves whole rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    model_->SetFont(font());
}

void TDropListBox::SetRowHeight(int height) {
    delegate_->rowSize.setHeight(height);
    doItemsLayout();
}

int TDropListBox::RowAt(QPoint pos) const {
    if (!viewport()->rect().contains(pos)) {
        return -1;
    }
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

void TDropListBox::ClearSelection() {
    selectionModel()->clearSelection();
}

bool TDropListBox::IsNotesFileName(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot != std::string::npos && path.compare(dot, std::string::npos, ".txt") == 0;
}

int TDropListBox::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TDropListBox::SelectRow(int row) {
    if (row == SelectedRow()) {
        return;
    }
    const QModelIndex index = model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TDropListBox::ResizeNotes() {
    const int extent = model_->WidestWidth() + 4;
    if (extent != delegate_->rowSize.width()) {
        delegate_->rowSize.setWidth(extent);
        doItemsLayout();
    }
    // Queued rather than painted at once: a window resize paints the list anyway, and would
    // otherwise paint it twice.
    viewport()->update();
}

QRect TDropListBox::EmptyFocusRect() const {
    return QRect(0, 0, std::max(viewport()->width(), HorizontalExtent()), RowHeight())
        .translated(-horizontalOffset(), 0);
}

void TDropListBox::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // A list box with no rows still shows where the focus is: an empty focused first row.
    if (model_->RowCount() != 0 || !hasFocus()) {
        return;
    }
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_HasFocus;
    DrawFocusFrame(&painter, option, EmptyFocusRect(), palette().color(QPalette::Base), this);
}

void TDropListBox::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        model_->SetFont(font());
    }
}

void TDropListBox::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the selection by itself, as a list box does; the right one
    // selects through the press handler, the middle one not at all.
    if (event->button() == Qt::LeftButton) {
        QListView::mousePressEvent(event);
    } else {
        setFocus(Qt::MouseFocusReason);
    }
    if (onMousePress) {
        onMousePress(event->button(), event->modifiers(), event->position().toPoint());
    }
}

void TDropListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu == nullptr) {
        return;
    }
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        const QRect row = current.isValid() ? visualRect(current) : QRect();
        global = viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0));
    }
    popupMenu->exec(global);
}

void TDropListBox::dragEnterEvent(QDragEnterEvent* event) {
    AcceptAsCopy(event);
}

void TDropListBox::dragMoveEvent(QDragMoveEvent* event) {
    AcceptAsCopy(event);
}

void TDropListBox::dropEvent(QDropEvent* event) {
    if (!AcceptAsCopy(event)) {
        return;
    }
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const std::string path = ToFileName(url.toLocalFile());
        if (IsNotesFileName(path) && onDropFile) {
            onDropFile(path);
        }
        return;  // only the first file of a drop counts
    }
}

}  // namespace tarvik::ui
