#pragma once

#include <string>
#include <vector>

#include "core/RowView.h"

namespace tarvik::test {

// Records every row operation and keeps the rows and the selection as a list box would.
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
    void AppendRow(const std::string& text) override {
        rows.push_back(text);
        log.push_back("append " + text);
    }
    void ReplaceRow(int index, const std::string& text) override {
        rows.at(static_cast<std::size_t>(index)) = text;
        log.push_back("replace " + std::to_string(index) + " " + text);
    }
    void BeginRebuild() override { log.push_back("begin"); }
    void EndRebuild() override { log.push_back("end"); }
};

}  // namespace tarvik::test
