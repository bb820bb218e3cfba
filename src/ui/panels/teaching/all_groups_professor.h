#pragma once

// One teacher for a course lecture in every group of its course at once, without any widget.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// The group lectures that instantiate the course lecture in the groups of its own course, course
// order: group by group, each group's lectures in order. Only the lecture's own course counts:
// Lunch (-10) and Break (-11) carry the same id in every course.
std::vector<std::shared_ptr<GroupLecture>> courseLectureGroupTargets(const School& school,
                                                                     const CourseLecture& lecture);

// Makes the teacher the only teacher of every target. The teacher is added first; the others are
// removed only once the teacher takes the lecture, so a target whose fixed sessions the teacher
// cannot attend keeps its teachers. Group multi-lectures, whose teachers are those of their
// sub-lectures, are left alone. Ids that name no teacher of the school stay. Answers how many
// targets the teacher now teaches alone.
std::int64_t assignProfessorToAllGroups(const School& school, const CourseLecture& lecture,
                                        const std::shared_ptr<Professor>& professor);

}  // namespace morvalen
