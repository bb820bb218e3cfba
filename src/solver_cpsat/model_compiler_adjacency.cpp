// How a teacher's lessons lie next to each other within a day: gaps, runs, daily and weekly stay,
// the lunch break, and the soft wishes for compact and balanced days.

#include <algorithm>
#include <map>

#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/profiles/profile.h"
#include "objects/school.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/model_compiler.h"
#include "solver_cpsat/model_compiler_internal.h"
#include "time/time_collection.h"

namespace morvalen {

using namespace cpsat;

void ModelCompiler::_addProfessorAdjacency(const Sessions& sessions, const School& school) {
    const auto main = school.getTimeCollection();
    if (!main) return;
    const int days = main->getDays();
    for (const auto& professor : school.professors()) {
        _pause();
        if (!professor) continue;
        std::shared_ptr<ProfessorProfile> profile;
        try {
            profile = professor->getProfile();
        } catch (const std::exception&) {
        }
        if (!profile) continue;
        const std::int64_t maxGaps = profile->maxGaps();
        const std::int64_t maxRun = profile->maxContinuousSessions();
        const std::int64_t weeklyHours = profile->maxPermanenceHours();
        const std::int64_t dailyMinutes = profile->maxDailyPermanenceHours();
        const std::int64_t maxDailySlots = profile->maxDailySessions();
        const auto lunchStart = profile->getLunchRangeStart();
        const auto lunchEnd = profile->getLunchRangeEnd();
        const std::int64_t pause = school.lunchPause;
        const bool lunchRule =
            pause >= 1 && lunchStart && lunchEnd && lunchStart->getDayMinute() < lunchEnd->getDayMinute();
        const bool compact = profile->compactSessions;
        const bool balanced = profile->balancedDays;
        if (!(maxGaps >= 0 || maxRun > 0 || weeklyHours > 0 || dailyMinutes > 0 || lunchRule || compact || balanced)) {
            continue;
        }
        const int id = static_cast<int>(professor->id);
        std::vector<const CompiledSession*> all;
        for (const auto& session : sessions) {
            if (session.professorIds.count(id)) all.push_back(&session);
        }
        if (all.empty()) continue;
        const std::size_t movableCount = all.size();
        // Immovable sessions shape the day as constants: a gap between a fixed lesson and a movable
        // one is a gap.
        const Sessions fixed = _fixedAsCompiled([id](const FixedSession& s) { return s.professorIds.count(id) != 0; });
        for (const auto& session : fixed) all.push_back(&session);
        const std::string p = "p" + std::to_string(id);
        // The teaching load: the busy slots of every day that are not taken for good, and per
        // movable session the fewest of them any candidate covers whole.
        std::vector<int> openBusy;
        // Per day, at most how many of those slots the day limits leave (the daily stay's widest
        // window, the sessions a day): a count far below them only costs the search.
        std::vector<std::int64_t> dayRoom;
        std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> openSpans(static_cast<std::size_t>(days));

        std::vector<int> weeklyVars;
        std::vector<std::int64_t> weeklyMinutes;
        for (int day = 0; day < days; ++day) {
            _pause();
            const int n = main->getNumSlots(day);
            std::vector<std::int64_t> start(n), end(n);
            std::vector<bool> teaching(n);
            for (int k = 0; k < n; ++k) {
                const auto interval = main->getInterval(day, k);
                start[k] = interval->getStartMinutes();
                end[k] = start[k] + interval->getDurationMinutes();
                teaching[k] = main->getSlotType(day, k) == slotTypeLective;
            }
            const std::string suffix = "_d" + std::to_string(day) + "k";
            std::vector<std::optional<int>> busy(n), begun(n), notEnded(n), span(n);
            bool anyBusy = false;
            for (int k = 0; k < n; ++k) {
                std::vector<int> lits;
                for (const auto* session : all) {
                    for (std::size_t c = 0; c < session->candidates.size(); ++c) {
                        const auto& candidate = session->candidates[c];
                        if (candidate.day == day && candidate.startMinute < end[k] && start[k] < candidate.endMinute) {
                            lits.push_back(session->lits[c]);
                        }
                    }
                }
                if (lits.empty()) continue;
                busy[k] = _orOf(p + "b" + suffix + std::to_string(k), lits);
                anyBusy = true;
            }
            if (!anyBusy) continue;
            std::int64_t room = 0;
            for (int k = 0; k < n; ++k) {
                if (!busy[k] || _isTrue(*busy[k])) continue;
                openBusy.push_back(*busy[k]);
                if (start[k] < end[k]) openSpans[static_cast<std::size_t>(day)].emplace_back(start[k], end[k]);
                std::int64_t within = 0;
                for (int l = k; l < n; ++l) {
                    if (dailyMinutes > 0 && dailyStayTooLong(start[k], end[l], dailyMinutes)) break;
                    if (busy[l] && !_isTrue(*busy[l])) ++within;
                }
                room = std::max(room, within);
            }
            if (maxDailySlots > 0) room = std::min(room, maxDailySlots);
            dayRoom.push_back(room);
            for (int k = 0; k < n; ++k) {
                std::vector<int> inputs;
                if (k > 0 && begun[k - 1]) inputs.push_back(*begun[k - 1]);
                if (busy[k]) inputs.push_back(*busy[k]);
                if (!inputs.empty()) begun[k] = _orOf(p + "pre" + suffix + std::to_string(k), inputs);
            }
            for (int k = n - 1; k >= 0; --k) {
                std::vector<int> inputs;
                if (k + 1 < n && notEnded[k + 1]) inputs.push_back(*notEnded[k + 1]);
                if (busy[k]) inputs.push_back(*busy[k]);
                if (!inputs.empty()) notEnded[k] = _orOf(p + "suf" + suffix + std::to_string(k), inputs);
            }
            for (int k = 0; k < n; ++k) {
                if (!begun[k] || !notEnded[k]) continue;
                if (_isTrue(*begun[k]) && _isTrue(*notEnded[k])) {
                    span[k] = _trueLit();
                    continue;
                }
                const int sp = _newBoolVar(p + "sp" + suffix + std::to_string(k));
                _addClause({_not(sp), *begun[k]});
                _addClause({_not(sp), *notEnded[k]});
                _addClause({sp, _not(*begun[k]), _not(*notEnded[k])});
                span[k] = sp;
            }
            if (maxGaps >= 0 || compact) {
                std::vector<int> holes;
                for (int k = 0; k < n; ++k) {
                    if (!teaching[k] || !span[k]) continue;
                    if (busy[k] && _isTrue(*busy[k])) continue;  // an immovable lesson: never a hole
                    const int hole = _newBoolVar(p + "h" + suffix + std::to_string(k));
                    if (busy[k]) {
                        _addClause({hole, _not(*span[k]), *busy[k]});
                    } else {
                        _addClause({hole, _not(*span[k])});
                    }
                    holes.push_back(hole);
                }
                if (maxGaps >= 0 && !holes.empty()) _addLinear(holes, 0, maxGaps);
                if (compact) {
                    for (const int hole : holes) _addTerm(hole, 2);
                }
            }
            if (maxRun > 0) {
                for (int k = 0; k < n; ++k) {
                    std::vector<int> run;
                    for (int l = k; l < n && static_cast<std::int64_t>(run.size()) < maxRun + 1; ++l) {
                        if (!teaching[l] || !busy[l]) break;
                        if (l > k && start[l] != end[l - 1]) break;
                        run.push_back(*busy[l]);
                    }
                    if (static_cast<std::int64_t>(run.size()) < maxRun + 1) continue;
                    if (std::all_of(run.begin(), run.end(), [this](int lit) { return _isTrue(lit); })) continue;
                    std::vector<int> clause;
                    for (const int lit : run) clause.push_back(_not(lit));
                    _addClause(clause);
                }
            }
            if (dailyMinutes > 0 || weeklyHours > 0) {
                std::vector<int> vars;
                std::vector<std::int64_t> minutes;
                for (int k = 0; k < n; ++k) {
                    if (!span[k]) continue;
                    vars.push_back(*span[k]);
                    minutes.push_back(end[k] - start[k]);
                }
                // The daily stay runs by the clock from the first lesson's start to the last one's
                // end (dailyStayTooLong): two busy slots too far apart may not both be taught.
                if (dailyMinutes > 0) {
                    for (int k = 0; k < n; ++k) {
                        if (!busy[k]) continue;
                        for (int l = k + 1; l < n; ++l) {
                            if (!busy[l] || (_isTrue(*busy[k]) && _isTrue(*busy[l]))) continue;
                            if (dailyStayTooLong(start[k], end[l], dailyMinutes)) _forbidPair(*busy[k], *busy[l]);
                        }
                    }
                }
                weeklyVars.insert(weeklyVars.end(), vars.begin(), vars.end());
                weeklyMinutes.insert(weeklyMinutes.end(), minutes.begin(), minutes.end());
            }
            if (lunchRule) {
                const std::int64_t r = lunchStart->getDayMinute();
                const std::int64_t s = lunchEnd->getDayMinute();
                std::vector<int> lunchVars;
                std::vector<std::int64_t> overlaps;
                std::int64_t window = 0;
                for (int k = 0; k < n; ++k) {
                    if (!busy[k]) continue;
                    const std::int64_t overlap = std::min(end[k], s) - std::max(start[k], r);
                    if (overlap <= 0) continue;
                    lunchVars.push_back(*busy[k]);
                    overlaps.push_back(overlap);
                    window += overlap;
                }
                if (!lunchVars.empty() && window > pause) {
                    std::optional<int> before, after;
                    for (int k = 0; k < n; ++k) {
                        if (busy[k] && end[k] <= r) before = begun[k];
                    }
                    for (int k = n - 1; k >= 0; --k) {
                        if (busy[k] && start[k] >= s) after = notEnded[k];
                    }
                    if (before && after) {
                        const int lx = _newBoolVar(p + "lx_d" + std::to_string(day));
                        _addClause({lx, _not(*before), _not(*after)});
                        _addWeightedLinear(lunchVars, overlaps, 0, window - pause, lx);
                    }
                }
            }
        }
        if (weeklyHours > 0 && !weeklyVars.empty()) _addWeightedLinear(weeklyVars, weeklyMinutes, 0, weeklyHours * 60);
        std::vector<int> leastCovered(movableCount, 0);
        for (std::size_t i = 0; i < movableCount; ++i) {
            const auto& candidates = all[i]->candidates;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                int covered = 0;
                if (candidates[c].day >= 0 && candidates[c].day < days) {
                    for (const auto& [from, to] : openSpans[static_cast<std::size_t>(candidates[c].day)]) {
                        if (candidates[c].startMinute <= from && to <= candidates[c].endMinute) ++covered;
                    }
                }
                leastCovered[i] = c == 0 ? covered : std::min(leastCovered[i], covered);
            }
        }
        std::sort(dayRoom.begin(), dayRoom.end());
        std::int64_t weekRoom = 0;
        const std::int64_t freeDays = std::max<std::int64_t>(profile->freeDays(), 0);
        for (std::size_t d = 0; d < dayRoom.size(); ++d) {
            if (static_cast<std::int64_t>(dayRoom.size() - d) > freeDays) weekRoom += dayRoom[d];
        }
        _addTeachingLoad(openBusy, all, leastCovered, weekRoom);
        if (balanced) {
            const auto byDay = literalsByDay(all);
            if (byDay.size() < 2) continue;
            std::size_t most = 0;
            for (const auto& [day, lits] : byDay) most = std::max(most, lits.size());
            const int peak = _newIntVar(p + "_peak", 0, static_cast<std::int64_t>(most));
            for (const auto& [day, lits] : byDay) {
                std::vector<int> vars = lits;
                std::vector<std::int64_t> coeffs(lits.size(), 1);
                vars.push_back(peak);
                coeffs.push_back(-1);
                _addWeightedLinear(vars, coeffs, -1000000, 0);
            }
            _addTerm(peak, 2);
        }
    }
}

// Implied: the slots a teacher is busy in number at least the slots their placed sessions cover
// whole. Two of the teacher's sessions never share a slot (the resource sets), so the count
// removes no placement; it lets the search see at once that the load does not fit the days the
// rules leave, which it otherwise finds only by trying every way to seat N sessions in N - 1
// slots (a teacher of 12 lessons whose daily stay and free afternoon leave 10 slots took 15 s
// to refute in a model of 20 sessions). In a best-effort model a session left out takes its
// slots off the load. `room` is at most how many slots the day limits leave the teacher.
void ModelCompiler::_addTeachingLoad(const std::vector<int>& openBusy,
                                     const std::vector<const CompiledSession*>& sessions,
                                     const std::vector<int>& leastCovered, std::int64_t room) {
    if (openBusy.empty()) return;
    std::vector<int> vars = openBusy;
    std::vector<std::int64_t> coeffs(openBusy.size(), 1);
    std::int64_t load = 0;
    for (std::size_t i = 0; i < leastCovered.size(); ++i) {
        if (leastCovered[i] <= 0) continue;
        load += leastCovered[i];
        if (sessions[i]->notPlacedLit >= 0) {
            vars.push_back(sessions[i]->notPlacedLit);
            coeffs.push_back(leastCovered[i]);
        }
    }
    // A load of at most half the slots the day limits leave fits them many ways; there the count
    // only slowed the search (the demo school's solve without a hint: 2.3 s before, 3.2 s with
    // two such counts).
    if (load == 0 || 2 * load <= room) return;
    std::int64_t reach = 0;
    for (const auto coeff : coeffs) reach += coeff;
    _addWeightedLinear(vars, coeffs, load, reach);
}

}  // namespace morvalen
