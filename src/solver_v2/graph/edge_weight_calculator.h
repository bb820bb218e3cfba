#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "solver_v2/graph/diver_session_class.h"

namespace morvalen::solver {

class V1SessionAdapter;

// How strongly two sessions to place compete: a shared teacher (any of either's) 100, shared group 100, same
// specific room 80, diversification 0/90/100, same course 40, same lecture type 10.
class EdgeWeightCalculator {
public:
    // What the weight reads of one session, gathered once so a graph of n sessions reads each
    // session's resources n times fewer.
    struct Features {
        std::vector<std::int64_t> professorIds;  // every teacher of the session
        std::vector<std::int64_t> groupIds;
        std::optional<std::int64_t> preferredRoomId;
        std::optional<DiverSessionClass> diverClass;
        std::optional<std::int64_t> courseId;
        std::optional<std::string> roomType;
    };

    // Both sessions need a group lecture (StateError otherwise).
    double calculate(const V1SessionAdapter& a, const V1SessionAdapter& b) const;

    static Features featuresOf(const V1SessionAdapter& session);
    static int weightOf(const Features& a, const Features& b);
};

}  // namespace morvalen::solver
