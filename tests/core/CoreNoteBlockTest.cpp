#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NoteBlock.h"

// One note as one block of bytes (core/NoteBlock.h): every field read back as written, at the
// sizes where a length takes one more byte.

using namespace tarvik;

TEST(CoreNoteBlock, FieldsReadBackAsWritten) {
    struct Row {
        const char* name;
        TNote note;
        std::size_t size;
    };
    const std::vector<Row> rows = {
        {"all empty", TNote{"", "", "", npNormal}, 4},
        {"priority 255 and NUL bytes", TNote{std::string("a\0b", 3), "\xFF", "u", 255}, 9},
        {"text of 127 bytes: one length byte", TNote{std::string(127, 't'), "", "", npHigh}, 131},
        {"text of 128 bytes: two length bytes", TNote{std::string(128, 't'), "", "", npLow}, 133},
        {"comment of 16383 bytes: two length bytes", TNote{"", std::string(16383, 'c'), "", 3},
         16388},
        {"link of 16384 bytes: three length bytes", TNote{"", "", std::string(16384, 'u'), 7},
         16390},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(block::Size(r.note), r.size) << r.name;
        // A byte past the block shows that nothing is written or read beyond it.
        std::vector<char> bytes(r.size + 1, '\x5A');
        block::Write(bytes.data(), r.note);
        EXPECT_EQ(bytes.back(), '\x5A') << r.name;
        EXPECT_EQ(block::SizeAt(bytes.data()), r.size) << r.name;
        EXPECT_EQ(block::Read(bytes.data()).ToNote(), r.note) << r.name;
        const NoteView sorted = block::SortedPart(bytes.data());
        EXPECT_EQ(sorted.Priority, r.note.Priority) << r.name;
        EXPECT_EQ(sorted.Note, r.note.Note) << r.name;
    }
}
