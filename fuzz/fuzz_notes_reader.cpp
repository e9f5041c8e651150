// Any bytes read as a notes file: no crash, the same notes and encoding whatever the read blocks,
// and the notes read, written and read again come back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/NotesFile.h"

namespace {

using namespace tarvik;

struct Outcome {
    NoteList list;
    bool converted = true;
    std::string badField;
    FileEncoding encoding;
};

void ReadInBlocks(std::string_view data, std::size_t block, Outcome& out) {
    try {
        NotesReader reader(out.list);
        while (!data.empty() && reader.Feed(data.substr(0, block))) {
            data.remove_prefix(std::min(block, data.size()));
        }
        reader.Finish();
        out.encoding = reader.Encoding();
    } catch (const ConversionError& e) {
        out.converted = false;
        out.badField = e.Field();
    }
}

bool SameNotes(const NoteList& a, const NoteList& b) {
    if (a.Count() != b.Count()) {
        return false;
    }
    for (int i = 0; i < a.Count(); ++i) {
        if (a.Item(i) != b.Item(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);

    Outcome whole;
    ReadInBlocks(data, data.size() + 1, whole);
    Outcome pieces;
    ReadInBlocks(data, 1 + (size == 0 ? 0 : bytes[0] % 7), pieces);
    if (whole.converted != pieces.converted || whole.badField != pieces.badField ||
        !SameNotes(whole.list, pieces.list) || whole.encoding != pieces.encoding) {
        std::abort();
    }

    // Written with the byte-order mark it was read with, a file reads back as the same notes;
    // the same encoding too, unless the reading stopped before the end.
    Outcome again;
    ReadInBlocks(FormatNotes(whole.list, whole.encoding.byteOrderMark), 1 << 20, again);
    if (!again.converted || !SameNotes(whole.list, again.list) ||
        (whole.converted && again.encoding.byteOrderMark != whole.encoding.byteOrderMark)) {
        std::abort();
    }

    whole.list.Sort();
    for (int i = 1; i < whole.list.Count(); ++i) {
        if (CompareNotes(whole.list.Item(i - 1), whole.list.Item(i)) > 0) {
            std::abort();
        }
    }
    return 0;
}
