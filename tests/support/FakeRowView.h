#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/NoteList.h"
#include "core/RowView.h"

namespace tarvik::test {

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
        rows.clear();
        selected = -1;
        std::string entry = "reset";
        for (int i = 0; i < notes.Count(); ++i) {
            rows.push_back(notes.Item(i).Note);
            entry += " " + rows.back();
        }
        log.push_back(std::move(entry));
    }
    void RowChanged(const NoteList& notes, int index) override {
        rows.at(static_cast<std::size_t>(index)) = notes.Item(index).Note;
        log.push_back("replace " + std::to_string(index) + " " + rows[index]);
    }
};

}  // namespace tarvik::test
