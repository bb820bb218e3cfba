#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "config/school_system_data.h"
#include "objects/model_fwd.h"

namespace morvalen {

// What the quick set-up created, in the order the closing dialog shows it.
struct DemoSchoolResult {
    std::int64_t coursesCreated = 0;
    std::int64_t professorsCreated = 0;
    std::int64_t roomsCreated = 0;
    std::int64_t lecturesAssigned = 0;
    std::int64_t sessionsPlaced = 0;
};

// Fills a new school with a small working example: a course with one group per chosen year,
// three sample teachers, a room per group, a staff meeting, a break and a lunch in the week
// grid, and a first set of placed sessions. Exceptions pass on to the caller.
class DemoSchoolBuilder {
public:
    DemoSchoolBuilder() = delete;

    static DemoSchoolResult build(const std::shared_ptr<School>& school, const std::vector<SchoolYear>& years);

private:
    using BusySet = std::set<std::int64_t>;  // day × 1000 + slot
    using Assignment = std::pair<std::shared_ptr<GroupLecture>, std::shared_ptr<Professor>>;

    static bool _isRegularLecture(const GroupLecture& groupLecture);
    static void _applyBreakAndLunch(const std::shared_ptr<TimeCollection>& collection);
    static std::int64_t _placeSessions(School& school, const std::vector<std::shared_ptr<StudentGroup>>& groups,
                                       const std::vector<Assignment>& assignments);
    static std::optional<std::pair<int, int>> _findFreeSpot(const TimeCollection& collection, const Session& session,
                                                            const BusySet& groupBusy, const BusySet& professorBusy);
};

}  // namespace morvalen
