#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvalen::testing {

// The member names of a JSON object in their written order: the key order of our files is part of
// their format, so tests compare it as a list.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

}  // namespace morvalen::testing
