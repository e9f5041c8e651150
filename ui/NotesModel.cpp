#include "ui/NotesModel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <utility>

#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Rows measured exactly after a rebuild: the ones whose per-byte estimate is largest. Kerning
// and shaping move a width by a pixel or two, never enough to lift a row from outside this many.
constexpr std::size_t kExactlyMeasured = 1000;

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

void NotesModel::ClearRows() {
    if (rebuilding_) {
        rows_.clear();
        return;
    }
    beginResetModel();
    rows_.clear();
    widest_ = 0;
    widestKnown_ = true;
    endResetModel();
}

void NotesModel::AppendRow(const std::string& text) {
    if (rebuilding_) {
        rows_.push_back(text);
        return;
    }
    const int row = RowCount();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(text);
    if (widestKnown_) {
        widest_ = std::max(widest_, Measure(text));
    }
    endInsertRows();
}

void NotesModel::ReplaceRow(int row, const std::string& text) {
    if (widestKnown_ && !rebuilding_) {
        const int before = Measure(rows_.at(static_cast<std::size_t>(row)));
        const int after = Measure(text);
        if (after >= widest_) {
            widest_ = after;
        } else if (before >= widest_) {
            widestKnown_ = false;  // the widest row got narrower; who is widest now is unknown
        }
    }
    rows_.at(static_cast<std::size_t>(row)) = text;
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

int NotesModel::Measure(const std::string& text) const {
    return QFontMetrics(font_).horizontalAdvance(FromNoteBytes(text));
}

// A per-byte estimate for every row (the code page has one character per byte), then exact
// measurement of the few widest candidates: one pass at memory speed instead of a million text
// layouts.
void NotesModel::MeasureAll() {
    std::vector<std::pair<qreal, int>> estimates;
    estimates.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        qreal width = 0;
        for (const char c : rows_[row]) {
            width += advance_[static_cast<unsigned char>(c)];
        }
        estimates.emplace_back(width, static_cast<int>(row));
    }
    const std::size_t exact = std::min(kExactlyMeasured, estimates.size());
    std::nth_element(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(exact),
                     estimates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    widest_ = 0;
    for (std::size_t i = 0; i < exact; ++i) {
        widest_ = std::max(widest_, Measure(rows_[static_cast<std::size_t>(estimates[i].second)]));
    }
    widestKnown_ = true;
}

}  // namespace tarvik::ui
