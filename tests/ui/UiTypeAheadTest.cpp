#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <random>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/support/QtTestMain.h"
#include "ui/TDropListBox.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// Texts in Windows-1251 bytes: Latin and Cyrillic in both cases, Ё and ё, the Ukrainian and
// Belarusian letters, digits, blanks, bytes the code page leaves unused, and the empty text.
const char* const kTexts[] = {
    "ab", "Ab", "AB", "aab", "b", "", " a", "1a", "\xc0\xe1", "\xe0\xc1", "\xe0\xe0",
    "\xa8\xeb\xea\xe0", "\xb8\xe6", "\xb2\xb3", "\xb3\xb2", "\xa1\xa2", "\x98\x98", "s", "S\xdf",
};

// Texts only UTF-8 holds, beside the ones above converted: characters of three and four bytes,
// one outside the basic plane, and letters whose folding differs from their lower case.
const char* const kUtf8Texts[] = {"日本", "日", "😀x", "😀", "ßa", "ǅx", "ΣΑ", "ς", "ſ"};

// Keys as typed: their texts. The long s and the Kelvin sign fold to Latin letters, as Qt folds
// them, though the code page holds neither.
const char* const kKeys[] = {"a", "A", "b", "\xd0\x90", "\xd0\xb0", "\xd0\x81", "\xd1\x91",
                             "\xd0\x86", "\xd1\x96", "1", " ", "x", "\xc5\xbf", "\xe2\x84\xaa",
                             "s", "", "日", "😀", "ß", "ς", "σ"};

// The note list's type-ahead lands where a plain list view over the same texts lands, for the
// same keys from the same row: keys typed as one search (within the key interval) and as new
// searches each, over Windows-1251 and UTF-8 notes.
TEST(UiTypeAhead, LandsWhereQtsListViewLands) {
    const int interval = QApplication::keyboardInputInterval();
    std::mt19937 rng(1251);
    for (int round = 0; round < 600; ++round) {
        const bool oneSearch = round % 2 == 0;
        const TextEncoding encoding = round % 4 < 2 ? TextEncoding::Windows1251 : TextEncoding::Utf8;
        QApplication::setKeyboardInputInterval(oneSearch ? 1000000 : -1);
        NoteList notes;
        QStringList decoded;
        const int count = static_cast<int>(rng() % 9);
        for (int i = 0; i < count; ++i) {
            std::string text = kTexts[rng() % std::size(kTexts)];
            if (encoding == TextEncoding::Utf8) {
                const std::size_t pick = rng() % (std::size(kTexts) + std::size(kUtf8Texts));
                text = pick < std::size(kTexts) ? Windows1251ToUtf8(kTexts[pick])
                                                : kUtf8Texts[pick - std::size(kTexts)];
            }
            notes.AddNote(text, "", "", npNormal, false);
            decoded.append(FromNoteBytes(text, encoding));
        }
        TDropListBox list;
        list.ShowNotes(&notes);
        list.SetEncoding(encoding);
        QStringListModel model(decoded);
        QListView reference;
        reference.setModel(&model);
        if (count > 0 && rng() % 3 != 0) {
            const int row = static_cast<int>(rng() % static_cast<unsigned>(count));
            list.setCurrentIndex(list.model()->index(row, 0));
            reference.setCurrentIndex(model.index(row, 0));
        }
        std::string typed;
        for (int k = 0; k < 5; ++k) {
            const QString key = QString::fromUtf8(kKeys[rng() % std::size(kKeys)]);
            typed += "[" + key.toStdString() + "]";
            list.keyboardSearch(key);
            reference.keyboardSearch(key);
            ASSERT_EQ(list.currentIndex().row(), reference.currentIndex().row())
                << "round " << round << (oneSearch ? " as one search" : " as new searches")
                << (encoding == TextEncoding::Utf8 ? " in UTF-8" : " in Windows-1251")
                << ", rows " << decoded.join('|').toStdString() << ", typed " << typed;
        }
        notes.SetView(nullptr);
    }
    QApplication::setKeyboardInputInterval(interval);
}

}  // namespace
}  // namespace tarvik::ui
