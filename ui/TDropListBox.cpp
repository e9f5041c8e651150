#include "ui/TDropListBox.h"

#include <QAccessible>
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
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/NoteList.h"
#include "ui/RowColors.h"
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
    DrawNote(*painter, index, rect, option);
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

void NotesDelegate::DrawNote(QPainter& painter, const QModelIndex& index, const QRect& rect,
                             const QStyleOptionViewItem& option) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* model = qobject_cast<const NotesModel*>(index.model());
    // System colours come from the window's palette: the list's own has the background setting
    // in place of its Base.
    const QPalette system = view != nullptr ? view->window()->palette() : option.palette;
    const QVariant priority = index.data(NotesModel::kPriorityRole);
    const RowColors colors =
        settings != nullptr
            ? ChooseRowColors(priority.isValid()
                                  ? std::optional(static_cast<TNotePriority>(priority.toInt()))
                                  : std::nullopt,
                              option.state, *settings, system,
                              option.palette.color(QPalette::Text))
            : RowColors{option.palette.color(QPalette::Base), option.palette.color(QPalette::Text)};
    painter.fillRect(rect, colors.fill);
    if (model == nullptr || !priority.isValid()) {
        return;
    }
    const std::string_view text = model->RowText(index.row());
    painter.setPen(colors.text);
    painter.setFont(option.font);
    const int textLeft = rect.left() + 2;
    if (text.size() <= NoteWidths::kLayoutLimit) {
        const QRect textRect(textLeft, rect.top(), QWIDGETSIZE_MAX / 2, rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         FromNoteBytes(text, model->Encoding()));
        return;
    }
    // A huge text: only the part over the visible width, placed where the whole would put it.
    const int visible = view != nullptr ? view->viewport()->width() : rect.width();
    const NoteWidths::TextPiece piece =
        widths_.PieceBetween(text, -textLeft, visible - textLeft);
    const int pieceLeft = textLeft + static_cast<int>(std::floor(piece.x));
    const QRect textRect(pieceLeft, rect.top(), QWIDGETSIZE_MAX / 2, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     FromNoteBytes(text.substr(piece.first, piece.count), model->Encoding()));
}

QSize NotesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return rowSize;
}

TDropListBox::TDropListBox(QWidget* parent)
    : QListView(parent), model_(new NotesModel(this)), delegate_(new NotesDelegate(widths_, this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    widths_.SetFont(font());
    // After the item view's own handlers, which the model's signals reach first.
    const auto counted = [this] { RowsCounted(); };
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                WidenForRows(first, last);
                RowsCounted();
            });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(model_, &QAbstractItemModel::rowsMoved, this, counted);
    connect(model_, &QAbstractItemModel::layoutChanged, this, counted);
    connect(model_, &QAbstractItemModel::modelReset, this, counted);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                WidenForRows(topLeft.row(), bottomRight.row());
            });
}

void TDropListBox::ShowNotes(NoteList* notes) {
    widths_.TextsUnknown();
    model_->ShowNotes(notes);
    if (notes != nullptr) {
        notes->AddView(model_);
        notes->AddView(&widths_);
    }
}

void TDropListBox::SetEncoding(TextEncoding encoding) {
    model_->SetEncoding(encoding);
    widths_.SetEncoding(encoding);
    viewport()->update();
}

void TDropListBox::WidenForRows(int first, int last) {
    int widest = HorizontalExtent();
    for (int row = first; row <= last; ++row) {
        widest = std::max(widest, widths_.Measure(model_->RowText(row)) + 4);
    }
    if (widest != HorizontalExtent()) {
        SetExtent(widest);
        viewport()->update();
    }
}

void TDropListBox::SetRowHeight(int height) {
    delegate_->rowSize.setHeight(std::max(1, height));
    RowsCounted();
}

int TDropListBox::RowWidth() const {
    return std::max(HorizontalExtent(), viewport()->width());
}

QRect TDropListBox::RowsRect(int first, int last) const {
    const qint64 top = static_cast<qint64>(first) * RowHeight() - verticalOffset();
    const qint64 height = static_cast<qint64>(last - first + 1) * RowHeight();
    // Clipped to a band around the viewport, so a rectangle over a million rows stays an int.
    const qint64 band = 2 * static_cast<qint64>(viewport()->height()) + RowHeight();
    const qint64 clippedTop = std::max(top, -band);
    const qint64 clippedBottom = std::min(top + height, band);
    if (clippedBottom <= clippedTop) {
        return QRect(-horizontalOffset(), static_cast<int>(std::clamp(top, -band, band)),
                     RowWidth(), 0);
    }
    return QRect(-horizontalOffset(), static_cast<int>(clippedTop), RowWidth(),
                 static_cast<int>(clippedBottom - clippedTop));
}

QRect TDropListBox::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || index.row() >= model_->RowCount()) {
        return {};
    }
    const qint64 top = static_cast<qint64>(index.row()) * RowHeight() - verticalOffset();
    if (top < std::numeric_limits<int>::min() / 2 || top > std::numeric_limits<int>::max() / 2) {
        return {};  // far out of sight; nothing asks where
    }
    return QRect(-horizontalOffset(), static_cast<int>(top), RowWidth(), RowHeight());
}

QModelIndex TDropListBox::indexAt(const QPoint& point) const {
    if (point.y() < 0 && verticalOffset() == 0) {
        return {};
    }
    const qint64 y = static_cast<qint64>(point.y()) + verticalOffset();
    if (y < 0) {
        return {};
    }
    const qint64 row = y / RowHeight();
    if (row >= model_->RowCount()) {
        return {};
    }
    const int x = point.x() + horizontalOffset();
    if (x < 0 || x >= RowWidth()) {
        return {};
    }
    return model_->index(static_cast<int>(row));
}

// The vertical bar alone follows the row, as a list box keeps its sideways position.
void TDropListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) {
        return;
    }
    const QRect area = viewport()->rect();
    int value = verticalScrollBar()->value();
    switch (hint) {
        case EnsureVisible:
            if (rect.top() < area.top()) {
                value += rect.top();
            } else if (rect.bottom() > area.bottom()) {
                value += std::min(rect.top(), rect.bottom() - area.height() + 1);
            }
            break;
        case PositionAtTop:
            value += rect.top();
            break;
        case PositionAtBottom:
            value += std::min(rect.top(), rect.bottom() - area.height() + 1);
            break;
        case PositionAtCenter:
            value += rect.top() - (area.height() - rect.height()) / 2;
            break;
    }
    verticalScrollBar()->setValue(value);
    viewport()->update(visualRect(index));
}

QModelIndex TDropListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = model_->RowCount();
    if (rows == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return model_->index(0);
    }
    const int row = current.row();
    // A page step keeps one row of the old page in sight, as a list box does; a list less than
    // two rows high has no page to step.
    const int page = viewport()->height() / RowHeight() - 1;
    int target = row;
    switch (action) {
        case MoveUp:
            target = row - 1;
            break;
        case MoveDown:
            target = row + 1;
            break;
        case MovePageUp:
            target = row - page;
            break;
        case MovePageDown:
            target = row + page;
            break;
        case MoveHome:
            target = 0;
            break;
        case MoveEnd:
            target = rows - 1;
            break;
        default:
            break;
    }
    return model_->index(std::clamp(target, 0, rows - 1));
}

int TDropListBox::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int TDropListBox::verticalOffset() const {
    return verticalScrollBar()->value();
}

void TDropListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect wanted = rect.normalized();
    const int rows = model_->RowCount();
    QItemSelection selection;
    if (rows > 0) {
        const qint64 top =
            std::max<qint64>(0, static_cast<qint64>(wanted.top()) + verticalOffset());
        const qint64 bottom = static_cast<qint64>(wanted.bottom()) + verticalOffset();
        const int first = static_cast<int>(std::min<qint64>(top / RowHeight(), rows));
        const int last = static_cast<int>(std::min<qint64>(bottom / RowHeight(), rows - 1));
        const QRect across(-horizontalOffset(), wanted.top(), RowWidth(), 1);
        if (bottom >= 0 && first <= last && wanted.right() >= across.left() &&
            wanted.left() <= across.right()) {
            selection.select(model_->index(first), model_->index(last));
        }
    }
    selectionModel()->select(selection, command);
}

QRegion TDropListBox::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid() && range.model() == model_) {
            region += RowsRect(range.top(), range.bottom());
        }
    }
    return region;
}

void TDropListBox::updateGeometries() {
    const int height = viewport()->height();
    const qint64 rows = static_cast<qint64>(model_->RowCount()) * RowHeight();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(RowHeight());
    vertical->setPageStep(height);
    vertical->setRange(
        0, static_cast<int>(std::clamp<qint64>(rows - height, 0, std::numeric_limits<int>::max())));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, HorizontalExtent() - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void TDropListBox::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx, dy);
}

// The list view's versions of these lay every row out, or wait on a timer to, or look at the
// layout they would have made.
void TDropListBox::doItemsLayout() {
    QAbstractItemView::doItemsLayout();
}

void TDropListBox::reset() {
    QAbstractItemView::reset();
}

void TDropListBox::keyboardSearch(const QString& search) {
    if (model_->Notes() == nullptr) {
        return;
    }
    const QModelIndex current = currentIndex();
    const int found =
        typeAhead_.Search(*model_->Notes(), current.isValid() ? current.row() : -1, search,
                          model_->Encoding());
    if (found >= 0) {
        setCurrentIndex(model_->index(found));
    }
}

void TDropListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
}

void TDropListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void TDropListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

QModelIndexList TDropListBox::selectedIndexes() const {
    return QAbstractItemView::selectedIndexes();
}

QSize TDropListBox::viewportSizeHint() const {
    return QAbstractItemView::viewportSizeHint();
}

void TDropListBox::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
}

void TDropListBox::timerEvent(QTimerEvent* event) {
    QAbstractItemView::timerEvent(event);
}

void TDropListBox::mouseMoveEvent(QMouseEvent* event) {
    QAbstractItemView::mouseMoveEvent(event);
}

void TDropListBox::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractItemView::mouseReleaseEvent(event);
}

void TDropListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void TDropListBox::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    if (QAccessible::isActive()) {
        const auto tell = [this](const QItemSelection& rows, QAccessible::Event what) {
            const QModelIndex first = rows.isEmpty() ? QModelIndex() : QModelIndex(rows.first().topLeft());
            if (first.isValid()) {
                QAccessibleEvent event(this, what);
                event.setChild(first.row());
                QAccessible::updateAccessibility(&event);
            }
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void TDropListBox::RowsCounted() {
    updateGeometries();
    viewport()->update();
}

int TDropListBox::RowAt(QPoint pos) const {
    if (!viewport()->rect().contains(pos)) {
        return -1;
    }
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

int TDropListBox::TopRow() const {
    return verticalScrollBar()->value() / std::max(1, RowHeight());
}

void TDropListBox::SetTopRow(int row) {
    // The range may still be that of the rows before a reset.
    updateGeometries();
    verticalScrollBar()->setValue(row * RowHeight());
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
    const QModelIndex index = model_->index(row);
    if (row != SelectedRow()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // The row selected already may lie out of sight: the list can be scrolled without moving it,
    // and a selected note that moved (Up, Down, to the top or the bottom) takes its selection
    // along.
    scrollTo(index);
}

void TDropListBox::SetExtent(int extent) {
    if (extent != delegate_->rowSize.width()) {
        delegate_->rowSize.setWidth(extent);
        updateGeometries();
    }
}

void TDropListBox::ResizeNotes() {
    const NoteList* notes = model_->Notes();
    // A long list's notes are shown before their widest is looked for: the pass over them comes
    // once they are painted, and the sideways range with it.
    if (notes != nullptr && notes->Count() > static_cast<int>(NoteWidths::kGatheredAtMost) &&
        widths_.NeedsPass(*notes)) {
        rangeAfterPaint_ = true;
        viewport()->update();
        return;
    }
    rangeAfterPaint_ = false;
    SetExtent(notes != nullptr ? widths_.Widest(*notes) + 4 : 4);
    // Queued rather than painted at once: a window resize paints the list anyway, and would
    // otherwise paint it twice.
    viewport()->update();
}

QRect TDropListBox::EmptyFocusRect() const {
    return QRect(0, 0, std::max(viewport()->width(), HorizontalExtent()), RowHeight())
        .translated(-horizontalOffset(), 0);
}

void TDropListBox::paintEvent(QPaintEvent* event) {
    if (rangeAfterPaint_) {
        rangeAfterPaint_ = false;
        QTimer::singleShot(0, this, [this] {
            if (const NoteList* notes = model_->Notes()) {
                SetExtent(widths_.Widest(*notes) + 4);
            }
        });
    }
    QPainter painter(viewport());
    const int rows = model_->RowCount();
    if (rows == 0) {
        // A list box with no rows still shows where the focus is: an empty focused first row.
        if (hasFocus()) {
            DrawFocusFrame(painter, EmptyFocusRect(), viewport()->rect(),
                           palette().color(QPalette::Base));
        }
        return;
    }
    const QRect area = event->rect();
    const qint64 top = static_cast<qint64>(area.top()) + verticalOffset();
    const qint64 bottom = static_cast<qint64>(area.bottom()) + verticalOffset();
    const int first = static_cast<int>(std::max<qint64>(0, top / RowHeight()));
    const int last = static_cast<int>(std::min<qint64>(rows - 1, bottom / RowHeight()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State base = option.state;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row);
        option.rect = visualRect(index);
        option.state = base;
        if (selectionModel()->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        if (focused && index == current) {
            option.state |= QStyle::State_HasFocus;
        }
        delegate_->paint(&painter, option, index);
    }
}

void TDropListBox::keyPressEvent(QKeyEvent* event) {
    // Copying belongs to the copy command alone; the view's own copy keys (Ctrl+Insert among
    // them) would copy the caret's row even with nothing selected.
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    if (!IsNavigationKey(event->key()) || model_->RowCount() == 0) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    // A list box keeps its caret on the first row while nothing is selected, and selects the
    // row a navigation key lands on, also when the key leaves the caret where it was.
    if (!currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    }
    QAbstractItemView::keyPressEvent(event);
    const QModelIndex current = currentIndex();
    if (SelectedRow() < 0 && current.isValid()) {
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        scrollTo(current);
    }
}

bool TDropListBox::viewportEvent(QEvent* event) {
    const bool handled = QAbstractItemView::viewportEvent(event);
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
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widths_.SetFont(font());
    }
}

void TDropListBox::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the selection by itself, as a list box does; the right one
    // selects through the press handler, the middle one not at all.
    if (event->button() == Qt::LeftButton) {
        QAbstractItemView::mousePressEvent(event);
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
