#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// The filter values of the problems panel's entity chips.
namespace entity_chip {
inline constexpr std::string_view courses = "Course";
inline constexpr std::string_view groups = "StudentGroup";
inline constexpr std::string_view lectures = "Lecture";
inline constexpr std::string_view profs = "Professor";
inline constexpr std::string_view rooms = "Room";
inline constexpr std::string_view sessions = "Session";
}  // namespace entity_chip

// The chip (its filter value) that a problem's entity type belongs to, or none for types no
// chip shows (the school, the system, meetings, multi-sessions). Checks, the solver and change
// records spell types in several ways ("GroupLecture", "group_lecture", "groupLecture"); all
// spellings of one kind land on the same chip.
std::optional<std::string_view> entityChipOf(std::string_view entityType);

// Whether a problem of that entity type passes the entity filter: a chip's value admits the
// types of its chip; any other filter text is a case-sensitive prefix of the type.
bool passesEntityFilter(const std::optional<std::string>& entityType, const std::string& filter);

}  // namespace morvalen
