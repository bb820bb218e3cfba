/*
 * Tests the placed sessions of one lecture against the limits in its lecture profile. It first
 * filters the sessions, then reduces them to sets of days, of mornings and of afternoons used, and
 * finally runs five independent rules over these. The first four rules use only the sets, while
 * the slot distance rule goes back to the sessions and needs the time grid. Each rule adds at most
 * one problem, and a limit that is absent, disabled or not positive switches its rule off.
 */
#include "validation/checks/lecture_profile_check.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>
#include <variant>

#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/session_distance_item.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen {

namespace {

// An enabled item's positive value; 0 (no limit) otherwise.
template <typename Item>
std::int64_t limitOf(const std::shared_ptr<Item>& item) {
    if (!item || !item->isEnabled()) return 0;
    const auto value = item->getValue();
    // The item's value is a variant; if it holds something other than a 64-bit integer, the
    // pointer is null and the result is 0, as for no limit.
    const auto* number = std::get_if<std::int64_t>(&value);
    return number && *number > 0 ? *number : 0;
}

// A sub-lecture is judged by the sessions of the multi-lecture it belongs to, and has none to
// judge if that link is empty.
std::vector<std::shared_ptr<Session>> sessionsOf(GroupLecture& lecture) {
    if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) {
        auto multi = sub->getGroupMultiLecture();
        return multi ? multi->sessions() : std::vector<std::shared_ptr<Session>>{};
    }
    return lecture.sessions();
}

// The slot, or none when the grid has no such slot.
ProblemDetails detailsFor(const GroupLecture& lecture, ProblemType type) {
    return ProblemDetails{.entityId = std::to_string(lecture.id),
                          .entityType = "GroupLecture",
                          .problemType = type,
                          .severity = ProblemSeverity::error};
}

}  // namespace

std::vector<TimetableProblem> LectureProfileCheck::checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                                               ValidationContext& /*context*/) {
    const auto profile = lecture->getLectureProfile();
    if (!profile) return {};
    // Only sessions that have a place count. A negative day or hour, or a status that takes no
    // slot, would distort every rule below.
    std::vector<std::shared_ptr<Session>> counted;
    for (const auto& session : sessionsOf(*lecture))
        if (session && session->day >= 0 && session->hour >= 0 && takesItsSlot(session->status))
            counted.push_back(session);
    if (counted.empty()) return {};

    const auto collection = lecture->getTimeCollection();
    // A failure here is not fatal: the boundaries are tested for presence before use, and the
    // rules about days do not need them.
    try {
        profile->ensureTimeBoundaries();
    } catch (const std::exception&) {
    }
    const auto morningEnd = profile->getMorningEnd();
    const auto afternoonStart = profile->getAfternoonStart();

    // Sets, because the limits count days and not sessions: two morning sessions on one day use up
    // one morning.
    std::set<std::int64_t> days, mornings, afternoons;
    for (const auto& session : counted) {
        // Recorded before the grid is consulted, so the day rules still work without a time
        // collection or for an hour it does not know.
        days.insert(session->day);
        if (!collection) continue;
        const auto first = collection->findInterval(session->day, session->hour);
        if (!first) continue;
        const auto start = first->getStartMinutes();
        // The slot in which the session ends: hour 3 with length 2 gives slot 4. The lower bound
        // of 1 keeps a length of 0 from pointing at the slot before the start.
        const auto last =
            collection->findInterval(session->day, session->hour + std::max<std::int64_t>(session->length(), 1) - 1);
        // If the grid has no such last slot, the end of the first one stands in for it.
        const auto end =
            last ? last->getStartMinutes() + last->getDurationMinutes() : start + first->getDurationMinutes();
        // The two tests are independent, so a long session can use both halves of a day. With the
        // morning ending at minute 720 and the afternoon starting at 780, a session from 690 to
        // 800 enters both sets.
        if (morningEnd && start < morningEnd->getDayMinute()) mornings.insert(session->day);
        if (afternoonStart && end > afternoonStart->getDayMinute()) afternoons.insert(session->day);
    }

    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    // Runs one rule on its own. A return inside a rule ends only that rule.
    const auto guarded = [](auto rule) {
        try {
            rule();
        } catch (const std::exception&) {
            // A rule that cannot be evaluated says nothing; the others still run.
        }
    };
    guarded([&] {
        const auto limit = limitOf(profile->maxMorningsItem());
        if (limit > 0 && static_cast<std::int64_t>(mornings.size()) > limit)
            problems.emplace_back(
                texts.problemProfileTooManyMorningsTitle(),
                texts.problemProfileTooManyMorningsDesc(static_cast<long long>(mornings.size()), limit), lecture,
                detailsFor(*lecture, ProblemType::profileMorningsUsed));
    });
    guarded([&] {
        const auto limit = limitOf(profile->maxAfternoonsItem());
        if (limit > 0 && static_cast<std::int64_t>(afternoons.size()) > limit)
            problems.emplace_back(
                texts.problemProfileTooManyAfternoonsTitle(),
                texts.problemProfileTooManyAfternoonsDesc(static_cast<long long>(afternoons.size()), limit), lecture,
                detailsFor(*lecture, ProblemType::profileAfternoonsUsed));
    });
    // The set hands over its days ascending and without repeats, which both neighbour comparisons
    // below depend on.
    const std::vector<std::int64_t> sortedDays(days.begin(), days.end());
    guarded([&] {
        const auto limit = limitOf(profile->maxConsecutiveDaysItem());
        if (limit <= 0) return;
        // Starting at 1 is right because at least one session was counted. Days 0, 1, 2 and 4 give
        // runs of 1, 2, 3 and 1, so the longest is 3 and breaks a limit of 2.
        long long longest = 1, run = 1;
        for (std::size_t i = 1; i < sortedDays.size(); ++i) {
            run = sortedDays[i] == sortedDays[i - 1] + 1 ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        if (longest > limit)
            problems.emplace_back(texts.problemProfileTooManyConsecutiveDaysTitle(),
                                  texts.problemProfileTooManyConsecutiveDaysDesc(longest, limit), lecture,
                                  detailsFor(*lecture, ProblemType::profileConsecutiveDays));
    });
    guarded([&] {
        const auto minimum = limitOf(profile->minDaysBetweenSessionsItem());
        if (minimum <= 0) return;
        for (std::size_t i = 1; i < sortedDays.size(); ++i) {
            // Neighbours in sorted order have the smallest gaps, so no other pairs need a look.
            // With a minimum of 2, days 0 and 1 differ by 1 and are reported, shown as days 1 and
            // 2.
            const auto difference = sortedDays[i] - sortedDays[i - 1];
            if (difference > 0 && difference < minimum) {
                problems.emplace_back(texts.problemProfileSessionsTooCloseTitle(),
                                      texts.problemProfileSessionsTooCloseDesc(sortedDays[i - 1] + 1, sortedDays[i] + 1,
                                                                               difference, minimum),
                                      lecture, detailsFor(*lecture, ProblemType::distanceInDays));
                return;
            }
        }
    });
    guarded([&] {
        const auto limit = limitOf(profile->sessionDistanceItem());
        if (limit <= 0 || !collection || counted.size() < 2) return;
        // Running totals that number the slots through the week. Days of 6, 6 and 5 slots give 0,
        // 6, 12 and 17, so day 1, hour 2 becomes position 8 and the last entry is the week's
        // total.
        std::vector<std::int64_t> offsets(static_cast<std::size_t>(collection->getDays()) + 1, 0);
        for (int day = 0; day < collection->getDays(); ++day)
            offsets[day + 1] = offsets[day] + collection->getNumSlots(day);
        const auto total = offsets.back();
        std::vector<std::int64_t> positions;
        // A day beyond the grid has no offset, so its session is left out.
        for (const auto& session : counted)
            if (session->day < collection->getDays()) positions.push_back(offsets[session->day] + session->hour);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            for (std::size_t j = i + 1; j < positions.size(); ++j) {
                const auto difference = std::abs(positions[i] - positions[j]);
                // The week is treated as a ring. With 30 slots in total, positions 1 and 28 are 27
                // apart one way but 3 the other, and 3 is what counts.
                const auto distance = std::min(difference, total - difference);
                // Sessions starting in the same slot have distance 0 and are not matched by this
                // rule. The first pair within the limit ends the search.
                if (distance >= 1 && distance <= limit) {
                    problems.emplace_back(texts.problemProfileSlotDistanceTitle(),
                                          texts.problemProfileSlotDistanceDesc(distance, limit), lecture,
                                          detailsFor(*lecture, ProblemType::distanceInDays));
                    return;
                }
            }
        }
    });
    return problems;
}

}  // namespace morvalen
