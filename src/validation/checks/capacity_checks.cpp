/*
 * Compares the rooms and teachers of a school with what its lectures and sessions ask for, and
 * turns each shortfall into a TimetableProblem. Two checks look at one lecture at a time, the
 * others at the whole school. Each follows the same path: leave early where the rule does not
 * apply, count, compare, and only then fetch the localized texts and build the problem. An empty
 * list means there is nothing to report. The checks that count sessions school-wide get them
 * through the ValidationContext, and two of those prefer totals it has already gathered.
 */
#include "validation/checks/capacity_checks.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "objects/course_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/import_markers.h"
#include "objects/known_cast.h"
#include "objects/lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "utils/saturating_math.h"
#include "utils/text.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

// Lets the per-lecture checks and the non-lective count pass over multi-lectures, so these are not
// reported there themselves.
bool isMultiLecture(const GroupLecture& lecture) {
    return knownCast<const GroupMultiLecture>(&lecture) != nullptr;
}

}  // namespace

// Yields at most one problem per lecture, giving the number of sessions without a room beside the
// size of the whole list. With five sessions, two of them roomed and three whose parent has no
// rooms either, the text is given 3 and 5.
std::vector<TimetableProblem> RoomAssignedCheck::checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                                             ValidationContext& /*context*/) {
    const auto school = lecture->getSchool();
    if (!school || !school->isUseRooms || !lecture->isLective() || !lecture->isDoOptional()) return {};
    if (isMultiLecture(*lecture)) return {};
    // The lecture's own list, read in place once the walk has read it.
    auto* lookups = SchoolLookups::of(*school);
    const auto* kept = lookups ? lookups->keptSessions(*lecture) : nullptr;
    // Owns the sessions when no kept list is available. It has to live as long as `kept`, which
    // then points at it.
    std::vector<std::shared_ptr<Session>> copy;
    if (!kept) {
        copy = lecture->sessions();
        kept = &copy;
    }
    const auto& sessions = *kept;
    if (sessions.empty()) return {};
    // A session without a room of its own has its lecture's rooms (Session::getEnhancedRoomAssignments):
    // those are read once for the sessions of one lecture, not once each.
    const MVObject* parentRead = nullptr;
    bool parentHasRooms = false;
    long long without = 0;
    for (const auto& session : sessions) {
        // A room set on the session itself settles the matter, so the parent is not consulted.
        if (!session || session->getAssignedRoom()) continue;
        const auto parent = session->getParentLecture();
        // Only the last parent is remembered, so a run of sessions with the same parent costs one
        // read, while a change of parent triggers a new one.
        if (!parent || parent.get() != parentRead) {
            if (auto* group = knownCast<GroupLecture>(parent.get())) {
                // Mostly the lecture itself, whose school is read already.
                parentHasRooms =
                    group == lecture.get() ? group->hasRoomAssignments(school.get()) : group->hasRoomAssignments();
            } else {
                // A parent that is not a group lecture may still carry rooms. The cast to Lecture
                // is tried first and the general dynamic_cast only if that fails; a parent that is
                // no Roomable at all counts as having no rooms.
                Roomable* roomable = knownCast<Lecture>(parent.get());
                if (!roomable) roomable = dynamic_cast<Roomable*>(parent.get());
                parentHasRooms = roomable && !roomable->getEnhancedRoomAssignments().empty();
            }
            parentRead = parent.get();
        }
        if (!parentHasRooms) ++without;
    }
    if (without == 0) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(
        texts.problemAssignmentNoRoomTitle(),
        texts.problemAssignmentNoRoomDesc(lecture->getDescription(), without, static_cast<long long>(sessions.size())),
        lecture,
        ProblemDetails{.entityId = std::to_string(lecture->id),
                       .entityType = "GroupLecture",
                       .problemType = ProblemType::noRoomAssigned});
    return problems;
}

// Only lective lectures are handled here; those with a negative course lecture id are counted by
// NonLectiveProfessorAssignedCheck. A single professor id on the lecture is enough to pass.
std::vector<TimetableProblem> ProfessorAssignedCheck::checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                                                  ValidationContext& /*context*/) {
    if (!lecture->isDoOptional() || isMultiLecture(*lecture)) return {};
    if (!lecture->isLective() || !lecture->professorIdTexts().empty()) return {};
    // Imported lessons that their source file gives no teacher are still shown, but they are how
    // the school planned them, not a fault that should keep the solver from running.
    const auto severity = isImportedWithoutProfessors(*lecture) ? ProblemSeverity::warning : ProblemSeverity::error;
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemAssignmentNoProfessorTitle(),
                          texts.problemAssignmentNoProfessorDesc(lecture->getDescription()), lecture,
                          ProblemDetails{.entityId = std::to_string(lecture->id),
                                         .entityType = "GroupLecture",
                                         .problemType = ProblemType::noProfessorAssigned,
                                         .severity = severity});
    return problems;
}

// Adds up the affected lectures of every group and reports them as one warning on the school, so
// that a common gap does not produce one problem per lecture.
std::vector<TimetableProblem> NonLectiveProfessorAssignedCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                            ValidationContext& /*context*/) {
    long long count = 0;
    for (const auto& group : school->studentGroups()) {
        if (!group) continue;
        for (const auto& lecture : group->lectures()) {
            if (!lecture || isMultiLecture(*lecture)) continue;
            // The sign of the id decides. "-2" goes on to the professor test, while "7", a missing
            // id and text that is not a number (both read as 0) are skipped.
            const auto id = lecture->courseLectureID() ? text::parseDecimal(*lecture->courseLectureID()) : std::nullopt;
            if (id.value_or(0) >= 0) continue;
            if (lecture->isDoOptional() && lecture->professorIdTexts().empty()) ++count;
        }
    }
    if (count == 0) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemNonLectiveNoProfessorTitle(), texts.problemNonLectiveNoProfessorDesc(count),
                          school,
                          ProblemDetails{.entityType = "School",
                                         .problemType = ProblemType::noProfessorAssigned,
                                         .severity = ProblemSeverity::warning});
    return problems;
}

// Compares the room slots the sessions ask for in a week with those the school can offer. With 30
// teaching slots and 10 rooms the capacity is 300, so a demand of 300 passes and 301 is reported.
std::vector<TimetableProblem> SchoolRoomCapacityCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                   ValidationContext& context) {
    if (!school->isUseRooms) return {};
    long long capacity = 0;
    try {
        const auto collection = school->getTimeCollection();
        if (!collection) return {};
        // Working slots are the teaching slots: rooms are booked for lessons, not for breaks.
        capacity =
            saturatingMul(collection->getTeachingSlotsPerWeek(), static_cast<std::int64_t>(school->rooms().size()));
    } catch (const std::exception&) {
        // A time grid that cannot be read leaves no capacity to compare with, so the check stays
        // silent instead of failing.
        return {};
    }
    // Without rooms or teaching slots the product is 0, and any demand at all would look like an
    // overrun.
    if (capacity == 0) return {};
    long long demand = 0;
    // The gathered counts are used only if this is the context's own school; for another one they
    // would describe the wrong sessions, so those are walked instead.
    const auto* counts = school == context.school() ? context.sessionCounts() : nullptr;
    if (counts) {
        // Counted in the run's one pass over the sessions.
        demand = counts->roomDemand;
    } else {
        std::vector<std::shared_ptr<Session>> copy;
        for (const auto& session : context.sessionsOf(*school, copy)) {
            if (!session) continue;
            // A session that yields no slot figure adds nothing. The saturating sum stops at the
            // limit of the type, so a huge demand cannot wrap round and appear to fit.
            if (const auto slots = ValidationContext::roomSlotsAsked(*session)) demand = saturatingAdd(demand, *slots);
        }
    }
    if (demand <= capacity) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(
        texts.problemCapacityGlobalRoomExceededTitle(), texts.problemCapacityGlobalRoomExceededDesc(demand, capacity),
        school,
        ProblemDetails{.entityId = "school", .entityType = "School", .problemType = ProblemType::schoolWithoutRooms});
    return problems;
}

// Uses a flat ratio of 50 sessions per teacher, whatever the length or kind of the session. Three
// teachers cover 150 sessions; the 151st brings the report.
std::vector<TimetableProblem> InsufficientProfessorsCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                       ValidationContext& context) {
    const auto teachers = static_cast<long long>(school->professors().size());
    // With no teachers the threshold would be 0 and a single session would trip it, so that case
    // is left out.
    if (teachers == 0) return {};
    std::vector<std::shared_ptr<Session>> copy;
    const auto sessions = static_cast<long long>(context.sessionsOf(*school, copy).size());
    if (sessions <= 50 * teachers) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemResourceInsufficientProfessorsTitle(),
                          texts.problemResourceInsufficientProfessorsDesc(teachers, sessions), school,
                          ProblemDetails{.entityId = std::to_string(school->id),
                                         .entityType = "School",
                                         .problemType = ProblemType::insufficientProfessors});
    return problems;
}

// Works like the professor check, but counts only lective sessions and allows 30 per room. Four
// rooms cover 120 of them, and 121 are reported.
std::vector<TimetableProblem> InsufficientRoomsCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                  ValidationContext& context) {
    if (!school->isUseRooms) return {};
    const auto rooms = static_cast<long long>(school->rooms().size());
    if (rooms == 0) return {};
    long long lective = 0;
    // As in SchoolRoomCapacityCheck, the gathered counts hold only for the context's own school.
    const auto* counts = school == context.school() ? context.sessionCounts() : nullptr;
    if (counts) {
        // Counted in the run's one pass over the sessions; what reading a lecture threw there
        // fails this check as it would have failed here.
        if (counts->lectiveFailure) std::rethrow_exception(counts->lectiveFailure);
        lective = counts->lective;
    } else {
        std::vector<std::shared_ptr<Session>> copy;
        for (const auto& session : context.sessionsOf(*school, copy)) {
            if (session && ValidationContext::countsAsLective(*session)) ++lective;
        }
    }
    if (lective <= 30 * rooms) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemResourceInsufficientRoomsTitle(),
                          texts.problemResourceInsufficientRoomsDesc(rooms, lective), school,
                          ProblemDetails{.entityId = std::to_string(school->id),
                                         .entityType = "School",
                                         .problemType = ProblemType::insufficientRooms});
    return problems;
}

// Collects the group names under each tutor first and reports afterwards, since the text needs the
// complete list of groups.
std::vector<TimetableProblem> DuplicateTutorCheck::checkEntity(const std::shared_ptr<School>& school,
                                                               ValidationContext& /*context*/) {
    struct Tutored {
        // The object from the first group that named this id; it becomes the subject of the
        // problem even if later groups hold another object for the same professor.
        std::shared_ptr<Professor> tutor;
        std::vector<std::string> groups;
    };
    // A vector searched in order, not a map, so problems come out in the order in which the tutors
    // first appear among the groups.
    std::vector<std::pair<std::string, Tutored>> tutors;
    for (const auto& group : school->studentGroups()) {
        try {
            if (!group) continue;
            auto tutor = group->getTutor();
            if (!tutor) continue;
            const std::string key = std::to_string(tutor->id);
            auto found =
                std::find_if(tutors.begin(), tutors.end(), [&](const auto& entry) { return entry.first == key; });
            if (found == tutors.end()) {
                // The group name is read before the entry is stored. If that read throws, no tutor
                // is left behind with an empty or partial list.
                tutors.push_back({key, Tutored{tutor, {group->getName()}}});
            } else {
                found->second.groups.push_back(group->getName());
            }
        } catch (const std::exception&) {
            // One unreadable group does not hide the others.
        }
    }
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& [key, entry] : tutors) {
        // One group is the normal case; a problem needs at least two.
        if (entry.groups.size() < 2) continue;
        const std::string name = entry.tutor->getName();
        problems.emplace_back(
            texts.problemDuplicateTutorTitle(name),
            texts.problemDuplicateTutorDesc(name, static_cast<long long>(entry.groups.size()),
                                            text::join(entry.groups, ", ")),
            entry.tutor,
            ProblemDetails{.entityType = "Professor", .problemType = ProblemType::duplicateTutorAssignment});
    }
    return problems;
}

}  // namespace morvalen
