/*
 * Puts one teacher in place of the others on the group lectures of a course lecture.
 * courseLectureGroupTargets collects the group lectures that match the course lecture and its
 * course; assignProfessorToAllGroups adds the teacher to a target, checks that the teacher's own
 * record took the lecture, and only then removes the other teachers.
 */
#include "ui/panels/teaching/all_groups_professor.h"

#include <algorithm>
#include <exception>
#include <string>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// Looks at the teacher's side, whereas hasProfessor asks the lecture; the difference between the
// two shows an assignment that was refused.
bool allGroupsTeaches(const Professor& professor, const GroupLecture& lecture) {
    const auto taught = professor.lectureIDs();
    return std::find(taught.begin(), taught.end(), std::to_string(lecture.id)) != taught.end();
}

}  // namespace

std::vector<std::shared_ptr<GroupLecture>> courseLectureGroupTargets(const School& school,
                                                                     const CourseLecture& lecture) {
    std::vector<std::shared_ptr<GroupLecture>> targets;
    const auto course = lecture.getCourse();
    if (!course) return targets;
    const std::string idText = std::to_string(lecture.id);
    for (const auto& groupLecture : school.getGroupLectures()) {
        // The link is compared as text: lecture 12 matches the id "12".
        if (!groupLecture || groupLecture->courseLectureID() != idText) continue;
        const auto group = groupLecture->studentGroup();
        // The group must point to the very same course object, not just an equal one.
        if (!group || group->getCourse() != course) continue;
        // The lectures of the model report no children: every match is a target itself.
        std::vector<std::shared_ptr<MVObject>> children;
        try {
            children = groupLecture->getChildren();
        } catch (const std::exception&) {
            children.clear();
        }
        bool anyChild = false;
        for (const auto& child : children) {
            if (auto childLecture = std::dynamic_pointer_cast<GroupLecture>(child)) {
                targets.push_back(childLecture);
                anyChild = true;
            }
        }
        // Children that are group lectures stand in for their parent, which is then left out.
        if (!anyChild) targets.push_back(groupLecture);
    }
    return targets;
}

// Returns how many targets end with this teacher alone, counting those that already did; a null
// teacher gives 0. Of four targets with one multi-lecture and one refusal, the result is 2.
std::int64_t assignProfessorToAllGroups(const School& school, const CourseLecture& lecture,
                                        const std::shared_ptr<Professor>& professor) {
    if (!professor) return 0;
    const std::string professorId = std::to_string(professor->id);
    std::int64_t replaced = 0;
    for (const auto& target : courseLectureGroupTargets(school, lecture)) {
        if (dynamic_cast<GroupMultiLecture*>(target.get())) continue;
        try {
            if (!target->hasProfessor(professor)) target->addProfessorID(professorId);
            if (!allGroupsTeaches(*professor, *target)) {
                // Refused (busy during a fixed session): the target keeps its teachers and does not
                // keep an id the teacher's timetable lacks.
                if (target->hasProfessor(professor)) target->removeProfessorID(professorId);
                continue;
            }
            // Runs only after the new teacher is confirmed, so a refusal does not cost the lecture
            // its old teachers.
            for (const auto& other : target->professors()) {
                if (other->id != professor->id) target->removeProfessorID(std::to_string(other->id));
            }
            ++replaced;
        } catch (const std::exception& error) {
            // A target that fails is not counted, and the loop goes on with the next one.
            LogSink::write("Failed to assign " + professor->getName() + " to group lecture " +
                           std::to_string(target->id) + ": " + error.what());
        }
    }
    return replaced;
}

}  // namespace morvalen
