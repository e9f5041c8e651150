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

}  // namespace

bool TypeAhead::StartsWith(std::string_view text, const QString& prefix) {
    return StartsWithFolded(text, Folded(prefix));
}

int TypeAhead::Search(const NoteList& notes, int current, const QString& typed) {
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
    return notes.FindText(start,
                          [&prefix](std::string_view text) { return StartsWithFolded(text, prefix); });
}

}  // namespace tarvik::ui
