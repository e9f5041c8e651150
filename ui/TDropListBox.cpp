#include "ui/TDropListBox.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QUrl>
#include <QVector>
#include <algorithm>

#include "ui/TextCodec.h"

namespace tarvik::ui {

namespace {

// The dotted frame a list box draws around its focused row: every other pixel of the frame,
// inverted, so it shows on any fill and over the text. `visible` limits the work to what the
// viewport shows; a row can be millions of pixels wide.
void DrawFocusFrame(QPainter& painter, const QRect& frame, const QRect& visible,
                    const QColor& background) {
    const QRect shown = frame.intersected(visible);
    if (shown.isEmpty()) {
        return;
    }
    QVector<QPoint> dots;
    const auto dot = [&dots](int x, int y) {
        if (((x + y) & 1) == 0) {
            dots.append(QPoint(x, y));
        }
    };
    for (int x = shown.left(); x <= shown.right(); ++x) {
        dot(x, frame.top());
        dot(x, frame.bottom());
    }
    for (int y = shown.top() + 1; y < shown.bottom(); ++y) {
        if (frame.left() >= shown.left()) {
            dot(frame.left(), y);
        }
        if (frame.right() <= shown.right()) {
            dot(frame.right(), y);
        }
    }
    painter.save();
    if (painter.paintEngine() != nullptr &&
        painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QColor(255, 255, 255));
    } else {
        painter.setPen(
            QColor(255 - background.red(), 255 - background.green(), 255 - background.blue()));
    }
    painter.drawPoints(dots.constData(), static_cast<int>(dots.size()));
    painter.restore();
}

bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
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
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const QRect visible = view != nullptr ? view->viewport()->rect() : rect;
        DrawFocusFrame(
            *painter, rect, visible,
            option.palette.color((option.state & QStyle::State_Selected) ? QPalette::Highlight
                                                                         : QPalette::Base));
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

void TDropListBox::WidenFor(const std::string& text) {
    const int extent = model_->Measure(text) + 4;
    if (extent > delegate_->rowSize.width()) {
        delegate_->rowSize.setWidth(extent);
        doItemsLayout();
    }
    viewport()->update();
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

// A list view lays out every row again after a row's text changes, in case its size changed: a
// walk over a million rows for each rewritten row. Every row here has the one fixed size, and the
// sideways range changes only through ResizeNotes, so a changed row is only repainted.
void TDropListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TDropListBox::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // A list box with no rows still shows where the focus is: an empty focused first row.
    if (model_->RowCount() != 0 || !hasFocus()) {
        return;
    }
    QPainter painter(viewport());
    DrawFocusFrame(painter, EmptyFocusRect(), viewport()->rect(), palette().color(QPalette::Base));
}

void TDropListBox::keyPressEvent(QKeyEvent* event) {
    // Copying belongs to the copy command alone; the view's own copy keys (Ctrl+Insert among
    // them) would copy the caret's row even with nothing selected.
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    if (!IsNavigationKey(event->key()) || model_->RowCount() == 0) {
        QListView::keyPressEvent(event);
        return;
    }
    // A list box keeps its caret on the first row while nothing is selected, and selects the
    // row a navigation key lands on, also when the key leaves the caret where it was.
    if (!currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    }
    QListView::keyPressEvent(event);
    const QModelIndex current = currentIndex();
    if (SelectedRow() < 0 && current.isValid()) {
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        scrollTo(current);
    }
}

bool TDropListBox::viewportEvent(QEvent* event) {
    const bool handled = QListView::viewportEvent(event);
    // A vertical bar that comes or goes resizes only the viewport, not the list, and the list
    // view would keep the sideways range it worked out for the old width (14 pixels too wide
    // after start-up, when the rows first fit).
    if (event->type() == QEvent::Resize && !fittingRanges_) {
        fittingRanges_ = true;
        updateGeometries();
        fittingRanges_ = false;
    }
    return handled;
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
