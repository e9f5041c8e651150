#include "ui/NoteWidths.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Notes measured exactly in a pass: the ones whose bound is largest. Each exact measure shapes
// the text, some 50 microseconds for 80 letters, and the start waits for them. Whatever the
// bounds of the others, the pass takes as known only the widths no other note can reach (see
// Settle); once deletes and edits have taken all of them away, the next question of the widest
// makes a new pass.
constexpr std::size_t kExactlyMeasured = 64;

// What a shaped width may exceed the sum of its advances and kerning gains by, in 1/256 pixel:
// the rounding of the width to whole pixels, and of each table entry.
constexpr std::int64_t kBoundSlack = 2 * 256;

// Texts added one by one after which the next question of the widest makes a new pass: each
// exact measurement costs microseconds, a pass over a million notes about as much as some
// thousands of them.
constexpr std::size_t kMeasuredBeforePass = 2000;

constexpr int kNoFloor = std::numeric_limits<int>::min();

}  // namespace

// For each byte, the most the font's kerning adds to the width when any character follows it (0
// when kerning only ever takes width away): a text is at most as wide as its advances and these
// together. The font's glyphs for every pair, kerned as its tables say, in one pass per first
// character. A character the font lacks is drawn from another font, and no kerning crosses
// from one font to another.
std::array<qreal, 256> NoteWidths::KerningGains(const QFont& font) {
    std::array<qreal, 256> gain{};
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) {
        return gain;
    }
    std::array<quint32, 256> glyph{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const QList<quint32> glyphs = raw.glyphIndexesForString(FromNoteBytes(std::string_view(&c, 1)));
        glyph[static_cast<std::size_t>(byte)] = glyphs.size() == 1 ? glyphs[0] : 0;
    }
    QList<quint32> pairs(2 * 256);
    for (int first = 0; first < 256; ++first) {
        const quint32 lead = glyph[static_cast<std::size_t>(first)];
        if (lead == 0) {
            continue;
        }
        for (int next = 0; next < 256; ++next) {
            pairs[2 * next] = lead;
            pairs[2 * next + 1] = glyph[static_cast<std::size_t>(next)];
        }
        const QList<QPointF> plain = raw.advancesForGlyphIndexes(pairs);
        const QList<QPointF> kerned = raw.advancesForGlyphIndexes(pairs, QRawFont::KernedAdvances);
        for (int next = 0; next < 256; ++next) {
            if (glyph[static_cast<std::size_t>(next)] != 0) {
                gain[static_cast<std::size_t>(first)] =
                    std::max(gain[static_cast<std::size_t>(first)],
                             kerned[2 * next].x() - plain[2 * next].x());
            }
        }
    }
    return gain;
}

NoteWidths::NoteWidths() {
    SetFont(QFont());
}

void NoteWidths::SetFont(const QFont& font) {
    font_ = font;
    gain_ = KerningGains(font_);
    charAdvance_.clear();
    Retable();
}

void NoteWidths::SetEncoding(TextEncoding encoding) {
    if (encoding != encoding_) {
        encoding_ = encoding;
        Retable();
    }
}

// In Windows-1251 a byte is a character. In UTF-8 a byte is bounded as the widest character it
// can start: an ASCII byte as itself, a continuation byte as nothing, the lead of a two-byte
// sequence as the widest of its 64 characters, a longer sequence's lead (CJK, emoji and the
// rest, often from fallback fonts) as three lines' height, more than any such character takes.
// Every bound adds the most the font's kerning adds after any character.
void NoteWidths::Retable() {
    const QFontMetricsF metrics(font_);
    const qreal widestGain = *std::max_element(gain_.begin(), gain_.end());
    widestRankAdvance_ = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const auto at = static_cast<std::size_t>(byte);
        const std::string one(1, static_cast<char>(byte));
        qreal bound = 0;
        if (encoding_ == TextEncoding::Windows1251 || byte < 0x80) {
            advance_[at] = metrics.horizontalAdvance(FromNoteBytes(one));
            bound = advance_[at] + gain_[at];
        } else {
            advance_[at] = 0;  // UTF-8 texts are walked by characters
            if (byte < 0xC0) {
                bound = 0;  // a continuation byte
            } else if (byte <= 0xC1 || byte >= 0xF5) {
                bound = metrics.horizontalAdvance(QChar(0xFFFD)) + widestGain;  // starts nothing
            } else if (byte <= 0xDF) {
                const auto first = static_cast<char16_t>((byte & 0x1F) << 6);
                for (char16_t c = first; c < first + 64; ++c) {
                    bound = std::max(bound, metrics.horizontalAdvance(QChar(c)));
                }
                bound += widestGain;
            } else {
                bound = 3 * metrics.height() + widestGain;
            }
        }
        rankAdvance_[at] = static_cast<std::int32_t>(std::ceil(bound * 256));
        widestRankAdvance_ = std::max(widestRankAdvance_, rankAdvance_[at]);
    }
    known_ = false;
    // What was gathered was chosen by its width in the old font or encoding; with nothing
    // gathered yet, a load may still be gathered in the new one.
    gathering_ = gathering_ && gatheredCount_ == 0;
}

void NoteWidths::RowsInserted(const NoteList& notes, int first, int last) {
    for (int i = first; i <= last; ++i) {
        TextAdded(notes.Item(i).Note);
    }
}

void NoteWidths::RowsAboutToBeRemoved(const NoteList& notes, int first, int last) {
    for (int i = first; i <= last; ++i) {
        TextRemoved(notes.Item(i).Note);
    }
}

void NoteWidths::RowAboutToBeReplaced(const NoteList& notes, int index) {
    TextRemoved(notes.Item(index).Note);
}

void NoteWidths::RowReplaced(const NoteList& notes, int index) {
    TextAdded(notes.Item(index).Note);
}

// A refresh shows the same notes again; only new notes make the texts unknown.
void NoteWidths::RowsAboutToBeReset(const NoteList&, Reset kind) {
    if (kind == Reset::Rebuilt) {
        TextsUnknown();
    }
}

void NoteWidths::RowAppendedInReset(const NoteList& notes, int index) {
    // Past the gathering's limit a load's texts are not looked at at all.
    if (known_ || gathering_) {
        TextAdded(notes.Item(index).Note);
    }
}

void NoteWidths::TextsUnknown() {
    known_ = false;
    gathering_ = true;
    gathered_.Clear();
    gatheredCount_ = 0;
}

void NoteWidths::TextAdded(std::string_view text) {
    if (!known_) {
        if (gathering_ && gatheredCount_ < kGatheredAtMost) {
            gathered_.Offer(text);
            ++gatheredCount_;
        } else if (gathering_) {
            gathering_ = false;
            gathered_.Clear();
        }
        return;
    }
    if (++measuredSincePass_ > kMeasuredBeforePass) {
        known_ = false;
        return;
    }
    const int width = Measure(text);
    if (width >= floor_) {
        ++counts_[width];
    }
}

void NoteWidths::TextRemoved(std::string_view text) {
    if (!known_) {
        gathering_ = false;  // the gathered texts may include this one
        return;
    }
    const int width = Measure(text);
    if (width < floor_) {
        return;
    }
    const auto kept = counts_.find(width);
    if (kept != counts_.end() && --kept->second == 0) {
        counts_.erase(kept);
    }
    // With every note tracked, no width left means no note left; otherwise the notes below the
    // floor were never measured and one of them is now the widest.
    if (counts_.empty() && floor_ != kNoFloor) {
        known_ = false;
    }
}

bool NoteWidths::NeedsPass(const NoteList& notes) const {
    return !known_ && notes.Count() > 0 &&
           !(gathering_ && gatheredCount_ == static_cast<std::size_t>(notes.Count()));
}

int NoteWidths::Widest(const NoteList& notes) {
    if (!known_ && notes.Count() == 0) {
        // An empty list is sized between its clear and a load (Open, a drop): what comes next
        // is gathered as it comes rather than measured a note at a time.
        TextsUnknown();
        return 0;
    }
    if (!known_) {
        if (gathering_ && gatheredCount_ == static_cast<std::size_t>(notes.Count())) {
            Settle(gathered_, notes);
        } else {
            MeasureAll(notes);
        }
    }
    return counts_.empty() ? 0 : counts_.rbegin()->first;
}

int NoteWidths::Measure(std::string_view text) const {
    if (text.size() > kLayoutLimit) {
        // Kept well inside an int so the range and the row rectangles cannot overflow.
        constexpr qreal kWidest = std::numeric_limits<int>::max() / 2;
        return static_cast<int>(std::ceil(std::min(Estimate(text), kWidest)));
    }
    return QFontMetrics(font_).horizontalAdvance(FromNoteBytes(text, encoding_));
}

qreal NoteWidths::Utf8Advance(std::string_view text, std::size_t& at) const {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return advance_[lead];
    }
    // A byte that starts no valid sequence shows as the replacement character.
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(text, at), 1);
    const QString character = length == 1 ? QString(QChar(0xFFFD))
                                           : QString::fromUtf8(text.data() + at,
                                                               static_cast<qsizetype>(length));
    at += length;
    const char32_t key = character.toUcs4().value(0, 0xFFFD);
    const auto known = charAdvance_.find(key);
    if (known != charAdvance_.end()) {
        return known->second;
    }
    const qreal advance = QFontMetricsF(font_).horizontalAdvance(character);
    charAdvance_.emplace(key, advance);
    return advance;
}

qreal NoteWidths::Estimate(std::string_view text) const {
    qreal width = 0;
    if (encoding_ == TextEncoding::Utf8) {
        for (std::size_t at = 0; at < text.size();) {
            width += Utf8Advance(text, at);
        }
        return width;
    }
    for (const char c : text) {
        width += advance_[static_cast<unsigned char>(c)];
    }
    return width;
}

std::int64_t NoteWidths::Rank(std::string_view text) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::int64_t sum[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        sum[0] += rankAdvance_[p[i]];
        sum[1] += rankAdvance_[p[i + 1]];
        sum[2] += rankAdvance_[p[i + 2]];
        sum[3] += rankAdvance_[p[i + 3]];
    }
    for (; i < n; ++i) {
        sum[0] += rankAdvance_[p[i]];
    }
    return sum[0] + sum[1] + sum[2] + sum[3];
}

NoteWidths::TextPiece NoteWidths::PieceBetween(std::string_view text, qreal from, qreal to) const {
    // One character at a time: a byte in Windows-1251, a whole sequence in UTF-8, so that a
    // piece never starts or ends inside one.
    const auto step = [&](std::size_t& at) {
        if (encoding_ == TextEncoding::Utf8) {
            return Utf8Advance(text, at);
        }
        return advance_[static_cast<unsigned char>(text[at++])];
    };
    TextPiece piece;
    std::size_t i = 0;
    qreal x = 0;
    while (i < text.size()) {
        std::size_t after = i;
        const qreal next = x + step(after);
        if (next > from) {
            break;
        }
        x = next;
        i = after;
    }
    piece.first = i;
    piece.x = x;
    while (i < text.size() && x < to) {
        x += step(i);
    }
    piece.count = i - piece.first;
    return piece;
}

void NoteWidths::Candidates::Offer(std::string_view text) {
    // A text no longer than the narrowest candidate's estimate allows cannot replace it; most
    // texts are turned away on their length alone.
    if (heap_.size() >= kExactlyMeasured &&
        static_cast<std::int64_t>(text.size()) * widths_.widestRankAdvance_ <=
            heap_.front().estimate) {
        return;
    }
    const std::int64_t estimate = widths_.Rank(text);
    if (heap_.size() >= kExactlyMeasured) {
        if (estimate <= heap_.front().estimate) {
            return;
        }
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
        heap_.pop_back();
    }
    const bool isLong = text.size() > kLayoutLimit;
    heap_.push_back({estimate, isLong ? std::string() : std::string(text),
                     isLong ? widths_.Measure(text) : -1});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
}

bool NoteWidths::Candidates::Full() const {
    return heap_.size() >= kExactlyMeasured;
}

std::int64_t NoteWidths::Candidates::LowestBound() const {
    return heap_.empty() ? 0 : heap_.front().estimate;
}

int NoteWidths::Candidates::MeasureInto(std::map<int, std::size_t>& counts, int floor) {
    int widest = std::numeric_limits<int>::min();
    for (const Candidate& candidate : heap_) {
        const int width = candidate.width >= 0 ? candidate.width : widths_.Measure(candidate.text);
        if (width >= floor) {
            ++counts[width];
        }
        widest = std::max(widest, width);
    }
    heap_.clear();
    return widest;
}

// A per-byte estimate for every note (the code page has one character per byte), then exact
// measurement of the few widest candidates: one pass at memory speed instead of a million text
// layouts, keeping only the candidates rather than an estimate per note.
void NoteWidths::MeasureAll(const NoteList& notes) {
    // A pass over every note, in the list's order, which after a sort leads all over memory: the
    // notes are asked for a few ahead.
    Candidates candidates(*this);
    notes.ForEachNote([&candidates](const NoteView& note) {
        candidates.Offer(note.Note);
        return true;
    });
    Settle(candidates, notes);
}

// Every note the candidates left out is at most as wide as the lowest bound kept: widths above it
// belong to kept notes only, which are measured. When no kept note is wider than that, the widest
// is found among the notes whose bound reaches the widest width measured, each measured exactly.
void NoteWidths::Settle(Candidates& candidates, const NoteList& notes) {
    counts_.clear();
    if (!candidates.Full()) {
        candidates.MeasureInto(counts_, kNoFloor);
        floor_ = kNoFloor;
    } else {
        const int above = static_cast<int>((candidates.LowestBound() + kBoundSlack) / 256) + 1;
        const int widest = candidates.MeasureInto(counts_, above);
        floor_ = above;
        if (counts_.empty()) {
            floor_ = widest;
            const std::int64_t reach = static_cast<std::int64_t>(widest) * 256 - kBoundSlack;
            notes.ForEachNote([&](const NoteView& note) {
                if (Rank(note.Note) >= reach) {
                    const int width = Measure(note.Note);
                    if (width >= floor_) {
                        ++counts_[width];
                    }
                }
                return true;
            });
        }
    }
    known_ = true;
    gathering_ = false;
    measuredSincePass_ = 0;
}

}  // namespace tarvik::ui
