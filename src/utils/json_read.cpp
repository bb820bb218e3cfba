/*
 * These readers fetch one key from a JSON object and check its type before converting it. Each
 * goes through findValue, which folds a missing key and a null into one "absent" result, and then
 * either converts the value or throws a TypeError naming the key. Integers pass through integerOf
 * or truncatedOf, which hold the 64-bit range rules in one place. Nothing is cached, so the calls
 * can come in any order.
 */
#include "utils/json_read.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

const Json* findValue(const Json& map, std::string_view key) {
    if (!map.is_object()) {
        throw TypeError("Expected a map but got " + jsonTypeName(map));
    }
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        return nullptr;
    }
    // The pointer leads into map itself, so it is good only while map lives and is not changed.
    return &*it;
}

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "Null";
        case Json::value_t::boolean:
            return "bool";
        // The parser stores non-negative integers as unsigned and negative ones as signed;
        // messages call both "int".
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "int";
        case Json::value_t::number_float:
            return "double";
        case Json::value_t::string:
            return "String";
        case Json::value_t::array:
            return "List";
        case Json::value_t::object:
            return "Map";
        default:
            return "unknown";
    }
}

void throwTypeError(std::string_view key, const Json& value, std::string_view expected) {
    throw TypeError("Field \"" + std::string(key) + "\": type '" + jsonTypeName(value) +
                    "' is not a subtype of type '" + std::string(expected) + "'");
}

namespace {

// 2^63 as a double; anything at or beyond cannot be held.
constexpr double int64Edge = 9223372036854775808.0;

// A separate message is needed because the type may well be right: an oversized unsigned value
// would otherwise be reported as 'int' not being a subtype of 'int'.
[[noreturn]] void throwOutOfRange(std::string_view key, const Json& value) {
    throw TypeError("Field \"" + std::string(key) + "\": the number " + value.dump() +
                    " is outside the 64-bit integer range");
}

std::int64_t integerOf(std::string_view key, const Json& v) {
    // This test must come first, because is_number_integer is also true for unsigned values. Read
    // as signed, 9223372036854775808 would turn negative instead of being refused.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throwOutOfRange(key, v);
        }
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) {
        return v.get<std::int64_t>();
    }
    // A whole number too long for 64 bits reaches us as a real.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Only the message differs here, since a real is refused either way: 1e19 is reported as
        // out of range, while 3.5 and 3.0 fall through to the type error. The lower comparison is
        // strict because -2^63 itself fits in 64 bits.
        if (std::isfinite(d) && std::trunc(d) == d && (d >= int64Edge || d < -int64Edge)) throwOutOfRange(key, v);
    }
    throwTypeError(key, v, "int");
}

// Integers keep their exact value by going through integerOf rather than through a double, which
// cannot hold every integer beyond 2^53.
std::int64_t truncatedOf(std::string_view key, const Json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        return integerOf(key, v);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Both checks must precede the cast, since converting a NaN, an infinity or a real outside
        // the target range to an integer is undefined behaviour. A value such as -37.9 passes them
        // and gives -37.
        if (!std::isfinite(d)) throwTypeError(key, v, "int");
        if (d >= int64Edge || d < -int64Edge) throwOutOfRange(key, v);
        return static_cast<std::int64_t>(std::trunc(d));
    }
    throwTypeError(key, v, "num");
}

}  // namespace

std::int64_t readInt(const Json& map, std::string_view key, std::int64_t fallback) {
    const Json* v = findValue(map, key);
    // The fallback stands in only for an absent value; a stored 0 is returned as 0.
    return v ? integerOf(key, *v) : fallback;
}

std::optional<std::int64_t> readOptionalInt(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (!v) return std::nullopt;
    return integerOf(key, *v);
}

std::int64_t readNumAsInt(const Json& map, std::string_view key, std::int64_t fallback) {
    const Json* v = findValue(map, key);
    return v ? truncatedOf(key, *v) : fallback;
}

double readDouble(const Json& map, std::string_view key, double fallback) {
    auto v = readOptionalDouble(map, key);
    return v ? *v : fallback;
}

std::optional<double> readOptionalDouble(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) throwTypeError(key, *v, "num");
    // Integers are accepted and converted, so 3 reads as 3.0; beyond 2^53 the result may be
    // rounded.
    return v->get<double>();
}

bool readBool(const Json& map, std::string_view key, bool fallback) {
    auto v = readOptionalBool(map, key);
    // This tests whether a value is present, not the flag itself: a stored false wins over a
    // fallback of true.
    return v ? *v : fallback;
}

std::optional<bool> readOptionalBool(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throwTypeError(key, *v, "bool");
    return v->get<bool>();
}

std::string readText(const Json& map, std::string_view key, std::string_view fallback) {
    auto v = readOptionalText(map, key);
    // An empty text counts as present and is returned instead of the fallback.
    return v ? *v : std::string(fallback);
}

std::optional<std::string> readOptionalText(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throwTypeError(key, *v, "String");
    return v->get<std::string>();
}

const Json* readList(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (v && !v->is_array()) throwTypeError(key, *v, "List<dynamic>");
    // A nullptr here means absent, while an empty list comes back as a valid pointer. As with
    // findValue, the result points into map.
    return v;
}

const Json* readObject(const Json& map, std::string_view key) {
    const Json* v = findValue(map, key);
    if (v && !v->is_object()) throwTypeError(key, *v, "Map<String, dynamic>");
    return v;
}

std::vector<std::string> readTextList(const Json& map, std::string_view key) {
    std::vector<std::string> out;
    if (const Json* list = readList(map, key)) {
        out.reserve(list->size());
        for (const auto& e : *list) {
            // The null rule covers the key, not the elements: a null inside the list throws. The
            // error names the list's key, as elements have none.
            if (!e.is_string()) throwTypeError(key, e, "String");
            out.push_back(e.get<std::string>());
        }
    }
    return out;
}

std::vector<std::string> readIdTextList(const Json& map, std::string_view key) {
    std::vector<std::string> out;
    if (const Json* list = readList(map, key)) {
        out.reserve(list->size());
        for (const auto& e : *list) {
            if (e.is_string()) {
                out.push_back(e.get<std::string>());
            } else if (e.is_number_integer() || e.is_number_unsigned()) {
                // integerOf applies the 64-bit limit before the number becomes text. Texts are
                // kept unchanged, so "03" stays distinct from 3, and a real such as 3.0 is
                // refused.
                out.push_back(std::to_string(integerOf(key, e)));
            } else {
                throwTypeError(key, e, "String");
            }
        }
    }
    return out;
}

std::vector<std::int64_t> readIntList(const Json& map, std::string_view key) {
    std::vector<std::int64_t> out;
    if (const Json* list = readList(map, key)) {
        out.reserve(list->size());
        // A single bad element makes the whole read throw; no partial list is returned.
        for (const auto& e : *list) out.push_back(integerOf(key, e));
    }
    return out;
}

std::string jsonValueText(const Json& value) {
    // Handled apart from dump(), which would add quotes and escapes.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        // Whole reals keep their ".0" like the file shows them; others print shortest form.
        return value.dump();
    }
    return value.dump();
}

Json jsonOrNull(const std::optional<std::string>& text) {
    // An empty text stays "" and does not become null, so readOptionalText can tell it from no
    // text.
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace morvalen
