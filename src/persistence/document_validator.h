#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "exceptions/errors.h"

namespace morvalen {

// A school body that is too large or too deep to be trusted; what() is the message alone.
class DocumentValidationException : public MvError {
public:
    using MvError::MvError;

    // "DocumentValidationException: " followed by the message.
    std::string toString() const { return "DocumentValidationException: " + message(); }
};

// What the parser measured of a tree while building it: the deepest level of any value (the
// tree's root is level 0; map keys are not values) and the longest text value, in bytes.
struct TreeExtent {
    int deepestLevel = 0;
    std::size_t longestTextBytes = 0;
};

// Size and depth guard every school body passes before anything reads it.
class DocumentValidator {
public:
    static constexpr std::size_t maxEntriesPerList = 100000;
    static constexpr std::size_t maxTotalEntities = 500000;
    static constexpr int maxDepth = 64;
    static constexpr std::size_t maxTextLength = 1048576;

    // Returns when the map passes; throws DocumentValidationException otherwise.
    static void validateSchoolJson(const nlohmann::ordered_json& map);
    // The same guard for a body whose extent the parser measured: the walk of the whole tree is
    // left out when the extent shows it cannot fail (a text's UTF-16 length never exceeds its
    // bytes); the lists are checked as always.
    static void validateSchoolJson(const nlohmann::ordered_json& map, const std::optional<TreeExtent>& measured);
};

}  // namespace morvalen
