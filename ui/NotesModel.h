#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <array>
#include <string>
#include <vector>

namespace tarvik::ui {

// The rows of the note list: each note's text as the notes file's bytes, nothing else. Rows are
// plain strings, never objects, so a million of them stay cheap. The model also tracks the width
// of its widest row in its font, so the sideways range needs no pass over every row on a resize.
class NotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NotesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::string& RowText(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    int RowCount() const { return static_cast<int>(rows_.size()); }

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
    int Measure(const std::string& text) const;
    void MeasureAll();

    std::vector<std::string> rows_;
    QFont font_;
    std::array<qreal, 256> advance_{};
    int widest_ = 0;
    bool widestKnown_ = true;
    bool rebuilding_ = false;
};

}  // namespace tarvik::ui
