#include "ui/NotesModel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>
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

// Bytes the length of a text takes in front of it: 7 bits a byte, high bit set while more follow.
std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) {
        ++bytes;
    }
    return bytes;
}

char* PutText(char* out, std::string_view text) {
    std::size_t length = text.size();
    for (; length >= 0x80; length >>= 7) {
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
    }
    *out++ = static_cast<char>(length);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

std::string_view NotesModel::RowText(int row) const {
    const char* p = text_.data() + start_[static_cast<std::size_t>(row)];
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    return std::string_view(p, length);
}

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
    // The view asks for the text only to search rows by their start; a huge row need not be
    // converted whole for that.
    return FromNoteBytes(RowText(index.row()).substr(0, kLayoutLimit));
}

void NotesModel::Forget() {
    text_.Clear();
    start_.Clear();
    unused_ = 0;
}

void NotesModel::Store(std::size_t row, std::string_view text) {
    const std::size_t footprint = LengthBytes(text.size()) + text.size();
    if (footprint > std::numeric_limits<std::uint32_t>::max() - text_.size()) {
        throw std::length_error("The note list's texts exceed 4 GiB");
    }
    const auto start = static_cast<std::uint32_t>(text_.size());
    if (row == start_.size()) {
        *start_.Extend(1) = start;
    } else {
        const std::size_t old = RowText(static_cast<int>(row)).size();
        unused_ += LengthBytes(old) + old;
        start_[row] = start;
    }
    PutText(text_.Extend(footprint), text);
    CompactIfWasteful();
}

void NotesModel::CompactIfWasteful() {
    if (unused_ > kCompactFrom && unused_ > text_.size() / 2) {
        Compact();
    }
}

void NotesModel::Compact() {
    GrowBuffer<char> packed;
    char* out = packed.Extend(text_.size() - unused_);
    for (std::size_t row = 0; row < start_.size(); ++row) {
        const std::string_view text = RowText(static_cast<int>(row));
        start_[row] = static_cast<std::uint32_t>(out - packed.data());
        out = PutText(out, text);
    }
    text_.Swap(packed);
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

void NotesModel::InsertRow(int row, const std::string& text) {
    if (row < 0 || row > RowCount()) {
        throw std::out_of_range("NotesModel::InsertRow");
    }
    beginInsertRows(QModelIndex(), row, row);
    Store(start_.size(), text);
    // The new text went to the end; its start moves to its row.
    std::uint32_t* starts = start_.data();
    const std::uint32_t start = starts[start_.size() - 1];
    std::memmove(starts + row + 1, starts + row,
                 (start_.size() - 1 - static_cast<std::size_t>(row)) * sizeof(std::uint32_t));
    starts[row] = start;
    if (widestKnown_) {
        widest_ = std::max(widest_, Measure(text));
    }
    endInsertRows();
}

void NotesModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) {
        throw std::out_of_range("NotesModel::RemoveRow");
    }
    beginRemoveRows(QModelIndex(), row, row);
    const std::string_view text = RowText(row);
    if (widestKnown_ && Measure(text) >= widest_) {
        widestKnown_ = false;
    }
    unused_ += LengthBytes(text.size()) + text.size();
    std::uint32_t* starts = start_.data();
    std::memmove(starts + row, starts + row + 1,
                 (start_.size() - 1 - static_cast<std::size_t>(row)) * sizeof(std::uint32_t));
    start_.Truncate(start_.size() - 1);
    endRemoveRows();
    CompactIfWasteful();
}

void NotesModel::ReorderRows(const std::vector<int>& from, bool backwards) {
    if (from.size() != start_.size()) {
        throw std::invalid_argument("NotesModel::ReorderRows");
    }
    for (const int row : from) {
        if (row < 0 || row >= RowCount()) {
            throw std::out_of_range("NotesModel::ReorderRows");
        }
    }
    beginResetModel();
    GrowBuffer<std::uint32_t> moved;
    std::uint32_t* out = moved.Extend(from.size());
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto other = static_cast<std::size_t>(from[k]);
        if (backwards) {
            out[other] = start_[k];
        } else {
            out[k] = start_[other];
        }
    }
    start_.Swap(moved);
    endResetModel();
}

void NotesModel::BeginRebuild() {
    beginResetModel();
    rebuilding_ = true;
}

void NotesModel::EndRebuild() {
    text_.ShrinkToFit();
    start_.ShrinkToFit();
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
    if (text.size() > kLayoutLimit) {
        // Kept well inside an int so the range and the row rectangles cannot overflow.
        constexpr qreal kWidest = std::numeric_limits<int>::max() / 2;
        return static_cast<int>(std::ceil(std::min(Estimate(text), kWidest)));
    }
    return QFontMetrics(font_).horizontalAdvance(FromNoteBytes(text));
}

qreal NotesModel::Estimate(std::string_view text) const {
    qreal width = 0;
    for (const char c : text) {
        width += advance_[static_cast<unsigned char>(c)];
    }
    return width;
}

NotesModel::TextPiece NotesModel::PieceBetween(std::string_view text, qreal from, qreal to) const {
    TextPiece piece;
    std::size_t i = 0;
    qreal x = 0;
    for (; i < text.size(); ++i) {
        const qreal next = x + advance_[static_cast<unsigned char>(text[i])];
        if (next > from) {
            break;
        }
        x = next;
    }
    piece.first = i;
    piece.x = x;
    for (; i < text.size() && x < to; ++i) {
        x += advance_[static_cast<unsigned char>(text[i])];
    }
    piece.count = i - piece.first;
    return piece;
}

// A per-byte estimate for every row (the code page has one character per byte), then exact
// measurement of the few widest candidates: one pass at memory speed instead of a million text
// layouts, keeping only the candidates rather than an estimate per row.
void NotesModel::MeasureAll() {
    using Candidate = std::pair<qreal, int>;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> widest;
    for (int row = 0; row < RowCount(); ++row) {
        const qreal width = Estimate(RowText(row));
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
