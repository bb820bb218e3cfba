#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// Writes JSON text straight into a string, token by token, in the compact form
// nlohmann::ordered_json::dump() gives (no spaces, the same escapes and number forms), so a
// large document can be written without first building its tree. The caller keeps the
// structure well formed: keys only inside objects, each begin matched by its end.
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : _out(out) {}

    void beginObject() {
        _separate();
        _out.push_back('{');
        _needComma = false;
    }
    void endObject() {
        _out.push_back('}');
        _needComma = true;
    }
    void beginArray() {
        _separate();
        _out.push_back('[');
        _needComma = false;
    }
    void endArray() {
        _out.push_back(']');
        _needComma = true;
    }
    // A member's key; its value follows.
    void key(std::string_view name) {
        _separate();
        _appendText(name);
        _out.push_back(':');
        _needComma = false;
    }

    void integer(std::int64_t number);
    void boolean(bool flag) {
        _separate();
        _out.append(flag ? "true" : "false");
        _needComma = true;
    }
    void null() {
        _separate();
        _out.append("null");
        _needComma = true;
    }
    void text(std::string_view value) {
        _separate();
        _appendText(value);
        _needComma = true;
    }
    // Throws nlohmann's type_error for text that is not valid UTF-8, as dump() does.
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
    void member(std::string_view name, const T& item) {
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

    void _separate() {
        if (_needComma) _out.push_back(',');
    }
    void _appendText(std::string_view value);

    std::string& _out;
    bool _needComma = false;
};

}  // namespace morvalen
