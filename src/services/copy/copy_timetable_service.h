#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

struct CopyTimetableResult {
    std::int64_t placed = 0;
    // Source placements that were not copied.
    std::int64_t skipped = 0;
    // The target sessions placed, in the order placed.
    std::vector<std::shared_ptr<Session>> placedSessions;
};

// Copies the fixed placements of one student group's sessions onto the matching sessions of
// another group. Never throws for ordinary input: what does not match only lowers the counts.
class CopyTimetableService {
public:
    CopyTimetableService() = delete;

    // Nothing happens when the source is not a student group or is the target itself.
    static CopyTimetableResult copy(const std::shared_ptr<MVObject>& source,
                                    const std::shared_ptr<StudentGroup>& target);

private:
    static std::shared_ptr<GroupLecture> _matchLecture(const GroupLecture& target,
                                                       const std::vector<std::shared_ptr<GroupLecture>>& sources);
    static void _copyPair(StudentGroup& targetGroup, const GroupLecture& targetLecture,
                          const GroupLecture& sourceLecture, CopyTimetableResult& result);
    static std::int64_t _fixedPlacedCount(const GroupLecture& lecture);
    static bool _targetHasFixedAt(StudentGroup& targetGroup, const Session& session, std::int64_t day,
                                  std::int64_t slot, std::int64_t length);
};

}  // namespace morvalen
