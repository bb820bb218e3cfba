#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/diversification.h"
#include "objects/model_fwd.h"

namespace morvalen {

class S;

// The rules the course-lecture panel and the course-lecture dialog share.
namespace course_lecture_rules {

// The value of a diversification-role entry: "common", "m:<topic>" or "s:<topic>".
struct DiverRoleValue {
    DiverRole role = DiverRole::common;
    std::optional<std::int64_t> topicId;
};
struct DiverRoleEntry {
    std::string value;
    std::string label;
};

// The entry value of the lecture's own role.
std::string encodeDiverRole(const CourseLecture& lecture);
std::string encodeDiverRole(DiverRole role, std::optional<std::int64_t> topicId);
// "common" (or nothing) is common; "m:…" main; any other first part substitute; the topic read as
// an integer (none when it is none).
DiverRoleValue decodeDiverRole(std::string_view value);
// "Common (all students)", then per topic of the course "Substituted by …" and "Main lecture of …".
std::vector<DiverRoleEntry> diverRoleEntries(const S& texts, const Course& course);
// A change moves the lecture between the normal and the diversification groups when exactly one
// of the two roles is main.
inline bool movesSides(DiverRole before, DiverRole after) {
    return (before == DiverRole::main) != (after == DiverRole::main);
}
// The question asked before such a move.
std::string diverMoveMessage(const S& texts, bool toMain, const std::string& lectureName);

// The slots of the course's week grid, every slot type counted; 10 without a course, without a
// grid or for an empty one.
int maxSessions(const Course* course);
// The lecture's distribution as "2+1+1"; "" when it is empty or holds a length below 1.
std::string distributionText(const CourseLecture& lecture);
// n ones joined by "+" ("" for 0).
std::string onesDistribution(std::int64_t count);

// Why the name field's text cannot be the lecture's name: blank, or the name of another lecture
// of the course (trimmed, ignoring letter case); none when it can.
std::optional<std::string> nameProblem(const S& texts, const Course* course, const CourseLecture* self,
                                       std::string_view text);

}  // namespace course_lecture_rules
}  // namespace morvalen
