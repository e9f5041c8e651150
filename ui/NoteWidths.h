#pragma once

#include <QFont>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/RowView.h"
#include "core/TextEncoding.h"

namespace tarvik {
class NoteList;
}

namespace tarvik::ui {

// The widths of note texts in the list's font, and the widest of all the notes, kept up to date
// one text at a time as texts come and go, so the sideways range never needs a pass over a
// million notes after the first.
//
// Exact widths are known for the notes that can be the widest: notes are ranked by an upper
// bound of their width (each byte's advance plus the most the font's kerning can add after it),
// the highest bounds are measured exactly, and only widths no unmeasured note can reach count;
// from then on every text at least that wide counts. When the last of them leaves, the next
// question of the widest makes a new pass.
//
// It hears of the texts as the note list's views do: it is one of them.
class NoteWidths : public IRowView {
public:
    NoteWidths();
    // The candidates it gathers refer to it.
    NoteWidths(const NoteWidths&) = delete;
    NoteWidths& operator=(const NoteWidths&) = delete;

    // IRowView: the texts that come and go.
    void RowsInserted(const NoteList& notes, int first, int last) override;
    void RowsAboutToBeRemoved(const NoteList& notes, int first, int last) override;
    void RowAboutToBeReplaced(const NoteList& notes, int index) override;
    void RowReplaced(const NoteList& notes, int index) override;
    void RowsAboutToBeReset(const NoteList& notes, Reset kind) override;
    void RowAppendedInReset(const NoteList& notes, int index) override;

    // The font the widths are measured in; a new font needs a new pass.
    void SetFont(const QFont& font);
    // The encoding the texts' bytes are read in; a new one needs a new pass.
    void SetEncoding(TextEncoding encoding);

    void TextAdded(std::string_view text);
    void TextRemoved(std::string_view text);
    // The list was cleared: what comes next is gathered as it comes (see Gathering).
    void TextsUnknown();

    // The width of the widest note text of `notes`: a pass over them when nothing is known,
    // otherwise a look at the largest width kept.
    int Widest(const NoteList& notes);
    // Whether Widest would make a pass over the notes.
    bool NeedsPass(const NoteList& notes) const;

    // A load gathers its texts only up to this many: ranking each costs a good part of a long
    // load, and the window would wait for it before it shows the notes. Beyond it, the pass
    // comes after the first paint (TDropListBox::ResizeNotes).
    static constexpr std::size_t kGatheredAtMost = 100000;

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
    // The notes whose bound is largest, kept as their texts go by: those that can be
    // the widest, to be measured exactly.
    class Candidates {
    public:
        explicit Candidates(const NoteWidths& widths) : widths_(widths) {}
        void Offer(std::string_view text);
        void Clear() { heap_.clear(); }
        // Whether as many texts are kept as can be: some may have been left out.
        bool Full() const;
        // The lowest bound kept (1/256 pixel); no text left out has a higher one.
        std::int64_t LowestBound() const;
        // Counts the exact widths of the candidates at least `floor` wide into `counts`; returns
        // the widest of all of them.
        int MeasureInto(std::map<int, std::size_t>& counts, int floor);

    private:
        struct Candidate {
            std::int64_t estimate;
            std::string text;  // empty for a long text, whose width is known at once
            int width;         // a long text's width; -1: measure the text
            bool operator>(const Candidate& other) const { return estimate > other.estimate; }
        };
        const NoteWidths& widths_;
        std::vector<Candidate> heap_;  // the narrowest estimate on top
    };

    qreal Estimate(std::string_view text) const;
    // The advance of the character a UTF-8 text holds at `at`, which moves past it.
    qreal Utf8Advance(std::string_view text, std::size_t& at) const;
    // The per-byte tables for the font and the encoding: each byte's advance and bound.
    void Retable();
    // The bound in 1/256 pixels, rounded up per byte: it ranks candidates and says which widths no
    // unmeasured note can reach; four independent sums rather than one chain of additions.
    std::int64_t Rank(std::string_view text) const;
    static std::array<qreal, 256> KerningGains(const QFont& font);
    void MeasureAll(const NoteList& notes);
    void Settle(Candidates& candidates, const NoteList& notes);

    QFont font_;
    TextEncoding encoding_ = TextEncoding::Windows1251;
    // The most the font's kerning adds after any of the code page's characters.
    std::array<qreal, 256> gain_{};
    std::array<qreal, 256> advance_{};
    // Advances of characters beyond ASCII in UTF-8 texts, measured as they are met.
    mutable std::unordered_map<char32_t, qreal> charAdvance_;
    // Width -> how many notes have it, for the notes at least `floor_` wide.
    std::map<int, std::size_t> counts_;
    int floor_ = 0;
    bool known_ = false;
    // Texts measured one by one since the last pass; past a limit a new pass costs less.
    std::size_t measuredSincePass_ = 0;
    std::array<std::int32_t, 256> rankAdvance_{};
    // The largest advance of any byte: no text ranks higher than its length times this.
    std::int32_t widestRankAdvance_ = 0;
    // Gathering: after a clear (and at the start), the texts a load adds are offered as they
    // come, while their bytes are still in the cache; when nothing else has changed the notes
    // by the first question of the widest, the pass needs no walk over the notes, which after a
    // sort lie scattered in memory.
    Candidates gathered_{*this};
    std::size_t gatheredCount_ = 0;
    bool gathering_ = true;
};

}  // namespace tarvik::ui
