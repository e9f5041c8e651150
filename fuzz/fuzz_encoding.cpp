// Any bytes: the encoding found is the same whatever the blocks they come in, text converted to
// UTF-8 and back is the same bytes, and a cut never splits a UTF-8 sequence.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TextEncoding.h"

namespace {

using namespace tarvik;

TextEncoding DetectInBlocks(std::string_view data, std::size_t block) {
    EncodingDetector detector;
    while (!data.empty()) {
        detector.Feed(data.substr(0, block));
        data.remove_prefix(std::min(block, data.size()));
    }
    return detector.Result();
}

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const TextEncoding found = DetectEncoding(data);
    Check(DetectInBlocks(data, 1 + (size == 0 ? 0 : bytes[0] % 5)) == found);

    // Bytes as Windows-1251 are UTF-8 once converted, and come back exactly.
    const std::string utf8 = Windows1251ToUtf8(data);
    const bool ascii = std::all_of(data.begin(), data.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    Check(DetectEncoding(utf8) == (ascii ? TextEncoding::Windows1251 : TextEncoding::Utf8));
    Check(Utf8ToWindows1251(utf8) == data);
    Check(Utf8ToWindows1251(data).size() <= data.size());

    // Cuts keep whole characters: the part before a cut of valid UTF-8 is valid UTF-8 itself.
    for (std::size_t limit = 0; limit <= size; limit += 1 + size / 16) {
        const std::size_t cut = CharBoundary(data, limit, TextEncoding::Utf8);
        Check(cut <= limit && limit - cut < 4);
        if (found == TextEncoding::Utf8) {
            // A valid start with one more character is valid UTF-8 with a multi-byte sequence.
            Check(DetectEncoding(std::string(data.substr(0, cut)) + "\xC3\xA9") == found);
        }
        Check(CharBoundary(data, limit, TextEncoding::Windows1251) == limit);
    }
    return 0;
}
