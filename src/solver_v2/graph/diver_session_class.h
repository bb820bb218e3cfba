#pragma once

#include <cstdint>
#include <optional>

namespace morvalen::solver {

class Session;

// The diversification standing of a session: held in a diversification group (main) or in a
// group that feeds one. Sessions without one have no class.
struct DiverSessionClass {
    std::int64_t diverGroupId = 0;
    std::optional<std::int64_t> topicId;
    bool isMain = false;

    static std::optional<DiverSessionClass> of(const Session& session);
    // Whether the two may not share a time.
    static bool conflicts(const std::optional<DiverSessionClass>& a, const std::optional<DiverSessionClass>& b);
    // 0, 90 (same topic) or 100 (conflict).
    static int couplingWeight(const std::optional<DiverSessionClass>& a, const std::optional<DiverSessionClass>& b);

    friend bool operator==(const DiverSessionClass&, const DiverSessionClass&) = default;
};

}  // namespace morvalen::solver
