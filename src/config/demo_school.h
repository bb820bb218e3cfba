#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "generated/s.h"
#include "objects/model_fwd.h"

namespace morvalen {

// The shipped demo school: its names are keys of the localized texts, put into the user's
// language before the document is opened, and the school is recognised while it is unchanged.
class DemoSchool {
public:
    DemoSchool() = delete;

    // The demo document's path below the program's assets directory.
    static constexpr std::string_view assetPath = "data/demo_school.mvx";

    // A whole document in, the same document with its display names in the texts' language out
    // (compact JSON, metadata untouched). Throws FormatError for text that is not such a document.
    static std::string localise(std::string_view documentText, const S& texts);
    // True only while the school's teachers, courses, groups and lectures are the shipped ones,
    // named in any of the languages.
    static bool isIntact(const School& school);

    // The identity of the shipped document, id to name or text key, which isIntact compares.
    struct Identity {
        std::map<std::int64_t, std::string> professors;
        std::map<std::int64_t, std::string> courses;
        std::map<std::int64_t, std::string> groups;
        std::map<std::int64_t, std::string> lectures;
    };
    static const Identity& identity();

private:
    static std::optional<std::string> _text(const S& texts, std::string_view key);
    // The key's texts in ca, de, en, es, et, fr, it, pt; empty for a string that is not a key.
    static std::vector<std::string> _translations(std::string_view key);
    static nlohmann::ordered_json tr(const nlohmann::ordered_json& value, const S& texts);
    static void renameAll(nlohmann::ordered_json* list, const S& texts);
    static bool _matches(const std::string& name, const std::string& expected);
};

}  // namespace morvalen
