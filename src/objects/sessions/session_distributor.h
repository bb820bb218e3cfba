#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// Holder of a course lecture's distribution: the ordered list of session lengths in slots.
class SessionDistributor {
public:
    // Throws ArgumentError "Distribution array cannot be empty" for an empty list.
    explicit SessionDistributor(std::vector<std::int64_t> distribution);

    // Read and replaced in place by the course lecture, which may leave an empty list here.
    std::vector<std::int64_t> distribution;

    // {"distribution": [...]}
    nlohmann::ordered_json toJson() const;
    // "SessionDistributor(distribution: [2, 1])"
    std::string toString() const;

    friend bool operator==(const SessionDistributor& a, const SessionDistributor& b) {
        return a.distribution == b.distribution;
    }
};

}  // namespace morvalen
