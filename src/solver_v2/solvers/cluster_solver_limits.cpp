// Teacher and lecture profile limits of the placement test. Teacher limits are hard whatever the
// items' flags say; lecture limits count only enabled items. A multi-slot session counts with its
// whole span, both as the candidate and as a placed session.

#include <algorithm>
#include <cstdlib>
#include <map>

#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/free_afternoons_item.h"
#include "objects/profiles/free_days_item.h"
#include "objects/profiles/free_mornings_item.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_continuous_sessions_item.h"
#include "objects/profiles/max_daily_stay_item.h"
#include "objects/profiles/max_gaps_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/max_sessions_day_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/professor_profile.h"
#include "objects/profiles/profile.h"
#include "objects/profiles/session_distance_item.h"
#include "objects/profiles/stay_max_item.h"
#include "objects/school.h"
#include "solver_v2/solvers/cluster_solver.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::solver {

namespace {

// Days of the week grid: the main collection's, else 5.
int daysOfWeek(const School& school) {
    // The main collection is optional, so the free-day limits still have a week length to subtract
    // from when the school has none.
    const auto main = school.getTimeCollection();
    return main ? main->getDays() : 5;
}

// Visits the session's teachers that have a profile; true at the first whose limit is broken.
// A teacher whose profile cannot be read is skipped.
template <typename Test>
bool anyTeacher(const std::vector<std::shared_ptr<Professor>>& teachers, Test test) {
    for (const auto& teacher : teachers) {
        if (!teacher) continue;
        // The try covers the test as well as the profile read. A standard exception thrown while a
        // limit is being counted therefore also skips that teacher, and the loop goes on to the
        // next one.
        try {
            const auto profile = teacher->getProfile();
            if (profile && test(*teacher, *profile)) return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

// A lecture item's value when it is enabled; unset counts as 0.
template <typename Item>
std::int64_t enabledValue(const std::shared_ptr<Item>& item) {
    // Missing, disabled and unset items all come out as 0, and callers treat a limit below 1 as no
    // limit, so they need no null check of their own.
    if (!item || !item->isEnabled()) return 0;
    return item->intValue().value_or(0);
}

// Whether the lecture's own limit is broken: `test(profile, limit)` with the enabled value of the
// item `itemOf` picks from the lecture's profile (`profileOf`), asked only where the lecture has a
// profile and the limit is at least 1. A profile that cannot be read breaks nothing.
template <typename ProfileOf, typename ItemOf, typename Test>
bool lectureLimitBroken(ProfileOf profileOf, ItemOf itemOf, Test test) {
    // The profile is passed in as a callable so that its lookup happens inside this try. An
    // exception from the item or from the test ends here as well and counts as limit not broken.
    try {
        const auto profile = profileOf();
        if (!profile) return false;
        const auto limit = enabledValue(itemOf(*profile));
        if (limit < 1) return false;
        return test(*profile, limit);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---- Shared counting ----

std::vector<ClusterSolver::Interval> ClusterSolver::_placedIntervals(const Schedule& schedule,
                                                                     const SessionPredicate& matches,
                                                                     const School& school,
                                                                     std::optional<int> day) const {
    // Gives one interval per matching placed session, in the order the positions come. Nothing is
    // sorted or merged, so callers that compare neighbours or need a day's span must do that
    // themselves.
    std::vector<Interval> intervals;
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    // The key list must outlive the lookup, which gets a pointer to it; a predicate without a key
    // passes null instead. The predicate still runs on each position found, so the key alone never
    // decides a match.
    const std::vector<std::int64_t> keys = matches.key ? std::vector{*matches.key} : std::vector<std::int64_t>{};
    _positions(schedule, day ? *day : -1, matches.key ? &keys : nullptr, std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        const auto view = _view(entry);
        if (view.session && matches(*view.session, view.facts)) {
            intervals.push_back(_coverWith(*view.session, view.facts, entry.slot, school));
        }
    }
    return intervals;
}

// Counts sessions, not slots: a session three slots long adds 1 here. The daily teacher limit
// weighs length and so does its own sum instead of calling this.
int ClusterSolver::_countSessionsOnDay(const Schedule& schedule, int day, const SessionPredicate& matches) const {
    int count = 0;
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    const std::vector<std::int64_t> keys = matches.key ? std::vector{*matches.key} : std::vector<std::int64_t>{};
    _positions(schedule, day, matches.key ? &keys : nullptr, std::nullopt, positions);
    for (const auto k : positions) {
        const auto view = _view(entries[k]);
        if (view.session && matches(*view.session, view.facts)) ++count;
    }
    return count;
}

int ClusterSolver::_countTotalSessions(const Schedule& schedule, const SessionPredicate& matches) const {
    // Day -1 stands for every day.
    return _countSessionsOnDay(schedule, -1, matches);
}

// Widens one pair from the earliest start to the latest end, idle time included: 480-540 and
// 660-720 give 480-720. With no match the result is empty rather than a zero span, so a caller can
// fall back on the candidate's own times.
std::optional<std::pair<int, int>> ClusterSolver::_daySpan(const Schedule& schedule, int day,
                                                           const SessionPredicate& matches,
                                                           const School& school) const {
    std::optional<std::pair<int, int>> span;
    for (const auto& interval : _placedIntervals(schedule, matches, school, day)) {
        if (!span) {
            span = std::make_pair(interval.start, interval.end);
        } else {
            span->first = std::min(span->first, interval.start);
            span->second = std::max(span->second, interval.end);
        }
    }
    return span;
}

// Several sessions on one day collapse into one element, and the ordered set is what the run count
// below relies on. The candidate's day is not included; callers insert it.
std::set<int> ClusterSolver::_daysWithSessions(const Schedule& schedule, const SessionPredicate& matches) const {
    std::set<int> days;
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    const std::vector<std::int64_t> keys = matches.key ? std::vector{*matches.key} : std::vector<std::int64_t>{};
    _positions(schedule, -1, matches.key ? &keys : nullptr, std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        const auto view = _view(entry);
        if (view.session && matches(*view.session, view.facts)) days.insert(entry.slot.dayOfWeek());
    }
    return days;
}

// Length of the longest chain of neighbouring day numbers. For {0, 1, 3, 4, 5} the run goes 1, 2,
// then restarts at 1 on day 3 and reaches 3, so the result is 3. The last day of the week is not
// joined to the first.
int ClusterSolver::_maxConsecutiveRun(const std::set<int>& days) {
    // Covers the empty set, which gives 0, before the first element is dereferenced below.
    if (days.size() <= 1) return static_cast<int>(days.size());
    int longest = 1;
    int run = 1;
    int previous = *days.begin();
    for (auto it = std::next(days.begin()); it != days.end(); ++it) {
        run = *it == previous + 1 ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = *it;
    }
    return longest;
}

// Gaps of the candidate's day as it would look with the candidate added. The count goes by the
// time grid when there is one, and falls back on comparing neighbouring intervals when there is no
// grid or reading it throws.
int ClusterSolver::_gapsAfterPlacement(const Schedule& schedule, const Interval& candidate,
                                       const SessionPredicate& matches, const School& school) const {
    std::vector<std::pair<int, int>> intervals;
    for (const auto& interval : _placedIntervals(schedule, matches, school, candidate.day)) {
        intervals.emplace_back(interval.start, interval.end);
    }
    intervals.emplace_back(candidate.start, candidate.end);
    // With the candidate alone on the day there are no two lessons for a gap to lie between.
    if (intervals.size() < 2) return 0;
    // Gaps as validation counts them: the free teaching slots between the day's first and last
    // lesson; a break or lunch slot is never one.
    const auto collection = school.getTimeCollection();
    if (collection) {
        try {
            const auto& slots = collection->getTimeSlotsForDay(candidate.day);
            // The gap count receives the whole matrix and a day index, so the matrix needs a row
            // at that index. For day 2 it gets three rows, of which only the last is filled.
            UsageMatrix usage(static_cast<std::size_t>(candidate.day) + 1);
            auto& row = usage.back();
            row.assign(slots.size(), false);
            for (std::size_t k = 0; k < slots.size(); ++k) {
                const int start = static_cast<int>(slots[k]->getStartMinutes());
                const int end = start + static_cast<int>(slots[k]->getDurationMinutes());
                for (const auto& [from, to] : intervals) {
                    // Both comparisons are strict, so an interval that merely touches a slot does
                    // not use it: 480-540 leaves the slot 540-600 free because 540 < 540 is false.
                    // Covering part of a slot is enough to mark it used.
                    if (from < end && start < to) {
                        row[k] = true;
                        break;
                    }
                }
            }
            return dayGapSlots(usage, *collection, candidate.day);
        } catch (const std::exception&) {
            // The idle stretches below.
        }
    }
    // The loop below compares each interval only with the one before it, so they must be in order
    // of start; the candidate was appended last.
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int gaps = 0;
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        // Here an idle stretch counts once however long it is. With 480-540, 660-720 and 720-780
        // only the step from 540 to 660 counts, which gives 1; back-to-back intervals add nothing.
        if (intervals[i].first > intervals[i - 1].second) ++gaps;
    }
    return gaps;
}

// Sums, over the days in use, the minutes from the first start to the last end, with idle time
// inside a day included. A day holding 480-600 that receives a candidate at 720-780 contributes
// 780 - 480 = 300.
int ClusterSolver::_weeklyStayAfterPlacement(const Schedule& schedule, const Interval& candidate,
                                             const SessionPredicate& matches, const School& school) const {
    std::map<int, std::pair<int, int>> days;
    const auto merge = [&days](const Interval& interval) {
        // An existing day is left untouched by the insertion, so its span is widened in the branch
        // below; a new day starts with the interval's own bounds.
        auto [it, inserted] = days.try_emplace(interval.day, interval.start, interval.end);
        if (!inserted) {
            it->second.first = std::min(it->second.first, interval.start);
            it->second.second = std::max(it->second.second, interval.end);
        }
    };
    for (const auto& interval : _placedIntervals(schedule, matches, school)) merge(interval);
    // The candidate goes through the same merge, so it either stretches a day already in use or
    // opens a new one with its own length.
    merge(candidate);
    int stay = 0;
    for (const auto& [day, span] : days) stay += span.second - span.first;
    return stay;
}

// Takes the occupied minutes of the lunch window away from its length and compares the rest with
// the pause. For a window of 720-840 and a pause of 60, a candidate at 690-750 and a session at
// 810-870 take 30 each; 60 remain and the placement passes. The free minutes are summed, so they
// need not form one stretch.
bool ClusterSolver::_violatesLunchForEntity(const Schedule& schedule, const Interval& candidate,
                                            const Professor& teacher, std::int64_t lunchPause,
                                            const School& school) const {
    const auto profile = teacher.getProfile();
    if (!profile) return false;
    const auto rangeStart = profile->getLunchRangeStart();
    const auto rangeEnd = profile->getLunchRangeEnd();
    // A teacher with only one end of the window set has no lunch limit.
    if (!rangeStart || !rangeEnd) return false;
    const int w0 = rangeStart->getDayMinute();
    const int w1 = rangeEnd->getDayMinute();
    // An empty or reversed window is treated as no window. Without this return the free time would
    // come out as zero or less, below any positive pause, and every placement for the teacher
    // would be refused.
    if (w0 >= w1) return false;
    // Minutes of an interval that fall inside the window. The outer maximum turns the negative
    // result for an interval wholly outside it into 0, which would otherwise add free time.
    const auto overlap = [w0, w1](int start, int end) { return std::max(0, std::min(end, w1) - std::max(start, w0)); };
    int busy = overlap(candidate.start, candidate.end);
    for (const auto& interval : _placedIntervals(schedule, _teacherPredicate(teacher.id), school, candidate.day)) {
        busy += overlap(interval.start, interval.end);
    }
    return (w1 - w0) - busy < lunchPause;
}

// ---- Teacher limits ----

bool ClusterSolver::_violatesMaxSessionsPerDay(const Schedule& schedule, const Session& session,
                                               const TimeSlot& slot) const {
    // Adds the candidate's weight to that of the teacher's sessions placed on the same day, then
    // lets the shared rule compare the sum with the limit.
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.maxSessionsDayItem()) return false;
        const auto limit = profile.maxDailySessions();
        if (limit < 1) return false;
        // Counted in slots, as validation counts a teacher's day.
        const auto matches = _teacherPredicate(teacher.id);
        // The sum starts with the candidate, and nothing below leaves the candidate out of the
        // placed entries. It must therefore not be in the schedule yet, or it would weigh twice.
        std::int64_t load = daySessionWeight(session.slotLength());
        const auto& entries = schedule.assignments();
        // The day list runs parallel to the entries: index k means the same placement in both.
        // This lets other days be dropped before a view is built.
        const auto& days = schedule.entryDays();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (days[k] != slot.dayOfWeek()) continue;
            const auto view = _view(entries[k]);
            if (!view.session || !matches(*view.session, view.facts)) continue;
            // The slot length comes from the prepared facts where they are present and valid, and
            // from the session itself otherwise.
            load +=
                daySessionWeight(view.facts && view.facts->valid ? view.facts->slotLength : view.session->slotLength());
        }
        return tooManySessionsInDay(load, limit);
    });
}

// Takes no slot because the weekly total does not depend on where the session goes.
bool ClusterSolver::_violatesMaxSessions(const Schedule& schedule, const Session& session) const {
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        const auto limit = profile.maxSessions;
        // The count covers placed sessions only, so reaching the limit already means there is no
        // room for one more. With a limit of 10, nine placed sessions let the candidate in and ten
        // refuse it.
        return limit >= 1 && _countTotalSessions(schedule, _teacherPredicate(teacher.id)) >= limit;
    });
}

// Tests the teacher's week as it would be with the candidate in it. With sessions on days 0, 1 and
// 3 and a limit of 3, a candidate on day 2 closes the hole and makes a run of 4, which is refused.
bool ClusterSolver::_violatesMaxConsecutiveDays(const Schedule& schedule, const Session& session,
                                                const TimeSlot& slot) const {
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        const auto limit = profile.maxConsecutiveDays;
        if (limit < 1) return false;
        auto days = _daysWithSessions(schedule, _teacherPredicate(teacher.id));
        // When the teacher already works that day the set does not change, so the candidate does
        // not lengthen a run.
        days.insert(slot.dayOfWeek());
        return _maxConsecutiveRun(days) > limit;
    });
}

bool ClusterSolver::_violatesMaxDailyPermanence(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                                const School& school) const {
    // The candidate's span does not depend on the teacher, so it is worked out once before the
    // loop.
    const auto candidate = _coverOf(session, slot, school);
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.maxDailyStayItem()) return false;
        const auto limit = profile.maxDailyPermanenceHours();
        if (limit < 1) return false;
        int start = candidate.start;
        int end = candidate.end;
        // Without other sessions that day the candidate's own start and end stand as the whole
        // stay. The bounds are in minutes while the limit is in hours; the shared rule receives
        // both as they are.
        if (const auto span = _daySpan(schedule, candidate.day, _teacherPredicate(teacher.id), school)) {
            start = std::min(start, span->first);
            end = std::max(end, span->second);
        }
        return dailyStayTooLong(start, end, limit);
    });
}

// Counts the days left without sessions once the candidate is in. In a five-day week with 2 free
// days required and days 0, 1 and 2 in use, a candidate on day 2 leaves 2 and passes, while one on
// day 3 leaves 1 and is refused.
bool ClusterSolver::_violatesFreeDays(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                      const School& school) const {
    const int days = daysOfWeek(school);
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.freeDaysItem()) return false;
        const auto required = profile.freeDays();
        if (required < 1) return false;
        auto busy = _daysWithSessions(schedule, _teacherPredicate(teacher.id));
        busy.insert(slot.dayOfWeek());
        return days - static_cast<int>(busy.size()) < required;
    });
}

// One routine for both halves, with the flag choosing the item, the required number, the boundary
// and the side of it that counts. It then works like the free-day limit, but on days whose chosen
// half is taken.
bool ClusterSolver::_violatesFreeHalfDays(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                          const School& school, bool afternoons) const {
    const int days = daysOfWeek(school);
    const auto candidate = _coverOf(session, slot, school);
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (afternoons ? !profile.freeAfternoonsItem() : !profile.freeMorningsItem()) return false;
        const auto required = afternoons ? profile.freeAfternoons() : profile.freeMornings();
        if (required < 1) return false;
        // A failure to set up the boundaries does not drop the limit: the threshold is still
        // derived below from what the profile holds and from the collection.
        try {
            profile.ensureTimeBoundaries();
        } catch (const std::exception&) {
        }
        const auto collection = school.getTimeCollection();
        // The threshold needs the collection, so a school without one has no half-day limit, even
        // though the week length has a fallback.
        if (!collection) return false;
        // An interval takes the half of its day when it reaches past the afternoon's start, or
        // starts before the morning's end.
        const int threshold =
            dayPartThreshold(afternoons ? profile.getAfternoonStart() : profile.getMorningEnd(), *collection);
        // Touching the boundary is not enough. With a threshold of 780, a session ending at 780 is
        // not in the afternoon and one starting at 780 is not in the morning. A session at 720-840
        // is on the counted side in either case.
        const auto inHalf = [&](int start, int end) { return afternoons ? end > threshold : start < threshold; };
        // A candidate outside this half cannot take another half-day, so it passes without a scan,
        // whatever the placed sessions already use.
        if (!inHalf(candidate.start, candidate.end)) return false;
        // Starts with the candidate's day, known by now to be taken. In a five-day week with 3
        // free halves required, one other busy day leaves 3 and passes; two others leave 2 and
        // break the limit.
        std::set<int> busy{candidate.day};
        for (const auto& interval : _placedIntervals(schedule, _teacherPredicate(teacher.id), school)) {
            if (inHalf(interval.start, interval.end)) busy.insert(interval.day);
        }
        return days - static_cast<int>(busy.size()) < required;
    });
}

bool ClusterSolver::_violatesFreeAfternoons(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                            const School& school) const {
    return _violatesFreeHalfDays(schedule, session, slot, school, true);
}

bool ClusterSolver::_violatesFreeMornings(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                          const School& school) const {
    return _violatesFreeHalfDays(schedule, session, slot, school, false);
}

bool ClusterSolver::_violatesLunchTime(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                       const School& school) const {
    // The pause is one value for the school, while the window it must fit in comes from each
    // teacher's profile. Zero or less switches the check off for everyone.
    const auto pause = school.lunchPause;
    if (pause <= 0) return false;
    const auto candidate = _coverOf(session, slot, school);
    // Student groups carry no profile, so only teachers keep a lunch window.
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile&) {
        return _violatesLunchForEntity(schedule, candidate, teacher, pause, school);
    });
}

// Chains the teacher's sessions of the day, candidate included, into unbroken runs and compares
// the longest, measured in slots, with the limit.
bool ClusterSolver::_violatesMaxContinuousSessions(const Schedule& schedule, const Session& session,
                                                   const TimeSlot& slot, const School& school) const {
    const auto candidate = _coverOf(session, slot, school);
    // The floor of 1 keeps a session with no usable length from adding nothing to a run, or
    // shortening it; placed sessions get the same floor below.
    const int candidateSlots = std::max(1, session.slotLength());
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.maxContinuousSessionsItem()) return false;
        const auto limit = profile.maxContinuousSessions();
        if (limit < 1) return false;
        // Each interval weighs as many grid slots as its session covers.
        struct Run {
            int start;
            int end;
            int slots;
        };
        std::vector<Run> runs{{candidate.start, candidate.end, candidateSlots}};
        const auto& entries = schedule.assignments();
        std::vector<std::size_t> positions;
        const std::vector<std::int64_t> keys{_teacherKey(teacher.id)};
        _positions(schedule, candidate.day, &keys, std::nullopt, positions);
        for (const auto k : positions) {
            const auto& entry = entries[k];
            const auto view = _view(entry);
            const auto* other = view.session;
            // The key lookup supplies entries to look at; whether the teacher really belongs to
            // the session is confirmed here before it is weighed.
            if (!other || !_hasProfessor(*other, teacher.id, view.facts)) continue;
            const auto cover = _coverWith(*other, view.facts, entry.slot, school);
            runs.push_back(
                {cover.start, cover.end,
                 std::max(1, view.facts && view.facts->valid ? view.facts->slotLength : other->slotLength())});
        }
        // The candidate was put in first whatever its time, so sorting by start is needed before
        // neighbours can be joined into runs.
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
        int longest = runs.front().slots;
        int run = runs.front().slots;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            // A session starting no later than the previous one ends continues the run; any time
            // between them starts a new one. Take 480-540 with 1 slot, 540-600 with 1 and 600-720
            // with 2: the run grows 1, 2, 4 and breaks a limit of 3.
            run = runs[i].start <= runs[i - 1].end ? run + runs[i].slots : runs[i].slots;
            longest = std::max(longest, run);
        }
        return longest > limit;
    });
}

bool ClusterSolver::_violatesMaxGaps(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                     const School& school) const {
    const auto candidate = _coverOf(session, slot, school);
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.maxGapsItem()) return false;
        const auto limit = profile.maxGaps();
        // Zero is a real limit here and allows no gaps at all, so only a negative value means
        // unlimited. The other teacher limits are ignored below 1.
        if (limit < 0) return false;
        return _gapsAfterPlacement(schedule, candidate, _teacherPredicate(teacher.id), school) > limit;
    });
}

bool ClusterSolver::_violatesWeeklyStayMax(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                           const School& school) const {
    const auto candidate = _coverOf(session, slot, school);
    return anyTeacher(_getProfessors(session), [&](const Professor& teacher, ProfessorProfile& profile) {
        if (!profile.stayMaxItem()) return false;
        const auto hours = profile.maxPermanenceHours();
        if (hours < 1) return false;
        // The stay is in minutes and the limit in hours. A limit of 20 becomes 1200, so a stay of
        // exactly 1200 minutes passes and 1201 is refused.
        return _weeklyStayAfterPlacement(schedule, candidate, _teacherPredicate(teacher.id), school) > hours * 60;
    });
}

// ---- Lecture limits ----

std::vector<std::pair<int, int>> ClusterSolver::_sameLecturePlacements(const Schedule& schedule,
                                                                       const Session& session) const {
    // Day and start minute of each placed session of the candidate's lecture, shared by the
    // lecture limits. Repeated days stay in the list, since the morning and afternoon count needs
    // every session.
    std::vector<std::pair<int, int>> placements;
    const auto* lecture = asLecture(session);
    if (!lecture) return placements;
    // A session that stands for a meeting gets an empty list, as does one that is not a lecture,
    // so limits that compare against placed sessions find nothing to object to.
    if (const auto* adapter = asAdapter(session); adapter && adapter->meeting()) return placements;
    const auto& own = lecture->groupLecture();
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    const std::vector<std::int64_t> keys{_lectureKey(own->id)};
    _positions(schedule, -1, &keys, std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        const auto view = _view(entry);
        // Entries found through the key are checked against the lecture's id before they count.
        if (view.session && _lectureIdOf(*view.session, view.facts) == own->id) {
            placements.emplace_back(entry.slot.dayOfWeek(), entry.slot.startMinute());
        }
    }
    return placements;
}

bool ClusterSolver::_violatesMinDaysBetween(const Schedule& schedule, const Session& session,
                                            const TimeSlot& slot) const {
    return lectureLimitBroken([&] { return _getLectureProfile(session); },
                              [](const LectureProfile& profile) { return profile.minDaysBetweenSessionsItem(); },
                              [&](const LectureProfile&, std::int64_t minimum) {
                                  for (const auto& [day, start] : _sameLecturePlacements(schedule, session)) {
                                      const auto distance = std::abs(slot.dayOfWeek() - day);
                                      // Distance 0 is let through, so sessions on the same day are
                                      // not ruled by this limit. With a minimum of 2, a session on
                                      // day 0 refuses a candidate on day 1 and accepts day 2; a
                                      // minimum of 1 refuses nothing. Days are compared within the
                                      // week, without wrapping round its end.
                                      if (distance > 0 && distance < minimum) return true;
                                  }
                                  return false;
                              });
}

bool ClusterSolver::_violatesLectureMorningAfternoon(const Schedule& schedule, const Session& session,
                                                     const TimeSlot& slot) const {
    try {
        const auto profile = _getLectureProfile(session);
        if (!profile) return false;
        const auto mornings = enabledValue(profile->maxMorningsItem());
        const auto afternoons = enabledValue(profile->maxAfternoonsItem());
        // The morning's end comes from a walk over the school's lunch and break sessions: asked for
        // every slot of every session, it is worth it only where the profile limits either half.
        if (mornings < 1 && afternoons < 1) return false;
        const auto* lecture = asLecture(session);
        bool applied = false;
        try {
            // The lecture's own collection is preferred for setting the profile's boundaries. The
            // flag is set only after the call returns, so a missing collection and a throw both
            // lead to the fallback below.
            if (const auto collection = lecture->groupLecture()->getTimeCollection()) {
                profile->applyTimeCollection(collection);
                applied = true;
            }
        } catch (const std::exception&) {
        }
        if (!applied) profile->ensureTimeBoundaries();
        const auto morningEnd = profile->getMorningEnd();
        // Without a morning's end the two halves cannot be told apart, so neither limit applies.
        if (!morningEnd) return false;
        const int m = morningEnd->getDayMinute();
        // Only the start decides the half: a session that begins before the morning's end and runs
        // past it counts as a morning. The teachers' free half-days go by the whole interval
        // instead.
        const bool morning = slot.startMinute() < m;
        const auto limit = morning ? mornings : afternoons;
        // Only the half the candidate falls in matters; the other may be the one that carries a
        // limit.
        if (limit < 1) return false;
        int count = 0;
        for (const auto& [day, start] : _sameLecturePlacements(schedule, session)) {
            if ((start < m) == morning) ++count;
        }
        // The candidate is not in the count, so equality already refuses it: with 2 mornings
        // allowed and 2 placed, a third is broken.
        return count >= limit;
    } catch (const std::exception&) {
        return false;
    }
}

bool ClusterSolver::_violatesLectureMaxConsecutiveDays(const Schedule& schedule, const Session& session,
                                                       const TimeSlot& slot) const {
    return lectureLimitBroken([&] { return _getLectureProfile(session); },
                              [](const LectureProfile& profile) { return profile.maxConsecutiveDaysItem(); },
                              [&](const LectureProfile&, std::int64_t limit) {
                                  // The set begins with the candidate's day, and repeated days of
                                  // the lecture fall together, so two sessions on one day do not
                                  // lengthen the run.
                                  std::set<int> days{slot.dayOfWeek()};
                                  for (const auto& [day, start] : _sameLecturePlacements(schedule, session))
                                      days.insert(day);
                                  return _maxConsecutiveRun(days) > limit;
                              });
}

bool ClusterSolver::_violatesSessionDistance(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                             const School& school) const {
    return lectureLimitBroken([&] { return _getLectureProfile(session); },
                              [](const LectureProfile& profile) { return profile.sessionDistanceItem(); },
                              [&](const LectureProfile&, std::int64_t limit) {
                                  // The lecture's own grid comes first and the school's main one
                                  // stands in for it. With neither, slots cannot be numbered and
                                  // the limit is not applied.
                                  auto collection = asLecture(session)->groupLecture()->getTimeCollection();
                                  if (!collection) collection = school.getTimeCollection();
                                  if (!collection) return false;
                                  // The week as one ring of grid slots.
                                  std::vector<int> offsets;
                                  int total = 0;
                                  for (int day = 0; day < collection->getDays(); ++day) {
                                      // Each day's offset is the number of slots before it. Five
                                      // days of 6 slots give 0, 6, 12, 18 and 24 with a total of
                                      // 30, so slot 2 of day 1 has position 8.
                                      offsets.push_back(total);
                                      total += static_cast<int>(collection->getTimeSlotsForDay(day).size());
                                  }
                                  if (total == 0) return false;
                                  const auto position = [&](int day, int minute) -> std::optional<int> {
                                      // Keeps a day outside the grid from indexing past the
                                      // offsets. Such a day, or a minute that falls in no slot,
                                      // has no position.
                                      if (day < 0 || day >= collection->getDays()) return std::nullopt;
                                      const int index = collection->getSlotContainingHour(day, minute);
                                      if (index < 0) return std::nullopt;
                                      return offsets[static_cast<std::size_t>(day)] + index;
                                  };
                                  const auto p = position(slot.dayOfWeek(), slot.startMinute());
                                  // A candidate that cannot be put on the grid passes; a placed
                                  // session without a position is merely skipped below.
                                  if (!p) return false;
                                  for (const auto& [day, start] : _sameLecturePlacements(schedule, session)) {
                                      const auto q = position(day, start);
                                      if (!q) continue;
                                      const int gap = std::abs(*p - *q);
                                      // Takes the shorter way round the ring. With 30 slots,
                                      // positions 29 and 0 have a gap of 29 but a distance of
                                      // min(29, 1) = 1, so the week's last slot neighbours its
                                      // first.
                                      const int distance = std::min(gap, total - gap);
                                      // The limit itself is still too close: with a limit of 2,
                                      // distances 1 and 2 are refused and 3 passes. Distance 0,
                                      // the same slot, is not judged here.
                                      if (distance >= 1 && distance <= limit) return true;
                                  }
                                  return false;
                              });
}

}  // namespace morvalen::solver
