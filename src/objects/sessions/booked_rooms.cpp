/*
 * Gathers the rooms a session occupies into new lists and changes none of the objects it reads.
 * The session's own room and the lectures' lists pass through one filter, of() then removes
 * repeats by text, and numbersOf() builds on that result.
 */
#include "objects/sessions/booked_rooms.h"

#include <algorithm>
#include <exception>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/sessions/session.h"
#include "utils/text.h"

namespace morvalen::booked_rooms {

bool isBooked(std::string_view id) {
    if (id.empty()) return false;
    // Only a text that reads as a number below 0 is turned down here: "-1" books nothing, "0" and
    // "abc" do.
    const auto value = text::parseDecimal(id);
    return !value || *value >= 0;
}

void appendListed(const GroupLecture& lecture, std::vector<std::string>& out) {
    try {
        for (const auto& id : lecture.roomIDs())
            if (isBooked(id)) out.push_back(id);
        if (const auto course = lecture.courseLecture())
            for (const auto& id : course->roomIDs())
                if (isBooked(id)) out.push_back(id);
    } catch (const std::exception&) {
    }
}

std::vector<std::string> of(const Session& session, const std::vector<std::shared_ptr<GroupLecture>>& lectures) {
    std::vector<std::string> ids;
    if (session.roomID && isBooked(*session.roomID)) ids.push_back(*session.roomID);
    for (const auto& lecture : lectures)
        if (lecture) appendListed(*lecture, ids);
    // A handful of ids: keep the first of each.
    std::vector<std::string> unique;
    unique.reserve(ids.size());
    // The comparison comes before the move, so a text is still whole when it is looked up.
    for (auto& id : ids)
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(std::move(id));
    return unique;
}

std::vector<std::int64_t> numbersOf(const Session& session,
                                    const std::vector<std::shared_ptr<GroupLecture>>& lectures) {
    std::vector<std::int64_t> numbers;
    for (const auto& id : of(session, lectures)) {
        const auto value = text::parseDecimal(id);
        // Repeats are tested again because of() compared texts, not numbers.
        if (value && *value >= 0 && std::find(numbers.begin(), numbers.end(), *value) == numbers.end())
            numbers.push_back(*value);
    }
    return numbers;
}

}  // namespace morvalen::booked_rooms
