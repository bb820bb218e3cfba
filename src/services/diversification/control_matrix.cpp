/*
 * Builds a table of the week for one diversification group, recording per slot which groups, the
 * group itself or its feeders, hold common lectures there and which topics are taught. The
 * constructor picks the feeders from the course and fills the stored table through recompute,
 * which relies on _computeStates. violations reads that stored table, so after sessions move it
 * needs a recompute first to see the change. canPlace instead builds a temporary table without the
 * session being moved and changes nothing in the object.
 */
#include "services/diversification/control_matrix.h"

#include <algorithm>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/diversification.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"

namespace morvalen {

std::string toString(DiverPlacementVerdict verdict) {
    switch (verdict) {
        case DiverPlacementVerdict::allowed:
            return "DiverPlacementVerdict.allowed";
        case DiverPlacementVerdict::blockedByCommon:
            return "DiverPlacementVerdict.blockedByCommon";
        case DiverPlacementVerdict::blockedTopicMismatch:
            return "DiverPlacementVerdict.blockedTopicMismatch";
        case DiverPlacementVerdict::blockedCommonOnTyped:
            return "DiverPlacementVerdict.blockedCommonOnTyped";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new verdict is not handled.
    return "DiverPlacementVerdict.allowed";
}

ControlMatrix::ControlMatrix(std::shared_ptr<Course> course, std::shared_ptr<StudentGroup> diverGroup)
    : _course(std::move(course)), _diverGroup(std::move(diverGroup)) {
    if (_course && _diverGroup) {
        const auto& ids = _diverGroup->feederGroupIds;
        for (const auto& group : _course->studentGroups()) {
            if (group && std::find(ids.begin(), ids.end(), group->id) != ids.end()) _feeders.push_back(group);
        }
    }
    // Comes last because the table is built from the feeders found above. Without a course or
    // group, the feeder list and the table both stay empty.
    recompute();
}

std::vector<ControlMatrix> ControlMatrix::forSchool(const School& school) {
    std::vector<ControlMatrix> matrices;
    for (const auto& course : school.courses()) {
        for (const auto& group : course->studentGroups()) {
            if (group && group->isDiversification()) matrices.emplace_back(course, group);
        }
    }
    return matrices;
}

void ControlMatrix::recompute() {
    _states = _computeStates();
}

// Lays the sessions of the diversification group and its feeders over an empty grid, one outer
// entry per day and one cell per slot; days may differ in length. An excluded id leaves that
// session out.
std::vector<std::vector<DiverSlotState>> ControlMatrix::_computeStates(
    std::optional<std::int64_t> excludeSessionId) const {
    std::vector<std::vector<DiverSlotState>> states;
    if (!_course || !_diverGroup) return states;
    const auto collection = _course->getTimeCollection();
    if (!collection) return states;
    for (int day = 0; day < collection->getDays(); ++day) states.emplace_back(collection->getNumSlots(day));
    std::vector<std::shared_ptr<StudentGroup>> groups{_diverGroup};
    groups.insert(groups.end(), _feeders.begin(), _feeders.end());
    for (const auto& group : groups) {
        for (const auto& groupLecture : group->getLectures()) {
            std::shared_ptr<CourseLecture> courseLecture;
            try {
                courseLecture = groupLecture->courseLecture();
            } catch (const std::exception&) {
            }
            // A course lecture that cannot be fetched, is null or has a negative id adds nothing
            // to the table.
            if (!courseLecture || courseLecture->id < 0) continue;
            const auto role = courseLecture->diverRole;
            const auto topic = courseLecture->diverTopicId;
            // Topic lectures are stored under their topic id, so one without a topic has no key to
            // go under.
            if (role != DiverRole::common && !topic) continue;
            for (const auto& session : groupLecture->sessions()) {
                if (!session || (excludeSessionId && session->id == *excludeSessionId)) continue;
                if (session->day < 0 || session->hour < 0) continue;
                if (session->day >= static_cast<std::int64_t>(states.size())) continue;
                auto& day = states[static_cast<std::size_t>(session->day)];
                // A session at hour 3 with length 2 marks slots 3 and 4. On a day of 4 slots it
                // marks slot 3 and the loop ends, as later slots lie even further out.
                for (std::int64_t s = session->hour; s < session->hour + session->getLength(); ++s) {
                    if (s >= static_cast<std::int64_t>(day.size())) break;
                    auto& cell = day[static_cast<std::size_t>(s)];
                    if (role == DiverRole::common) {
                        cell.commonGroupIds.insert(group->id);
                    } else {
                        cell.topicGroupIds[*topic].insert(group->id);
                    }
                }
            }
        }
    }
    return states;
}

DiverPlacementVerdict ControlMatrix::canPlace(const Session& session, int day, int start) const {
    try {
        const auto lecture = std::dynamic_pointer_cast<GroupLecture>(session.getLecture());
        if (!lecture) return DiverPlacementVerdict::allowed;
        const auto group = lecture->studentGroup();
        if (!group || !_diverGroup) return DiverPlacementVerdict::allowed;
        const bool inDiverGroup = group->id == _diverGroup->id;
        const bool isFeeder = std::any_of(_feeders.begin(), _feeders.end(),
                                          [&group](const auto& feeder) { return feeder->id == group->id; });
        if (!inDiverGroup && !isFeeder) return DiverPlacementVerdict::allowed;
        const auto courseLecture = lecture->courseLecture();
        if (!courseLecture || courseLecture->id < 0) return DiverPlacementVerdict::allowed;
        const auto role = courseLecture->diverRole;
        const auto topic = courseLecture->diverTopicId;
        // Built afresh without this session; otherwise its own present cells could block a move
        // that overlaps them.
        const auto cells = _computeStates(session.id);
        const auto otherTopic = [&topic](const DiverSlotState& cell) {
            for (const auto& [id, groups] : cell.topicGroupIds) {
                // A session without a topic matches none, so any topic in the cell counts as
                // another one.
                if (!topic || id != *topic) return true;
            }
            return false;
        };
        for (std::int64_t s = start; s < start + session.getLength(); ++s) {
            // Slots off the grid are passed over, so they cannot block.
            if (day < 0 || day >= static_cast<int>(cells.size())) continue;
            if (s < 0 || s >= static_cast<std::int64_t>(cells[day].size())) continue;
            const auto& cell = cells[day][static_cast<std::size_t>(s)];
            if (inDiverGroup) {
                // The first conflicting slot, from start onwards, decides the verdict.
                if (!cell.commonGroupIds.empty()) return DiverPlacementVerdict::blockedByCommon;
                if (otherTopic(cell)) return DiverPlacementVerdict::blockedTopicMismatch;
            } else if (role == DiverRole::common) {
                if (!cell.topicGroupIds.empty()) return DiverPlacementVerdict::blockedCommonOnTyped;
            } else if (topic) {
                if (otherTopic(cell)) return DiverPlacementVerdict::blockedTopicMismatch;
            }
        }
    } catch (const std::exception&) {
    }
    // Also the answer after an exception: what cannot be judged is not blocked.
    return DiverPlacementVerdict::allowed;
}

std::vector<DiverViolation> ControlMatrix::violations() const {
    std::vector<DiverViolation> found;
    for (std::size_t day = 0; day < _states.size(); ++day) {
        for (std::size_t slot = 0; slot < _states[day].size(); ++slot) {
            const auto& cell = _states[day][slot];
            // The two kinds exclude each other: a cell with common lectures and two topics is
            // reported once, as commonAndDiver. Two groups on the same topic do not count as
            // multipleTopics, which needs two topic ids.
            if (!cell.commonGroupIds.empty() && !cell.topicGroupIds.empty()) {
                found.push_back({static_cast<int>(day), "commonAndDiver", static_cast<int>(slot)});
            } else if (cell.commonGroupIds.empty() && cell.topicGroupIds.size() >= 2) {
                found.push_back({static_cast<int>(day), "multipleTopics", static_cast<int>(slot)});
            }
        }
    }
    return found;
}

}  // namespace morvalen
