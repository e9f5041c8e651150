/*
 * Converts between Qt strings and the bytes of notes and file names. Windows-1251 is decoded
 * through a per-byte function and encoded through a reverse map built from it, while UTF-8 and
 * file names are left to Qt. Encoding to Windows-1251 can lose characters, which FitsWindows1251
 * detects beforehand.
 */
#include "ui/TextCodec.h"

#include <QFile>
#include <array>
#include <unordered_map>

namespace tarvik::ui {

namespace {

// Built once, on first use, from the decoding function itself, so the two directions cannot drift
// apart. Bytes below 0x80 are left out because callers handle ASCII first.
const std::unordered_map<char32_t, char>& EncodeTable() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> t;
        for (int byte = 0x80; byte < 0x100; ++byte) {
            t.emplace(Windows1251Char(static_cast<unsigned char>(byte)), static_cast<char>(byte));
        }
        return t;
    }();
    return table;
}

char EncodeChar(char32_t code) {
    if (code < 0x80) {
        return static_cast<char>(code);
    }
    const auto& table = EncodeTable();
    const auto it = table.find(code);
    return it == table.end() ? '?' : it->second;
}

}  // namespace

QString FromNoteBytes(std::string_view bytes) {
    // The loop below writes exactly one unit per byte, so the string needs no initial fill.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(static_cast<char16_t>(Windows1251Char(byte)));
    }
    return text;
}

std::string ToNoteBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // One "?" per character the code page lacks: a character outside the basic plane is one
    // character to the user even though it takes two UTF-16 units.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // A valid pair gives one "?" and skips its second half: "a", an emoji and "b" are four
        // units but become the three bytes "a?b".
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(EncodeChar(unit.unicode()));
    }
    return bytes;
}

bool FitsWindows1251(const QString& text) {
    const auto& table = EncodeTable();
    for (const QChar unit : text) {
        // Looks at single UTF-16 units, so one unit missing from the table settles the answer.
        if (unit.unicode() >= 0x80 && !table.contains(unit.unicode())) {
            return false;
        }
    }
    return true;
}

QString FromNoteBytes(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251) {
        return FromNoteBytes(bytes);
    }
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToNoteBytes(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251) {
        return ToNoteBytes(text);
    }
    return text.toUtf8().toStdString();
}

QString FromFileName(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToFileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace tarvik::ui
