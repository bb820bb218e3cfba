#include "utils/json_text_writer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "utils/utf8_sequence.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// The bytes written as they are: printable ASCII other than the quote and the backslash.
constexpr auto plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte) plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
    return plain;
}();

bool isPlainByte(char c) {
    return plainBytes[static_cast<unsigned char>(c)];
}

// Whether all eight bytes of a word are plain, with the usual bit tricks for "some byte is
// zero" and "some byte is below n" (exact for words of bytes below 0x80).
bool allPlain(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return ((v - ones) & ~v & high) != 0; };
    if ((word & high) != 0) return false;
    if (((word - 0x20 * ones) & ~word & high) != 0) return false;
    return !hasZero(word ^ ('"' * ones)) && !hasZero(word ^ ('\\' * ones));
}

}  // namespace

std::string JsonTextWriter::take() {
    _buffer.resize(static_cast<std::size_t>(_cursor - _buffer.data()));
    std::string text = std::move(_buffer);
    _buffer = std::string();
    _cursor = _limit = _buffer.data();
    _needComma = false;
    _elements = 0;
    _level = _deepest = 0;
    return text;
}

void JsonTextWriter::_grow(std::size_t count) {
    const auto used = static_cast<std::size_t>(_cursor - _buffer.data());
    // Doubling keeps the copies of a growing document linear in its size.
    _buffer.resize(std::max({_buffer.size() * 2, used + count, std::size_t{4096}}));
    _cursor = _buffer.data() + used;
    _limit = _buffer.data() + _buffer.size();
}

void JsonTextWriter::integer(std::int64_t number) {
    _separate();
    _reserve(24);
    _cursor = std::to_chars(_cursor, _limit, number).ptr;
    _needComma = true;
}

void JsonTextWriter::unsignedInteger(std::uint64_t number) {
    _separate();
    _reserve(24);
    _cursor = std::to_chars(_cursor, _limit, number).ptr;
    _needComma = true;
}

void JsonTextWriter::real(double number) {
    _separate();
    _appendDumped(Json(number));
    _needComma = true;
}

void JsonTextWriter::json(const Json& value) {
    _separate();
    _appendDumped(value);
    // A tree's text is measured as the readers would measure it: it is small beside a document.
    const JsonStructure inner = measureJsonStructure(_scratch);
    _elements += inner.elements;
    _deepest = std::max(_deepest, _level + inner.deepestLevel);
    _needComma = true;
}

void JsonTextWriter::_appendDumped(const Json& value) {
    _scratch.clear();
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(_scratch), ' ',
                                                  nlohmann::detail::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
    _put(_scratch.data(), _scratch.size());
}

void JsonTextWriter::_appendText(std::string_view value) {
    // Runs of plain bytes and well-formed UTF-8 are copied as they are; ASCII needing escapes is
    // escaped exactly as the library does. Malformed UTF-8 goes to the library, which throws.
    const auto start = static_cast<std::size_t>(_cursor - _buffer.data());
    _reserve(value.size() + 2);
    *_cursor++ = '"';
    const char* p = value.data();
    const char* const end = p + value.size();
    // Each input byte takes at most one byte of the room reserved, except an escape's extra ones.
    // The cursor is kept in a local: writes through a char pointer could alias the member.
    char* out = _cursor;
    while (p != end) {
        // Eight plain bytes at a time, then byte by byte up to the next one that is not plain.
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (!allPlain(word)) break;
            std::memcpy(out, &word, sizeof word);
            out += sizeof word;
            p += sizeof word;
        }
        while (p != end && isPlainByte(*p)) *out++ = *p++;
        if (p == end) break;
        const char c = *p;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = text::utf8SequenceLength(value, static_cast<std::size_t>(p - value.data()));
            if (length < 2) {
                _cursor = _buffer.data() + start;
                _appendDumped(Json(std::string(value)));
                return;
            }
            std::memcpy(out, p, length);
            out += length;
            p += length;
            continue;
        }
        _cursor = out;
        _reserve(6 + static_cast<std::size_t>(end - p));
        out = _cursor;
        ++p;
        *out++ = '\\';
        switch (c) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[byte >> 4];
                *out++ = hex[byte & 0xF];
            }
        }
    }
    _cursor = out;
    _put('"');
}

}  // namespace morvalen
