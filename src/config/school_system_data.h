#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// The catalogue of school systems the course wizard offers: countries, their cycles, the years
// of each cycle and the lectures a course of that year usually has. Read-only records; every key
// is required and a value of the wrong type fails the whole read (FormatError).
struct SchoolYear {
    std::string name;
    std::vector<std::string> lectures;

    static SchoolYear fromJson(const nlohmann::ordered_json& map);
};

struct SchoolCycle {
    std::string name;
    std::vector<SchoolYear> years;

    static SchoolCycle fromJson(const nlohmann::ordered_json& map);
};

struct SchoolSystem {
    std::string country;
    std::vector<SchoolCycle> cycles;

    static SchoolSystem fromJson(const nlohmann::ordered_json& map);
};

struct SchoolSystemData {
    std::vector<SchoolSystem> systems;

    // The catalogue's path below the program's assets directory.
    static constexpr std::string_view assetPath = "data/school_systems.json";

    static SchoolSystemData fromJson(const nlohmann::ordered_json& map);
    // Parses the catalogue's text; FormatError for text that is not a JSON map or breaks the format.
    static SchoolSystemData parse(std::string_view text);
    // Reads the catalogue from the assets directory; FileSystemError when it cannot be read.
    static SchoolSystemData load(const std::filesystem::path& assetsDirectory);
};

}  // namespace morvalen
