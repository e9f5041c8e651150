#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "core/RowView.h"

namespace tarvik::test {

// The text of every note, in order.
inline std::vector<std::string> NoteTexts(const NoteList& notes) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(notes.Count()));
    for (int i = 0; i < notes.Count(); ++i) {
        out.emplace_back(notes.Item(i).Note);
    }
    return out;
}

// Keeps a copy of the texts its rows showed when they were last refreshed, and the selection, as
// a list box would, and records every row operation.
class FakeRowView : public IRowView {
public:
    std::vector<std::string> rows;
    std::vector<std::string> log;
    int selected = -1;

    void ClearRows() override {
        rows.clear();
        selected = -1;
        log.push_back("clear");
    }
    void ResetRows(const NoteList& notes) override {
        rows = NoteTexts(notes);
        selected = -1;
        std::string entry = "reset";
        for (const std::string& text : rows) {
            entry += " " + text;
        }
        log.push_back(std::move(entry));
    }
    void RowChanged(const NoteList& notes, int index) override {
        rows.at(static_cast<std::size_t>(index)) = notes.Item(index).Note;
        log.push_back("replace " + std::to_string(index) + " " + rows[index]);
    }
};

}  // namespace tarvik::test
