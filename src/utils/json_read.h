#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

using Json = nlohmann::ordered_json;

// Typed readers of one key of a JSON object. A missing key or null gives the default;
// a present value of another type throws TypeError naming the key. Written once so every
// reader in the model follows the same rule.

// The value under key, or nullptr when missing or null. Throws TypeError when map is not an object.
const Json* findValue(const Json& map, std::string_view key);

// Integer only: 3 reads, 3.5 and "3" throw.
std::int64_t readInt(const Json& map, std::string_view key, std::int64_t fallback = 0);
std::optional<std::int64_t> readOptionalInt(const Json& map, std::string_view key);
// Any number, truncated toward zero (37.9 reads as 37); a non-finite or out-of-range real throws.
std::int64_t readNumAsInt(const Json& map, std::string_view key, std::int64_t fallback = 0);
// Any number as a real.
double readDouble(const Json& map, std::string_view key, double fallback = 0.0);
std::optional<double> readOptionalDouble(const Json& map, std::string_view key);
bool readBool(const Json& map, std::string_view key, bool fallback = false);
std::optional<bool> readOptionalBool(const Json& map, std::string_view key);
std::string readText(const Json& map, std::string_view key, std::string_view fallback = "");
std::optional<std::string> readOptionalText(const Json& map, std::string_view key);
// A list; a missing key or null gives nullptr, another type throws.
const Json* readList(const Json& map, std::string_view key);
// An object; a missing key or null gives nullptr, another type throws.
const Json* readObject(const Json& map, std::string_view key);

// What readOptionalText reads back: the text, or null when there is none.
Json jsonOrNull(const std::optional<std::string>& text);

// A list of texts (every element must be text).
std::vector<std::string> readTextList(const Json& map, std::string_view key);
// A list of ids written as texts or integers ("3", 3): both read as their decimal text.
std::vector<std::string> readIdTextList(const Json& map, std::string_view key);
// A list of integers (every element an integer).
std::vector<std::int64_t> readIntList(const Json& map, std::string_view key);

// The ordinary text form of a JSON scalar: 3 → "3", true → "true", null → "null", "x" → "x";
// lists and objects in their compact JSON form.
std::string jsonValueText(const Json& value);
// The JSON type name used in messages ("int", "double", "String", "bool", "List", "Map", "Null").
std::string jsonTypeName(const Json& value);

// Throws TypeError for key: the stored value has the wrong type.
[[noreturn]] void throwTypeError(std::string_view key, const Json& value, std::string_view expected);

}  // namespace morvalen
