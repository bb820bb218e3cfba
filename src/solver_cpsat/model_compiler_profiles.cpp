// Teachers' and lectures' profile limits and the preferred time of day.

#include <algorithm>
#include <cctype>
#include <map>

#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/profiles/profile.h"
#include "objects/school.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/model_compiler.h"
#include "solver_cpsat/model_compiler_internal.h"
#include "time/time_collection.h"

namespace morvalen {

using namespace cpsat;

namespace {

// An enabled lecture item's integer value; -1 when disabled, empty or unreadable.
std::int64_t itemVal(const std::shared_ptr<BaseProfileItem>& item) {
    // The limits read through this are each tested with > 0, so a stored 0 switches a rule off
    // just as -1 does.
    try {
        if (!item || !item->isEnabled()) return -1;
        return item->intValue().value_or(-1);
    } catch (const std::exception&) {
        return -1;
    }
}

// Minutes of the day at which a profile's morning ends and its afternoon starts. Either may stay
// empty, and the half-day rule that needs it is then left out.
struct Boundaries {
    std::optional<int> morningEnd;
    std::optional<int> afternoonStart;
};

// The boundaries are filled in before they are read. A throw part way returns both empty, even if
// the morning end had been read by then.
Boundaries boundariesOf(Profile& profile) {
    try {
        profile.ensureTimeBoundaries();
        Boundaries result;
        if (const auto end = profile.getMorningEnd()) result.morningEnd = end->getDayMinute();
        if (const auto start = profile.getAfternoonStart()) result.afternoonStart = start->getDayMinute();
        return result;
    } catch (const std::exception&) {
        return {};
    }
}

// Leaves one literal per day, so a sum over the result counts days used and not sessions.
std::vector<int> indicatorsOf(const std::vector<std::pair<int, int>>& byDay) {
    std::vector<int> lits;
    for (const auto& [day, lit] : byDay) lits.push_back(lit);
    return lits;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can give.
std::string lowerAscii(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Gives one literal per day that has at least one candidate passing the test. Days without such a
// candidate are missing from the result, which can be empty, so callers check that before they add
// a limit.
std::vector<std::pair<int, int>> ModelCompiler::_halfDayUsedVars(
    const std::vector<const CompiledSession*>& sessions, const std::string& prefix,
    const std::function<bool(const CandidateSlot&)>& test) {
    const auto byDay = literalsByDay(sessions, test);
    std::vector<std::pair<int, int>> result;
    // The day goes into the name to keep the literals apart: prefix p7m and day 2 give p7m_d2.
    for (const auto& [day, lits] : byDay) result.emplace_back(day, _orOf(prefix + "_d" + std::to_string(day), lits));
    return result;
}

// A test that accepts each candidate turns the half-day grouping into one for whole days.
std::vector<std::pair<int, int>> ModelCompiler::_dayUsedVars(const std::vector<const CompiledSession*>& sessions,
                                                             const std::string& prefix) {
    return _halfDayUsedVars(sessions, prefix, [](const CandidateSlot&) { return true; });
}

namespace {

// Windows of k + 1 consecutive days among 0..days-1: at most k of them may be used.
template <typename AddLinear>
void consecutiveDayWindows(const std::vector<std::pair<int, int>>& used, int days, std::int64_t k, AddLinear add) {
    // With 5 days and k = 3 the windows are days 0 to 3 and 1 to 4. When k is at least the number
    // of days the loop does not run, since such a limit cannot be exceeded.
    for (std::int64_t w = 0; w + k < days; ++w) {
        std::vector<int> window;
        for (const auto& [day, lit] : used) {
            if (day >= w && day <= w + k) window.push_back(lit);
        }
        // A day without candidates has no literal. A window with k literals or fewer meets the
        // limit whatever is chosen, so no constraint is added for it.
        if (static_cast<std::int64_t>(window.size()) > k) add(window, k);
    }
}

}  // namespace

// For each teacher, gathers the compiled sessions and the immovable ones, then turns each positive
// number of the profile into linear limits over their literals. Limits on days and half-days go
// through indicator literals, so several sessions on one day count once.
void ModelCompiler::_addProfessorProfiles(const Sessions& sessions, const School& school) {
    const auto main = school.getTimeCollection();
    const int days = main ? main->getDays() : 5;
    for (const auto& professor : school.professors()) {
        _pause();
        if (!professor) continue;
        std::shared_ptr<ProfessorProfile> profile;
        try {
            // A throw here leaves the profile null, and the teacher is skipped instead of stopping
            // the whole compilation.
            profile = professor->getProfile();
        } catch (const std::exception&) {
        }
        if (!profile) continue;
        const int id = static_cast<int>(professor->id);
        std::vector<const CompiledSession*> movable;
        for (const auto& session : sessions) {
            if (session.professorIds.count(id)) movable.push_back(&session);
        }
        // Without a compiled session there is nothing to choose for this teacher. Limits over
        // constants alone could only be pointless or make the model unsolvable.
        if (movable.empty()) continue;
        const std::int64_t maxSessions = profile->maxSessions;
        const std::int64_t maxDaily = profile->maxDailySessions();
        const std::int64_t minDaily = profile->minDailySessions();
        const std::int64_t freeDays = profile->freeDays();
        const std::int64_t maxConsecutive = profile->maxConsecutiveDays;
        const std::int64_t freeMornings = profile->freeMornings();
        const std::int64_t freeAfternoons = profile->freeAfternoons();
        // Leaves before the immovable sessions are gathered when no number of the profile asks for
        // a limit.
        if (maxSessions <= 0 && maxDaily <= 0 && minDaily <= 0 && freeDays <= 0 && maxConsecutive <= 0 &&
            freeMornings <= 0 && freeAfternoons <= 0) {
            continue;
        }
        // The teacher's immovable sessions count as constants.
        const Sessions fixed = _fixedAsCompiled([id](const FixedSession& s) { return s.professorIds.count(id) != 0; });
        // The list holds pointers into sessions and fixed, so neither may be changed or go away
        // while the limits below are being built.
        std::vector<const CompiledSession*> all = movable;
        for (const auto& session : fixed) all.push_back(&session);
        const std::string p = "p" + std::to_string(id);

        // This limit counts sessions whatever their length, unlike the daily ones below, which
        // weigh each session by its slots.
        if (maxSessions > 0) {
            std::vector<int> lits;
            for (const auto* session : all) lits.insert(lits.end(), session->lits.begin(), session->lits.end());
            _addLinear(lits, 0, maxSessions);
        }
        if (maxDaily > 0 || minDaily > 0) {
            // A day's sessions count in slots (daySessionWeight), as validation counts them.
            std::vector<std::pair<int, std::pair<std::vector<int>, std::vector<std::int64_t>>>> byDay;
            for (const auto* session : all) {
                const auto weight = daySessionWeight(session->length);
                // lits[c] belongs to candidates[c]. The two lists run in parallel, and so do the
                // literals and weights collected for each day.
                for (std::size_t c = 0; c < session->candidates.size(); ++c) {
                    const int day = session->candidates[c].day;
                    auto found =
                        std::find_if(byDay.begin(), byDay.end(), [day](const auto& e) { return e.first == day; });
                    if (found == byDay.end()) {
                        byDay.emplace_back(day, std::pair<std::vector<int>, std::vector<std::int64_t>>());
                        found = byDay.end() - 1;
                    }
                    found->second.first.push_back(session->lits[c]);
                    found->second.second.push_back(weight);
                }
            }
            std::vector<std::pair<int, int>> teaching;
            // The minimum must not force teaching on a free day, so it is tied to a literal that
            // says whether the day is used at all.
            if (minDaily > 0) teaching = _dayUsedVars(all, p + "md");
            for (const auto& [day, weighted] : byDay) {
                const auto& [lits, weights] = weighted;
                if (maxDaily > 0) _addWeightedLinear(lits, weights, 0, maxDaily);
                if (minDaily > 0) {
                    // The sum of all weights is an upper bound that cannot be exceeded, so only
                    // the minimum has an effect. With weights 1, 1 and 2 and a minimum of 2, the
                    // range is 2 to 4.
                    std::int64_t reach = 0;
                    for (const auto weight : weights) reach += weight;
                    const auto indicator = std::find_if(teaching.begin(), teaching.end(),
                                                        [d = day](const auto& e) { return e.first == d; });
                    // The indicator is dereferenced without a check. That relies on teaching
                    // holding each day of byDay, which it does because both are grouped from the
                    // candidates of the same sessions with none filtered out.
                    _addWeightedLinear(lits, weights, minDaily, reach, indicator->second);
                }
            }
        }
        // The rules from here on need day literals. Stopping now keeps them out of the model for a
        // teacher who has only session limits.
        if (freeDays <= 0 && maxConsecutive <= 0 && freeMornings <= 0 && freeAfternoons <= 0) continue;
        const auto used = _dayUsedVars(all, p + "u");
        // Free days are stated as a cap on used days: 2 free days out of 5 allow at most 3 days
        // with a session.
        if (freeDays > 0 && !used.empty()) _addLinear(indicatorsOf(used), 0, days - freeDays);
        if (maxConsecutive > 0 && !used.empty()) {
            consecutiveDayWindows(used, days, maxConsecutive,
                                  [this](const std::vector<int>& window, std::int64_t k) { _addLinear(window, 0, k); });
        }
        auto bounds = boundariesOf(*profile);
        // Without a time of its own the profile's half-days split the day in the middle, as
        // validation reads them.
        if (main) {
            // The profile's own boundaries stay in place for whatever is not replaced here. If
            // only the second call throws, the morning end is already the new one and the
            // afternoon start is still the profile's.
            try {
                bounds.morningEnd = dayPartThreshold(profile->getMorningEnd(), *main);
                bounds.afternoonStart = dayPartThreshold(profile->getAfternoonStart(), *main);
            } catch (const std::exception&) {
            }
        }
        // A span touches the morning when it starts before the morning end, and the afternoon when
        // it ends after the afternoon start. With boundaries 720 and 780, a span from 690 to 810
        // therefore uses both halves of its day.
        if (freeMornings > 0 && bounds.morningEnd) {
            const int end = *bounds.morningEnd;
            const auto mornings =
                _halfDayUsedVars(all, p + "m", [end](const CandidateSlot& c) { return c.startMinute < end; });
            if (!mornings.empty()) _addLinear(indicatorsOf(mornings), 0, days - freeMornings);
        }
        if (freeAfternoons > 0 && bounds.afternoonStart) {
            const int start = *bounds.afternoonStart;
            const auto afternoons =
                _halfDayUsedVars(all, p + "a", [start](const CandidateSlot& c) { return c.endMinute > start; });
            if (!afternoons.empty()) _addLinear(indicatorsOf(afternoons), 0, days - freeAfternoons);
        }
    }
}

// Groups the sessions by group lecture and applies that lecture's profile to each group. Spacing
// rules forbid pairs of candidates, limits on days and half-days cap sums of indicator literals,
// and the preferred time of day only adds weighted terms.
void ModelCompiler::_addLectureProfiles(const Sessions& sessions) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const CompiledSession*>> byLecture;
    for (const auto& session : sessions) {
        if (!session.groupLecture) continue;
        const std::string id = std::to_string(session.groupLecture->id);
        auto& list = byLecture[id];
        // An empty list means the id is met for the first time. The separate order keeps the
        // lectures as the sessions bring them, where the map would sort ids as text and put 10
        // before 9.
        if (list.empty()) order.push_back(id);
        list.push_back(&session);
    }
    for (const auto& id : order) {
        _pause();
        // An id enters order only together with a session, so the list is not empty and front()
        // may be used.
        const auto& movable = byLecture[id];
        const auto groupLecture = movable.front()->groupLecture;
        std::shared_ptr<LectureProfile> profile;
        try {
            profile = groupLecture->getLectureProfile();
        } catch (const std::exception&) {
        }
        if (!profile) continue;
        const std::int64_t minDays = itemVal(profile->minDaysBetweenSessionsItem());
        const std::int64_t distance = itemVal(profile->sessionDistanceItem());
        const std::int64_t maxConsecutive = itemVal(profile->maxConsecutiveDaysItem());
        const std::int64_t maxMornings = itemVal(profile->maxMorningsItem());
        const std::int64_t maxAfternoons = itemVal(profile->maxAfternoonsItem());
        // The lecture's immovable sessions count as constants for its limits.
        Sessions fixed;
        // The preferred time of day is missing from this test because it looks at the movable
        // sessions only.
        if (minDays > 0 || distance > 0 || maxConsecutive > 0 || maxMornings > 0 || maxAfternoons > 0) {
            fixed = _fixedAsCompiled(
                [&id](const FixedSession& s) { return s.groupLecture && std::to_string(s.groupLecture->id) == id; });
        }
        std::vector<const CompiledSession*> all = movable;
        for (const auto& session : fixed) all.push_back(&session);
        // Applies a rule to each pair of different sessions and each pair of their candidates, and
        // forbids the two literals together when the rule answers true. The rule need not care
        // about order, since each pair is met once.
        const auto forEachPair = [&](const auto& rule) {
            for (std::size_t i = 0; i < all.size(); ++i) {
                for (std::size_t j = i + 1; j < all.size(); ++j) {
                    for (std::size_t a = 0; a < all[i]->candidates.size(); ++a) {
                        for (std::size_t b = 0; b < all[j]->candidates.size(); ++b) {
                            // Two literals that are already true belong to sessions that cannot
                            // move. Forbidding them together would leave the model without a
                            // solution.
                            if (_isTrue(all[i]->lits[a]) && _isTrue(all[j]->lits[b])) continue;
                            if (rule(all[i]->candidates[a], all[j]->candidates[b])) {
                                _forbidPair(all[i]->lits[a], all[j]->lits[b]);
                            }
                        }
                    }
                }
            }
        };
        // Two sessions on the same day pass this rule, as they are 0 days apart. With a minimum of
        // 2, days 0 and 1 exclude each other while days 0 and 2 may be combined.
        if (minDays > 0) {
            forEachPair([minDays](const CandidateSlot& a, const CandidateSlot& b) {
                const int apart = std::abs(a.day - b.day);
                return apart >= 1 && apart < minDays;
            });
        }
        std::shared_ptr<TimeCollection> collection;
        try {
            collection = groupLecture->getTimeCollection();
        } catch (const std::exception&) {
        }
        if (distance > 0 && collection) {
            // before[d] is the number of slots on all days ahead of d, so days may differ in
            // length. Days of 5 and 4 slots give 0, 5, 9, and the last value is the week's total.
            std::vector<int> before(static_cast<std::size_t>(collection->getDays()) + 1, 0);
            for (int day = 0; day < collection->getDays(); ++day)
                before[day + 1] = before[day] + collection->getNumSlots(day);
            const int total = before.back();
            // Numbers the slots through the week: with those days, day 1 and slot 2 give 5 + 2 =
            // 7. The range check keeps a day outside the collection from reading past the table.
            const auto position = [&before](const CandidateSlot& c) {
                return (c.day >= 0 && c.day + 1 < static_cast<int>(before.size()) ? before[c.day] : 0) + c.slotIndex;
            };
            forEachPair([&](const CandidateSlot& a, const CandidateSlot& b) {
                // The week is treated as a circle, so its end lies close to its start. In a week
                // of 30 slots, positions 1 and 29 are 28 apart one way and 2 the other, and 2 is
                // what counts.
                int w = std::abs(position(a) - position(b));
                w = std::min(w, total - w);
                // A difference of 0, two spans starting in the same slot, is not forbidden by this
                // rule.
                return w >= 1 && w <= distance;
            });
        }
        const std::string gl = "gl" + id;
        if (maxConsecutive > 0) {
            const int days = collection ? collection->getDays() : 5;
            const auto used = _dayUsedVars(all, gl + "c");
            consecutiveDayWindows(used, days, maxConsecutive,
                                  [this](const std::vector<int>& window, std::int64_t k) { _addLinear(window, 0, k); });
        }
        // This is a preference and not a limit: a candidate in the unwanted half of the day gets a
        // term of weight 3 but stays possible.
        if (!profile->preferredTimeOfDay.empty()) {
            const auto bounds = boundariesOf(*profile);
            if (bounds.morningEnd) {
                // Any text other than morning, in whatever case, is read as a wish for the later
                // part of the day.
                const bool wantsMorning = lowerAscii(profile->preferredTimeOfDay) == "morning";
                for (const auto* session : movable) {
                    for (std::size_t i = 0; i < session->candidates.size(); ++i) {
                        // A start exactly at the morning end no longer counts as morning. With an
                        // end of 720, a wish for mornings charges a start at 720 but not one at
                        // 660.
                        const bool morning = session->candidates[i].startMinute < *bounds.morningEnd;
                        if (morning != wantsMorning) _addTerm(session->lits[i], 3);
                    }
                }
            }
        }
        if (maxMornings <= 0 && maxAfternoons <= 0) continue;
        const auto bounds = boundariesOf(*profile);
        if (maxMornings > 0 && bounds.morningEnd) {
            const int end = *bounds.morningEnd;
            const auto mornings =
                _halfDayUsedVars(all, gl + "m", [end](const CandidateSlot& c) { return c.startMinute < end; });
            // The cap is on days with a morning session, so two sessions in the same morning use
            // up one of the allowed mornings.
            if (!mornings.empty()) _addLinear(indicatorsOf(mornings), 0, maxMornings);
        }
        if (maxAfternoons > 0 && bounds.afternoonStart) {
            const int start = *bounds.afternoonStart;
            const auto afternoons =
                _halfDayUsedVars(all, gl + "a", [start](const CandidateSlot& c) { return c.endMinute > start; });
            if (!afternoons.empty()) _addLinear(indicatorsOf(afternoons), 0, maxAfternoons);
        }
    }
}

}  // namespace morvalen
