#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/json_structure.h"

namespace morvalen {

// A member's key written in the program's own code: a literal that needs no escapes (checked
// when it is compiled), so the writer copies it without looking at its bytes.
class JsonKey {
public:
    template <std::size_t N>
    consteval JsonKey(const char (&name)[N]) : _name(name, N - 1) {  // NOLINT: literals convert
        for (const char c : _name) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '"' ||
                c == '\\') {
                throw "a key written as a literal must be plain ASCII";
            }
        }
    }
    std::string_view text() const { return _name; }

private:
    std::string_view _name;
};

// Writes JSON text straight into a buffer of its own, token by token, in the compact form
// nlohmann::ordered_json::dump() gives (no spaces, the same escapes and number forms), so a
// large document can be written without first building its tree. The caller keeps the
// structure well formed: keys only inside objects, each begin matched by its end.
// It counts the text's structure as it writes, as measureJsonStructure would count it in the
// text, so a writer of documents checks the readers' limits without reading its text again.
class JsonTextWriter {
public:
    JsonTextWriter() : _cursor(_buffer.data()), _limit(_cursor) {}
    // The cursor points into the buffer: a writer stays where it was made.
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;

    // The text written; the writer is empty afterwards.
    std::string take();
    // The structure of the text written so far (measureJsonStructure's counts).
    JsonStructure structure() const { return {_elements, _deepest}; }

    void beginObject() {
        _separate();
        _put('{');
        _open();
    }
    void endObject() {
        _put('}');
        --_level;
        _needComma = true;
    }
    void beginArray() {
        _separate();
        _put('[');
        _open();
    }
    void endArray() {
        _put(']');
        --_level;
        _needComma = true;
    }
    // A member's key; its value follows.
    void key(JsonKey name) {
        _separate();
        const std::string_view text = name.text();
        _reserve(text.size() + 3);
        *_cursor++ = '"';
        std::memcpy(_cursor, text.data(), text.size());
        _cursor += text.size();
        *_cursor++ = '"';
        *_cursor++ = ':';
        ++_elements;
        _needComma = false;
    }
    // A key whose text comes from data: escaped as any text.
    void anyKey(std::string_view name) {
        _separate();
        _appendText(name);
        _put(':');
        ++_elements;
        _needComma = false;
    }

    void integer(std::int64_t number);
    void boolean(bool flag) {
        _separate();
        if (flag) {
            _put("true", 4);
        } else {
            _put("false", 5);
        }
        _needComma = true;
    }
    void null() {
        _separate();
        _put("null", 4);
        _needComma = true;
    }
    // Throws nlohmann's type_error for text that is not valid UTF-8, as dump() does.
    void text(std::string_view value) {
        _separate();
        _appendText(value);
        ++_elements;
        _needComma = true;
    }
    void real(double number);
    // Any value held as a tree, written as dump() writes it.
    void json(const nlohmann::ordered_json& value);

    // A model value written as the tree made from it (ordered_json(value)) is dumped: texts,
    // booleans, numbers, optional values (null when empty) and lists of these.
    template <typename T>
    void value(const T& item) {
        if constexpr (std::is_same_v<T, bool>) {
            boolean(item);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            integer(item);
        } else if constexpr (std::is_integral_v<T>) {
            unsignedInteger(item);
        } else if constexpr (std::is_floating_point_v<T>) {
            real(static_cast<double>(item));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            text(item);
        } else if constexpr (_isOptional<T>::value) {
            if (item) {
                value(*item);
            } else {
                null();
            }
        } else {
            static_assert(_isVector<T>::value, "no JSON form for this type");
            beginArray();
            for (const auto& element : item) value(element);
            endArray();
        }
    }
    template <typename T>
    void member(JsonKey name, const T& item) {
        key(name);
        value(item);
    }
    void unsignedInteger(std::uint64_t number);

private:
    template <typename T>
    struct _isOptional : std::false_type {};
    template <typename T>
    struct _isOptional<std::optional<T>> : std::true_type {};
    template <typename T>
    struct _isVector : std::false_type {};
    template <typename T, typename A>
    struct _isVector<std::vector<T, A>> : std::true_type {};

    // Room for `count` more bytes at the cursor.
    void _reserve(std::size_t count) {
        if (static_cast<std::size_t>(_limit - _cursor) < count) _grow(count);
    }
    void _grow(std::size_t count);
    void _put(char c) {
        _reserve(1);
        *_cursor++ = c;
    }
    void _put(const char* bytes, std::size_t count) {
        _reserve(count);
        std::memcpy(_cursor, bytes, count);
        _cursor += count;
    }
    void _separate() {
        if (_needComma) {
            _put(',');
            ++_elements;
        }
    }
    void _open() {
        ++_elements;
        if (++_level > _deepest) _deepest = _level;
        _needComma = false;
    }
    void _appendText(std::string_view value);
    // A tree value dumped by the library, then copied in.
    void _appendDumped(const nlohmann::ordered_json& value);

    // Written up to _cursor; the rest, up to _limit, is room not yet used.
    std::string _buffer;
    char* _cursor;
    char* _limit;
    std::string _scratch;
    bool _needComma = false;
    // The structure so far: elements (texts, keys, containers, separators), open containers and
    // the most ever open at once.
    std::size_t _elements = 0;
    int _level = 0;
    int _deepest = 0;
};

}  // namespace morvalen
