/*
 * Holds a teacher's placed sessions against the limits in the teacher's profile and returns a
 * problem for each limit that is broken. ProfileLogic::validate first filters the sessions and
 * groups them by day, then runs its rules one after another over those shared groups, appending to
 * one list. The per-day rules sort each group by hour, and the later rules read the groups in that
 * sorted state. Most limits are read inside a guard, so a rule that throws drops out and the rest
 * still run. ProfessorValidator stands apart from this: it checks text typed for a teacher and
 * shares no state with the rules.
 */
#include "validation/checks/professor_profile_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <set>
#include <span>
#include <utility>

#include "objects/profiles/professor_profile.h"
#include "objects/profiles/profile.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "services/localization/session_texts.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/text.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

// Counts a session as at least one slot, so that hour + length - 1, used below as its last slot,
// can't fall before its first.
std::int64_t lengthOf(const Session& session) {
    return std::max<std::int64_t>(session.length(), 1);
}

// 330 → "5h 30m", 360 → "6h".
std::string durationText(std::int64_t minutes) {
    // The minutes part is left out when zero and isn't padded: 65 gives "1h 5m", 45 gives "0h
    // 45m".
    std::string out = std::to_string(minutes / 60) + "h";
    if (minutes % 60 != 0) out += " " + std::to_string(minutes % 60) + "m";
    return out;
}

// The profile's threshold in minutes, else the middle of the collection's day.
std::int64_t thresholdOf(const std::optional<MVTime>& own, const TimeCollection& collection) {
    return dayPartThreshold(own, collection);
}

// The weekly stay limits are hours; the stay is counted in slots. The limit becomes the slots
// that many hours hold at the grid's average slot length, so slots are compared with slots.
std::int64_t hoursAsSlots(std::int64_t hours, const TimeCollection* collection, bool roundUp) {
    // Without a collection a slot counts as one hour, so the limit in hours is used unchanged as a
    // number of slots.
    const std::int64_t slotMinutes = collection ? collection->getAverageSlotDuration() : 60;
    // Keeps the divisions below from dividing by zero.
    if (slotMinutes <= 0) return hours;
    const std::int64_t minutes = hours * 60;
    // A maximum is rounded down and a minimum up, so comparing whole slots gives the same answer
    // as comparing minutes. With 10 hours and 55-minute slots, 600 / 55 gives a maximum of 10, as
    // 11 slots are already 605 minutes, and a minimum of 11, as 10 slots are only 550.
    return roundUp ? (minutes + slotMinutes - 1) / slotMinutes : minutes / slotMinutes;
}

// Runs one rule and stops a std::exception at its edge, so problems added before it stay and the
// following rules still run. A return inside the rule's lambda likewise ends just that rule. With
// a null prefix the exception is swallowed without a log line.
template <typename Rule>
void guarded(const char* debugPrefix, Rule rule) {
    try {
        rule();
    } catch (const std::exception& error) {
        if (debugPrefix) LogSink::write(std::string(debugPrefix) + error.what());
    }
}

}  // namespace

// The professor must not be null, as it is dereferenced at once. A teacher without a profile has
// no limits to break and yields no problems.
std::vector<TimetableProblem> ProfessorProfileCheck::checkEntity(const std::shared_ptr<Professor>& professor,
                                                                 ValidationContext& context) {
    const auto profile = professor->getProfile();
    if (!profile) return {};
    return ProfileLogic::validate(*profile, context.sessionsOf(*professor), professor);
}

// Forwards to the overload on raw pointers. The caller's vector keeps the sessions alive during
// the call, and null entries may pass through because that overload skips them.
std::vector<TimetableProblem> ProfileLogic::validate(const ProfessorProfile& profile,
                                                     const std::vector<std::shared_ptr<Session>>& sessions,
                                                     const std::shared_ptr<Professor>& teacher) {
    std::vector<Session*> listed;
    listed.reserve(sessions.size());
    for (const auto& session : sessions) listed.push_back(session.get());
    return validate(profile, listed, teacher);
}

// The teacher may be null. Then there is no time collection: the week counts as five days, the
// rules that need clock times are skipped, and the problems carry no entity id.
std::vector<TimetableProblem> ProfileLogic::validate(const ProfessorProfile& profile,
                                                     const std::vector<Session*>& sessions,
                                                     const std::shared_ptr<Professor>& teacher) {
    std::vector<const Session*> counted;
    // Every rule below sees only these sessions: placed, and with a status that takes the slot.
    // The test for negative days also matters later, where the day becomes an index into the usage
    // matrix.
    for (const auto* session : sessions)
        if (session && session->day >= 0 && session->hour >= 0 && takesItsSlot(session->status))
            counted.push_back(session);

    // Days in the order in which they first occur among the sessions, each with its sessions in
    // their order: one list grouped by day, rather than a list per day.
    std::vector<std::pair<std::int64_t, std::span<const Session*>>> byDay;
    // Grouping takes two passes: the first gives each session the rank of its day and counts the
    // sessions per rank, the second puts them in place. Sessions on days 3, 1, 3 get ranks 0, 1, 0
    // and counts 2 and 1, so the grouped list holds both sessions of day 3, then the one of day 1.
    std::vector<std::size_t> rankOf(counted.size());
    std::vector<std::size_t> perDay;
    for (std::size_t i = 0; i < counted.size(); ++i) {
        const auto found =
            std::find_if(byDay.begin(), byDay.end(), [&](const auto& entry) { return entry.first == counted[i]->day; });
        // Taken before the push_back below, which may invalidate the iterator. For a new day the
        // distance equals the old size, which is the index its entry is about to get.
        rankOf[i] = static_cast<std::size_t>(found - byDay.begin());
        if (found == byDay.end()) {
            byDay.push_back({counted[i]->day, {}});
            perDay.push_back(0);
        }
        ++perDay[rankOf[i]];
    }
    // Sized once and not resized afterwards, because the spans in byDay point into its storage. It
    // has to live as long as byDay is read.
    std::vector<const Session*> grouped(counted.size());
    {
        std::size_t from = 0;
        for (std::size_t rank = 0; rank < byDay.size(); ++rank) {
            byDay[rank].second = std::span<const Session*>(grouped.data() + from, perDay[rank]);
            from += perDay[rank];
            // The count has done its work as the span's size. From here the same element serves as
            // the next write position within that day.
            perDay[rank] = 0;
        }
        for (std::size_t i = 0; i < counted.size(); ++i) byDay[rankOf[i]].second[perDay[rankOf[i]]++] = counted[i];
    }
    std::shared_ptr<TimeCollection> collection;
    // A collection that can't be obtained is treated like a missing one, so the rules that do
    // without it still run.
    try {
        collection = teacher ? teacher->getTimeCollection() : nullptr;
    } catch (const std::exception&) {
        collection = nullptr;
    }
    const std::int64_t numDays = collection ? collection->getDays() : 5;

    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    // Problems count as errors unless the caller gives another severity, as the rule on balanced
    // days does.
    const auto add = [&](std::string title, std::string description, ProblemType type,
                         ProblemSeverity severity = ProblemSeverity::error) {
        problems.emplace_back(
            std::move(title), std::move(description), teacher,
            ProblemDetails{.entityId = teacher ? std::optional<std::string>(std::to_string(teacher->id)) : std::nullopt,
                           .entityType = "Professor",
                           .problemType = type,
                           .severity = severity});
    };
    const auto hasDay = [&](std::int64_t day) {
        return std::any_of(byDay.begin(), byDay.end(), [&](const auto& entry) { return entry.first == day; });
    };

    // 1. Free days.
    guarded("DEBUG: Error reading freeDays: ", [&] {
        const auto required = profile.freeDays();
        if (required <= 0) return;
        // byDay has one entry per day with sessions, so its size is the number of days worked.
        // Sessions on three of five days leave 2 free, which breaks a required 3 but meets a
        // required 2.
        const auto free = numDays - static_cast<std::int64_t>(byDay.size());
        if (free < required)
            add(texts.problemProfileLogicNotEnoughFreeDaysTitle(),
                texts.problemProfileLogicNotEnoughFreeDaysDesc(free, required), ProblemType::profileDaysFree);
    });

    // 2. and 3. Free afternoons and mornings.
    guarded("DEBUG: Error reading freeAfternoons: ", [&] {
        const auto required = profile.freeAfternoons();
        if (required <= 0 || !collection) return;
        std::int64_t threshold;
        // Caught here rather than by the outer guard, so an unreadable start of the afternoon
        // falls back to the default threshold instead of dropping the whole rule.
        try {
            threshold = thresholdOf(profile.getAfternoonStart(), *collection);
        } catch (const std::exception&) {
            threshold = thresholdOf(std::nullopt, *collection);
        }
        std::int64_t used = 0;
        for (std::int64_t day = 0; day < numDays; ++day) {
            bool afternoon = false;
            for (const auto* session : counted) {
                if (session->day != day) continue;
                // The end of the session's last slot decides, so a session that starts in the
                // morning and runs over the threshold still uses up the afternoon. With a
                // threshold of 720, a last slot from 690 to 750 counts, while one ending at
                // exactly 720 leaves the afternoon free.
                const auto last = collection->findInterval(day, session->hour + lengthOf(*session) - 1);
                if (last && last->getStartMinutes() + last->getDurationMinutes() > threshold) afternoon = true;
            }
            if (afternoon) ++used;
        }
        const auto free = numDays - used;
        if (free < required)
            add(texts.problemProfileLogicNotEnoughFreeAfternoonsTitle(),
                texts.problemProfileLogicNotEnoughFreeAfternoonsDesc(free, required),
                ProblemType::profileAfternoonsFree);
    });
    guarded("DEBUG: Error reading freeMornings: ", [&] {
        const auto required = profile.freeMornings();
        if (required <= 0 || !collection) return;
        std::int64_t threshold;
        try {
            threshold = thresholdOf(profile.getMorningEnd(), *collection);
        } catch (const std::exception&) {
            threshold = thresholdOf(std::nullopt, *collection);
        }
        std::int64_t used = 0;
        for (std::int64_t day = 0; day < numDays; ++day) {
            bool morning = false;
            for (const auto* session : counted) {
                if (session->day != day) continue;
                // The mirror of the afternoon rule: here the start of the first slot decides, and
                // a start exactly at the threshold leaves the morning free. One long session can
                // use up both halves of its day.
                const auto first = collection->findInterval(day, session->hour);
                if (first && first->getStartMinutes() < threshold) morning = true;
            }
            if (morning) ++used;
        }
        const auto free = numDays - used;
        if (free < required)
            add(texts.problemProfileLogicNotEnoughFreeMorningsTitle(),
                texts.problemProfileLogicNotEnoughFreeMorningsDesc(free, required), ProblemType::profileMorningsFree);
    });

    // 4. Rules per day. The gaps read only the day's own row, so one matrix serves every day.
    UsageMatrix usage;
    for (auto& [day, daySessions] : byDay) {
        // Sorts the day's part of the grouped list in place. The rule on continuous sessions
        // compares neighbours and depends on this order; sessions at the same hour keep their
        // relative order.
        std::stable_sort(daySessions.begin(), daySessions.end(),
                         [](const Session* a, const Session* b) { return a->hour < b->hour; });
        // The day's name, made only for a problem.
        const auto shown = [&texts, onDay = day] { return weekdayText(texts, static_cast<int>(onDay)); };
        std::array<bool, 24> marked{};
        std::int64_t count = 0;
        for (const auto* session : daySessions) {
            // marked records which slots are occupied, count adds up the slots of all sessions. A
            // session at 8 with length 2 and another at 9 with length 1 mark two slots but give a
            // count of 3. Slots outside 0 to 23 enter neither.
            for (std::int64_t slot = session->hour; slot < session->hour + lengthOf(*session); ++slot) {
                if (slot < 0 || slot > 23) continue;
                marked[static_cast<std::size_t>(slot)] = true;
                ++count;
            }
        }
        std::int64_t gaps = 0;
        const auto firstMarked = std::find(marked.begin(), marked.end(), true);
        if (firstMarked != marked.end() && collection) {
            // The free teaching slots between the first and last lesson, as the solvers count
            // them; a break or lunch slot is never a gap.
            if (usage.size() <= static_cast<std::size_t>(day)) usage.resize(static_cast<std::size_t>(day) + 1);
            // Replaces the whole row for this day. Days come in order of first occurrence, not
            // ascending, so the matrix is only enlarged when the day lies beyond its present size.
            usage[static_cast<std::size_t>(day)].assign(marked.begin(), marked.end());
            gaps = dayGapSlots(usage, *collection, static_cast<int>(day));
        } else if (firstMarked != marked.end()) {
            // base() of the reverse iterator points one past the last marked slot, so the range
            // runs from the first to the last occupied one. With 8, 9 and 12 marked, slots 10 and
            // 11 give 2 gaps. Without a collection, breaks can't be told apart and count too.
            const auto lastMarked = std::find(marked.rbegin(), marked.rend(), true).base();
            gaps = std::count(firstMarked, lastMarked, false);
        }
        // A compact profile tolerates no gap at all. This is independent of the maximum below, so
        // a day can be reported by both, under the same problem type.
        if (profile.compactSessions && gaps > 0)
            add(texts.problemProfileLogicSessionsNotCompactTitle(),
                texts.problemProfileLogicSessionsNotCompactDesc(shown(), gaps), ProblemType::profileMaxGaps);
        guarded("DEBUG: Error reading maxDailySessions: ", [&] {
            // The limit is held against count, which is in slots: one session of length 2 uses two
            // of them.
            const auto limit = profile.maxDailySessions();
            if (tooManySessionsInDay(count, limit))
                add(texts.problemProfileLogicTooManySessionsInDayTitle(),
                    texts.problemProfileLogicTooManySessionsInDayDesc(shown(), count, limit),
                    ProblemType::profileMaxSessionsDay);
        });
        // Zero is a real limit here and allows no gap; a negative value switches the rule off.
        const auto maxGaps = profile.maxGaps();
        if (maxGaps >= 0 && gaps > maxGaps)
            add(texts.problemProfileLogicTooManyGapsTitle(),
                texts.problemProfileLogicTooManyGapsDesc(shown(), gaps, maxGaps), ProblemType::profileMaxGaps);
        guarded(nullptr, [&] {
            // Only days with at least one session reach this loop, so a free day is not reported
            // as having too few.
            const auto minimum = profile.minDailySessions();
            if (tooFewSessionsInDay(count, minimum))
                add(texts.problemProfileLogicTooFewSessionsInDayTitle(),
                    texts.problemProfileLogicTooFewSessionsInDayDesc(shown(), count, minimum),
                    ProblemType::profileMaxSessionsDay);
        });
        guarded(nullptr, [&] {
            const auto limit = profile.maxContinuousSessions();
            if (limit <= 0 || daySessions.size() < 2) return;
            // Counts sessions, not slots. A session continues the run if it starts no later than
            // the one before it ends. With sessions at 8 (length 2), 10 (length 1) and 12, the
            // start at 10 continues the run, but 12 lies after 11 and starts a new one, so the
            // longest is 2.
            std::int64_t longest = 1, run = 1;
            for (std::size_t i = 1; i < daySessions.size(); ++i) {
                const auto* previous = daySessions[i - 1];
                run = daySessions[i]->hour <= previous->hour + lengthOf(*previous) ? run + 1 : 1;
                longest = std::max(longest, run);
            }
            if (longest > limit)
                add(texts.problemProfileLogicTooManyConsecutiveSessionsTitle(),
                    texts.problemProfileLogicTooManyConsecutiveSessionsDesc(shown(), longest, limit),
                    ProblemType::profileMaxSessionsDay);
        });
        // A day with a single occupied slot can't contain a gap, so it is left out by the test on
        // count.
        const auto minGaps = profile.minGaps();
        if (minGaps > 0 && count > 1 && gaps < minGaps)
            add(texts.problemProfileLogicTooFewGapsTitle(),
                texts.problemProfileLogicTooFewGapsDesc(shown(), gaps, minGaps), ProblemType::profileMinGaps);
    }

    // 5. Total.
    if (profile.maxSessions > 0) {
        std::int64_t total = 0;
        // Adds lengths, so maxSessions limits slots over the week rather than the number of
        // sessions.
        for (const auto* session : counted) total += session->length();
        if (total > profile.maxSessions)
            add(texts.problemProfileLogicTooManySessionsTotalTitle(),
                texts.problemProfileLogicTooManySessionsTotalDesc(total, profile.maxSessions),
                ProblemType::profileMaxSessions);
    }

    // 6. and 7. Weekly stay, in slots.
    std::int64_t stay = 0;
    for (const auto& [day, daySessions] : byDay) {
        // The stay runs from the first to the last slot, both included, with the gaps between
        // them. Slots 8, 9 and 12 give 12 - 8 + 1 = 5, though only three are taught. The end is
        // searched over all sessions, because the one that starts last need not end last.
        std::int64_t first = daySessions.front()->hour, last = first;
        for (const auto* session : daySessions) {
            first = std::min(first, session->hour);
            last = std::max(last, session->hour + session->length() - 1);
        }
        stay += last - first + 1;
    }
    guarded("DEBUG: Error reading maxPermanenceHours: ", [&] {
        const auto hours = profile.maxPermanenceHours();
        if (hours <= 0) return;
        const auto limit = hoursAsSlots(hours, collection.get(), false);
        if (stay > limit)
            add(texts.problemProfileLogicWeeklyStayTooLongTitle(),
                texts.problemProfileLogicWeeklyStayTooLongDesc(stay, limit), ProblemType::profileMaxStay);
    });
    guarded("DEBUG: Error reading minPermanenceHours: ", [&] {
        const auto hours = profile.minPermanenceHours();
        if (hours <= 0) return;
        const auto minimum = hoursAsSlots(hours, collection.get(), true);
        // A teacher with no placed sessions has a stay of 0 and is reported here, since any
        // positive number of hours becomes at least one slot when rounded up.
        if (stay < minimum)
            add(texts.problemProfileLogicWeeklyStayTooShortTitle(),
                texts.problemProfileLogicWeeklyStayTooShortDesc(stay, minimum), ProblemType::profileMinStay);
    });

    // 8. Daily stay, in minutes.
    guarded("DEBUG: Error reading maxDailyPermanenceHours: ", [&] {
        // Despite its name the limit is handled in minutes: durationText prints it as such, and it
        // is compared with clock times in minutes. Without a collection there are no clock times
        // to compare.
        const auto limit = profile.maxDailyPermanenceHours();
        if (limit <= 0 || !collection) return;
        for (const auto& [day, daySessions] : byDay) {
            std::optional<std::int64_t> earliest, latest;
            for (const auto* session : daySessions) {
                const auto first = collection->findInterval(day, session->hour);
                const auto last = collection->findInterval(day, session->hour + lengthOf(*session) - 1);
                // A session whose first or last slot has no interval is left out. If that holds
                // for all sessions of a day, both optionals stay empty and the day is not judged.
                if (!first || !last) continue;
                earliest = std::min(earliest.value_or(first->getStartMinutes()), first->getStartMinutes());
                const auto end = last->getStartMinutes() + last->getDurationMinutes();
                latest = std::max(latest.value_or(end), end);
            }
            if (earliest && latest && dailyStayTooLong(*earliest, *latest, limit))
                add(texts.problemProfileLogicDailyStayTooLongTitle(),
                    texts.problemProfileLogicDailyStayTooLongDesc(weekdayText(texts, static_cast<int>(day)),
                                                                  durationText(*latest - *earliest),
                                                                  durationText(limit)),
                    ProblemType::profileMaxStay);
        }
    });

    // 9. Balanced days.
    guarded(nullptr, [&] {
        // Compares only days that have sessions, so a free day does not count as a day of zero.
        // Fewer than two such days leave nothing to compare.
        if (!profile.balancedDays || byDay.size() < 2) return;
        std::int64_t smallest = 0, largest = 0;
        bool firstDay = true;
        for (const auto& [day, daySessions] : byDay) {
            std::int64_t sum = 0;
            for (const auto* session : daySessions) sum += session->length();
            // The first day sets both bounds; starting from 0 would hold the smallest at 0.
            smallest = firstDay ? sum : std::min(smallest, sum);
            largest = firstDay ? sum : std::max(largest, sum);
            firstDay = false;
        }
        // A difference of up to two slots is accepted. Days with 5 and 3 slots pass, days with 5
        // and 2 are reported.
        if (largest - smallest > 2)
            add(texts.problemProfileLogicDaysNotBalancedTitle(),
                texts.problemProfileLogicDaysNotBalancedDesc(smallest, largest, largest - smallest),
                ProblemType::profileBalancedDays, ProblemSeverity::info);
    });

    // 10. Consecutive working days, over the five days of the school week.
    guarded("DEBUG: Error consecutive days: ", [&] {
        std::int64_t longest = 0, run = 0;
        for (std::int64_t day = 0; day < 5; ++day) {
            // A day without sessions resets the run. Work on days 0, 1 and 3 gives runs of 1, 2,
            // 0, 1, 0 and a longest of 2.
            run = hasDay(day) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (profile.maxConsecutiveDays > 0 && longest > profile.maxConsecutiveDays)
            add(texts.problemProfileTooManyConsecutiveDaysTitle(),
                texts.problemProfileLogicTooManyConsecutiveDaysDesc(longest, profile.maxConsecutiveDays),
                ProblemType::profileConsecutiveDays);
    });
    return problems;
}

// Runs every field check, so several failures can be reported together; an empty map means that
// all passed. The map iterates by key, whatever the order of the calls here.
std::map<std::string, std::string> ProfessorValidator::validateAll(const School* school,
                                                                   const std::optional<std::string>& name,
                                                                   const std::optional<std::string>& profileId,
                                                                   const std::optional<std::string>& seminar) {
    std::map<std::string, std::string> failures;
    if (auto message = validateName(name)) failures["name"] = *message;
    if (auto message = validateSeminar(seminar, school)) failures["seminar"] = *message;
    if (auto message = validateProfile(profileId)) failures["profile"] = *message;
    return failures;
}

std::optional<std::string> ProfessorValidator::validateName(const std::optional<std::string>& name) {
    if (!name || text::isBlank(*name)) return "Name is required";
    // Measured after trimming, so one letter between spaces is too short. The length is in UTF-16
    // units rather than bytes, so a single accented letter isn't taken for two characters.
    if (text::utf16Length(text::trim(*name)) < 2) return "Name must be at least 2 characters";
    return std::nullopt;
}

std::optional<std::string> ProfessorValidator::validateSeminar(const std::optional<std::string>& seminar,
                                                               const School* school) {
    // The seminar is optional: absent or blank input passes before the school is looked at.
    if (!seminar || text::isBlank(*seminar)) return std::nullopt;
    const auto trimmed = text::trim(*seminar);
    // Without a school the list is empty, so any seminar that was entered fails. Only the input is
    // trimmed; it must then match an entry exactly, including case.
    const auto seminars = school ? school->seminars() : std::vector<std::string>{};
    if (std::find(seminars.begin(), seminars.end(), trimmed) == seminars.end())
        return "Selected seminar does not exist in school";
    return std::nullopt;
}

std::optional<std::string> ProfessorValidator::validateProfile(const std::optional<std::string>& /*profileId*/) {
    return std::nullopt;
}

}  // namespace morvalen
