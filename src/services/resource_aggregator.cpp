/*
 * Lists the rooms and teachers used by a multi-lecture's sub-lectures. Both methods walk the
 * sub-lectures, skip those that are null or for which isDoOptional() is false, and reach the
 * school through schoolOf to turn stored id strings into objects. addOnce then keeps the first
 * object of each id, so the order follows the sub-lectures.
 */
#include "services/resource_aggregator.h"

#include <set>

#include "objects/course.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "utils/conversion_utilities.h"

namespace morvalen {

namespace {

// Climbs from sub-lecture to multi-lecture, group, course and school; a missing link anywhere
// gives null, and the callers then skip the sub-lecture.
std::shared_ptr<School> schoolOf(const GroupSubLecture& sub) {
    auto parent = sub.getGroupMultiLecture();
    auto group = parent ? parent->studentGroup() : nullptr;
    auto course = group ? group->getCourse() : nullptr;
    return course ? course->getSchool() : nullptr;
}

// Objects compare by id: the any-room sentinel is a new object on every lookup.
template <typename T>
void addOnce(std::vector<std::shared_ptr<T>>& list, std::set<std::int64_t>& seen, const std::shared_ptr<T>& item) {
    // insert() reports true only for a new id, so ids 4, 7, 4 leave 4, 7. A null item, such as an
    // id the school does not find, is dropped before its id is read.
    if (item && seen.insert(item->id).second) list.push_back(item);
}

}  // namespace

std::vector<std::shared_ptr<RoomInstance>> ResourceAggregator::getActiveRooms(const GroupMultiLecture& lecture) {
    std::vector<std::shared_ptr<RoomInstance>> rooms;
    std::set<std::int64_t> seen;
    for (const auto& sub : lecture.subLectures()) {
        if (!sub || !sub->isDoOptional()) continue;
        auto school = schoolOf(*sub);
        if (!school) continue;
        for (const auto& id : sub->subRoomIDs())
            addOnce(rooms, seen, school->findRoomById(ConversionUtilities::stringToInt(id)));
    }
    return rooms;
}

std::vector<std::shared_ptr<Professor>> ResourceAggregator::getActiveProfessors(const GroupMultiLecture& lecture) {
    std::vector<std::shared_ptr<Professor>> professors;
    std::set<std::int64_t> seen;
    for (const auto& sub : lecture.subLectures()) {
        // The check for an empty list has to come before front() below, which needs at least one
        // element.
        if (!sub || !sub->isDoOptional() || sub->subProfessorIDs().empty()) continue;
        auto school = schoolOf(*sub);
        if (!school) continue;
        // Only the first teacher of a branch stands in its sessions.
        addOnce(professors, seen,
                school->findProfessorById(ConversionUtilities::stringToInt(sub->subProfessorIDs().front())));
    }
    return professors;
}

}  // namespace morvalen
