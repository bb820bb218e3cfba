/*
 * Reads the school system catalogue from a JSON file into plain records. Control runs from load
 * through parse to SchoolSystemData::fromJson, which descends through systems, cycles and years.
 * Each level fetches its values through the required helpers, so the first missing key or wrong
 * type throws and no partial catalogue is returned.
 */
#include "config/school_system_data.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// A catalogue is a few kilobytes; anything far larger is not one.
constexpr std::size_t maxCatalogueBytes = 4 * 1024 * 1024;

// Returns a reference into the map, so the map must outlive its use. The owner serves only the
// message, as in: a year has no "name". A key with a null value passes here and fails the type
// checks of the callers.
const Json& required(const Json& map, const char* key, const char* owner) {
    if (!map.is_object()) throw FormatError(std::string("School system catalogue: ") + owner + " is not a map");
    const auto found = map.find(key);
    if (found == map.end()) {
        throw FormatError(std::string("School system catalogue: ") + owner + " has no \"" + key + "\"");
    }
    return *found;
}

std::string requiredText(const Json& map, const char* key, const char* owner) {
    const Json& value = required(map, key, owner);
    if (!value.is_string()) {
        throw FormatError(std::string("School system catalogue: \"") + key + "\" of " + owner + " is not a text");
    }
    return value.get<std::string>();
}

const Json& requiredList(const Json& map, const char* key, const char* owner) {
    const Json& value = required(map, key, owner);
    if (!value.is_array()) {
        throw FormatError(std::string("School system catalogue: \"") + key + "\" of " + owner + " is not a list");
    }
    return value;
}

// Keeps the order of the list; an empty list gives an empty vector and is no error.
template <typename T>
std::vector<T> listOf(const Json& list) {
    std::vector<T> out;
    out.reserve(list.size());
    for (const Json& item : list) out.push_back(T::fromJson(item));
    return out;
}

}  // namespace

SchoolYear SchoolYear::fromJson(const Json& map) {
    SchoolYear year;
    year.name = requiredText(map, "name", "a year");
    for (const Json& lecture : requiredList(map, "lectures", "a year")) {
        if (!lecture.is_string()) {
            throw FormatError("School system catalogue: a lecture of year \"" + year.name + "\" is not a text");
        }
        year.lectures.push_back(lecture.get<std::string>());
    }
    return year;
}

SchoolCycle SchoolCycle::fromJson(const Json& map) {
    SchoolCycle cycle;
    cycle.name = requiredText(map, "name", "a cycle");
    cycle.years = listOf<SchoolYear>(requiredList(map, "years", "a cycle"));
    return cycle;
}

SchoolSystem SchoolSystem::fromJson(const Json& map) {
    SchoolSystem system;
    system.country = requiredText(map, "country", "a system");
    system.cycles = listOf<SchoolCycle>(requiredList(map, "cycles", "a system"));
    return system;
}

SchoolSystemData SchoolSystemData::fromJson(const Json& map) {
    SchoolSystemData data;
    data.systems = listOf<SchoolSystem>(requiredList(map, "systems", "the catalogue"));
    return data;
}

// Turns the JSON library's parse error into a FormatError, so callers handle one type for bad
// syntax and bad structure. Empty text fails here too.
SchoolSystemData SchoolSystemData::parse(std::string_view text) {
    Json map;
    try {
        map = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw FormatError(std::string("School system catalogue is not valid JSON: ") + error.what());
    }
    if (!map.is_object()) throw FormatError("School system catalogue: the top level is not a map");
    return fromJson(map);
}

SchoolSystemData SchoolSystemData::load(const std::filesystem::path& assetsDirectory) {
    const std::filesystem::path path = assetsDirectory / assetPath;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileSystemError("Cannot read the school system catalogue " + path.string());
    std::string text;
    text.reserve(64 * 1024);
    char buffer[8192];
    // The last read usually comes up short and sets the stream's fail state, so gcount decides
    // whether bytes remain to be added. A file of 20000 bytes arrives as 8192, 8192 and 3616.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file is dropped soon after passing the limit
        // instead of being read whole.
        if (text.size() > maxCatalogueBytes)
            throw FormatError("School system catalogue is too large: " + path.string());
    }
    return parse(text);
}

}  // namespace morvalen
