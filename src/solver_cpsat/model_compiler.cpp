/*
 * Turns a school into a CP-SAT model in which each movable session has one Boolean per slot it may
 * take and must take exactly one, or its not-placed variable in a best-effort compile. compile
 * gathers the movable sessions, then files the spans that immovable ones hold per group, teacher
 * and room, and cuts the candidate slots against those spans and against impossible wishes. The
 * constraint steps add to one shared message and its size counts, which feed the memory budget.
 * The neighbourhood and unplaceable-session queries reuse the collecting code without building a
 * model.
 */
#include "solver_cpsat/model_compiler.h"

#include <algorithm>
#include <limits>
#include <span>
#include <unordered_set>
#include <utility>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/booked_rooms.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/model_compiler_internal.h"
#include "solver_v2/core/solver_session.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {

using operations_research::sat::CpModelProto;

namespace cpsat {

std::optional<int> nonNegativeId(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return nonNegativeId(std::string_view(*text));
}

// Accepts 0 to 2147483647, so the cast to int cannot overflow: "12" gives 12, while "-1" and
// "2147483648" give no id.
std::optional<int> nonNegativeId(std::string_view text) {
    const auto value = text::parseDecimal(text);
    if (!value || *value < 0 || *value > INT32_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

// Says nothing about a place on the grid. A fixed or locked session that is not scheduled is
// immovable as well, so it is neither collected for placement nor filed as occupancy.
bool isImmovable(const Session& session) {
    return session.status == SessionStatus::fixed || session.status == SessionStatus::locked;
}

// Null stands for a session without a collection and for one that fails to name it; the callers
// then fall back on a collection of the school.
std::shared_ptr<TimeCollection> collectionOf(const Session& session) {
    try {
        return session.getTimeCollection();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The highest wish value from 0 to 2 on the slots that the span touches. The span may come from
// another grid than the wisher's, so slots are matched by their minutes and not by their index.
int worstWish(const Wisher& wisher, const TimeCollection& collection, const CandidateSlot& span) {
    int worst = 0;
    try {
        const int slots = collection.getNumSlots(span.day);
        for (int i = 0; i < slots; ++i) {
            const auto& interval = collection.intervalAt(span.day, i);
            const auto start = interval->getStartMinutes();
            // Both ranges exclude their end: a slot from 480 to 540 does not touch a span that
            // starts at 540.
            if (!(start < span.endMinute && span.startMinute < start + interval->getDurationMinutes())) continue;
            const auto wish = wisher.getWish(span.day, i);
            // A wish value above 2 is passed over, not lowered to 2.
            if (wish > worst && wish <= 2) worst = static_cast<int>(wish);
        }
    } catch (const std::exception&) {
    }
    return worst;
}

std::shared_ptr<Meeting> meetingOf(const Session& session) {
    return knownCast<Meeting>(session.getParentLecture());
}

std::shared_ptr<CourseLecture> courseLectureOf(const std::shared_ptr<GroupLecture>& groupLecture) {
    if (!groupLecture) return nullptr;
    try {
        return groupLecture->courseLecture();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Days come in the order in which a candidate first names them, not sorted, so the result follows
// the order of the sessions. Without a `keep` test all candidates count. Literals and candidates
// are read by the same index, so the two lists must match in length.
std::vector<std::pair<int, std::vector<int>>> literalsByDay(const std::vector<const CompiledSession*>& sessions,
                                                            const std::function<bool(const CandidateSlot&)>& keep) {
    std::vector<std::pair<int, std::vector<int>>> byDay;
    for (const auto* session : sessions) {
        for (std::size_t c = 0; c < session->candidates.size(); ++c) {
            if (keep && !keep(session->candidates[c])) continue;
            const int day = session->candidates[c].day;
            auto found = std::find_if(byDay.begin(), byDay.end(), [day](const auto& e) { return e.first == day; });
            if (found == byDay.end()) {
                byDay.push_back({day, {}});
                found = byDay.end() - 1;
            }
            found->second.push_back(session->lits[c]);
        }
    }
    return byDay;
}

// The span of `length` slots from this one on, or nothing unless they are all lective and join
// without a gap. With slots 480–540, 540–600 and 615–675, length 2 from the first gives 480 to
// 600; length 3 gives nothing, because the third starts at 615 and not at 600.
std::optional<CandidateSlot> spanAt(const TimeCollection& collection, int day, int slot, int length) {
    if (collection.getSlotType(day, slot) != slotTypeLective) return std::nullopt;
    const auto& first = collection.intervalAt(day, slot);
    const auto start = first->getStartMinutes();
    auto end = start + first->getDurationMinutes();
    const int slots = collection.getNumSlots(day);
    int taken = 1;
    for (int next = slot + 1; taken < length; ++next, ++taken) {
        if (next >= slots || collection.getSlotType(day, next) != slotTypeLective) break;
        const auto& interval = collection.intervalAt(day, next);
        if (interval->getStartMinutes() != end) break;
        end += interval->getDurationMinutes();
    }
    if (taken < length) return std::nullopt;
    return CandidateSlot{day, slot, static_cast<int>(start), static_cast<int>(end)};
}

// The days on which each lective group lecture has a fixed or locked session, keyed by the
// lecture's id as text. A lecture that fails keeps the days read before the failure, and the walk
// goes on with the next one.
std::map<std::string, std::set<int>> immovableDaysByGroupLecture(const School& school) {
    std::map<std::string, std::set<int>> days;
    for (const auto& course : school.courses()) {
        for (const auto& group : course->studentGroups()) {
            for (const auto& groupLecture : group->getLectures()) {
                try {
                    if (!groupLecture->isLective()) continue;
                    for (const auto& session : groupLecture->getSessions()) {
                        if (isImmovable(*session) && session->day >= 0) {
                            days[std::to_string(groupLecture->id)].insert(static_cast<int>(session->day));
                        }
                    }
                } catch (const std::exception&) {
                }
            }
        }
    }
    return days;
}

}  // namespace cpsat

using namespace cpsat;

namespace {

// Sorts the ids and drops the repeats.
void sortIdsInPlace(std::vector<int>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// One held id is enough for a conflict; an empty id list conflicts with nothing.
bool hitsOccupancy(const CandidateSlot& span, const std::vector<int>& ids, const ModelCompiler::HeldSpans& held) {
    for (const int id : ids) {
        if (held.overlapsAny(id, span)) return true;
    }
    return false;
}

bool isLectiveSafe(const GroupLecture& groupLecture) {
    return groupLecture.isLective();
}

// The sessions of a lective group lecture; none for another lecture or one that cannot list them.
// Read in place while the school's look-up scope is open (as during a validation walk), else
// copied into `copy`.
const std::vector<std::shared_ptr<Session>>& lectiveSessionsOf(const School& school, GroupLecture& groupLecture,
                                                               std::vector<std::shared_ptr<Session>>& copy) {
    // The returned list can be `copy` itself, so a caller must be done with it before it passes
    // the same list in again for the next lecture.
    copy.clear();
    if (!isLectiveSafe(groupLecture)) return copy;
    try {
        if (auto* lookups = SchoolLookups::of(school)) return lookups->sessionsOf(groupLecture);
        copy = groupLecture.getSessions();
    } catch (const std::exception&) {
        copy.clear();
    }
    return copy;
}

// What a group lecture lists for every one of its sessions, appended: its teachers' ids and the
// room ids it and its course lecture book.
void appendListedIds(const GroupLecture& groupLecture, std::vector<int>& professors, std::vector<int>& rooms) {
    // Neither clears the lists nor drops repeats. The look for unplaceable sessions pools the ids
    // of many lectures in the same two lists, and the readers sort the ids they take out.
    try {
        for (const auto& text : groupLecture.professorIdTexts()) {
            if (const auto id = nonNegativeId(std::string_view(text))) professors.push_back(*id);
        }
    } catch (const std::exception&) {
        // What was read stands; the lecture adds no more teachers.
    }
    // The rooms booked_rooms::appendListed lists, read as numbers in place: ids that are no plain
    // number of 0 or more name no room of a school (and every such number is a booked id).
    try {
        for (const auto& text : groupLecture.roomIDs()) {
            if (const auto id = nonNegativeId(std::string_view(text))) rooms.push_back(*id);
        }
        if (const auto course = groupLecture.courseLecture()) {
            for (const auto& text : course->roomIDs()) {
                if (const auto id = nonNegativeId(std::string_view(text))) rooms.push_back(*id);
            }
        }
    } catch (const std::exception&) {
        // What was read stands, as in the list of booked rooms.
    }
}

// Whether the session holds its resources as an immovable one: fixed or locked, and on the grid.
bool isFiled(const std::shared_ptr<Session>& session) {
    return session && session->isScheduled() && isImmovable(*session);
}

// Empties a per-call memo when the call starts and when it ends, also by an exception.
template <typename Memo>
struct MemoForOneCall {
    // The memo is keyed by the address of a lecture, which another lecture could have by the next
    // call, and a lecture's ids may have changed in between. Old entries must therefore not
    // survive into a new call.
    explicit MemoForOneCall(Memo& kept) : memo(kept) { memo.clear(); }
    ~MemoForOneCall() { memo.clear(); }
    MemoForOneCall(const MemoForOneCall&) = delete;
    MemoForOneCall& operator=(const MemoForOneCall&) = delete;
    Memo& memo;
};

}  // namespace

// A session without a group lecture, such as a meeting's, and one whose course lecture cannot be
// read both count as not main.
bool isDiverMainSession(const solver::V1SessionAdapter& adapter) {
    try {
        const auto courseLecture = courseLectureOf(adapter.groupLectureOrNull());
        return courseLecture && courseLecture->diverRole == DiverRole::main;
    } catch (const std::exception&) {
        return false;
    }
}

ModelCompiler::ModelCompiler(bool bestEffort) : _bestEffort(bestEffort) {}

ModelCompiler::~ModelCompiler() = default;

// ---- vocabulary

int ModelCompiler::_newBoolVar(const std::string& name) {
    return _newIntVar(name, 0, 1);
}

// The variable's index is the number of variables before it is added, and constraints refer to it
// by that index. The domain is a list of inclusive bounds in pairs; here it is the single range
// from lo to hi.
int ModelCompiler::_newIntVar(const std::string& name, std::int64_t lo, std::int64_t hi) {
    const int index = _proto->variables_size();
    auto* variable = _proto->add_variables();
    variable->set_name(name);
    variable->add_domain(lo);
    variable->add_domain(hi);
    return index;
}

// Measured on real schools: the process peaked at about 570 bytes per compiled constraint of two
// literals (the model, its bytes, the library's parsed copy and its clauses). Seven times the
// model's own size is that figure.
std::uint64_t ModelCompiler::estimatedBytes() const {
    if (!_proto) return 0;
    const auto variables = static_cast<std::uint64_t>(_proto->variables_size());
    // A clause of two literals counts 7 × (64 + 2 × 8) = 560 bytes, close to the measured figure.
    // A variable adds 7 × 48 = 336 bytes.
    return 7 * (64 * _constraintCount + 8 * _termCount + 48 * variables);
}

namespace {

// "3.2 GB", "350 MB", "12 KB".
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kb = 1024;
    constexpr std::uint64_t mb = kb * 1024;
    constexpr std::uint64_t gb = mb * 1024;
    if (bytes >= gb) {
        // Whole tenths, cut and not rounded, so 3.29 GB reads as "3.2 GB".
        const auto tenths = bytes * 10 / gb;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    }
    if (bytes >= mb) return std::to_string(bytes / mb) + " MB";
    return std::to_string(bytes / kb) + " KB";
}

}  // namespace

void ModelCompiler::_checkBudget() const {
    // A budget of 0 means no limit, and a need that just equals the budget still passes.
    if (_memoryBudget == 0) return;
    const auto need = estimatedBytes();
    if (need <= _memoryBudget) return;
    throw ModelTooLargeError("The school's CP-SAT model is too large: it would need more than " + sizeText(need) +
                             ", over the memory budget of " + sizeText(_memoryBudget));
}

// To be called after a constraint is added, with the number of its entries. This is also where
// long building steps give way: each 256th constraint offers a pause and each 16384th checks the
// memory budget. Both calls can throw, which ends the compile.
void ModelCompiler::_count(std::size_t terms) {
    ++_constraintCount;
    _termCount += terms;
    if ((_constraintCount & 0xFF) == 0) _pause();
    if ((_constraintCount & 0x3FFF) == 0) _checkBudget();
}

// The place in a walk over the school's lectures, kept where _pause can reach it. `list` points
// either at the school's own list or at `kept`, and the walk goes by index, so the list can be
// exchanged between two lectures.
struct ModelCompiler::LectureWalk {
    // Copying the school's list took hold of every lecture and let go of it afterwards, each a
    // line of memory the walk reads again later.
    const std::vector<std::shared_ptr<GroupLecture>>* list = nullptr;
    // Holds the lectures when there is no list to read in place, or the unread rest once keepApart
    // has run.
    std::vector<std::shared_ptr<GroupLecture>> kept;
    // The next lecture's place in *list.
    std::size_t next = 0;

    // Before the compiler gives way: the window may change the school's list meanwhile, so the
    // walk goes on over a copy of what it has not read yet.
    void keepApart() {
        if (list == &kept) return;
        // `next` still names an unread lecture here, since the walk pauses before it reads one.
        // With 10 lectures and `next` at 4, the copy holds lectures 4 to 9 and the walk goes on at
        // 0.
        kept.assign(list->begin() + static_cast<std::ptrdiff_t>(next), list->end());
        list = &kept;
        next = 0;
    }
};

// Cancelling is checked at each call, while the hook runs at most once per _pauseEvery. Callers
// can therefore call this as often as they like, but must be ready for OperationCancelled.
void ModelCompiler::_pause() {
    if (_stop && _stop()) throw OperationCancelled();
    if (_yield.doesNothing()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - _lastPause < _pauseEvery) return;
    // This may replace the list being walked, so a reference into that list must not be kept
    // across a pause.
    if (_lectureWalk) _lectureWalk->keepApart();
    _yield();
    // Read again after the hook, so that the time the hook took does not count towards the
    // compiler's next turn.
    _lastPause = std::chrono::steady_clock::now();
}

// Literals that are constantly false are dropped, as they cannot take the one place. Constantly
// true ones stay, because they force the others to 0.
void ModelCompiler::_addAtMostOne(const std::vector<int>& lits) {
    std::vector<int> kept;
    int trues = 0;
    for (const int lit : lits) {
        if (_isFalse(lit)) continue;
        if (_isTrue(lit)) ++trues;
        kept.push_back(lit);
    }
    // With one literal left or none, the rule cannot be broken.
    if (kept.size() < 2) return;
    // For two literals the rule is the clause "not a or not b". If a is constantly true,
    // _addClause shortens it to "not b".
    if (kept.size() == 2) {
        _addClause({_not(kept[0]), _not(kept[1])});
        return;
    }
    (void)trues;  // two constants true make the model infeasible, as the pairwise clauses would
    auto* amo = _proto->add_constraints()->mutable_at_most_one();
    for (const int lit : kept) amo->add_literals(lit);
    _count(kept.size());
}

// The variable that stands for placements already decided. It is made on first use, and compile
// sets _true back to -1 because an index is valid for one message alone.
int ModelCompiler::_trueLit() {
    if (_true < 0) {
        _true = _newBoolVar("fixed_true");
        // Added directly, because _addClause would take this literal for a constant, find the
        // clause satisfied and leave it out, and nothing would then force the variable to 1.
        _proto->add_constraints()->mutable_bool_or()->add_literals(_true);
    }
    return _true;
}

void ModelCompiler::_addClause(const std::vector<int>& lits) {
    std::vector<int> kept;
    for (const int lit : lits) {
        if (_isTrue(lit)) return;  // satisfied by an immovable session's placement
        // A false literal cannot satisfy the clause. If none are left, the empty clause is still
        // added below and makes the model infeasible, as the rule demands.
        if (!_isFalse(lit)) kept.push_back(lit);
    }
    auto* clause = _proto->add_constraints()->mutable_bool_or();
    for (const int lit : kept) clause->add_literals(lit);
    _count(kept.size());
}

// Returns a literal that is true exactly when one of `lits` is. For a and b it adds "not a or v",
// "not b or v" and "not v or a or b". A constantly true input is returned as it is, without a new
// variable; an empty list leaves "not v", so the result is false.
int ModelCompiler::_orOf(const std::string& name, const std::vector<int>& lits) {
    for (const int lit : lits) {
        if (_isTrue(lit)) return lit;
    }
    const int v = _newBoolVar(name);
    for (const int lit : lits) _addClause({_not(lit), v});
    std::vector<int> clause{_not(v)};
    clause.insert(clause.end(), lits.begin(), lits.end());
    _addClause(clause);
    return v;
}

// A plain count: a weighted sum in which each coefficient is 1.
void ModelCompiler::_addLinear(const std::vector<int>& vars, std::int64_t lo, std::int64_t hi,
                               std::optional<int> onlyIf) {
    _addWeightedLinear(vars, std::vector<std::int64_t>(vars.size(), 1), lo, hi, onlyIf);
}

// Requires lo <= sum <= hi, in force only while `onlyIf` is true when one is given. Coefficients
// are matched to variables by index, so both lists must have the same length.
void ModelCompiler::_addWeightedLinear(const std::vector<int>& vars, const std::vector<std::int64_t>& coeffs,
                                       std::int64_t lo, std::int64_t hi, std::optional<int> onlyIf) {
    if (vars.empty()) return;
    bool enforced = onlyIf.has_value();
    const int enforcement = onlyIf.value_or(0);
    // A condition that is constantly false means the limit does not apply. One that is constantly
    // true means it does in any case, so the constraint is added without a condition.
    if (enforced && _isFalse(enforcement)) return;
    if (enforced && _isTrue(enforcement)) enforced = false;
    // Immovable sessions are constants: their share moves into the bounds. When they alone already
    // exceed an upper limit, the movable sessions may add nothing more, but the model stays
    // solvable; only a limit that is impossible in itself makes it infeasible.
    std::vector<int> kept;
    std::vector<std::int64_t> keptCoeffs;
    std::int64_t constant = 0;
    bool allPositive = true;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        if (_isTrue(vars[i])) {
            constant += coeffs[i];
        } else {
            kept.push_back(vars[i]);
            keptCoeffs.push_back(coeffs[i]);
            allPositive = allPositive && coeffs[i] > 0;
        }
    }
    // Only constants are left: no decision can change the sum, so nothing is added, even where the
    // immovable sessions alone are outside the bounds.
    if (kept.empty()) return;
    std::int64_t keptLo = lo - constant;
    std::int64_t keptHi = hi - constant;
    // At most 2 with three immovable sessions gives 2 - 3 = -1, which is raised to 0: the movable
    // ones must stay out, but the model can be solved. With a coefficient below zero the sum could
    // fall under 0, so the bounds are then left alone.
    if (constant != 0 && allPositive && lo <= hi) {
        keptLo = std::max<std::int64_t>(keptLo, 0);
        keptHi = std::max<std::int64_t>(keptHi, 0);
    }
    if (keptLo > keptHi) {
        // An empty range is not a valid domain; a single value no sum of these literals can reach
        // is, and it makes the constraint unsatisfiable.
        std::int64_t reach = 0;
        // With coefficients 1, 1 and 2 the sum stays within 4, so the domain becomes the single
        // value 5. Under a condition, this forces only the condition to be false.
        for (const auto c : keptCoeffs) reach += c > 0 ? c : -c;
        keptLo = keptHi = reach + 1;
    }
    auto* constraint = _proto->add_constraints();
    if (enforced) constraint->add_enforcement_literal(enforcement);
    auto* linear = constraint->mutable_linear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        linear->add_vars(kept[i]);
        linear->add_coeffs(keptCoeffs[i]);
    }
    linear->add_domain(keptLo);
    linear->add_domain(keptHi);
    // Two entries per term, the variable and its coefficient.
    _count(kept.size() * 2);
}

// Presents immovable sessions as compiled ones with a single candidate and the constant true
// literal, so that a constraint can take them together with the movable sessions. They carry no
// adapter, so the caller must not reach through it. Usable only after _collectOccupancy has filled
// _fixed and before compile clears it.
ModelCompiler::Sessions ModelCompiler::_fixedAsCompiled(const std::function<bool(const FixedSession&)>& test) {
    Sessions result;
    for (const auto& fixed : _fixed) {
        if (!test(fixed)) continue;
        CompiledSession session;
        session.key = fixed.key;
        session.groupLecture = fixed.groupLecture;
        session.courseLectureId = fixed.courseLectureId;
        session.candidates = {fixed.span};
        session.lits = {_trueLit()};
        session.groupIds = fixed.groupIds;
        session.professorIds = fixed.professorIds;
        session.roomIds = fixed.roomIds;
        session.length = std::max(1, static_cast<int>(fixed.session->length()));
        result.push_back(std::move(session));
    }
    return result;
}

// ---- collection

std::vector<ModelCompiler::CollectedSession> ModelCompiler::_collectSessions(const School& school, bool pausing) {
    // Gathers each movable session once, in school order, with the lectures' sessions before the
    // meetings'. A session that several group lectures list keeps the adapter of the first, but
    // remembers all of them, because their teachers and rooms count for it too. `position` leads
    // from the session's id to its place in the list.
    std::vector<CollectedSession> collected;
    std::unordered_map<std::string, std::size_t> position;
    std::vector<std::shared_ptr<Session>> copy;
    for (const auto& groupLecture : school.getGroupLectures()) {
        // A large school's sessions take longer than a frame to gather.
        if (pausing) _pause();
        for (const auto& session : lectiveSessionsOf(school, *groupLecture, copy)) {
            try {
                if (!session || isImmovable(*session)) continue;
                const std::string key = std::to_string(session->id);
                const auto found = position.find(key);
                if (found != position.end()) {
                    collected[found->second].groupLectures.push_back(groupLecture);
                    continue;
                }
                auto adapter = std::make_shared<solver::V1SessionAdapter>(groupLecture, session);
                position.emplace(key, collected.size());
                collected.push_back({std::move(adapter), key, {groupLecture}});
            } catch (const std::exception&) {
            }
        }
    }
    for (const auto& meeting : school.meetings()) {
        for (const auto& session : meeting->getSessions()) {
            try {
                if (!session || isImmovable(*session)) continue;
                const std::string key = std::to_string(session->id);
                // A session already reached through a lecture keeps that entry, and the meeting
                // adds nothing to it.
                if (position.count(key)) continue;
                auto adapter = std::make_shared<solver::V1SessionAdapter>(nullptr, session);
                position.emplace(key, collected.size());
                collected.push_back({std::move(adapter), key, {}});
            } catch (const std::exception&) {
            }
        }
    }
    return collected;
}

// What filing the immovable sessions keeps from one session to the next.
struct ModelCompiler::OccupancyFiling {
    Occupancy occupancy;
    // The ids of the immovable sessions filed so far. A compile keeps each one's model entry once,
    // so it asks at every session; a look for unplaceable sessions only asks for the meetings'
    // sessions, after the lectures', and sorts the lectures' ids once instead.
    std::unordered_set<std::int64_t> fixedIds;
    std::vector<std::int64_t> lectureFixedIds;
    // Each session's ids are read into the same lists, one session after another.
    IdList groups;
    IdList professors;
    IdList rooms;
    // Used for a session that cannot name a time collection of its own.
    std::shared_ptr<TimeCollection> mainCollection;
    // The one lecture of the sessions being filed, in a list kept from one lecture to the next.
    std::vector<std::shared_ptr<GroupLecture>> lectures = std::vector<std::shared_ptr<GroupLecture>>(1);
    // Refilled by _readOf for each session; its spans look into the memo of listed ids.
    std::vector<ListedSpan> listed;
};

// Puts together what the id and candidate methods need to know of a session, with the ids its
// group lectures list. The result can refer to `listed`, so that list must stay unchanged while
// the result is in use.
ModelCompiler::SessionRead ModelCompiler::_readOf(const std::shared_ptr<Session>& session,
                                                  const std::shared_ptr<GroupLecture>& lecture,
                                                  const std::vector<std::shared_ptr<GroupLecture>>& groupLectures,
                                                  std::vector<ListedSpan>& listed) const {
    // The memo's entries stay where they are, so the spans stay valid while it lives.
    listed.clear();
    for (const auto& groupLecture : groupLectures) {
        if (!groupLecture) continue;
        const auto& ids = _listedIdsOf(*groupLecture);
        listed.push_back({ids.professors, ids.rooms});
    }
    std::span<const int> roomsWhenNoneListed;
    // Without a list of lectures, the session's own lecture still lends its rooms. They are passed
    // apart from `listed`, so that its teachers do not come in with them.
    if (groupLectures.empty() && lecture) roomsWhenNoneListed = _listedIdsOf(*lecture).rooms;
    return _sessionRead(session, lecture, listed, roomsWhenNoneListed);
}

ModelCompiler::SessionRead ModelCompiler::_sessionRead(const std::shared_ptr<Session>& session,
                                                       const std::shared_ptr<GroupLecture>& lecture,
                                                       std::span<const ListedSpan> listed,
                                                       std::span<const int> roomsWhenNoneListed) {
    SessionRead read{session, lecture, listed, roomsWhenNoneListed};
    if (!session) return read;
    try {
        read.resources = session->getResources();
    } catch (const std::exception&) {
        // Noted separately from resources that are simply absent, because _groupIdsInto treats the
        // two cases differently.
        read.unreadableResources = true;
    }
    return read;
}

// Files one fixed or locked session under the groups, teachers and rooms it holds, and for a
// compile also keeps its entry in _fixed. A session that fails on the way is skipped without
// ending the walk.
void ModelCompiler::_fileLectureSession(const School& school, const std::shared_ptr<GroupLecture>& groupLecture,
                                        const SessionRead& read, OccupancyFiling& filing) {
    try {
        const auto& session = read.session;
        if (!session || !session->isScheduled() || !isImmovable(*session)) return;
        auto collection = collectionOf(*session);
        if (!collection) collection = filing.mainCollection;
        if (!collection) return;
        const int day = static_cast<int>(session->day);
        // Used as a slot index within the day and not as a clock hour.
        const int hour = static_cast<int>(session->hour);
        const auto start = collection->intervalAt(day, hour)->getStartMinutes();
        const auto duration = session->getDuration(day, hour);
        // The end comes from the session's duration: a start at 480 with 90 minutes gives a span
        // up to 570.
        const CandidateSlot span{day, hour, static_cast<int>(start), static_cast<int>(start + duration)};
        auto& groups = filing.groups;
        auto& professors = filing.professors;
        auto& rooms = filing.rooms;
        _groupIdsInto(read, groups);
        _professorIdsInto(read, professors);
        _bookedRoomIdsInto(read, school, rooms);
        // The span is stored once and each holder keeps its number, so a session with many groups
        // does not copy it for each of them.
        const auto filed = filing.occupancy.file(span);
        for (const int id : groups) filing.occupancy.byGroup.add(id, filed);
        for (const int id : professors) filing.occupancy.byProfessor.add(id, filed);
        for (const int id : rooms) filing.occupancy.byRoom.add(id, filed);
        // A look for unplaceable sessions needs the occupancy alone. The id is kept so that
        // _finishOccupancy does not file the session again through a meeting.
        if (!_keepFixed) {
            filing.lectureFixedIds.push_back(session->id);
            return;
        }
        const bool firstOfKey = filing.fixedIds.insert(session->id).second;
        const std::string key = std::to_string(session->id);
        if (firstOfKey) {
            const auto courseLectureId = groupLecture->courseLectureID();
            _fixed.push_back({session, key, groupLecture, courseLectureId.value_or(""), span,
                              std::set<int>(groups.begin(), groups.end()),
                              std::set<int>(professors.begin(), professors.end()),
                              std::set<int>(rooms.begin(), rooms.end())});
        } else {
            // The same session reached through another lecture: its ids are merged into the one
            // entry, so the model counts one session and not two. The span was filed above for
            // this lecture's resources as well.
            for (auto& known : _fixed) {
                if (known.key != key) continue;
                known.groupIds.insert(groups.begin(), groups.end());
                known.professorIds.insert(professors.begin(), professors.end());
                known.roomIds.insert(rooms.begin(), rooms.end());
            }
        }
    } catch (const std::exception&) {
    }
}

// Adds the immovable sessions of the meetings and makes the occupancy ready to search. It must
// come after the lectures: their ids are sorted once here, and nothing can be filed after the
// finish calls below.
ModelCompiler::Occupancy ModelCompiler::_finishOccupancy(const School& school, OccupancyFiling& filing) {
    auto& lectureFixedIds = filing.lectureFixedIds;
    auto& fixedIds = filing.fixedIds;
    auto& occupancy = filing.occupancy;
    std::sort(lectureFixedIds.begin(), lectureFixedIds.end());
    const auto filedByLecture = [&lectureFixedIds](std::int64_t id) {
        return std::binary_search(lectureFixedIds.begin(), lectureFixedIds.end(), id);
    };
    const auto collections = school.timeCollections();
    const auto firstCollection = collections.empty() ? nullptr : collections.front();
    for (const auto& meeting : school.meetings()) {
        for (const auto& session : meeting->getSessions()) {
            try {
                if (!session || !session->isScheduled() || !isImmovable(*session)) continue;
                // lectureFixedIds is filled when _keepFixed is off and fixedIds when it is on, so
                // both are asked. The insert also keeps a session that two meetings list from
                // being filed twice.
                if (filedByLecture(session->id) || !fixedIds.insert(session->id).second) continue;
                const std::string key = std::to_string(session->id);
                auto collection = collectionOf(*session);
                if (!collection) collection = firstCollection;
                if (!collection) continue;
                const int day = static_cast<int>(session->day);
                const int hour = static_cast<int>(session->hour);
                const auto start = collection->intervalAt(day, hour)->getStartMinutes();
                // The meeting's own duration stands when the session cannot tell its own.
                std::int64_t duration = meeting->duration;
                try {
                    duration = session->getDuration(day, hour);
                } catch (const std::exception&) {
                }
                const CandidateSlot span{day, hour, static_cast<int>(start), static_cast<int>(start + duration)};
                std::set<int> participants;
                // The span is filed at the first participant, so a meeting without one leaves no
                // unused span behind.
                std::optional<std::uint32_t> filed;
                for (const auto& professor : meeting->participants()) {
                    if (!professor) continue;
                    participants.insert(static_cast<int>(professor->id));
                    if (!filed) filed = occupancy.file(span);
                    occupancy.byProfessor.add(static_cast<int>(professor->id), *filed);
                }
                _fixed.push_back({session, key, nullptr, "", span, {}, participants, {}});
            } catch (const std::exception&) {
            }
        }
    }
    // Each finish looks up span numbers in `filed`, so that list can be released only after all
    // three are done.
    occupancy.byGroup.finish(occupancy.filed);
    occupancy.byProfessor.finish(occupancy.filed);
    occupancy.byRoom.finish(occupancy.filed);
    occupancy.filed.clear();
    occupancy.filed.shrink_to_fit();
    // The occupancy moves out of `filing`, which must not be used for filing afterwards.
    return std::move(occupancy);
}

// Calls `visit` with each session of the lective lectures, in school order, and offers a pause
// before each lecture. It also starts the collection afresh: _fixed is emptied and the fallback
// time collection is read.
template <typename Visit>
void ModelCompiler::_forEachLectiveSession(const School& school, OccupancyFiling& filing, Visit&& visit) {
    _fixed.clear();
    filing.mainCollection = school.getTimeCollection();
    filing.occupancy.reserve(school.sessionsInPlace().size());
    std::vector<std::shared_ptr<Session>> copy;
    LectureWalk walk;
    // With open look-ups the school's list is read in place until a pause makes keepApart copy the
    // rest. Without them the walk owns a copy from the start, and keepApart has nothing to do.
    if (auto* lookups = SchoolLookups::of(school)) {
        walk.list = &lookups->groupLectures();
    } else {
        walk.kept = school.getGroupLectures();
        walk.list = &walk.kept;
    }
    // The walk is a local variable, so the pointer to it must be cleared also when a pause throws;
    // a later _pause would otherwise follow it to a walk that is gone.
    struct Watching {
        LectureWalk*& watched;
        ~Watching() { watched = nullptr; }
    } watching{_lectureWalk};
    _lectureWalk = &walk;
    while (walk.next < walk.list->size()) {
        // A large school's sessions take longer than a frame to read.
        _pause();
        const auto& groupLecture = (*walk.list)[walk.next];
        filing.lectures.front() = groupLecture;
        for (const auto& session : lectiveSessionsOf(school, *groupLecture, copy)) visit(groupLecture, session);
        ++walk.next;
    }
}

ModelCompiler::Occupancy ModelCompiler::_collectOccupancy(const School& school) {
    OccupancyFiling filing;
    _forEachLectiveSession(school, filing, [&](const auto& groupLecture, const auto& session) {
        // Tested before _readOf, so that a movable session costs no reading of its resources.
        if (!isFiled(session)) return;
        _fileLectureSession(school, groupLecture, _readOf(session, groupLecture, filing.lectures, filing.listed),
                            filing);
    });
    return _finishOccupancy(school, filing);
}

namespace {

// Session ids to their places in a list, in one flat table: a look for unplaceable sessions meets
// every session of the school, and a map node for each cost more than the rest of its reading.
class IdPlaces {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // The place kept for the id; `place` (kept from now on) when it had none.
    std::uint32_t insert(std::int64_t id, std::uint32_t place) {
        const auto [kept, added] = _places.tryEmplace(id);
        // `kept` refers to the value in the table, so this assignment stores the place.
        if (added) kept = place;
        return kept;
    }
    bool contains(std::int64_t id) const { return _places.find(id) != nullptr; }

private:
    struct Mix {
        std::uint64_t operator()(std::int64_t id) const { return static_cast<std::uint64_t>(id); }
    };
    OpenTable<std::int64_t, std::uint32_t, Mix> _places;
};

}  // namespace

// What a look for unplaceable sessions collects: values in flat lists by index, so a session
// costs no allocation of its own, and its key is written out only when it is reported.
struct ModelCompiler::UnplaceableLook {
    static constexpr std::uint32_t none = IdPlaces::none;
    // The lectures read, in school order; held, as the window may change the school while the
    // look gives way.
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    // Where each lecture's listed ids lie in the two pools, once read; read when first needed,
    // as a compile's memo reads them.
    struct Listed {
        // Positions and not pointers, because the pools move in memory as they grow.
        std::uint32_t professorsFrom = 0;
        std::uint32_t professorsTo = 0;
        std::uint32_t roomsFrom = 0;
        std::uint32_t roomsTo = 0;
        bool read = false;
    };
    std::vector<Listed> listed;
    std::vector<int> professorPool;
    std::vector<int> roomPool;
    // A session to place: the first lecture listing it (none for a meeting's) and the first of
    // the others in `more`, each linking to the next.
    struct Entry {
        std::shared_ptr<Session> session;
        std::uint32_t lecture = none;
        std::uint32_t more = none;
    };
    std::vector<Entry> entries;
    struct More {
        std::uint32_t lecture;
        std::uint32_t next;
    };
    std::vector<More> more;
    IdPlaces places;
    OccupancyFiling filing;
    // One session's lists, kept from one session to the next.
    std::vector<ListedSpan> sessionListed;
    std::vector<CandidateSlot> candidates;

    void read(std::uint32_t lecture) {
        auto& entry = listed[lecture];
        if (entry.read) return;
        // Set before the reading: a lecture that fails keeps what it gave and is not asked again.
        entry.read = true;
        entry.professorsFrom = static_cast<std::uint32_t>(professorPool.size());
        entry.roomsFrom = static_cast<std::uint32_t>(roomPool.size());
        appendListedIds(*lectures[lecture], professorPool, roomPool);
        entry.professorsTo = static_cast<std::uint32_t>(professorPool.size());
        entry.roomsTo = static_cast<std::uint32_t>(roomPool.size());
    }
    ListedSpan spanOf(std::uint32_t lecture) const {
        const auto& entry = listed[lecture];
        return {std::span<const int>(professorPool)
                    .subspan(entry.professorsFrom, entry.professorsTo - entry.professorsFrom),
                std::span<const int>(roomPool).subspan(entry.roomsFrom, entry.roomsTo - entry.roomsFrom)};
    }
    // The session's lectures' lists: all read first, as reading one may move the pools.
    SessionRead readOf(const std::shared_ptr<Session>& session, std::uint32_t lecture, std::uint32_t others) {
        sessionListed.clear();
        // A meeting's session has no lecture whose lists could add teachers or rooms.
        if (lecture == none) return _sessionRead(session, noLecture, {});
        read(lecture);
        for (auto at = others; at != none; at = more[at].next) read(more[at].lecture);
        sessionListed.push_back(spanOf(lecture));
        for (auto at = others; at != none; at = more[at].next) sessionListed.push_back(spanOf(more[at].lecture));
        return _sessionRead(session, lectures[lecture], sessionListed);
    }
    // A null lecture that outlives the call, as the result of readOf may refer to it.
    static inline const std::shared_ptr<GroupLecture> noLecture;
};

void ModelCompiler::_collectForLook(const School& school, UnplaceableLook& look) {
    // The sessions to place and the immovable ones each lecture lists are read in one pass over
    // the lectures: reading them in two passes took each session from memory twice.
    auto& filing = look.filing;
    // As the occupancy's lists (see Occupancy::reserve).
    look.entries.reserve(school.sessionsInPlace().size());
    if (auto* lookups = SchoolLookups::of(school)) {
        look.lectures.reserve(lookups->groupLectures().size());
        look.listed.reserve(lookups->groupLectures().size());
    }
    _forEachLectiveSession(school, filing, [&](const auto& groupLecture, const auto& session) {
        if (!session) return;
        // Lectures come one after another, so a comparison with the last one is enough to tell a
        // new one. A lecture is entered at its first session; one without sessions takes no place.
        if (look.lectures.empty() || look.lectures.back() != groupLecture) {
            look.lectures.push_back(groupLecture);
            look.listed.emplace_back();
        }
        const auto lecture = static_cast<std::uint32_t>(look.lectures.size() - 1);
        if (isImmovable(*session)) {
            // Only this lecture's ids are read, hence no others in the call: another lecture that
            // lists the same session files it on its own turn. An immovable session that is off
            // the grid is left out.
            if (isFiled(session))
                _fileLectureSession(school, groupLecture, look.readOf(session, lecture, UnplaceableLook::none), filing);
            return;
        }
        try {
            const auto place = static_cast<std::uint32_t>(look.entries.size());
            // A place other than the one offered means that the id was known already.
            const auto kept = look.places.insert(session->id, place);
            if (kept != place) {
                // Another lecture reaching a session already collected.
                auto& entry = look.entries[kept];
                // The lecture goes to the head of the chain. Lectures 5, 7 and 9 are thus read as
                // 5, 9, 7; the order has no effect, because the ids are sorted later.
                look.more.push_back({lecture, entry.more});
                entry.more = static_cast<std::uint32_t>(look.more.size() - 1);
                return;
            }
            look.entries.push_back({session, lecture, UnplaceableLook::none});
        } catch (const std::exception&) {
        }
    });
    for (const auto& meeting : school.meetings()) {
        for (const auto& session : meeting->getSessions()) {
            try {
                if (!session || isImmovable(*session)) continue;
                // The lectures' sessions are all entered by now, so this leaves just the sessions
                // that a meeting alone lists, each once.
                if (look.places.contains(session->id)) continue;
                look.places.insert(session->id, static_cast<std::uint32_t>(look.entries.size()));
                look.entries.push_back({session, UnplaceableLook::none, UnplaceableLook::none});
            } catch (const std::exception&) {
            }
        }
    }
}

// Until finish runs, `from` holds the resource's number in order of first appearance and not yet a
// position among the spans, so overlapsAny must not be asked before then.
void ModelCompiler::HeldSpans::add(int id, std::uint32_t span) {
    const auto [range, added] = _places.tryEmplace(id);
    if (added) {
        range.from = static_cast<std::uint32_t>(_ids.size());
        _ids.push_back(id);
    }
    _gathered.push_back({range.from, span});
}

void ModelCompiler::HeldSpans::finish(const std::vector<Held>& filed) {
    // Counted per resource, then each span put in its resource's place, in the order they came.
    const auto places = _ids.size();
    // Running totals of the counts: with 2 spans for the first resource and 3 for the second this
    // becomes 0, 2, 5. The first then owns places 0 and 1 and the second places 2 to 4.
    std::vector<std::uint32_t> starts(places + 1, 0);
    for (const auto& [place, span] : _gathered) ++starts[place + 1];
    for (std::size_t place = 0; place < places; ++place) starts[place + 1] += starts[place];
    _spans = std::make_unique_for_overwrite<Held[]>(_gathered.size());
    // A copy that moves forward as spans are put in place, since `starts` is still needed for the
    // ranges below.
    std::vector<std::uint32_t> filling(starts.begin(), starts.end() - 1);
    for (const auto& [place, span] : _gathered) _spans[filling[place]++] = filed[span];
    // The ids are all in the table, so tryEmplace finds their entries, and the resource's number
    // is replaced by its final range.
    for (std::size_t place = 0; place < places; ++place)
        _places.tryEmplace(_ids[place]).first = {starts[place], starts[place + 1]};
    _gathered.clear();
    _gathered.shrink_to_fit();
}

bool ModelCompiler::HeldSpans::overlapsAny(int id, const CandidateSlot& span) const {
    const auto* range = _places.find(id);
    // A resource that no immovable session holds is free at all times.
    if (!range) return false;
    for (auto at = range->from; at < range->to; ++at) {
        if (overlaps(span, _spans[at])) return true;
    }
    return false;
}

ModelCompiler::IdList ModelCompiler::_groupIdsOf(const solver::V1SessionAdapter& adapter) const {
    IdList ids;
    _groupIdsInto(_sessionRead(adapter.v1Session(), adapter.groupLectureOrNull(), {}), ids);
    return ids;
}

void ModelCompiler::_groupIdsInto(const SessionRead& read, IdList& ids) {
    ids.clear();
    // The session's own groups, as the adapter lists them, read in place.
    if (read.session && !read.unreadableResources) {
        // Resources that were read but are absent mean no groups; the lecture's groups are not
        // taken in their place. Only when reading failed, or there is no session, does the
        // adapter's list below decide.
        if (!read.resources) return;
        for (const auto& group : read.resources->getGroups()) {
            if (group) ids.push_back(static_cast<int>(group->id));
        }
        sortIdsInPlace(ids);
        return;
    }
    for (const auto& group : solver::V1SessionAdapter(read.lecture, read.session).studentGroups()) {
        if (group) ids.push_back(static_cast<int>(group->id));
    }
    sortIdsInPlace(ids);
}

ModelCompiler::IdList ModelCompiler::_professorIds(
    const solver::V1SessionAdapter& adapter, const std::vector<std::shared_ptr<GroupLecture>>& groupLectures) const {
    IdList ids;
    std::vector<ListedSpan> listed;
    _professorIdsInto(_readOf(adapter.v1Session(), adapter.groupLectureOrNull(), groupLectures, listed), ids);
    return ids;
}

// Joins the session's own teachers with those its lectures list, sorted and without repeats: its
// own 7 and a listed 7 and 3 give 3, 7. The adapter's single teacher is asked only when both
// sources give none.
void ModelCompiler::_professorIdsInto(const SessionRead& read, IdList& ids) {
    ids.clear();
    if (read.resources) {
        for (const auto& professor : read.resources->getProfessors()) {
            if (professor) ids.push_back(static_cast<int>(professor->id));
        }
    }
    for (const auto& listed : read.listed) ids.insert(ids.end(), listed.professors.begin(), listed.professors.end());
    if (ids.empty()) {
        if (const auto professor = solver::V1SessionAdapter(read.lecture, read.session).professor())
            ids.push_back(static_cast<int>(professor->id));
    }
    sortIdsInPlace(ids);
}

// The rooms a session books, read as validation reads them (booked_rooms): its own room and every
// room its group lectures and their course lectures list; then the room it stands in and, for a
// meeting, the meeting's rooms.
ModelCompiler::IdList ModelCompiler::_bookedRoomIds(const solver::V1SessionAdapter& adapter,
                                                    const std::vector<std::shared_ptr<GroupLecture>>& groupLectures,
                                                    const School& school) const {
    IdList ids;
    std::vector<ListedSpan> listed;
    _bookedRoomIdsInto(_readOf(adapter.v1Session(), adapter.groupLectureOrNull(), groupLectures, listed), school, ids);
    return ids;
}

void ModelCompiler::_bookedRoomIdsInto(const SessionRead& read, const School& school, IdList& ids) {
    ids.clear();
    // A school that does not use rooms gets an empty list, which also switches off the room check
    // for candidates.
    if (!school.isUseRooms) return;
    const auto& session = read.session;
    if (!session) return;
    if (session->roomID) {
        if (const auto id = nonNegativeId(std::string_view(*session->roomID))) ids.push_back(*id);
    }
    for (const auto& listed : read.listed) ids.insert(ids.end(), listed.rooms.begin(), listed.rooms.end());
    ids.insert(ids.end(), read.roomsWhenNoneListed.begin(), read.roomsWhenNoneListed.end());
    if (const auto room = session->getAssignedRoom(); room && room->id >= 0) ids.push_back(static_cast<int>(room->id));
    // A meeting that fails while listing its rooms leaves the rooms read before it in place.
    try {
        if (const auto meeting = meetingOf(*session)) {
            for (const auto& room : meeting->getAssignedRooms()) {
                if (room && room->id >= 0) ids.push_back(static_cast<int>(room->id));
            }
        }
    } catch (const std::exception&) {
    }
    sortIdsInPlace(ids);
}

const ModelCompiler::ListedIds& ModelCompiler::_listedIdsOf(const GroupLecture& groupLecture) const {
    // The shortcut serves the many sessions of one lecture that follow each other. The test for an
    // empty memo is needed because clearing the memo leaves _lastListed pointing at an entry that
    // is gone.
    if (_lastListed && _lastListedLecture == &groupLecture && !_listedIds.empty()) return *_lastListed;
    if (const auto found = _listedIds.find(&groupLecture); found != _listedIds.end()) {
        _lastListedLecture = &groupLecture;
        _lastListed = &found->second;
        return found->second;
    }
    ListedIds listed;
    appendListedIds(groupLecture, listed.professors, listed.rooms);
    const auto& kept = _listedIds.emplace(&groupLecture, std::move(listed)).first->second;
    _lastListedLecture = &groupLecture;
    _lastListed = &kept;
    return kept;
}

// ---- candidates

void ModelCompiler::_wishersInto(const SessionRead& read, const School& school, const TimeCollection& collection,
                                 std::vector<SessionWisher>& wishers) const {
    // Gathered once per session: asking the lecture, groups, teachers and room for their wishers
    // at every candidate slot was most of a validation walk.
    wishers.clear();
    // Each wisher is kept with the grid by which its wishes are read: lecture, meeting and groups
    // on the session's own collection, teachers and room on the school's main one.
    const auto add = [&wishers](std::shared_ptr<Wisher> wisher, const TimeCollection* in) {
        if (wisher) wishers.push_back({std::move(wisher), in});
    };
    const auto& session = read.session;
    if (const auto& groupLecture = read.lecture) {
        try {
            add(groupLecture->getWisher(), &collection);
        } catch (const std::exception&) {
        }
    }
    if (session) {
        try {
            if (const auto meeting = meetingOf(*session)) add(meeting->getWisher(), &collection);
        } catch (const std::exception&) {
        }
    }
    // The groups as the adapter lists them: the session's own, read in place, else its lecture's.
    const std::vector<std::shared_ptr<StudentGroup>>* groups = nullptr;
    std::vector<std::shared_ptr<StudentGroup>> lectureGroups;
    if (read.resources) groups = &read.resources->getGroups();
    if (!groups) {
        lectureGroups = solver::V1SessionAdapter(read.lecture, nullptr).studentGroups();
        groups = &lectureGroups;
    }
    for (const auto& group : *groups) {
        try {
            if (group) add(group->getWisher(), &collection);
        } catch (const std::exception&) {
        }
    }
    const auto main = school.getTimeCollection();
    // Without a main collection the wishes of teachers and room cannot be read, and the list ends
    // with those gathered so far.
    if (!main) return;
    if (read.resources) {
        try {
            for (const auto& professor : read.resources->getProfessors()) {
                if (professor) add(professor->getWisher(), main.get());
            }
        } catch (const std::exception&) {
        }
    }
    const auto room = session ? solver::V1SessionAdapter::assignedRoomOf(read.lecture.get(), *session) : nullptr;
    if (room && room->id >= 0) {
        try {
            add(room->getWisher(), main.get());
        } catch (const std::exception&) {
        }
        // A room's category is never reached through the room, so its wishes play no part here.
    }
}

namespace {

// The slots of the collection whose minutes overlap the span, in slot order, as worstWish finds
// them; a failure ends the list there, as it ends worstWish's scan.
void overlappingSlots(const TimeCollection& collection, const CandidateSlot& span, std::vector<int>& slots) {
    slots.clear();
    try {
        const int count = collection.getNumSlots(span.day);
        for (int i = 0; i < count; ++i) {
            const auto& interval = collection.intervalAt(span.day, i);
            const auto start = interval->getStartMinutes();
            if (start < span.endMinute && span.startMinute < start + interval->getDurationMinutes()) slots.push_back(i);
        }
    } catch (const std::exception&) {
    }
}

// worstWish over slots found already.
int worstWishIn(const Wisher& wisher, int day, const std::vector<int>& slots) {
    int worst = 0;
    try {
        for (const int slot : slots) {
            const auto wish = wisher.getWish(day, slot);
            if (wish > worst && wish <= 2) worst = static_cast<int>(wish);
        }
    } catch (const std::exception&) {
    }
    return worst;
}

}  // namespace

bool ModelCompiler::_isWishImpossible(const std::vector<SessionWisher>& wishers, const CandidateSlot& span) const {
    // A session's wishers lie on one or two grids: each grid's slots under the span are found
    // once, not once per wisher.
    auto& firstSlots = _wishSlots;
    auto& otherSlots = _otherWishSlots;
    const TimeCollection* first = nullptr;
    const TimeCollection* other = nullptr;
    for (const auto& [wisher, collection] : wishers) {
        const std::vector<int>* slots = nullptr;
        if (collection == first) {
            slots = &firstSlots;
        } else if (collection == other) {
            slots = &otherSlots;
        } else if (!first) {
            first = collection;
            overlappingSlots(*collection, span, firstSlots);
            slots = &firstSlots;
        } else {
            // Should a third grid turn up, it takes over this place and its slots are searched
            // again at each change, which costs time but does not alter the answer.
            other = collection;
            overlappingSlots(*collection, span, otherSlots);
            slots = &otherSlots;
        }
        // The value 2 marks a slot as impossible, and one wisher with it is enough to rule the
        // span out.
        if (worstWishIn(*wisher, span.day, *slots) == 2) return true;
    }
    return false;
}

std::vector<CandidateSlot> ModelCompiler::_candidateSlots(const CollectedSession& collected, const School& school,
                                                          const Occupancy& occupancy, std::size_t limit,
                                                          bool placedFirst) const {
    std::vector<CandidateSlot> candidates;
    const auto& adapter = *collected.adapter;
    _candidateSlotsInto(
        _readOf(adapter.v1Session(), adapter.groupLectureOrNull(), collected.groupLectures, _candidateListed), school,
        occupancy, limit, placedFirst, candidates);
    return candidates;
}

// Lists the slots where the session could stand: long enough, clear of the immovable sessions of
// its groups, teachers and rooms, and not ruled out by a wish. Other movable sessions are not
// looked at, as keeping those apart is left to the model. The walk stops at `limit` slots.
void ModelCompiler::_candidateSlotsInto(const SessionRead& read, const School& school, const Occupancy& occupancy,
                                        std::size_t limit, bool placedFirst,
                                        std::vector<CandidateSlot>& candidates) const {
    candidates.clear();
    const auto& session = read.session;
    std::shared_ptr<TimeCollection> collection;
    if (session) collection = collectionOf(*session);
    if (!collection) collection = school.getTimeCollection();
    if (!collection) return;
    // As the adapter counts it.
    const int length = session && session->getLength() > 0 ? static_cast<int>(session->getLength()) : 1;
    // These lists are members that keep their memory from one session to the next, so a compiler
    // can run only one such call at a time.
    auto& groups = _candidateGroups;
    auto& professors = _candidateProfessors;
    auto& rooms = _candidateRooms;
    _groupIdsInto(read, groups);
    _professorIdsInto(read, professors);
    _bookedRoomIdsInto(read, school, rooms);
    auto& wishers = _candidateWishers;
    _wishersInto(read, school, *collection, wishers);
    // The first test that fails settles the slot, with the wishes asked last. A slot whose times
    // cannot be read is no candidate.
    const auto legalAt = [&](int day, int slot) -> std::optional<CandidateSlot> {
        std::optional<CandidateSlot> span;
        try {
            span = spanAt(*collection, day, slot, length);
        } catch (const std::exception&) {
        }
        if (!span) return std::nullopt;
        if (hitsOccupancy(*span, groups, occupancy.byGroup)) return std::nullopt;
        if (hitsOccupancy(*span, professors, occupancy.byProfessor)) return std::nullopt;
        if (!rooms.empty() && hitsOccupancy(*span, rooms, occupancy.byRoom)) return std::nullopt;
        if (_isWishImpossible(wishers, *span)) return std::nullopt;
        return span;
    };
    // A placed session mostly still fits where it stands: one look there spares the walk over the
    // week's slots before it.
    std::optional<std::pair<int, int>> own;
    if (placedFirst && limit > 0 && session) {
        const int day = static_cast<int>(session->day);
        const int slot = static_cast<int>(session->hour);
        // A session without a place, or with one outside this grid, goes straight to the walk
        // below.
        if (day >= 0 && slot >= 0 && day < collection->getDays() && slot < collection->getNumSlots(day)) {
            if (const auto span = legalAt(day, slot)) {
                candidates.push_back(*span);
                if (candidates.size() >= limit) return;
                // Remembered so that the walk does not list the slot twice; an illegal own slot is
                // simply refused again there.
                own = std::pair{day, slot};
            }
        }
    }
    for (int day = 0; day < collection->getDays() && candidates.size() < limit; ++day) {
        const int slots = collection->getNumSlots(day);
        for (int slot = 0; slot < slots && candidates.size() < limit; ++slot) {
            if (own && own->first == day && own->second == slot) continue;
            if (const auto span = legalAt(day, slot)) candidates.push_back(*span);
        }
    }
}

// ---- compile

CompiledModel ModelCompiler::compile(const School& school) {
    // Literals, objective terms and counts belong to one message, so a new message starts with all
    // of them reset.
    _proto = std::make_shared<CpModelProto>();
    _proto->set_name("morvalen-timetable");
    _objectiveTerms.clear();
    _immovableDays.clear();
    _true = -1;
    _constraintCount = 0;
    _termCount = 0;
    _lastPause = std::chrono::steady_clock::now();
    const MemoForOneCall listedForThisCompile(_listedIds);

    // The name is set before the work begins, so after an exception _step still tells which step
    // was under way.
    _step = "collect sessions";
    const auto collected = _collectSessions(school);
    // One lecture session missing from the hint is enough to let sessions stay unplaced at a
    // price. Missing sessions without a lecture, such as a meeting's, do not cause this.
    if (!_bestEffort && _relaxWhenHintIsPartial && _hint) {
        _bestEffort = std::any_of(collected.begin(), collected.end(), [this](const CollectedSession& item) {
            return item.adapter->groupLectureOrNull() && !_hint->contains(item.key);
        });
    }
    _pause();
    _step = "immovable sessions";
    // This also fills _fixed, from which _fixedAsCompiled draws the immovable sessions, so it must
    // come before the constraint steps.
    const auto occupancy = _collectOccupancy(school);
    _pause();
    _step = "candidates";
    const auto free = _freeAroundLeftOut(collected, school);
    // Sessions free on certain days count as free too. Those whose hinted slot proves unusable are
    // added in the loop below.
    _freeCount =
        static_cast<std::size_t>(std::count_if(free.begin(), free.end(), [](std::uint8_t f) { return f != 0; }));
    Sessions sessions;
    for (std::size_t index = 0; index < collected.size(); ++index) {
        const auto& item = collected[index];
        _pause();
        auto candidates = _candidateSlots(item, school, occupancy);
        // This can leave no candidate at all, and the session is then treated like any other
        // without a legal slot.
        if (free[index] == freeOnDaysOnly) {
            std::erase_if(candidates, [this](const CandidateSlot& c) { return !_freeDays.contains(c.day); });
        }
        if (!free[index]) {
            // Held at its hinted slot, when that is one of its candidates.
            const auto slot = _hint->slotOf(item.key);
            const auto at = std::find_if(candidates.begin(), candidates.end(), [&slot](const CandidateSlot& c) {
                return slot && c.day == slot->dayOfWeek() && c.startMinute == slot->startMinute();
            });
            if (at != candidates.end()) {
                candidates = {*at};
            } else {
                // The hinted slot is no longer legal, so the session keeps all its candidates and
                // counts as free.
                ++_freeCount;
            }
        }
        // In a best-effort compile the session goes on without candidates. Its choice then
        // consists of the not-placed variable alone, which is forced to 1.
        if (candidates.empty() && !_bestEffort) {
            throw NoLegalSlotError("Session " + item.key +
                                   " has no legal slot (all candidates cut by occupancy or impossible wishes)");
        }
        CompiledSession session;
        session.adapter = item.adapter;
        session.key = item.key;
        session.groupLecture = item.adapter->groupLectureOrNull();
        session.candidates = std::move(candidates);
        for (std::size_t j = 0; j < session.candidates.size(); ++j) {
            // Literal and candidate share the index j, by which CompiledModel::decode finds the
            // slot again. The third candidate of session 17 is named s17_c2.
            session.lits.push_back(_newBoolVar("s" + item.key + "_c" + std::to_string(j)));
        }
        std::vector<int> choice = session.lits;
        if (_bestEffort) {
            session.notPlacedLit = _newBoolVar("s" + item.key + "_np");
            _addTerm(session.notPlacedLit, notPlacedWeight);
            choice.push_back(session.notPlacedLit);
        }
        // Needed for a single candidate as well, as this is what forces its variable to 1.
        auto* exactlyOne = _proto->add_constraints()->mutable_exactly_one();
        for (const int lit : choice) exactlyOne->add_literals(lit);
        _count(choice.size());
        if (session.groupLecture) session.courseLectureId = session.groupLecture->courseLectureID().value_or("");
        const auto groupIds = _groupIdsOf(*item.adapter);
        const auto professorIds = _professorIds(*item.adapter, item.groupLectures);
        const auto roomIds = _bookedRoomIds(*item.adapter, item.groupLectures, school);
        session.groupIds = {groupIds.begin(), groupIds.end()};
        session.professorIds = {professorIds.begin(), professorIds.end()};
        session.roomIds = {roomIds.begin(), roomIds.end()};
        session.diverMain = isDiverMainSession(*item.adapter);
        session.length = std::max(1, item.adapter->slotLength());
        sessions.push_back(std::move(session));
    }

    // _count checks the budget only at each 16384th constraint; the checks between the steps also
    // catch what was added since, variables included.
    _checkBudget();
    _step = "resource conflicts";
    _addResourceConflicts(sessions);
    _checkBudget();
    _pause();
    _step = "day spread";
    _addSameGlDaySpread(sessions, school);
    _pause();
    _step = "full coverage";
    _addFullCoverage(sessions);
    _pause();
    _step = "diversification";
    _addDiverMatrix(sessions, school);
    _checkBudget();
    _pause();
    _step = "relations";
    _addRelations(sessions, school);
    _pause();
    _step = "wishes and hint";
    _addWishTermsAndHints(sessions, school);
    _pause();
    _addProfileConstraints(sessions, school);
    _checkBudget();
    _pause();

    _step = "objective";
    // This comes last because the steps before it may add terms. Without terms no objective is
    // set, and the solver just looks for a solution that satisfies the constraints.
    if (!_objectiveTerms.empty()) {
        auto* objective = _proto->mutable_objective();
        for (const auto& term : _objectiveTerms) {
            objective->add_vars(term.lit);
            objective->add_coeffs(term.weight);
        }
    }
    _fixed.clear();
    _immovableDays.clear();
    // The message is shared and not moved, so the compiler keeps hold of it as well, and
    // estimatedBytes still answers after the compile.
    return CompiledModel(_proto, std::move(sessions));
}

// Decides for each session whether it may move freely, only to the free days, or must stay at its
// hint. Starting from the sessions that the hint lacks, each step frees those that share a group,
// teacher or room with one freed in the step before.
std::vector<std::uint8_t> ModelCompiler::_freeAroundLeftOut(const std::vector<CollectedSession>& collected,
                                                            const School& school) const {
    std::vector<std::uint8_t> free(collected.size(), freeEverywhere);
    // Without a hint, or with neither steps nor days set, nothing is held and all sessions are
    // free.
    if (!_hint || (_freeSteps < 0 && _freeDays.empty())) return free;
    // Who holds each group, teacher and room (kinds apart), and what each session holds.
    std::map<std::pair<int, int>, std::vector<std::size_t>> holders;
    std::vector<std::vector<std::pair<int, int>>> held(collected.size());
    std::vector<std::size_t> frontier;
    for (std::size_t i = 0; i < collected.size(); ++i) {
        const auto& item = collected[i];
        // With no steps to take the freedom does not spread, so the ids need not be read.
        if (_freeSteps > 0) {
            // The first number tells the kind: group 0, teacher 1, room 2. Teacher 5 and room 5
            // thus remain two different resources.
            for (const int id : _groupIdsOf(*item.adapter)) held[i].push_back({0, id});
            for (const int id : _professorIds(*item.adapter, item.groupLectures)) held[i].push_back({1, id});
            for (const int id : _bookedRoomIds(*item.adapter, item.groupLectures, school)) held[i].push_back({2, id});
            for (const auto& resource : held[i]) holders[resource].push_back(i);
        }
        free[i] = _hint->contains(item.key) ? heldAtHint : freeEverywhere;
        if (free[i]) frontier.push_back(i);
    }
    // Say A is left out, shares a teacher with B, and B shares a room with C. One step frees B and
    // leaves C held; two steps free C too.
    for (int step = 0; step < _freeSteps && !frontier.empty(); ++step) {
        std::vector<std::size_t> next;
        for (const auto i : frontier) {
            for (const auto& resource : held[i]) {
                for (const auto other : holders[resource]) {
                    if (free[other]) continue;
                    free[other] = freeEverywhere;
                    next.push_back(other);
                }
            }
        }
        std::sort(next.begin(), next.end());
        frontier = std::move(next);
    }
    if (!_freeDays.empty()) {
        for (std::size_t i = 0; i < collected.size(); ++i) {
            const auto slot = _hint->slotOf(collected[i].key);
            // A session without a hinted slot is limited to the free days although it was free
            // everywhere before. A held one is loosened when its hint lies on a free day, and a
            // placed one that the steps reached stays free everywhere.
            if (!slot || (!free[i] && _freeDays.contains(slot->dayOfWeek()))) free[i] = freeOnDaysOnly;
        }
    }
    return free;
}

// Tells how many sessions a compile with this placement and these steps would free, without
// building a model. Hinted slots are not tested for being legal here, so the compile itself may
// free more.
ModelCompiler::Neighbourhood ModelCompiler::neighbourhoodOf(const School& school, const solver::Schedule& placement,
                                                            int steps) {
    const MemoForOneCall listedForThisLook(_listedIds);
    const auto collected = _collectSessions(school);
    Neighbourhood result;
    result.sessions = collected.size();
    result.leftOut = static_cast<std::size_t>(std::count_if(
        collected.begin(), collected.end(), [&](const CollectedSession& c) { return !placement.contains(c.key); }));
    // Read with this placement and these steps, then the compiler's own back.
    auto kept = std::exchange(_hint, std::optional<solver::Schedule>(placement.copy()));
    const int keptSteps = std::exchange(_freeSteps, steps);
    const auto free = _freeAroundLeftOut(collected, school);
    _hint = std::move(kept);
    _freeSteps = keptSteps;
    result.free =
        static_cast<std::size_t>(std::count_if(free.begin(), free.end(), [](std::uint8_t f) { return f != 0; }));
    return result;
}

ModelCompiler::Neighbourhood ModelCompiler::neighbourhoodOnDays(const School& school, const solver::Schedule& placement,
                                                                std::set<int> days, int steps) {
    auto kept = std::exchange(_freeDays, std::move(days));
    struct Restore {
        std::set<int>& field;
        std::set<int>& kept;
        // Runs after the result has been made and also when the call throws, so the compiler's own
        // days come back in both cases.
        ~Restore() { field = std::move(kept); }
    } restore{_freeDays, kept};
    return neighbourhoodOf(school, placement, steps);
}

// Ranks the days that the placement uses by how well they suit the sessions it leaves out, best
// first. Each such session favours days that its lectures do not use yet, and then days with free
// moments of its groups and teachers.
std::vector<int> ModelCompiler::daysForLeftOut(const School& school, const solver::Schedule& placement) {
    const MemoForOneCall listedForThisLook(_listedIds);
    const auto collected = _collectSessions(school);
    // Per session, the groups and teachers it holds (kinds apart); moments the placement uses.
    std::vector<std::vector<std::pair<int, int>>> held(collected.size());
    std::set<std::pair<int, int>> used;
    for (std::size_t i = 0; i < collected.size(); ++i) {
        for (const int id : _groupIdsOf(*collected[i].adapter)) held[i].push_back({0, id});
        for (const int id : _professorIds(*collected[i].adapter, collected[i].groupLectures))
            held[i].push_back({1, id});
    }
    // The moments are the distinct pairs of day and start in the placement. A day on which nothing
    // is placed is therefore not ranked.
    for (const auto& entry : placement.assignments()) used.insert({entry.slot.dayOfWeek(), entry.slot.startMinute()});
    std::map<int, double> score;
    for (const auto& moment : used) score.try_emplace(moment.first, 0.0);
    for (std::size_t i = 0; i < collected.size(); ++i) {
        if (placement.contains(collected[i].key)) continue;
        // The days another session of one of its group lectures holds are not for it (most rules
        // keep those apart): every other day comes first.
        std::set<std::string> lectures;
        for (const auto& lecture : collected[i].groupLectures)
            if (lecture) lectures.insert(std::to_string(lecture->id));
        std::set<int> taken;
        // Where its groups and teachers are busy; a free moment of a resource with few of them
        // weighs more, as it is the one a placement must be found around.
        std::map<std::pair<int, int>, std::set<std::pair<int, int>>> busy;
        // Makes an empty entry for each resource, so that one which no placed session uses counts
        // as free at all moments.
        for (const auto& resource : held[i]) busy[resource];
        for (std::size_t j = 0; j < collected.size(); ++j) {
            const auto slot = placement.slotOf(collected[j].key);
            // Left-out sessions occupy nothing, and that includes the one being looked at.
            if (!slot) continue;
            for (const auto& lecture : collected[j].groupLectures)
                if (lecture && lectures.contains(std::to_string(lecture->id))) taken.insert(slot->dayOfWeek());
            for (const auto& resource : held[j]) {
                const auto found = busy.find(resource);
                if (found == busy.end()) continue;
                // Marks the used moments that begin within the slot: from 480 for 90 minutes, a
                // start at 540 is marked and one at 570 is not.
                for (auto at = used.lower_bound({slot->dayOfWeek(), slot->startMinute()});
                     at != used.end() && at->first == slot->dayOfWeek() &&
                     at->second < slot->startMinute() + slot->durationMinutes();
                     ++at)
                    found->second.insert(*at);
            }
        }
        // The shares that one resource gives below add up to 1 over all days, far less than this
        // amount, so they mainly order days that are level here.
        for (auto& [day, value] : score)
            if (!taken.contains(day)) value += 1000.0;
        for (const auto& [resource, moments] : busy) {
            // With 20 used moments, 16 of them busy, each of the 4 free ones adds 0.25 to its day;
            // 10 free ones would add 0.1 each.
            const std::size_t holes = used.size() - moments.size();
            // A resource that is busy at all moments has nothing to share out, and the division
            // below would be by zero.
            if (holes == 0) continue;
            for (const auto& moment : used)
                if (!moments.contains(moment)) score[moment.first] += 1.0 / static_cast<double>(holes);
        }
    }
    std::vector<std::pair<double, int>> ranked;
    // Negated so that the ascending sort puts the highest score first; equal scores are ordered by
    // the lower day number.
    for (const auto& [day, value] : score) ranked.push_back({-value, day});
    std::sort(ranked.begin(), ranked.end());
    std::vector<int> days;
    for (const auto& [value, day] : ranked) days.push_back(day);
    return days;
}

// Collects the school in one pass, then asks each movable session for a single legal slot and
// reports those that have none. Only immovable sessions and wishes can rule a slot out, so two
// movable sessions that need the same slot are not reported.
std::vector<UnplaceableSession> ModelCompiler::findUnplaceableSessions(const School& school) {
    std::vector<UnplaceableSession> result;
    _lastPause = std::chrono::steady_clock::now();
    const MemoForOneCall listedForThisLook(_listedIds);
    // Only the occupancy matters here: the immovable sessions' model entries are not made.
    struct KeepFixedAfterwards {
        bool& keep;
        ~KeepFixedAfterwards() { keep = true; }
    } restore{_keepFixed};
    // From here on _fileLectureSession files spans without making entries. The object above
    // switches this back on at each way out, a cancel included, because a compile needs the
    // entries.
    _keepFixed = false;
    UnplaceableLook look;
    _collectForLook(school, look);
    const auto occupancy = _finishOccupancy(school, look.filing);
    // _finishOccupancy makes entries for the meetings' sessions in any case, and they are of no
    // use to this look.
    _fixed.clear();
    auto& entries = look.entries;
    // Nothing to place: no session can lack a slot, whatever the fixed ones hold.
    if (entries.empty()) return result;
    _pause();
    for (const auto& entry : entries) {
        _pause();
        // One legal slot is enough to know a session can be placed.
        _candidateSlotsInto(look.readOf(entry.session, entry.lecture, entry.more), school, occupancy, 1, true,
                            look.candidates);
        if (look.candidates.empty()) result.push_back({entry.session, std::to_string(entry.session->id)});
    }
    // Letting go of a large school's collected sessions takes longer than a frame: they go a
    // batch at a time, with a pause offered between batches.
    constexpr std::size_t releasedBetweenPauses = 512;
    while (!entries.empty()) {
        // Batches are taken from the end, so no entry has to move up: 1300 entries shrink to 788,
        // then 276, then none.
        const auto kept = entries.size() - std::min(entries.size(), releasedBetweenPauses);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
        _pause();
    }
    return result;
}

// Names its own steps, one for each of its three parts, which is why compile sets no name before
// this call.
void ModelCompiler::_addProfileConstraints(const Sessions& sessions, const School& school) {
    _step = "teacher profiles";
    _addProfessorProfiles(sessions, school);
    _step = "lecture profiles";
    _addLectureProfiles(sessions);
    _step = "teacher days";
    _addProfessorAdjacency(sessions, school);
}

}  // namespace morvalen
