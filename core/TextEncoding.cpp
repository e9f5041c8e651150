/*
 * Tells UTF-8 from Windows-1251 and converts text between the two. EncodingDetector is a state
 * machine that carries an unfinished sequence from one Feed to the next, so a block may end inside
 * a character; DetectEncoding runs it over a single block. Both directions of conversion rest on
 * kUpperHalf: towards UTF-8 each byte's form is looked up, and on the way back two reverse tables,
 * built on first use and only read afterwards, give the byte. Utf8SequenceLength must accept a
 * sequence before DecodeSequence takes its bits apart, and CharBoundary relies on the same check
 * to find where a text may be cut.
 */
#include "core/TextEncoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace tarvik {

namespace {

// Entry i is the character of byte 0x80 + i, so byte 0xC0 is entry 64, U+0410. The reverse tables
// are filled from this one, which keeps both directions in step; a character entered twice would
// break the exact way back.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Right only up to U+FFFF, as there is no four-byte branch. U+20AC takes the last branch: 0x20AC
// >> 12 is 2, which gives E2, and the two lower groups of six bits, 02 and 2C, give 82 and AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // The code page's characters all lie in the basic plane.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

const std::unordered_map<char32_t, char>& UpperHalfBytes() {
    static const std::unordered_map<char32_t, char> bytes = [] {
        std::unordered_map<char32_t, char> table;
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
            table.emplace(kUpperHalf[i], static_cast<char>(0x80 + i));
        }
        return table;
    }();
    return bytes;
}

// The byte of each character below U+0800 in the upper half; 0 for none.
constexpr char32_t kTwoByteEnd = 0x800;

const std::array<char, kTwoByteEnd>& TwoByteChars() {
    static const std::array<char, kTwoByteEnd> bytes = [] {
        std::array<char, kTwoByteEnd> table{};
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
            // Characters such as U+20AC would index past the end of this array; they are found
            // through UpperHalfBytes instead.
            if (kUpperHalf[i] < kTwoByteEnd) {
                table[kUpperHalf[i]] = static_cast<char>(0x80 + i);
            }
        }
        return table;
    }();
    return bytes;
}

// Needs a length of 2 to 4 that Utf8SequenceLength has confirmed, since nothing is checked here.
// The masks strip the marker bits from the lead and from each continuation byte: D0 90 gives 0x10
// << 6 | 0x10, which is U+0410.
char32_t DecodeSequence(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    switch (length) {
        case 2:
            return (char32_t{byte(0) & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
        case 3:
            return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) |
                   (byte(2) & 0x3Fu);
        default:
            return (char32_t{byte(0) & 0x07u} << 18) | (char32_t{byte(1) & 0x3Fu} << 12) |
                   (char32_t{byte(2) & 0x3Fu} << 6) | (byte(3) & 0x3Fu);
    }
}

}  // namespace

// A sequence cut by the end of a block goes on in the next one: E2 as the last byte leaves
// pending_ at 2, and 82 AC at the start of the following block bring it to 0. Nothing clears
// invalid_ or multiByte_, so a detector serves one text only.
void EncodingDetector::Feed(std::string_view bytes) {
    if (invalid_) {
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (pending_ == 0) {
            // Runs of ASCII, the most of any file, eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, p, 8);
                // The mask tests the top bit of all eight bytes at once, so the machine's byte
                // order does not matter. On a hit the bytes are taken singly from here.
                if ((word & 0x8080808080808080ull) != 0) {
                    break;
                }
                p += 8;
            }
            // The skip may have used up the block, and the next step reads a byte.
            if (p == end) {
                break;
            }
            const unsigned char lead = *p++;
            if (lead < 0x80) {
                continue;
            }
            low_ = 0x80;
            high_ = 0xBF;
            if (lead >= 0xC2 && lead <= 0xDF) {
                pending_ = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                pending_ = 2;
                low_ = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
                high_ = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                pending_ = 3;
                low_ = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
                high_ = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
            } else {
                invalid_ = true;
                return;
            }
            // Set at the lead, before the sequence is complete. That is why ResultSoFar can answer
            // UTF-8 for a text that stops inside its first sequence, while Result checks pending_
            // first.
            multiByte_ = true;
            continue;
        }
        const unsigned char next = *p++;
        if (next < low_ || next > high_) {
            invalid_ = true;
            return;
        }
        // Only the byte right after the lead has a narrowed range: in E0 A0 80 the second byte
        // must be at least A0, but the third may be 80.
        low_ = 0x80;
        high_ = 0xBF;
        --pending_;
    }
}

TextEncoding EncodingDetector::Result() const {
    return pending_ == 0 ? ResultSoFar() : TextEncoding::Windows1251;
}

TextEncoding EncodingDetector::ResultSoFar() const {
    return !invalid_ && multiByte_ ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

// `at` must be below text.size(). Each branch compares `rest` first, so a sequence cut short by
// the end of the text gives 0 without a read past it.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t rest = text.size() - at;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    // The ranges of the detector, one sequence at a time.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return rest >= 2 && IsContinuation(byte(1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return rest >= 3 && byte(1) >= low && byte(1) <= high && IsContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return rest >= 4 && byte(1) >= low && byte(1) <= high && IsContinuation(byte(2)) &&
                       IsContinuation(byte(3))
                   ? 4
                   : 0;
    }
    return 0;
}

TextEncoding DetectEncoding(std::string_view bytes) {
    EncodingDetector detector;
    detector.Feed(bytes);
    return detector.Result();
}

char32_t Windows1251Char(unsigned char byte) {
    return byte < 0x80 ? char32_t{byte} : char32_t{kUpperHalf[byte - 0x80]};
}

std::string Windows1251ToUtf8(std::string_view bytes) {
    // Each byte's UTF-8 form, worked out once: a conversion of a whole list is a copy per byte.
    struct Form {
        // Three bytes are enough because no entry of kUpperHalf is above U+FFFF.
        char bytes[3];
        std::uint8_t size;
    };
    static const std::array<Form, 256> forms = [] {
        std::array<Form, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            std::string utf8;
            AppendUtf8(utf8, Windows1251Char(static_cast<unsigned char>(byte)));
            auto& form = table[static_cast<std::size_t>(byte)];
            std::memcpy(form.bytes, utf8.data(), utf8.size());
            form.size = static_cast<std::uint8_t>(utf8.size());
        }
        return table;
    }();
    std::string out;
    // An estimate, not a limit: three-byte forms can exceed it, and the string then grows by
    // itself.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const Form& form = forms[static_cast<unsigned char>(c)];
        out.append(form.bytes, form.size);
    }
    return out;
}

std::string Utf8ToWindows1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto& upper = UpperHalfBytes();
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead < 0x80) {
            out.push_back(utf8[at++]);
            continue;
        }
        const std::size_t length = Utf8SequenceLength(utf8, at);
        if (length == 0) {
            out.push_back('?');
            ++at;
            continue;
        }
        const char32_t c = DecodeSequence(utf8, at, length);
        at += length;
        // Cyrillic, the most of any list, by a table; the signs beyond it by the map.
        if (c < kTwoByteEnd) {
            const char byte = TwoByteChars()[c];
            // 0 can mean "no such character" because the bytes stored in the table are all 0x80 or
            // above, and ASCII was copied earlier.
            out.push_back(byte != 0 ? byte : '?');
            continue;
        }
        const auto found = upper.find(c);
        // The map has no character past U+FFFF, so a four-byte sequence ends up as a single "?".
        out.push_back(found == upper.end() ? '?' : found->second);
    }
    return out;
}

std::size_t CharBoundary(std::string_view text, std::size_t limit, TextEncoding encoding) {
    if (limit >= text.size() || encoding == TextEncoding::Windows1251) {
        return std::min(limit, text.size());
    }
    // A sequence is at most four bytes: its lead stands at most three places back.
    for (std::size_t back = 0; back < 4 && back <= limit; ++back) {
        const std::size_t at = limit - back;
        if (!IsContinuation(static_cast<unsigned char>(text[at]))) {
            const std::size_t length = Utf8SequenceLength(text, at);
            // The cut moves back only when the sequence reaches over `limit`. In D0 90 D0 91 with
            // limit 3, the lead is found at 2 with back 1 and length 2, so the cut is at 2. An
            // invalid lead has length 0 and leaves `limit` as it is.
            return length > back ? at : limit;
        }
    }
    return limit;
}

std::string ConvertText(std::string_view text, TextEncoding from, TextEncoding to) {
    // The bytes are not checked here, so sequences invalid in the shared encoding pass through
    // unchanged.
    if (from == to) {
        return std::string(text);
    }
    return to == TextEncoding::Utf8 ? Windows1251ToUtf8(text) : Utf8ToWindows1251(text);
}

}  // namespace tarvik
