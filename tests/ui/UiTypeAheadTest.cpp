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

// Keys as typed: their texts. The long s and the Kelvin sign fold to Latin letters, as Qt folds
// them, though the code page holds neither.
const char* const kKeys[] = {"a", "A", "b", "\xd0\x90", "\xd0\xb0", "\xd0\x81", "\xd1\x91",
                             "\xd0\x86", "\xd1\x96", "1", " ", "x", "\xc5\xbf", "\xe2\x84\xaa",
                             "s", ""};

// The note list's type-ahead lands where a plain list view over the same texts lands, for the
// same keys from the same row: keys typed as one search (within the key interval) and as new
// searches each.
TEST(UiTypeAhead, LandsWhereQtsListViewLands) {
    const int interval = QApplication::keyboardInputInterval();
    std::mt19937 rng(1251);
    for (int round = 0; round < 300; ++round) {
        const bool oneSearch = round % 2 == 0;
        QApplication::setKeyboardInputInterval(oneSearch ? 1000000 : -1);
        NoteList notes;
        QStringList decoded;
        const int count = static_cast<int>(rng() % 9);
        for (int i = 0; i < count; ++i) {
            const char* text = kTexts[rng() % std::size(kTexts)];
            notes.AddNote(text, "", "", npNormal, false);
            decoded.append(FromNoteBytes(text));
        }
        TDropListBox list;
        list.ShowNotes(&notes);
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
                << ", rows " << decoded.join('|').toStdString() << ", typed " << typed;
        }
        notes.SetView(nullptr);
    }
    QApplication::setKeyboardInputInterval(interval);
}

}  // namespace
}  // namespace tarvik::ui
