#pragma once

// Small readers of the school model shared by the compiler's source files. Each contains the
// model's failures as its comment says.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects/model_fwd.h"
#include "solver_cpsat/cpsat_model.h"

namespace morvalen::cpsat {

// The integer an id text names when it is 0 or more; none otherwise.
std::optional<int> nonNegativeId(const std::optional<std::string>& text);
// The same for a text that is there: read in place, without copying it into an optional.
std::optional<int> nonNegativeId(std::string_view text);
// Fixed and locked sessions never move.
bool isImmovable(const Session& session);
// The session's own time collection; none when it has none or asking fails.
std::shared_ptr<TimeCollection> collectionOf(const Session& session);
// Highest wish (0 good, 1 discouraged, 2 forbidden) over the slots the span overlaps; a failure
// ends the scan with the worst found so far.
int worstWish(const Wisher& wisher, const TimeCollection& collection, const CandidateSlot& span);
// The session's parent when it is a meeting.
std::shared_ptr<Meeting> meetingOf(const Session& session);
// The group lecture's course lecture; none without one or when the lookup fails.
std::shared_ptr<CourseLecture> courseLectureOf(const std::shared_ptr<GroupLecture>& groupLecture);
// Same day and strictly overlapping minutes; touching spans do not overlap. For any two spans
// with a day and start and end minutes: candidate slots, held spans.
template <typename A, typename B>
bool overlaps(const A& a, const B& b) {
    return a.day == b.day && a.startMinute < b.endMinute && b.startMinute < a.endMinute;
}
// The span of `length` contiguous teaching slots starting at (day, slot), or none when it would
// cross a break, lunch, a gap in time or the day's end.
std::optional<CandidateSlot> spanAt(const TimeCollection& collection, int day, int slot, int length);
// Per lective group lecture (id text), the days holding one of its fixed or locked sessions.
std::map<std::string, std::set<int>> immovableDaysByGroupLecture(const School& school);

// The candidate literals of the sessions grouped by day, days in the order first met; with `keep`,
// only the candidates it accepts.
std::vector<std::pair<int, std::vector<int>>> literalsByDay(const std::vector<const CompiledSession*>& sessions,
                                                            const std::function<bool(const CandidateSlot&)>& keep = {});

}  // namespace morvalen::cpsat
