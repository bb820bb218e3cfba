#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// Which rooms a session books. A session holds every room it names: its own room, and every room
// its group lectures and their course lectures list. Nothing in a run picks one of a lecture's
// listed rooms, so a lecture that lists several rooms (an imported virtual room made of real
// rooms, a lesson that needs two rooms) holds all of them at each of its sessions. Validation's
// collision check, the heuristic's placement test and room choice, and the CP-SAT model read it
// here, so no solver places what validation then reports.
namespace booked_rooms {

// A room id text books a room unless it is empty or a negative number (the "Any Room"
// placeholder and other placeholders). A text that is not a number at all counts.
bool isBooked(std::string_view id);

// Appends the booked ids a group lecture lists for each of its sessions: its own, then its course
// lecture's. A read that fails ends the gathering; what was appended before stands.
void appendListed(const GroupLecture& lecture, std::vector<std::string>& out);

// The booked room ids of a session reached through `lectures`, each once, in first-seen order:
// the session's own room, then the lectures' lists.
std::vector<std::string> of(const Session& session, const std::vector<std::shared_ptr<GroupLecture>>& lectures);

// The same ids as numbers; ids that are no plain number of 0 or more name no room of a school and
// are left out.
std::vector<std::int64_t> numbersOf(const Session& session, const std::vector<std::shared_ptr<GroupLecture>>& lectures);

}  // namespace booked_rooms
}  // namespace morvalen
