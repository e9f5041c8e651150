#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

// The encodings a notes file may be in. The list keeps its notes' bytes as the file has them;
// the encoding says how to read them.
enum class TextEncoding { Windows1251, Utf8 };

// What a notes file was found to be: its encoding, and whether it starts with the UTF-8
// byte-order mark, which is no part of any note and is written back before the first line.
struct FileEncoding {
    TextEncoding encoding = TextEncoding::Windows1251;
    bool byteOrderMark = false;

    bool operator==(const FileEncoding&) const = default;
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Tells, from bytes fed piece by piece in blocks of any size, whether they are UTF-8: valid
// UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short at the
// end) holding at least one multi-byte sequence. Anything else (pure ASCII included) is
// Windows-1251, which every byte sequence is. Once the bytes are known not to be UTF-8, further
// blocks cost nothing.
class EncodingDetector {
public:
    void Feed(std::string_view bytes);
    // The verdict on every byte fed; a sequence still open at the end is not valid UTF-8.
    TextEncoding Result() const;
    // The verdict so far, for bytes that stopped being read part-way: an open sequence may still
    // have been completed by the bytes not read.
    TextEncoding ResultSoFar() const;

private:
    bool invalid_ = false;
    bool multiByte_ = false;
    int pending_ = 0;  // continuation bytes still to come
    // The range the next continuation byte must lie in (narrower after E0, ED, F0 and F4).
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// The encoding of `bytes` as a whole, as EncodingDetector finds it.
TextEncoding DetectEncoding(std::string_view bytes);

// The character a Windows-1251 byte stands for. 0x98 has no character in the code page; it
// stands for U+0098 the way the system's own conversion has it, so every byte survives a trip
// through Unicode and back.
char32_t Windows1251Char(unsigned char byte);

// Windows-1251 bytes as UTF-8; lossless, and Utf8ToWindows1251 turns the result back exactly.
std::string Windows1251ToUtf8(std::string_view bytes);
// UTF-8 as Windows-1251: each character the code page lacks, and each byte of an invalid
// sequence, becomes "?".
std::string Utf8ToWindows1251(std::string_view utf8);

// `text`, read in `from`, written in `to`: the same bytes when the two are one.
std::string ConvertText(std::string_view text, TextEncoding from, TextEncoding to);

// The length of the valid UTF-8 sequence that starts at text[at] (1 for ASCII), or 0 when none
// does.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Where a text may be cut so that the part before keeps whole characters: `limit` itself, or
// for UTF-8 the start of the sequence `limit` falls inside. Bytes that are no valid sequence are
// characters of their own.
std::size_t CharBoundary(std::string_view text, std::size_t limit, TextEncoding encoding);

}  // namespace tarvik
