/*
 * Holds an ordered list of session lengths and renders it as JSON or text. Only construction
 * rejects an empty list.
 */
#include "objects/sessions/session_distributor.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

SessionDistributor::SessionDistributor(std::vector<std::int64_t> lengths) : distribution(std::move(lengths)) {
    // Tests the member, because the parameter has already been moved from.
    if (distribution.empty()) throw ArgumentError("Distribution array cannot be empty");
}

nlohmann::ordered_json SessionDistributor::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["distribution"] = distribution;
    return out;
}

std::string SessionDistributor::toString() const {
    std::string text = "SessionDistributor(distribution: [";
    for (std::size_t i = 0; i < distribution.size(); ++i) {
        // Separators precede all but the first entry, so an emptied list prints as "[]".
        if (i > 0) text += ", ";
        text += std::to_string(distribution[i]);
    }
    return text + "])";
}

}  // namespace morvalen
