#include "validation/checks/solvability_checks.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "interfaces/yield_hook.h"
#include "objects/combined_wisher.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/diversification.h"
#include "objects/meeting.h"
#include "objects/school_lookups.h"
#include "objects/student_group.h"
#include "services/diversification/control_matrix.h"
#include "services/localization/app_strings.h"
#include "services/localization/session_texts.h"
#include "solver_cpsat/model_compiler.h"
#include "time/time_collection.h"
#include "utils/text.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

// The name a problem gives each unplaceable session, and the problem type, by session id: a
// meeting's session by the meeting's name, else a group lecture's by the lecture and its group;
// the first owner found in that order names it. Built once per run, for the wanted sessions only.
// A session's key is its id written out, so the ids stand for the keys without writing every one.
class UnplaceableNames {
public:
    UnplaceableNames(const School& school, const std::unordered_set<std::int64_t>& wanted, ValidationContext& context) {
        try {
            for (const auto& meeting : school.meetings()) {
                for (const auto& session : meeting->getSessions()) {
                    if (!session) continue;
                    if (wanted.contains(session->id))
                        _names.try_emplace(session->id, meeting->getName(), ProblemType::sessionImpossibleToPlace);
                }
            }
        } catch (const std::exception&) {
            // The lectures may still name it.
        }
        try {
            auto* lookups = SchoolLookups::of(school);
            std::vector<std::shared_ptr<Session>> copy;
            std::size_t read = 0;
            for (const auto& lecture : school.getGroupLectures()) {
                // Nothing of the look-up maps is held from one lecture to the next.
                if (++read % 256 == 0) context.pause();
                // The lecture's own list, read in place once the walk has read it.
                const auto* kept = lookups ? lookups->keptSessions(*lecture) : nullptr;
                if (!kept) {
                    copy = lecture->sessions();
                    kept = &copy;
                }
                for (const auto& session : *kept) {
                    if (!session) continue;
                    if (!wanted.contains(session->id) || _names.contains(session->id)) continue;
                    const auto group = lecture->getGroup();
                    _names.emplace(session->id,
                                   std::pair{lecture->getName() + " — " + (group ? group->getName() : std::string()),
                                             ProblemType::lectureSessionImpossibleToPlace});
                }
            }
        } catch (const OperationCancelled&) {
            throw;
        } catch (const std::exception&) {
            // Named by id below.
        }
    }

    std::pair<std::string, ProblemType> of(const std::string& sessionId) const {
        if (const auto id = text::parseDecimal(sessionId); id && idText(*id) == sessionId) {
            if (const auto found = _names.find(*id); found != _names.end()) return found->second;
        }
        return {sessionId, ProblemType::sessionImpossibleToPlace};
    }

private:
    std::unordered_map<std::int64_t, std::pair<std::string, ProblemType>> _names;
};

}  // namespace

std::vector<TimetableProblem> UnplaceableSessionCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                   ValidationContext& context) {
    std::vector<UnplaceableSession> unplaceable;
    try {
        ModelCompiler compiler(false);
        // The whole school's candidate slots take more than a frame on a large school: the search
        // offers the walk a pause between sessions, and the walk decides when to give way.
        if (context.pauses())
            compiler.setYieldHook(YieldHook([&context] { context.pause(); }), std::chrono::milliseconds(1));
        unplaceable = compiler.findUnplaceableSessions(*school);
    } catch (const OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    if (unplaceable.empty()) return problems;
    std::unordered_set<std::int64_t> wanted;
    for (const auto& record : unplaceable) {
        if (const auto id = text::parseDecimal(record.sessionId); id && idText(*id) == record.sessionId)
            wanted.insert(*id);
    }
    // The search's own lists are gone by now: a good moment to give way.
    context.pause();
    const UnplaceableNames names(*school, wanted, context);
    for (const auto& record : unplaceable) {
        const auto [name, type] = names.of(record.sessionId);
        problems.emplace_back(texts.problemSessionUnplaceableTitle(), texts.problemSessionUnplaceableDesc(name),
                              record.session,
                              ProblemDetails{.entityId = record.sessionId,
                                             .entityType = "Session",
                                             .problemType = type,
                                             .severity = ProblemSeverity::error});
    }
    return problems;
}

namespace {

// What one lecture's count is made in, kept from one lecture to the next of a run.
struct LectureSolvabilityLists {
    std::vector<std::int64_t> remaining;
    std::vector<std::optional<bool>> closedCells;
    // Per distinct length of the remaining sessions, longest first: the last rank it holds and,
    // once counted, the days it fits on (-1 before).
    struct Length {
        std::int64_t length;
        int needed;
        int fitting;
    };
    std::vector<Length> lengths;
};

}  // namespace

std::vector<TimetableProblem> LectureSolvabilityCheck::checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                                                   ValidationContext& context) {
    try {
        if (const auto courseLecture = lecture->courseLecture(); courseLecture && courseLecture->isDiverMain()) {
            return {};
        }
    } catch (const std::exception&) {
        // Goes on as for any lecture.
    }
    // Break and lunch sessions share a day with each other, so the one-session-a-day count below
    // would call a week of pauses impossible.
    if (!lecture->isLective()) return {};
    try {
        std::vector<std::shared_ptr<Session>> copy;
        const auto& sessions = context.sessionsOf(*lecture, copy);
        if (sessions.empty()) {
            return {};
        }
        auto& lists = context.shared<LectureSolvabilityLists>([] { return LectureSolvabilityLists{}; });
        auto& remaining = lists.remaining;
        remaining.clear();
        for (const auto& session : sessions) {
            const bool done = session->day >= 0 && session->hour >= 0 &&
                              (session->status == SessionStatus::fixed || session->status == SessionStatus::locked ||
                               session->status == SessionStatus::autolocated);
            if (!done) {
                remaining.push_back(session->length());
            }
        }
        if (remaining.empty()) {
            return {};
        }
        std::sort(remaining.begin(), remaining.end(), std::greater<>());
        const auto collection = lecture->getTimeCollection();
        if (!collection) {
            return {};
        }
        std::shared_ptr<School> school;
        try {
            school = lecture->getSchool();
        } catch (const std::exception&) {
            school = nullptr;
        }
        CombinedWisher wisher(sessions.front(), collection, school);
        wisher.setResourceUsage(&context);
        // Each cell's wish is asked once: the lengths and start slots below share cells, kept in
        // one grid of the widest day's slots.
        const int gridDays = std::max(collection->getDays(), 0);
        int gridSlots = 0;
        for (int day = 0; day < gridDays; ++day) gridSlots = std::max(gridSlots, collection->getNumSlots(day));
        auto& closedCells = lists.closedCells;
        closedCells.assign(static_cast<std::size_t>(gridDays) * static_cast<std::size_t>(gridSlots), std::nullopt);
        const auto closed = [&](int day, int slot) {
            auto& cell = closedCells[static_cast<std::size_t>(day) * static_cast<std::size_t>(gridSlots) +
                                     static_cast<std::size_t>(slot)];
            if (!cell) {
                const auto wish = wisher.getWish(day, slot);
                cell = wish == 2 || wish == CombinedWisher::taken;
            }
            return *cell;
        };
        // A length is only in question up to its last rank: once that many days fit, no session of
        // that length fails, and the days after are not looked at (an exact count is only needed,
        // and made, when fewer fit).
        // The lengths come sorted, so each length's ranks follow each other.
        auto& lengths = lists.lengths;
        lengths.clear();
        for (std::size_t rank = 1; rank <= remaining.size(); ++rank) {
            if (lengths.empty() || lengths.back().length != remaining[rank - 1])
                lengths.push_back({remaining[rank - 1], 0, -1});
            lengths.back().needed = static_cast<int>(rank);
        }
        const auto daysFor = [&](std::int64_t length) {
            auto& entry =
                *std::find_if(lengths.begin(), lengths.end(),
                              [length](const LectureSolvabilityLists::Length& each) { return each.length == length; });
            if (entry.fitting >= 0) return entry.fitting;
            const int needed = entry.needed;
            int count = 0;
            for (int day = 0; day < collection->getDays() && count < needed; ++day) {
                const int slots = collection->getNumSlots(day);
                bool fits = false;
                for (int start = 0; start + length <= slots && !fits; ++start) {
                    fits = true;
                    for (int slot = start; slot < start + length && fits; ++slot) fits = !closed(day, slot);
                }
                if (fits) ++count;
            }
            entry.fitting = count;
            return count;
        };
        for (std::size_t rank = 1; rank <= remaining.size(); ++rank) {
            const int days = daysFor(remaining[rank - 1]);
            if (days < static_cast<int>(rank)) {
                const S texts = appStrings();
                return {TimetableProblem(texts.problemProfileLectureImpossibleTitle(),
                                         texts.problemProfileLectureImpossibleDesc(static_cast<long long>(rank), days),
                                         lecture,
                                         ProblemDetails{.entityId = idText(lecture->id),
                                                        .entityType = "GroupLecture",
                                                        .problemType = ProblemType::impossibleToPlace,
                                                        .severity = ProblemSeverity::error})};
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return {};
}

std::vector<TimetableProblem> ImpossibleToPlaceCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                                  ValidationContext& /*context*/) {
    return {};
}

namespace {

// The grid a diversification group's slots are counted in: its own, else the school's.
std::shared_ptr<TimeCollection> collectionOf(const StudentGroup* group, const School& school) {
    try {
        if (group) {
            if (auto own = group->getTimeCollection()) return own;
        }
        return school.getTimeCollection();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::vector<TimetableProblem> DiverMatrixViolationCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                     ValidationContext& /*context*/) {
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& matrix : ControlMatrix::forSchool(*school)) {
        const auto& group = matrix.diverGroup();
        for (const auto& violation : matrix.violations()) {
            problems.emplace_back(
                texts.problemDiverViolationTitle(),
                texts.problemDiverViolationDesc(
                    group ? group->getName() : std::string(),
                    slotPositionText(texts, collectionOf(group.get(), *school).get(), static_cast<int>(violation.day),
                                     static_cast<int>(violation.slot))),
                group,
                ProblemDetails{.entityId = group ? std::optional(idText(group->id)) : std::nullopt,
                               .entityType = "group",
                               .severity = ProblemSeverity::error});
        }
    }
    return problems;
}

std::vector<TimetableProblem> DiverConfigurationCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                   ValidationContext& /*context*/) {
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& course : school->courses()) {
        const ProblemDetails courseDetails{
            .entityId = idText(course->id), .entityType = "course", .severity = ProblemSeverity::info};
        for (const auto& topic : course->diversificationTopics()) {
            const auto mains = course->lecturesOfTopic(topic.id, DiverRole::main);
            const auto substituted = course->lecturesOfTopic(topic.id, DiverRole::substitute);
            if (!mains.empty() && !substituted.empty()) {
                std::int64_t mainSum = 0;
                std::int64_t substitutedSum = 0;
                for (const auto& lecture : mains) mainSum += lecture->sessionsPerWeek();
                for (const auto& lecture : substituted) substitutedSum += lecture->sessionsPerWeek();
                if (mainSum != substitutedSum) {
                    problems.emplace_back(texts.problemDiverHourBalanceTitle(),
                                          texts.problemDiverHourBalanceDesc(topic.name, mainSum, substitutedSum),
                                          course, courseDetails);
                }
            } else {
                problems.emplace_back(texts.problemDiverInertTopicTitle(),
                                      texts.problemDiverInertTopicDesc(topic.name, course->getName()), course,
                                      courseDetails);
            }
        }
        for (const auto& group : course->studentGroups()) {
            if (group && group->isDiversification() && group->feederGroupIds.empty()) {
                problems.emplace_back(
                    texts.problemDiverNoFeedersTitle(), texts.problemDiverNoFeedersDesc(group->getName()), group,
                    ProblemDetails{
                        .entityId = idText(group->id), .entityType = "group", .severity = ProblemSeverity::info});
            }
        }
    }
    return problems;
}

}  // namespace morvalen
