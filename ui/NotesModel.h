#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvik::ui {

// A growable array of plain values kept in one realloc'ed block. A large block grows in place
// (the kernel remaps its pages), so growing a million rows never holds the old and the new copy
// at once, as a vector's or a string's doubling does.
template <typename T>
class GrowBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowBuffer() = default;
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;
    ~GrowBuffer() { std::free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Room for `extra` more values past the end; returns where they go.
    T* Extend(std::size_t extra) {
        if (size_ + extra > capacity_) {
            Reallocate(std::max(size_ + extra, capacity_ * 2));
        }
        T* end = data_ + size_;
        size_ += extra;
        return end;
    }
    void ShrinkToFit() { Reallocate(size_); }
    // Keeps the first `size` values.
    void Truncate(std::size_t size) { size_ = std::min(size, size_); }
    void Clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void Swap(GrowBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void Reallocate(std::size_t capacity) {
        if (capacity == 0) {
            Clear();
            return;
        }
        void* moved = std::realloc(data_, capacity * sizeof(T));
        if (moved == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(moved);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The rows of the note list: each note's text as the notes file's bytes, nothing else. The texts
// lie back to back in one buffer, each behind its length in 7-bit groups (one byte for a text
// under 128 bytes), and a row is a 32-bit offset into it: a million rows cost their bytes and
// about 5 more each rather than a string object and an allocation apiece. The buffer is thus
// limited to 4 GiB. The model also tracks the width of its widest row in its font, so the
// sideways range needs no pass over every row on a resize.
class NotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NotesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    std::string_view RowText(int row) const;
    int RowCount() const { return static_cast<int>(start_.size()); }

    void ClearRows();
    void AppendRow(const std::string& text);
    void ReplaceRow(int row, const std::string& text);
    // Row steps that leave the other rows' texts where they lie.
    void InsertRow(int row, const std::string& text);
    void RemoveRow(int row);
    // Row k shows the text of row from[k] (backwards: row from[k] that of row k); a reset, so no
    // row is selected afterwards.
    void ReorderRows(const std::vector<int>& from, bool backwards);
    void BeginRebuild();
    void EndRebuild();

    // Qt lays a text out as one glyph run: for megabytes that takes seconds and gigabytes, and
    // the run may not draw at all. A text longer than this is measured from per-byte advances
    // and drawn piece by piece; a shorter one is measured and drawn by Qt as a whole.
    static constexpr std::size_t kLayoutLimit = 4096;

    // The part of a long text that covers the pixels [from, to) measured from its start: its
    // first byte, its length in bytes and where it begins.
    struct TextPiece {
        std::size_t first = 0;
        std::size_t count = 0;
        qreal x = 0;
    };
    TextPiece PieceBetween(std::string_view text, qreal from, qreal to) const;

    // The font the widths are measured in.
    void SetFont(const QFont& font);
    // The width of the widest row text; measured again only after a rebuild, a font change or
    // the loss of the widest row.
    int WidestWidth();
    // The width of one text in that font.
    int Measure(std::string_view text) const;

private:
    qreal Estimate(std::string_view text) const;
    void MeasureAll();
    void Store(std::size_t row, std::string_view text);
    void Compact();
    void CompactIfWasteful();
    void Forget();

    GrowBuffer<char> text_;
    GrowBuffer<std::uint32_t> start_;
    // Bytes of replaced texts (with their lengths) still lying in text_.
    std::size_t unused_ = 0;
    QFont font_;
    std::array<qreal, 256> advance_{};
    int widest_ = 0;
    bool widestKnown_ = true;
    bool rebuilding_ = false;
};

}  // namespace tarvik::ui
