#include "validation/checks/workload_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/professor.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/saturating_math.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

// Break and lunch pseudo-lectures are not teaching; a session whose lecture cannot tell counts.
bool countsAsLective(const Session& session) {
    try {
        const auto lecture = session.getLecture();
        if (const auto* group = knownCast<const GroupLecture>(lecture.get())) return group->isLective();
        if (const auto* course = knownCast<const CourseLecture>(lecture.get())) return course->isLective();
    } catch (const std::exception&) {
    }
    return true;
}

// Sorts the (id, place) pairs of a list's entries and calls visit(first, last) with the places of
// the first and the last entry of each distinct id, without a tree node per entry.
template <typename Visit>
void forEachDistinctId(std::vector<std::pair<std::int64_t, std::size_t>>& byId, const Visit& visit) {
    // A group's sessions are mostly listed in the order of their ids already.
    if (!std::is_sorted(byId.begin(), byId.end())) std::sort(byId.begin(), byId.end());
    for (std::size_t i = 0; i < byId.size();) {
        std::size_t last = i;
        while (last + 1 < byId.size() && byId[last + 1].first == byId[i].first) ++last;
        visit(byId[i].second, byId[last].second);
        i = last + 1;
    }
}

// The lists lectiveDemand fills, kept for the run: every group asks, and growing them anew for each
// cost an allocation per doubling.
struct DemandLists {
    std::vector<const Session*> listed;
    std::vector<std::pair<std::int64_t, std::size_t>> byId;
    std::vector<const Session*> counted;
};

// The slots the group's distinct lective sessions need, as StudentGroup::getSessions lists them:
// the active lectures' sessions, each id once at its first place holding the last session of that
// id. Read from the lectures' lists in place, as the group's own list is rebuilt at every run.
long long lectiveDemand(StudentGroup& group, ValidationContext& context, std::size_t* sessionCount = nullptr) {
    auto& lists = context.shared<DemandLists>([] { return DemandLists{}; });
    auto& listed = lists.listed;
    auto& byId = lists.byId;
    listed.clear();
    byId.clear();
    try {
        std::vector<std::shared_ptr<Session>> copy;
        for (const auto& lecture : group.heldLectures()) {
            if (!lecture->active()) continue;
            for (const auto& session : context.sessionsOf(*lecture, copy)) {
                if (!session) continue;
                byId.emplace_back(session->id, listed.size());
                listed.push_back(session.get());
            }
        }
    } catch (const std::exception&) {
        // The group's own list is empty when reading it fails.
        listed.clear();
        byId.clear();
    }
    auto& counted = lists.counted;
    counted.assign(listed.size(), nullptr);
    std::size_t distinct = 0;
    forEachDistinctId(byId, [&](std::size_t first, std::size_t last) {
        counted[first] = listed[last];
        ++distinct;
    });
    if (sessionCount) *sessionCount = distinct;
    long long demand = 0;
    for (const auto* session : counted) {
        if (session && countsAsLective(*session)) demand = saturatingAdd(demand, session->length());
    }
    return demand;
}

struct LectiveDemand {
    long long demand;
    std::size_t sessions;
};

// The group's demand and session count, counted once per run for both checks that ask.
LectiveDemand lectiveDemandOf(StudentGroup& group, ValidationContext& context) {
    using Demands = std::unordered_map<const StudentGroup*, LectiveDemand>;
    auto& demands = context.shared<Demands>([] { return Demands{}; });
    if (const auto found = demands.find(&group); found != demands.end()) return found->second;
    LectiveDemand counted{};
    counted.demand = lectiveDemand(group, context, &counted.sessions);
    demands.emplace(&group, counted);
    return counted;
}

std::vector<TimetableProblem> professorWorkload(const std::shared_ptr<Professor>& teacher, ValidationContext& context) {
    const auto collection = teacher->getTimeCollection();
    const long long available = collection ? collection->getWeeklyStayMinutes() : 0;
    const long long teachingSlots = collection ? collection->getTeachingSlotsPerWeek() : 0;
    long long assigned = 0;
    for (const auto& session : context.sessionsOf(*teacher)) {
        if (!session) continue;
        // An unplaced session has no minutes of its own yet: it counts the grid's average teaching
        // slot, so a week of 28-minute periods is not read as one of hours.
        const long long minutes =
            !session->isScheduled() && teachingSlots > 0
                ? std::llround(static_cast<double>(session->getLength()) * static_cast<double>(available) /
                               static_cast<double>(teachingSlots))
                : session->getDuration(session->day, session->hour);
        assigned = saturatingAdd(assigned, minutes);
    }
    if (assigned == 0) return {};
    const double limit = 1.2 * static_cast<double>(available);
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    const ProblemDetails details{.entityId = std::to_string(teacher->id), .entityType = "Professor"};
    if (static_cast<double>(assigned) > limit) {
        auto error = details;
        error.problemType = ProblemType::tooManySessions;
        error.severity = ProblemSeverity::error;
        problems.emplace_back(texts.problemSessionTooManyTitle(),
                              texts.problemSessionTooManyProfessorDesc(teacher->getName(), assigned,
                                                                       static_cast<long long>(std::round(limit))),
                              teacher, error);
    } else if (assigned > available) {
        auto warning = details;
        warning.problemType = ProblemType::tooManySessionsWarning;
        warning.severity = ProblemSeverity::warning;
        problems.emplace_back(texts.problemSessionManyWarningTitle(),
                              texts.problemSessionManyWarningProfessorDesc(teacher->getName(), assigned, available),
                              teacher, warning);
    }
    return problems;
}

}  // namespace

std::vector<TimetableProblem> GroupTimeCapacityCheck::checkEntity(const std::shared_ptr<StudentGroup>& group,
                                                                  ValidationContext& context) {
    const auto collection = group->getTimeCollection();
    if (!collection) return {};
    long long capacity = 0;
    try {
        capacity = collection->getTeachingSlotsPerWeek();
    } catch (const std::exception&) {
        return {};
    }
    long long demand = 0;
    // Each session id counts once, as its first listing has it: the listings are gathered, and
    // sorted (id, place) pairs tell the first of each id without a tree node per session. The
    // lists are the run's, kept from one group to the next.
    struct Listing {
        std::int64_t id;
        std::int64_t slots;
        bool lective;
    };
    struct Lists {
        std::vector<Listing> listings;
        std::vector<std::pair<std::int64_t, std::size_t>> byId;
        std::vector<char> first;
    };
    auto& lists = context.shared<Lists>([] { return Lists{}; });
    auto& listings = lists.listings;
    listings.clear();
    try {
        std::vector<std::shared_ptr<Session>> copy;
        for (const auto& lecture : group->getLectures()) {
            if (!lecture) continue;
            const bool lective = lecture->isLective();
            for (const auto& session : context.sessionsOf(*lecture, copy)) {
                if (!session) continue;
                const auto length = session->length();
                listings.push_back({session->id, length >= 1 ? length : 1, lective});
            }
        }
    } catch (const std::exception&) {
        // The sum of what was listed so far stands.
    }
    auto& byId = lists.byId;
    byId.clear();
    for (std::size_t place = 0; place < listings.size(); ++place) byId.emplace_back(listings[place].id, place);
    auto& first = lists.first;
    first.assign(listings.size(), 0);
    forEachDistinctId(byId, [&first](std::size_t place, std::size_t) { first[place] = 1; });
    for (std::size_t place = 0; place < listings.size(); ++place) {
        if (first[place] && listings[place].lective) demand = saturatingAdd(demand, listings[place].slots);
    }
    if (demand <= capacity) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemCapacityInsufficientTimeTitle(),
                          texts.problemCapacityInsufficientTimeDesc(group->getDescription(), demand, capacity), group,
                          ProblemDetails{.entityId = std::to_string(group->id),
                                         .entityType = "StudentGroup",
                                         .problemType = ProblemType::timeConstraint});
    return problems;
}

std::vector<TimetableProblem> TooManySessionsCheck::check(const std::shared_ptr<MVObject>& entity,
                                                          ValidationContext& context) {
    if (auto teacher = knownCast<Professor>(entity)) return professorWorkload(teacher, context);
    auto group = knownCast<StudentGroup>(entity);
    if (!group) return {};
    const long long demand = lectiveDemandOf(*group, context).demand;
    const auto collection = group->getTimeCollection();
    if (!collection) return {};
    const long long capacity = collection->getTeachingSlotsPerWeek();
    if (demand <= capacity) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemSessionTooManyTitle(),
                          texts.problemSessionTooManyGroupDesc(group->getDescription(), demand, capacity), group,
                          ProblemDetails{.entityId = std::to_string(group->id),
                                         .entityType = "StudentGroup",
                                         .problemType = ProblemType::tooManySessions});
    return problems;
}

std::vector<TimetableProblem> TooFewSessionsCheck::checkEntity(const std::shared_ptr<StudentGroup>& group,
                                                               ValidationContext& context) {
    if (group->isDiversification() || group->getName().empty() || !group->complete) return {};
    const auto collection = group->getTimeCollection();
    if (!collection) return {};
    const auto [demand, total] = lectiveDemandOf(*group, context);
    const long long capacity = collection->getTeachingSlotsPerWeek();
    const bool fires = demand < capacity;
    if (!LogSink::isDiscarding())
        LogSink::write("TooFewSessionsCheck: group=\"" + group->getName() + "\" total=" + std::to_string(total) +
                       " effective=" + std::to_string(demand) + " weekTotalSlots=" + std::to_string(capacity) +
                       " fires=" + (fires ? "true" : "false"));
    if (!fires) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(
        texts.problemSessionTooFewTitle(),
        texts.problemSessionTooFewDesc(group->getName(), demand, capacity, saturatingSub(capacity, demand)), group,
        ProblemDetails{.entityId = std::to_string(group->id),
                       .entityType = "StudentGroup",
                       .problemType = ProblemType::tooFewSessions,
                       .severity = ProblemSeverity::error});
    return problems;
}

}  // namespace morvalen
