#pragma once

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <string_view>

#include "core/TextEncoding.h"

namespace tarvik {
class NoteList;
}

namespace tarvik::ui {

// Type-ahead over the notes' own bytes, with the results of Qt's item view search for a list
// (QAbstractItemView::keyboardSearch), without turning a million rows into strings: the
// characters typed within the platform's key interval make one prefix; a new search, or the
// same character again, starts after the current row, a longer prefix at it; the search goes
// round the end; a row matches when its text starts with the prefix, letter case folded as
// QString::startsWith(Qt::CaseInsensitive) folds it.
class TypeAhead {
public:
    // The row the search for `typed` (one key's text; empty starts afresh) lands on, given the
    // current row (-1: none) and the encoding of the notes; -1 when no row matches, and the
    // current row stays.
    int Search(const NoteList& notes, int current, const QString& typed,
               TextEncoding encoding = TextEncoding::Windows1251);

    // Whether the text starts with `prefix` as Qt's case-insensitive comparison of the decoded
    // text would find it.
    static bool StartsWith(std::string_view text, const QString& prefix,
                           TextEncoding encoding = TextEncoding::Windows1251);

private:
    QString typed_;
    QElapsedTimer typedAt_;
};

}  // namespace tarvik::ui
