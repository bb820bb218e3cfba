/*
 * Checks a school body's size and shape, throwing at the first limit passed. The cheap list counts
 * come first, then the depth and text checks, which need a walk of the whole tree unless the
 * parser's measurements already settle them. Nothing is changed or kept between calls.
 */
#include "persistence/document_validator.h"

#include <array>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/text.h"

namespace morvalen {

namespace {

// Only these top-level lists count towards the entry limits; values under other keys still meet
// the depth and text limits in walk.
constexpr std::array<std::string_view, 11> listKeys = {
    "timeCollections", "roomCategories", "professorProfiles", "lectureProfiles", "professors",      "rooms",
    "courses",         "sessions",       "meetings",          "standBys",        "lectureRelations"};

// Iterative walk: a hostile document must not be able to exhaust the stack.
void walk(const nlohmann::ordered_json& root) {
    std::vector<std::pair<const nlohmann::ordered_json*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        // The pair is copied out before the pop, since pushing children may reallocate the vector.
        auto [value, level] = stack.back();
        stack.pop_back();
        // The root is level 0, so a value at level 64 passes and one at 65 throws.
        if (level > DocumentValidator::maxDepth) {
            throw DocumentValidationException("Document is nested too deeply (max 64 levels).");
        }
        if (value->is_string()) {
            // For example, 600000 two-byte characters take 1200000 bytes but only 600000 UTF-16
            // units, so they pass the second test.
            const auto& text = value->get_ref<const std::string&>();
            // Cheap pre-check: UTF-16 length never exceeds the byte length.
            if (text.size() > DocumentValidator::maxTextLength &&
                text::utf16Length(text) > DocumentValidator::maxTextLength) {
                throw DocumentValidationException("A text field exceeds the maximum length of 1048576 characters.");
            }
        } else if (value->is_structured()) {
            // Iterating an object yields its values, so key lengths are not checked.
            for (const auto& child : *value) stack.emplace_back(&child, level + 1);
        }
    }
}

}  // namespace

void DocumentValidator::validateSchoolJson(const nlohmann::ordered_json& map) {
    // With no measurements the walk always runs.
    validateSchoolJson(map, std::nullopt);
}

void DocumentValidator::validateSchoolJson(const nlohmann::ordered_json& map,
                                           const std::optional<TreeExtent>& measured) {
    std::size_t total = 0;
    if (map.is_object()) {
        for (auto key : listKeys) {
            auto it = map.find(std::string(key));
            if (it == map.end() || it->is_null()) continue;
            if (!it->is_array()) {
                throw DocumentValidationException("Field \"" + std::string(key) + "\" must be a list but was " +
                                                  it->type_name() + ".");
            }
            if (it->size() > maxEntriesPerList) {
                throw DocumentValidationException("Too many entries in \"" + std::string(key) +
                                                  "\": " + std::to_string(it->size()) + " (max 100000).");
            }
            // Added only after the per-list check, so the sum stays at or below 1100000. Five full
            // lists reach 500000 and pass; one more entry elsewhere fails.
            total += it->size();
        }
    }
    if (total > maxTotalEntities) {
        throw DocumentValidationException("Document contains too many entities: " + std::to_string(total) +
                                          " (max 500000).");
    }
    // Byte length can overstate UTF-16 length, so a longer measurement is no failure yet: the walk
    // decides.
    if (measured && measured->deepestLevel <= maxDepth && measured->longestTextBytes <= maxTextLength) return;
    walk(map);
}

}  // namespace morvalen
