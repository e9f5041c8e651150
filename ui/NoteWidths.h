#pragma once

#include <QFont>
#include <array>
#include <cstddef>
#include <map>
#include <string_view>

namespace tarvik {
class NoteList;
}

namespace tarvik::ui {

// The widths of note texts in the list's font, and the widest of all the notes, kept up to date
// one text at a time as texts come and go, so the sideways range never needs a pass over a
// million notes after the first.
//
// Exact widths are known for the notes that can be the widest: after a pass over all notes, the
// ones whose per-byte estimate is among the largest are measured exactly, and from then on every
// text at least as wide as the narrowest of them counts. When the last of them leaves, the next
// question of the widest makes a new pass.
class NoteWidths {
public:
    NoteWidths();

    // The font the widths are measured in; a new font needs a new pass.
    void SetFont(const QFont& font);

    void TextAdded(std::string_view text);
    void TextRemoved(std::string_view text);
    void TextsUnknown() { known_ = false; }

    // The width of the widest note text of `notes`: a pass over them when nothing is known,
    // otherwise a look at the largest width kept.
    int Widest(const NoteList& notes);

    // The width of one text.
    int Measure(std::string_view text) const;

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

private:
    qreal Estimate(std::string_view text) const;
    void MeasureAll(const NoteList& notes);

    QFont font_;
    std::array<qreal, 256> advance_{};
    // Width -> how many notes have it, for the notes at least `floor_` wide.
    std::map<int, std::size_t> counts_;
    int floor_ = 0;
    bool known_ = false;
    // Texts measured one by one since the last pass; past a limit a new pass costs less.
    std::size_t measuredSincePass_ = 0;
};

}  // namespace tarvik::ui
