// Resource conflicts, day spread of a group lecture, diversification, lecture relations, wish
// terms and the solution hint.

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/diversification.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/model_compiler.h"
#include "solver_cpsat/model_compiler_internal.h"
#include "solver_v2/core/solver_session.h"
#include "time/time_collection.h"

namespace morvalen {

using namespace cpsat;

namespace {

bool shareAny(const std::set<int>& a, const std::set<int>& b) {
    for (const int id : a) {
        if (b.count(id)) return true;
    }
    return false;
}

// Day and start of a candidate as one ordering key; only the start counts.
long orderKey(const CandidateSlot& slot) {
    return static_cast<long>(slot.day) * 10000 + slot.startMinute;
}

}  // namespace

// Sessions that share a group, a teacher or a held room may not overlap. Per resource and day,
// every candidate start is a moment, and of the sessions running at a moment at most one may be
// chosen. Two candidates overlap exactly when the later start lies inside the other, so these
// sets forbid the same pairs as one clause per overlapping pair would, with far fewer
// constraints.
// A session stands in a moment's set by one literal: its candidate's when one candidate runs
// then, else a literal its running candidates imply, shared by every resource of the session. A
// long session would otherwise stand in each set by every candidate covering the moment, and in
// each of its resources' sets again (a school of ten-slot duties had 3.8 million literals in these
// sets, most of them so).
// A resource whose sessions all hold another resource too adds nothing: the other's sets hold
// its sets (of identical holders, the first resource's sets are kept).
void ModelCompiler::_addResourceConflicts(const Sessions& sessions) {
    struct Use {
        int start;
        int end;
        int lit;
        std::size_t session;
    };
    // Resource kind and id → the sessions holding it, in list order. Kinds keep a group and a
    // teacher with the same id apart.
    using Resource = std::pair<int, int>;
    std::map<Resource, std::vector<std::size_t>> holders;
    std::vector<std::vector<Resource>> heldBy(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const auto& session = sessions[i];
        for (const int id : session.groupIds) heldBy[i].push_back({0, id});
        for (const int id : session.professorIds) heldBy[i].push_back({1, id});
        for (const int id : session.roomIds) heldBy[i].push_back({2, id});
        for (const auto& resource : heldBy[i]) holders[resource].push_back(i);
    }
    _step = "resource conflicts: covered resources";
    const auto coveredByAnother = [&](const Resource& resource, const std::vector<std::size_t>& list) {
        // Every resource holding all of the list holds its first session.
        for (const auto& other : heldBy[list.front()]) {
            if (other == resource) continue;
            const auto& wider = holders.at(other);
            if (wider.size() < list.size() || (wider.size() == list.size() && other > resource)) continue;
            if (std::includes(wider.begin(), wider.end(), list.begin(), list.end())) return true;
        }
        return false;
    };
    std::vector<const std::pair<const Resource, std::vector<std::size_t>>*> kept;
    std::vector<int> keptResources(sessions.size(), 0);
    for (const auto& entry : holders) {
        _pause();
        if (entry.second.size() < 2 || coveredByAnother(entry.first, entry.second)) continue;
        kept.push_back(&entry);
        for (const auto index : entry.second) ++keptResources[index];
    }
    _step = "resource conflicts";
    // (session, day, moment) → the literal standing for the session running then.
    std::unordered_map<std::uint64_t, int> runningLit;
    const auto keyOf = [](std::size_t session, int day, int minute) {
        return (static_cast<std::uint64_t>(session) << 32) | (static_cast<std::uint64_t>(day & 0xFFFF) << 16) |
               static_cast<std::uint64_t>(minute & 0xFFFF);
    };
    std::vector<const Use*> running;
    std::vector<int> lits;
    std::vector<int> own;
    for (const auto* entry : kept) {
        _pause();
        const auto& list = entry->second;
        std::map<int, std::vector<Use>> byDay;
        for (const auto index : list) {
            const auto& session = sessions[index];
            for (std::size_t c = 0; c < session.candidates.size(); ++c) {
                const auto& candidate = session.candidates[c];
                byDay[candidate.day].push_back({candidate.startMinute, candidate.endMinute, session.lits[c], index});
            }
        }
        for (auto& [day, dayUses] : byDay) {
            // By start, one session's uses together within a start.
            std::stable_sort(dayUses.begin(), dayUses.end(), [](const Use& a, const Use& b) {
                return a.start != b.start ? a.start < b.start : a.session < b.session;
            });
            std::optional<int> previousMoment;
            for (const auto& use : dayUses) {
                if (previousMoment && *previousMoment == use.start) continue;
                const int moment = use.start;
                previousMoment = moment;
                running.clear();
                for (const auto& other : dayUses) {
                    if (other.start > moment) break;
                    if (other.end <= moment) continue;
                    running.push_back(&other);
                }
                // One literal per session running at the moment, in session order.
                std::stable_sort(running.begin(), running.end(),
                                 [](const Use* a, const Use* b) { return a->session < b->session; });
                lits.clear();
                std::size_t sessionsRunning = 0;
                for (std::size_t r = 0; r < running.size();) {
                    const std::size_t session = running[r]->session;
                    ++sessionsRunning;
                    own.clear();
                    for (; r < running.size() && running[r]->session == session; ++r) own.push_back(running[r]->lit);
                    // A literal of its own costs one variable and saves a place per further
                    // candidate in every set of the session's resources; in a single set, two
                    // candidates are as cheap as it.
                    if (own.size() == 1 || (own.size() == 2 && keptResources[session] == 1)) {
                        lits.insert(lits.end(), own.begin(), own.end());
                        continue;
                    }
                    const auto [found, made] = runningLit.try_emplace(keyOf(session, day, moment), 0);
                    if (made) {
                        found->second = _newBoolVar("o_s" + sessions[session].key + "_d" + std::to_string(day) + "_m" +
                                                    std::to_string(moment));
                        for (const int lit : own) _addClause({_not(lit), found->second});
                    }
                    lits.push_back(found->second);
                }
                // One session's own candidates are kept apart by its exactly-one already.
                if (sessionsRunning >= 2) _addAtMostOne(lits);
            }
        }
    }
}

// Two sessions of one group lecture never share a day. Each session gets one literal per day
// (its candidate's literal when it has one there, else a new variable every candidate of that day
// implies), and the sessions' literals of a day form one at-most-one: the same placements as a
// clause per pair of same-day candidates, with constraints linear in the candidates instead of
// quadratic (928,000 of a real school's 960,000 constraints were those pairs).
void ModelCompiler::_addSameGlDaySpread(const Sessions& sessions, const School& school) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const CompiledSession*>> byLecture;
    for (const auto& session : sessions) {
        if (session.diverMain || !session.groupLecture) continue;
        const std::string id = std::to_string(session.groupLecture->id);
        auto& list = byLecture[id];
        if (list.empty()) order.push_back(id);
        list.push_back(&session);
    }
    _step = "day spread: days";
    std::map<int, std::vector<int>> onDay;    // one session's candidate literals by day
    std::map<int, int> sessionsOnDay;         // how many of the lecture's sessions can use a day
    std::map<int, std::vector<int>> dayLits;  // the sessions' day literals by day
    for (const auto& id : order) {
        _pause();
        const auto& list = byLecture[id];
        if (list.size() < 2) continue;
        sessionsOnDay.clear();
        for (const auto* session : list) {
            int previous = -1;
            for (const auto& candidate : session->candidates) {
                if (candidate.day != previous) ++sessionsOnDay[candidate.day];
                previous = candidate.day;
            }
        }
        dayLits.clear();
        for (const auto* session : list) {
            onDay.clear();
            for (std::size_t i = 0; i < session->candidates.size(); ++i) {
                const int day = session->candidates[i].day;
                if (sessionsOnDay[day] > 1) onDay[day].push_back(session->lits[i]);
            }
            for (const auto& [day, lits] : onDay) {
                if (lits.size() == 1) {
                    dayLits[day].push_back(lits.front());
                    continue;
                }
                const int used = _newBoolVar("ds_s" + session->key + "_d" + std::to_string(day));
                for (const int lit : lits) _addClause({_not(lit), used});
                dayLits[day].push_back(used);
            }
        }
        for (const auto& [day, lits] : dayLits) _addAtMostOne(lits);
    }
    _step = "day spread: immovable days";
    _immovableDays = immovableDaysByGroupLecture(school);
    _step = "day spread: immovable";
    if (_immovableDays.empty()) return;
    for (const auto& session : sessions) {
        _pause();
        if (session.diverMain || !session.groupLecture) continue;
        const auto found = _immovableDays.find(std::to_string(session.groupLecture->id));
        if (found == _immovableDays.end()) continue;
        for (std::size_t i = 0; i < session.candidates.size(); ++i) {
            if (found->second.count(session.candidates[i].day)) _addClause({_not(session.lits[i])});
        }
    }
}

// Implied clauses for a week that is full. When the sessions holding a resource cover, placed,
// exactly as many of its moments as there are moments any of them can run at, each moment holds
// at most one of them (the resource sets above), so each holds exactly one: a clause per moment
// names the candidates that can take it. Likewise, a group lecture with as many sessions as days
// its sessions can use holds one session on each of those days. Neither clause removes a
// placement; they let the search see at once that a moment or a day left empty is a dead end,
// which it otherwise finds only by counting (a school whose groups fill their week had its last
// lesson undecided for minutes). In a best-effort model a session left out releases the clauses
// of what it holds.
void ModelCompiler::_addFullCoverage(const Sessions& sessions) {
    using Resource = std::pair<int, int>;
    std::map<Resource, std::vector<std::size_t>> holders;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const auto& session = sessions[i];
        for (const int id : session.groupIds) holders[{0, id}].push_back(i);
        for (const int id : session.professorIds) holders[{1, id}].push_back(i);
        for (const int id : session.roomIds) holders[{2, id}].push_back(i);
    }
    const auto leftOutLits = [&](const auto& list, std::vector<int>& into) {
        for (const auto index : list) {
            if (sessions[index].notPlacedLit >= 0) into.push_back(sessions[index].notPlacedLit);
        }
    };
    std::vector<int> clause;
    for (const auto& [resource, list] : holders) {
        _pause();
        // The moments of each day: every candidate start of the resource's sessions.
        std::map<int, std::vector<int>> moments;
        for (const auto index : list) {
            for (const auto& candidate : sessions[index].candidates)
                moments[candidate.day].push_back(candidate.startMinute);
        }
        std::size_t momentCount = 0;
        for (auto& [day, starts] : moments) {
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            momentCount += starts.size();
        }
        const auto covered = [&](const CandidateSlot& candidate) {
            const auto& starts = moments[candidate.day];
            return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), candidate.endMinute) -
                                            std::lower_bound(starts.begin(), starts.end(), candidate.startMinute));
        };
        // Each session must cover the same number of moments wherever it stands.
        std::size_t demand = 0;
        bool even = true;
        for (const auto index : list) {
            const auto& candidates = sessions[index].candidates;
            if (candidates.empty()) {
                even = false;
                break;
            }
            const std::size_t each = covered(candidates.front());
            for (const auto& candidate : candidates) even = even && covered(candidate) == each;
            demand += each;
        }
        if (!even || demand != momentCount) continue;
        // Each moment's clause: the candidates running then.
        std::map<std::pair<int, int>, std::vector<int>> takers;
        for (const auto index : list) {
            const auto& session = sessions[index];
            for (std::size_t c = 0; c < session.candidates.size(); ++c) {
                const auto& candidate = session.candidates[c];
                const auto& starts = moments[candidate.day];
                for (auto at = std::lower_bound(starts.begin(), starts.end(), candidate.startMinute);
                     at != starts.end() && *at < candidate.endMinute; ++at)
                    takers[{candidate.day, *at}].push_back(session.lits[c]);
            }
        }
        for (auto& [moment, lits] : takers) {
            clause = std::move(lits);
            leftOutLits(list, clause);
            _addClause(clause);
        }
    }
    // A lecture's sessions on each day it may use (its immovable sessions' days are barred).
    std::map<std::string, std::vector<std::size_t>> byLecture;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const auto& session = sessions[i];
        if (session.diverMain || !session.groupLecture) continue;
        byLecture[std::to_string(session.groupLecture->id)].push_back(i);
    }
    for (const auto& [id, list] : byLecture) {
        _pause();
        if (list.size() < 2) continue;
        const auto barred = _immovableDays.find(id);
        std::map<int, std::vector<int>> onDay;
        for (const auto index : list) {
            const auto& session = sessions[index];
            for (std::size_t c = 0; c < session.candidates.size(); ++c) {
                const int day = session.candidates[c].day;
                if (barred != _immovableDays.end() && barred->second.count(day)) continue;
                onDay[day].push_back(session.lits[c]);
            }
        }
        if (onDay.size() != list.size()) continue;
        for (auto& [day, lits] : onDay) {
            clause = lits;
            leftOutLits(list, clause);
            _addClause(clause);
        }
    }
}

// Within one diversification group, its main lecture of topic T replaces the feeding groups'
// substitute lectures of T for the diversification students, so those may share a time; a
// common lecture (of the group or of a feeder) and a lecture of another topic may not. Sessions
// are tagged as the control matrix fills its cells (common: no topic; otherwise its topic) and
// two different tags never overlap, so a solved model has no diversification violation.
// Immovable sessions take part as constants.
void ModelCompiler::_addDiverMatrix(const Sessions& sessions, const School& school) {
    std::optional<Sessions> fixed;
    for (const auto& course : school.courses()) {
        for (const auto& group : course->studentGroups()) {
            if (!group || !group->isDiversification()) continue;
            if (!fixed) {
                fixed = _fixedAsCompiled([](const FixedSession& session) { return session.groupLecture != nullptr; });
            }
            std::set<int> ids{static_cast<int>(group->id)};
            for (const auto id : group->feederGroupIds) ids.insert(static_cast<int>(id));
            std::vector<DiverUse> taken;
            const auto consider = [&](const CompiledSession& session, bool movable) {
                if (!shareAny(session.groupIds, ids)) return;
                const auto courseLecture = courseLectureOf(session.groupLecture);
                if (!courseLecture || courseLecture->id < 0) return;
                if (courseLecture->diverRole == DiverRole::common) {
                    taken.push_back({&session, std::nullopt, movable});
                } else if (courseLecture->diverTopicId) {
                    taken.push_back({&session, courseLecture->diverTopicId, movable});
                }
            };
            for (const auto& session : sessions) consider(session, true);
            for (const auto& session : *fixed) consider(session, false);
            _addDiverMoments(taken);
        }
    }
}

// Per day, every candidate start of the taken sessions is a moment, and the candidates running
// at it overlap each other: of the tags running there, at most one may be chosen (each tag stands
// for one literal implied by its candidates). A candidate running beside an immovable session of
// another tag is never chosen; two immovable sessions are left as they stand. These forbid
// exactly the overlapping pairs of different tags, with constraints linear in the candidates
// instead of one per pair (on the demo school 54,000 of its 72,000 constraints were those pairs).
void ModelCompiler::_addDiverMoments(const std::vector<DiverUse>& taken) {
    struct Use {
        int start;
        int end;
        int lit;
        std::optional<std::int64_t> tag;
        bool movable;
    };
    std::map<int, std::vector<Use>> byDay;
    std::set<std::optional<std::int64_t>> tags;
    for (const auto& use : taken) {
        tags.insert(use.tag);
        const auto& session = *use.session;
        for (std::size_t c = 0; c < session.candidates.size() && c < session.lits.size(); ++c) {
            const auto& candidate = session.candidates[c];
            byDay[candidate.day].push_back(
                {candidate.startMinute, candidate.endMinute, session.lits[c], use.tag, use.movable});
        }
    }
    // One tag alone never conflicts with itself.
    if (tags.size() < 2) return;
    std::map<std::optional<std::int64_t>, std::vector<int>> running;
    std::set<std::optional<std::int64_t>> fixedTags;
    std::vector<int> chosen;
    for (auto& [day, uses] : byDay) {
        _pause();
        std::stable_sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.start < b.start; });
        std::optional<int> previousMoment;
        for (const auto& at : uses) {
            if (previousMoment && *previousMoment == at.start) continue;
            previousMoment = at.start;
            running.clear();
            fixedTags.clear();
            for (const auto& other : uses) {
                if (other.start > at.start) break;
                if (other.end <= at.start) continue;
                if (other.movable) {
                    running[other.tag].push_back(other.lit);
                } else {
                    fixedTags.insert(other.tag);
                }
            }
            chosen.clear();
            for (const auto& [tag, lits] : running) {
                const bool blocked = std::any_of(
                    fixedTags.begin(), fixedTags.end(),
                    [&tag](const std::optional<std::int64_t>& other) { return diverTagsConflict(tag, other); });
                if (blocked) {
                    for (const int lit : lits) _addClause({_not(lit)});
                    continue;
                }
                if (lits.size() == 1) {
                    chosen.push_back(lits.front());
                    continue;
                }
                const int used = _newBoolVar("dv_d" + std::to_string(day) + "_m" + std::to_string(at.start) + "_t" +
                                             (tag ? std::to_string(*tag) : std::string("c")));
                for (const int lit : lits) _addClause({_not(lit), used});
                chosen.push_back(used);
            }
            if (chosen.size() >= 2) _addAtMostOne(chosen);
        }
    }
}

std::optional<int> ModelCompiler::_dayUsedVar(const std::vector<const CompiledSession*>& sessions, int day,
                                              const std::string& tag) {
    std::vector<int> lits;
    for (const auto* session : sessions) {
        for (std::size_t i = 0; i < session->candidates.size(); ++i) {
            if (session->candidates[i].day == day) lits.push_back(session->lits[i]);
        }
    }
    if (lits.empty()) return std::nullopt;
    return _orOf("asd_" + tag + "_d" + std::to_string(day), lits);
}

void ModelCompiler::_addAlwaysSameDay(const std::vector<const CompiledSession*>& first,
                                      const std::vector<const CompiledSession*>& second) {
    std::vector<int> days;
    for (const auto* side : {&first, &second}) {
        for (const auto* session : *side) {
            for (const auto& candidate : session->candidates) {
                if (std::find(days.begin(), days.end(), candidate.day) == days.end()) days.push_back(candidate.day);
            }
        }
    }
    const auto hasDay = [](const std::vector<const CompiledSession*>& side, int day) {
        return std::any_of(side.begin(), side.end(), [day](const CompiledSession* s) {
            return std::any_of(s->candidates.begin(), s->candidates.end(),
                               [day](const CandidateSlot& c) { return c.day == day; });
        });
    };
    std::vector<int> both;
    for (const int day : days) {
        // A day only one side can use builds nothing, not even that side's indicator.
        if (!hasDay(first, day) || !hasDay(second, day)) continue;
        const auto a = _dayUsedVar(first, day, "a");
        const auto b = _dayUsedVar(second, day, "b");
        if (!a || !b) continue;
        if (_isTrue(*a) && _isTrue(*b)) return;  // immovable sessions of both sides already share the day
        const int e = _newBoolVar("asd_both_d" + std::to_string(day));
        _addClause({_not(e), *a});
        _addClause({_not(e), *b});
        both.push_back(e);
    }
    if (!both.empty()) _addClause(both);
}

void ModelCompiler::_addRelations(const Sessions& sessions, const School& school) {
    const auto relations = school.lectureRelations();
    if (relations.empty()) return;
    // Immovable sessions of related lectures are constants the movable ones must respect.
    std::set<std::string> related;
    for (const auto& relation : relations) {
        if (!relation || !relation->enabled) continue;
        if (relation->lecture1ID) related.insert(*relation->lecture1ID);
        if (relation->lecture2ID) related.insert(*relation->lecture2ID);
    }
    const Sessions fixed = _fixedAsCompiled([&related](const FixedSession& session) {
        return session.groupLecture != nullptr && related.count(session.courseLectureId) != 0;
    });
    std::map<std::string, std::vector<const CompiledSession*>> byCourseLecture;
    for (const auto& session : sessions) byCourseLecture[session.courseLectureId].push_back(&session);
    for (const auto& session : fixed) byCourseLecture[session.courseLectureId].push_back(&session);
    const auto sideOf = [&](const std::optional<std::string>& id) {
        const auto found = byCourseLecture.find(id.value_or(""));
        return found == byCourseLecture.end() ? std::vector<const CompiledSession*>{} : found->second;
    };
    const auto movableIn = [this](const std::vector<const CompiledSession*>& side) {
        return std::any_of(side.begin(), side.end(), [this](const CompiledSession* s) {
            return s->lits.size() != 1 || !_isTrue(s->lits.front());
        });
    };
    for (const auto& relation : relations) {
        if (!relation || !relation->enabled) continue;
        const auto first = sideOf(relation->lecture1ID);
        const auto second = sideOf(relation->lecture2ID);
        if (first.empty() || second.empty()) continue;
        if (!movableIn(first) && !movableIn(second)) continue;
        const std::string type = relation->getRelationType();
        if (type == "AlwaysSameDay") {
            _addAlwaysSameDay(first, second);
            continue;
        }
        for (const auto* a : first) {
            for (const auto* b : second) {
                for (std::size_t i = 0; i < a->candidates.size(); ++i) {
                    for (std::size_t j = 0; j < b->candidates.size(); ++j) {
                        if (_isTrue(a->lits[i]) && _isTrue(b->lits[j])) continue;
                        const auto& x = a->candidates[i];
                        const auto& y = b->candidates[j];
                        bool forbid = false;
                        if (type == "NeverSameDay")
                            forbid = x.day == y.day;
                        else if (type == "NeverBefore")
                            forbid = orderKey(x) < orderKey(y);
                        else if (type == "NeverAfter")
                            forbid = orderKey(x) > orderKey(y);
                        else if (type == "AlwaysBefore")
                            forbid = orderKey(x) >= orderKey(y);
                        else if (type == "AlwaysAfter")
                            forbid = orderKey(x) <= orderKey(y);
                        if (forbid) _forbidPair(a->lits[i], b->lits[j]);
                    }
                }
            }
        }
    }
}

void ModelCompiler::_addWishTermsAndHints(const Sessions& sessions, const School& school) {
    const auto collections = school.timeCollections();
    const auto first = collections.empty() ? nullptr : collections.front();
    // The candidate each session is hinted at, or none.
    std::vector<std::optional<std::size_t>> chosen(sessions.size());
    // The candidate of a session's present position, for one a handed placement leaves out.
    std::vector<std::optional<std::size_t>> preferred(sessions.size());
    const auto candidateAt = [](const CompiledSession& session, int day,
                                int startMinute) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < session.candidates.size(); ++i) {
            if (session.candidates[i].day == day && session.candidates[i].startMinute == startMinute) return i;
        }
        return std::nullopt;
    };
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        _pause();
        const auto& session = sessions[s];
        const auto& document = session.adapter->v1Session();
        auto collection = document ? collectionOf(*document) : nullptr;
        if (!collection) collection = first;
        if (!collection) continue;
        for (std::size_t i = 0; i < session.candidates.size(); ++i) {
            int weight = 0;
            try {
                if (session.groupLecture) {
                    const auto wisher = session.groupLecture->getWisher();
                    if (wisher && worstWish(*wisher, *collection, session.candidates[i]) == 1) ++weight;
                }
            } catch (const std::exception&) {
            }
            try {
                if (const auto meeting = document ? meetingOf(*document) : nullptr) {
                    const auto wisher = meeting->getWisher();
                    if (wisher && worstWish(*wisher, *collection, session.candidates[i]) == 1) ++weight;
                }
            } catch (const std::exception&) {
            }
            if (weight > 0) _addTerm(session.lits[i], weight);
        }
        const auto& present = session.adapter->preferredSlot();
        if (_hint && _hint->contains(session.key)) {
            if (const auto slot = _hint->slotOf(session.key))
                chosen[s] = candidateAt(session, slot->dayOfWeek(), slot->startMinute());
        } else if (present && _hint) {
            // Where it stands now may be taken by the handed placement: the completion decides.
            preferred[s] = candidateAt(session, present->dayOfWeek(), present->startMinute());
        } else if (present) {
            chosen[s] = candidateAt(session, present->dayOfWeek(), present->startMinute());
        }
    }
    if (_hint) _completeHint(sessions, chosen, preferred);

    std::vector<int> hinted;
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const auto& session = sessions[s];
        if (chosen[s]) {
            hinted.push_back(session.lits[*chosen[s]]);
            if (session.notPlacedLit >= 0) hinted.push_back(_not(session.notPlacedLit));
        } else if (_hint && session.notPlacedLit >= 0) {
            hinted.push_back(session.notPlacedLit);
        }
    }
    if (hinted.empty()) return;
    auto* hint = _proto->mutable_solution_hint();
    for (const int lit : hinted) {
        // A hint names variables; a negative literal hints its variable false.
        hint->add_vars(lit >= 0 ? lit : _not(lit));
        hint->add_values(lit >= 0 ? 1 : 0);
    }
}

// The heuristic places lecture sessions only: a movable meeting (or a session its placement left
// out) gets its present position, else the first candidate, whose groups, teachers and rooms the
// hinted sessions leave free, on a day its group lecture's other sessions leave free,
// so a strict solve starts from a complete placement. One that finds none stays unhinted (best
// effort hints it not placed): a hint that breaks the model makes the search drop hinted values,
// and with them sessions the handed placement had placed.
void ModelCompiler::_completeHint(const Sessions& sessions, std::vector<std::optional<std::size_t>>& chosen,
                                  const std::vector<std::optional<std::size_t>>& preferred) const {
    std::map<std::pair<int, int>, std::vector<CandidateSlot>> taken;
    const auto forEachResource = [](const CompiledSession& session, const auto& visit) {
        for (const int id : session.groupIds) visit(std::pair<int, int>{0, id});
        for (const int id : session.professorIds) visit(std::pair<int, int>{1, id});
        for (const int id : session.roomIds) visit(std::pair<int, int>{2, id});
    };
    // Days a group lecture's sessions hold: its immovable ones and those hinted so far.
    std::map<std::string, std::set<int>> lectureDays = _immovableDays;
    const auto spreadLecture = [](const CompiledSession& session) -> std::optional<std::string> {
        if (session.diverMain || !session.groupLecture) return std::nullopt;
        return std::to_string(session.groupLecture->id);
    };
    const auto take = [&](const CompiledSession& session, const CandidateSlot& slot) {
        forEachResource(session, [&](const std::pair<int, int>& key) { taken[key].push_back(slot); });
        if (const auto lecture = spreadLecture(session)) lectureDays[*lecture].insert(slot.day);
    };
    const auto isFree = [&](const CompiledSession& session, const CandidateSlot& slot) {
        if (const auto lecture = spreadLecture(session)) {
            const auto found = lectureDays.find(*lecture);
            if (found != lectureDays.end() && found->second.count(slot.day) != 0) return false;
        }
        bool open = true;
        forEachResource(session, [&](const std::pair<int, int>& key) {
            const auto found = taken.find(key);
            if (found == taken.end()) return;
            for (const auto& other : found->second) open = open && !overlaps(slot, other);
        });
        return open;
    };
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        if (chosen[s]) take(sessions[s], sessions[s].candidates[*chosen[s]]);
    }
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        if (chosen[s]) continue;
        const auto& session = sessions[s];
        if (preferred[s] && isFree(session, session.candidates[*preferred[s]])) {
            chosen[s] = preferred[s];
            take(session, session.candidates[*preferred[s]]);
            continue;
        }
        for (std::size_t i = 0; i < session.candidates.size(); ++i) {
            if (!isFree(session, session.candidates[i])) continue;
            chosen[s] = i;
            take(session, session.candidates[i]);
            break;
        }
    }
}

}  // namespace morvalen
