#include "ui/NotesModel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>

#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Rows measured exactly after a rebuild: the ones whose per-byte estimate is largest. Kerning
// and shaping move a width by a pixel or two, never enough to lift a row from outside this many.
constexpr std::size_t kExactlyMeasured = 1000;

// Replaced texts are dropped from the buffer once they would make up more than half of it.
constexpr std::size_t kCompactFrom = 1 << 16;

}  // namespace

NotesModel::NotesModel(QObject* parent) : QAbstractListModel(parent) {
    SetFont(QFont());
}

int NotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

QVariant NotesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount() || role != Qt::DisplayRole) {
        return {};
    }
    return FromNoteBytes(RowText(index.row()));
}

void NotesModel::Forget() {
    text_.clear();
    start_.clear();
    length_.clear();
    unused_ = 0;
}

void NotesModel::Store(std::size_t row, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Note text too long");
    }
    if (row == start_.size()) {
        start_.push_back(text_.size());
        length_.push_back(static_cast<std::uint32_t>(text.size()));
    } else {
        unused_ += length_[row];
        start_[row] = text_.size();
        length_[row] = static_cast<std::uint32_t>(text.size());
    }
    text_.append(text);
    if (unused_ > kCompactFrom && unused_ > text_.size() / 2) {
        Compact();
    }
}

void NotesModel::Compact() {
    std::string packed;
    packed.reserve(text_.size() - unused_);
    for (std::size_t row = 0; row < start_.size(); ++row) {
        const std::size_t start = packed.size();
        packed.append(text_, start_[row], length_[row]);
        start_[row] = start;
    }
    text_.swap(packed);
    unused_ = 0;
}

void NotesModel::ClearRows() {
    if (rebuilding_) {
        Forget();
        return;
    }
    beginResetModel();
    Forget();
    widest_ = 0;
    widestKnown_ = true;
    endResetModel();
}

void NotesModel::AppendRow(const std::string& text) {
    if (rebuilding_) {
        Store(start_.size(), text);
        return;
    }
    const int row = RowCount();
    beginInsertRows(QModelIndex(), row, row);
    Store(start_.size(), text);
    if (widestKnown_) {
        widest_ = std::max(widest_, Measure(text));
    }
    endInsertRows();
}

void NotesModel::ReplaceRow(int row, const std::string& text) {
    if (row < 0 || row >= RowCount()) {
        throw std::out_of_range("NotesModel::ReplaceRow");
    }
    if (widestKnown_ && !rebuilding_) {
        const int before = Measure(RowText(row));
        const int after = Measure(text);
        if (after >= widest_) {
            widest_ = after;
        } else if (before >= widest_) {
            widestKnown_ = false;  // the widest row got narrower; who is widest now is unknown
        }
    }
    Store(static_cast<std::size_t>(row), text);
    if (!rebuilding_) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void NotesModel::BeginRebuild() {
    beginResetModel();
    rebuilding_ = true;
}

void NotesModel::EndRebuild() {
    rebuilding_ = false;
    widestKnown_ = false;
    endResetModel();
}

void NotesModel::SetFont(const QFont& font) {
    font_ = font;
    const QFontMetricsF metrics(font_);
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        advance_[static_cast<std::size_t>(byte)] = metrics.horizontalAdvance(FromNoteBytes(one));
    }
    widestKnown_ = false;
}

int NotesModel::WidestWidth() {
    if (!widestKnown_) {
        MeasureAll();
    }
    return widest_;
}

int NotesModel::Measure(std::string_view text) const {
    return QFontMetrics(font_).horizontalAdvance(FromNoteBytes(text));
}

// A per-byte estimate for every row (the code page has one character per byte), then exact
// measurement of the few widest candidates: one pass at memory speed instead of a million text
// layouts, keeping only the candidates rather than an estimate per row.
void NotesModel::MeasureAll() {
    using Candidate = std::pair<qreal, int>;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> widest;
    for (int row = 0; row < RowCount(); ++row) {
        qreal width = 0;
        for (const char c : RowText(row)) {
            width += advance_[static_cast<unsigned char>(c)];
        }
        if (widest.size() < kExactlyMeasured) {
            widest.emplace(width, row);
        } else if (width > widest.top().first) {
            widest.pop();
            widest.emplace(width, row);
        }
    }
    widest_ = 0;
    for (; !widest.empty(); widest.pop()) {
        widest_ = std::max(widest_, Measure(RowText(widest.top().second)));
    }
    widestKnown_ = true;
}

}  // namespace tarvik::ui
