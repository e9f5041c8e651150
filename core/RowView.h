#pragma once

#include <string>

namespace tarvik {

// What the note list needs of a view to mirror its texts: three row operations. The list knows
// nothing else of the screen.
class IRowView {
public:
    virtual ~IRowView() = default;

    // Removes every row; afterwards no row is selected.
    virtual void ClearRows() = 0;
    // Appends a row with the given text at the end.
    virtual void AppendRow(const std::string& text) = 0;
    // Replaces the text of row `index`; the selected row index stays what it was.
    virtual void ReplaceRow(int index, const std::string& text) = 0;

    // Bracket a full rebuild so a view can take a million rows in one go.
    virtual void BeginRebuild() {}
    virtual void EndRebuild() {}
};

}  // namespace tarvik
