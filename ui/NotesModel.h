#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::ui {

// The rows of the note list: each note's text as the notes file's bytes, nothing else. The texts
// lie back to back in one buffer, found by offset and length, so a million rows cost their bytes
// and 12 more each rather than a string object and an allocation apiece. The model also tracks
// the width of its widest row in its font, so the sideways range needs no pass over every row on
// a resize.
class NotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NotesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    std::string_view RowText(int row) const {
        const auto i = static_cast<std::size_t>(row);
        return std::string_view(text_).substr(start_[i], length_[i]);
    }
    int RowCount() const { return static_cast<int>(start_.size()); }

    void ClearRows();
    void AppendRow(const std::string& text);
    void ReplaceRow(int row, const std::string& text);
    void BeginRebuild();
    void EndRebuild();

    // The font the widths are measured in.
    void SetFont(const QFont& font);
    // The width of the widest row text; measured again only after a rebuild, a font change or
    // the loss of the widest row.
    int WidestWidth();

private:
    int Measure(std::string_view text) const;
    void MeasureAll();
    void Store(std::size_t row, std::string_view text);
    void Compact();
    void Forget();

    std::string text_;
    std::vector<std::size_t> start_;
    std::vector<std::uint32_t> length_;
    // Bytes of replaced texts still lying in text_.
    std::size_t unused_ = 0;
    QFont font_;
    std::array<qreal, 256> advance_{};
    int widest_ = 0;
    bool widestKnown_ = true;
    bool rebuilding_ = false;
};

}  // namespace tarvik::ui
