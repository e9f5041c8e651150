#include "ui/TypeAhead.h"

#include <QApplication>
#include <vector>

#include "core/NoteList.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Each byte of the code page as Qt's case-insensitive comparison sees its character: folded.
const std::array<char16_t, 256>& FoldedBytes() {
    static const std::array<char16_t, 256> folded = [] {
        std::array<char16_t, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const QString text = FromNoteBytes(std::string_view(&c, 1));
            table[static_cast<std::size_t>(byte)] =
                text.size() == 1 ? text.at(0).toCaseFolded().unicode() : char16_t{0xFFFF};
        }
        return table;
    }();
    return folded;
}

// The prefix folded once, one unit per byte it must match.
std::vector<char16_t> Folded(const QString& prefix) {
    std::vector<char16_t> out;
    out.reserve(static_cast<std::size_t>(prefix.size()));
    for (const QChar c : prefix) {
        out.push_back(c.toCaseFolded().unicode());
    }
    return out;
}

// The character of the UTF-8 sequence at text[at], with its length; a byte that starts no valid
// sequence is the replacement character, as QString::fromUtf8 shows it.
char32_t NextChar(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
    }
    at += length;
    return c;
}

// The UTF-8 text's characters, folded one UTF-16 unit at a time as the prefix was, against the
// prefix; most notes differ at their first character, so few are decoded further.
bool StartsWithFoldedUtf8(std::string_view text, const std::vector<char16_t>& prefix) {
    std::size_t at = 0;
    std::size_t k = 0;
    while (k < prefix.size()) {
        if (at >= text.size()) {
            return false;
        }
        const char32_t c = NextChar(text, at);
        char16_t units[2];
        std::size_t count = 1;
        if (c >= 0x10000) {
            units[0] = QChar::highSurrogate(c);
            units[1] = QChar::lowSurrogate(c);
            count = 2;
        } else {
            units[0] = static_cast<char16_t>(c);
        }
        for (std::size_t u = 0; u < count && k < prefix.size(); ++u, ++k) {
            if (QChar(units[u]).toCaseFolded().unicode() != prefix[k]) {
                return false;
            }
        }
    }
    return true;
}

bool StartsWithFolded(std::string_view text, const std::vector<char16_t>& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    const std::array<char16_t, 256>& folded = FoldedBytes();
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (folded[static_cast<unsigned char>(text[k])] != prefix[k]) {
            return false;
        }
    }
    return true;
}

// The first bytes a text may start with and match `prefix`: those whose character folds to the
// prefix's first unit; in UTF-8 every byte that starts a longer sequence, whose character is
// looked at in full.
std::array<bool, 256> MayStart(const std::vector<char16_t>& prefix, TextEncoding encoding) {
    std::array<bool, 256> may{};
    if (prefix.empty()) {
        may.fill(true);
        return may;
    }
    const std::array<char16_t, 256>& folded = FoldedBytes();
    for (int byte = 0; byte < 256; ++byte) {
        may[static_cast<std::size_t>(byte)] =
            encoding == TextEncoding::Utf8
                ? byte >= 0x80 ||
                      QChar(static_cast<char16_t>(byte)).toCaseFolded().unicode() == prefix[0]
                : folded[static_cast<std::size_t>(byte)] == prefix[0];
    }
    return may;
}

}  // namespace

bool TypeAhead::StartsWith(std::string_view text, const QString& prefix, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? StartsWithFoldedUtf8(text, Folded(prefix))
                                          : StartsWithFolded(text, Folded(prefix));
}

int TypeAhead::Search(const NoteList& notes, int current, const QString& typed,
                      TextEncoding encoding) {
    const int rows = notes.Count();
    if (rows == 0) {
        return -1;
    }
    const bool timed = typedAt_.isValid();
    const qint64 elapsed = timed ? typedAt_.restart() : 0;
    if (!timed) {
        typedAt_.start();
    }
    bool skipRow = false;
    if (typed.isEmpty() || !timed || elapsed > QApplication::keyboardInputInterval()) {
        typed_ = typed;
        skipRow = current >= 0;
    } else {
        typed_ += typed;
    }
    // The same key again and again steps through the rows that start with it.
    if (typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size()) {
        skipRow = true;
    }
    int start = current >= 0 ? current : 0;
    if (skipRow) {
        start = start < rows - 1 ? start + 1 : 0;
    }
    const std::vector<char16_t> prefix = Folded(typed_);
    const std::array<bool, 256> mayStart = MayStart(prefix, encoding);
    if (encoding == TextEncoding::Utf8) {
        return notes.FindText(start, mayStart, [&prefix](std::string_view text) {
            return StartsWithFoldedUtf8(text, prefix);
        });
    }
    return notes.FindText(start, mayStart, [&prefix](std::string_view text) {
        return StartsWithFolded(text, prefix);
    });
}

}  // namespace tarvik::ui
