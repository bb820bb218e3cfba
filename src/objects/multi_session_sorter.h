#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// One row of a teacher's condensed multi-lecture sessions.
struct MultiSessionSummaryRow {
    std::shared_ptr<CourseSubLecture> key;
    std::shared_ptr<RoomInstance> room;
    std::vector<std::shared_ptr<StudentGroup>> groups;
    std::int64_t duration = 0;
    std::int64_t placedMinutes = 0;
};

// Condenses a teacher's multi-lecture sessions into summary rows: one per course sub-lecture the
// teacher teaches to one set of groups.
class MultiSessionSorter {
public:
    // Keeps the first session of each id.
    MultiSessionSorter(const std::vector<std::shared_ptr<Session>>& sessions, std::shared_ptr<Professor> professor);

    std::vector<MultiSessionSummaryRow> getSessionsSorted() const;
    static bool _isSameGroups(const std::vector<std::shared_ptr<StudentGroup>>& a,
                              const std::vector<std::shared_ptr<StudentGroup>>& b);

private:
    std::vector<std::shared_ptr<Session>> _sessions;
    std::shared_ptr<Professor> _professor;
};

}  // namespace morvalen
