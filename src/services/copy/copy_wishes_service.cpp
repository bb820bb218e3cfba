/*
 * Copies a wish grid from one object to another without overwriting wishes the target already has,
 * and between two professors the profile too. _wisherOf finds the grid's owner for the supported
 * types. The two parts are independent: a missing grid does not stop the profile copy.
 */
#include "services/copy/copy_wishes_service.h"

#include <exception>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/student_group.h"
#include "objects/wisher.h"

namespace morvalen {

std::shared_ptr<Wisher> CopyWishesService::_wisherOf(const std::shared_ptr<MVObject>& object) {
    if (!object) return nullptr;
    try {
        if (auto professor = std::dynamic_pointer_cast<Professor>(object)) return professor->getWisher();
        if (auto room = std::dynamic_pointer_cast<Room>(object)) return room->getWisher();
        if (auto lecture = std::dynamic_pointer_cast<CourseLecture>(object)) return lecture->getWisher();
        if (auto lecture = std::dynamic_pointer_cast<GroupLecture>(object)) return lecture->getWisher();
        if (auto group = std::dynamic_pointer_cast<StudentGroup>(object)) return group->getWisher();
        if (auto meeting = std::dynamic_pointer_cast<Meeting>(object)) return meeting->getWisher();
    } catch (const std::exception&) {
        // An owner that cannot answer has no grid to copy.
    }
    return nullptr;
}

CopyWishesResult CopyWishesService::copy(const std::shared_ptr<MVObject>& source,
                                         const std::shared_ptr<MVObject>& target) {
    CopyWishesResult result;
    // Also ends the call when both pointers are null.
    if (source == target) return result;
    auto from = _wisherOf(source);
    auto to = _wisherOf(target);
    if (from && to) {
        // A copy of the grid, so the loop bounds and values stay fixed while setWish changes the
        // target.
        const Wisher::Grid grid = from->getWishes();
        for (std::size_t day = 0; day < grid.size(); ++day) {
            for (std::size_t slot = 0; slot < grid[day].size(); ++slot) {
                const std::int64_t value = grid[day][slot];
                // Zero means no wish here, so it is neither copied nor counted.
                if (value == 0) continue;
                const Wisher::Grid& targetGrid = to->getWishes();
                const bool hasCell = day < targetGrid.size() && slot < targetGrid[day].size();
                // Only an existing cell holding 0 is filled. A source value of 3 lands on a target
                // 0; over a target 2, or outside the target's grid, it counts as skipped.
                if (hasCell && targetGrid[day][slot] == 0) {
                    to->setWish(static_cast<int>(day), static_cast<int>(slot), value);
                    ++result.copied;
                } else {
                    ++result.skipped;
                }
            }
        }
    }
    auto sourceProfessor = std::dynamic_pointer_cast<Professor>(source);
    auto targetProfessor = std::dynamic_pointer_cast<Professor>(target);
    if (sourceProfessor && targetProfessor) {
        // Unlike the wishes, a source profile is set even if the target already has one; without a
        // source profile the target's stays.
        if (auto profile = sourceProfessor->getProfile()) {
            targetProfessor->setProfile(profile);
            result.profileCopied = true;
        }
    }
    return result;
}

}  // namespace morvalen
