#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "utils/text.h"

namespace morvalen {

// Objects name each other by the decimal text of the other's id; text that is no number names
// no object (id 0).
inline std::int64_t idOf(const std::string& text) {
    return text::parseDecimal(text).value_or(0);
}

// Whether `text` is the decimal text of `id`, without making that text: walks that compare every
// object's id with one text would otherwise build a string per object.
inline bool isIdText(std::int64_t id, std::string_view text) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, id);
    return text == std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

// The id whose decimal text `text` is, or none: isIdText(id, text) holds for that id alone, so
// a walk comparing many ids with one text reads the text once.
inline std::optional<std::int64_t> writtenId(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    // A leading zero (or a minus zero) is never written for an id.
    if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || digits.size() != text.size()))) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Removes the first occurrence of `value`; answers whether there was one.
inline bool eraseFirst(std::vector<std::string>& list, const std::string& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// The objects an id list names, in list order, looked up with `find(id)`; ids that name nothing
// are skipped.
template <typename Find>
auto resolveIds(const std::vector<std::string>& ids, Find find) {
    std::vector<decltype(find(std::int64_t{}))> found;
    for (const auto& id : ids) {
        if (auto object = find(idOf(id))) found.push_back(std::move(object));
    }
    return found;
}

}  // namespace morvalen
