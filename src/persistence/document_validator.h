#pragma once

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

// Size and depth guard every school body passes before anything reads it.
class DocumentValidator {
public:
    static constexpr std::size_t maxEntriesPerList = 100000;
    static constexpr std::size_t maxTotalEntities = 500000;
    static constexpr int maxDepth = 64;
    static constexpr std::size_t maxTextLength = 1048576;

    // Returns when the map passes; throws DocumentValidationException otherwise.
    static void validateSchoolJson(const nlohmann::ordered_json& map);
};

}  // namespace morvalen
