#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// Whether a hand placement keeps a diversification group's timing intact.
enum class DiverPlacementVerdict { allowed, blockedByCommon, blockedTopicMismatch, blockedCommonOnTyped };

// "DiverPlacementVerdict." followed by the value's name.
std::string toString(DiverPlacementVerdict verdict);

// One slot of the week as seen by one diversification group.
struct DiverSlotState {
    // The groups (the diversification group or a feeder) with a common lecture here.
    std::set<std::int64_t> commonGroupIds;
    // Topic id to the groups with a lecture of that topic here.
    std::map<std::int64_t, std::set<std::int64_t>> topicGroupIds;
};

// A cell that breaks diversification; day and slot count from 0.
struct DiverViolation {
    int day = 0;
    std::string kind;  // "commonAndDiver" or "multipleTopics"
    int slot = 0;

    friend bool operator==(const DiverViolation&, const DiverViolation&) = default;
};

// Per diversification group of a course and per slot of the week: which feeding groups hold
// common lectures there and which topics are taught there. A snapshot of the school when it was
// computed; `canPlace` always looks at the present placement.
class ControlMatrix {
public:
    // Feeders are the course's groups named by the diversification group, in the course's order.
    ControlMatrix(std::shared_ptr<Course> course, std::shared_ptr<StudentGroup> diverGroup);

    // One matrix per diversification group: courses in order, groups in the course's order.
    static std::vector<ControlMatrix> forSchool(const School& school);

    const std::shared_ptr<Course>& course() const noexcept { return _course; }
    const std::shared_ptr<StudentGroup>& diverGroup() const noexcept { return _diverGroup; }
    const std::vector<std::shared_ptr<StudentGroup>>& feeders() const noexcept { return _feeders; }
    // Per day, per slot; empty when the course has no time collection.
    const std::vector<std::vector<DiverSlotState>>& states() const noexcept { return _states; }

    void recompute();
    // The verdict for placing the session at (day, start slot) against every other session's
    // present placement; the session itself is left out.
    DiverPlacementVerdict canPlace(const Session& session, int day, int start) const;
    // The broken cells of `states`, in day and then slot order.
    std::vector<DiverViolation> violations() const;

    std::vector<std::vector<DiverSlotState>> _computeStates(
        std::optional<std::int64_t> excludeSessionId = std::nullopt) const;

private:
    std::shared_ptr<Course> _course;
    std::shared_ptr<StudentGroup> _diverGroup;
    std::vector<std::shared_ptr<StudentGroup>> _feeders;
    std::vector<std::vector<DiverSlotState>> _states;
};

}  // namespace morvalen
