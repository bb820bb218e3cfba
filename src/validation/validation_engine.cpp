#include "validation/validation_engine.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/known_cast.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"
#include "utils/prefetch.h"
#include "utils/text.h"
#include "validation/validation_check.h"
#include "validation/validation_context.h"
#include "validation/validation_registry.h"

namespace morvalen {

namespace {

constexpr std::chrono::milliseconds giveWayAfter{8};
// Check calls between two reads of the clock on the per-entity lists: one call takes microseconds
// there, while a read of the clock costs as much as a short check.
constexpr std::uint32_t callsBetweenClockReads = 16;

// While one of a group's lectures is checked, the lectures two places ahead are fetched, and the
// sessions of the next one, whose own lines have come by then: the lecture checks read them all.
void prefetchLecturesAhead(const School& school, const std::vector<std::shared_ptr<GroupLecture>>& lectures,
                           std::size_t at) {
    if (at + 2 < lectures.size() && lectures[at + 2]) prefetchShared(lectures[at + 2].get(), sizeof(GroupLecture));
    if (at + 1 >= lectures.size() || !lectures[at + 1]) return;
    const auto* lookups = SchoolLookups::of(school);
    const auto* sessions = lookups ? lookups->keptSessions(*lectures[at + 1]) : nullptr;
    if (!sessions) return;
    for (const auto& session : *sessions) {
        if (session) session->prefetch();
    }
}

}  // namespace

// The state of one walk: the registrations taken at its start, the result so far, and the
// checks that already failed (each failing check is reported once per run).
struct ValidationEngine::Run {
    // Null once the walk has let go of it, after its last check.
    ValidationContext* context;
    const ValidationRegistry& registry;
    const YieldHook& yield;
    const ValidationEngine::ChangeStamp& changeStamp;
    bool& yielded;
    std::vector<TimetableProblem> result;
    std::set<const ValidationCheck*> failed;
    std::chrono::steady_clock::time_point lastYield = std::chrono::steady_clock::now();
    // Check calls since the clock was last read between checks.
    std::uint32_t callsSinceClock = 0;
    // The walk has ended and lets go of what it built.
    bool released = false;
    // The school's id maps for the walk; closed while the window runs, whose edits they would miss.
    std::optional<SchoolLookupScope> lookups;
    // The line last written for a problem, and what it was made from: alike problems follow each
    // other within a check and across entities, so their line is made once.
    std::string problemLine{};
    bool hasLine = false;
    ProblemSeverity lineSeverity{};
    ProblemType lineType{};
    std::string lineTitle{};

    // Gives way between two checks once half a frame has passed since the last time: the step
    // under way then still ends within the frame, as every step of a check is shorter than that.
    void maybeYield() {
        if (yield.doesNothing()) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastYield < giveWayAfter) return;
        yielded = true;
        // Once released, the walk reads the school no more: its maps are not opened again.
        const auto school = context && !released ? context->school() : nullptr;
        // The window may change the school's list of sessions while the walk gives way.
        if (context && !released) context->keepSessionsApart();
        const std::uint64_t stampBefore = changeStamp ? changeStamp() : 0;
        // The window must not read through the walk's maps: they are closed while it runs, and
        // taken up again afterwards when the document did not change meanwhile.
        auto kept = lookups ? lookups->close() : nullptr;
        lookups.reset();
        yield();
        if (context) context->countGivingWay();
        if (!changeStamp || changeStamp() != stampBefore) {
            kept.reset();
            if (context) context->countChange();
        }
        if (school) lookups.emplace(*school, std::move(kept));
        lastYield = std::chrono::steady_clock::now();
    }

    // After the last check: what the run built is let go of between pauses, as letting go of a
    // large school's maps and indexes takes longer than a frame. The school's maps go first, then
    // the run's indexes.
    void release(std::optional<ValidationContext>& ownContext) {
        released = true;
        // Closed first, so that no look-up answers from the maps while they go.
        auto maps = lookups ? lookups->close() : nullptr;
        lookups.reset();
        if (maps && !yield.doesNothing()) {
            maybeYield();
            while (maps->releaseOne()) maybeYield();
        }
        maps.reset();
        maybeYield();
        context = nullptr;
        ownContext.reset();
        maybeYield();
    }

    ValidationRegistry::CheckList checksOf(EntityKind kind) const { return registry.getChecks(kind); }

    // A kind's checks for one run, each with its typed entry when it checks exactly the class the
    // walk hands it: those are called with the school's own pointer, the others through the cast.
    template <typename Entity>
    struct TypedChecks {
        struct Entry {
            ValidationCheck* check;
            EntityCheck<Entity>* typed;
        };
        ValidationRegistry::CheckList held;
        std::vector<Entry> entries;
    };

    template <typename Entity>
    TypedChecks<Entity> typedChecksOf(EntityKind kind) const {
        TypedChecks<Entity> checks{checksOf(kind), {}};
        checks.entries.reserve(checks.held.size());
        for (const auto& check : checks.held) {
            checks.entries.push_back({check.get(), dynamic_cast<EntityCheck<Entity>*>(check.get())});
        }
        return checks;
    }

    // Calls every check of the list on one entity; the kinds named in `_writesLines` write a debug
    // line per check that finds problems there. The school's own checks may each take long, so
    // the clock is read after every one of them; on the per-entity lists after a few calls.
    template <typename Entity>
    void visit(const TypedChecks<Entity>& checks, EntityKind kind, const std::shared_ptr<Entity>& entity) {
        const bool everyCall = kind == EntityKind::school;
        for (const auto& entry : checks.entries) {
            _checkOne(*entry.check, entry.typed, kind, entity);
            if (yield.doesNothing()) continue;
            if (!everyCall && ++callsSinceClock < callsBetweenClockReads) continue;
            callsSinceClock = 0;
            maybeYield();
        }
    }

private:
    template <typename Entity>
    void _checkOne(ValidationCheck& check, EntityCheck<Entity>* typed, EntityKind kind,
                   const std::shared_ptr<Entity>& entity) {
        // The check appends to the run's list; what a failing check appended is taken back.
        const std::size_t before = result.size();
        try {
            // A missing entity goes through the cast, which answers nothing for it.
            if (typed && entity) {
                typed->checkTypedInto(entity, *context, result);
            } else {
                check.checkInto(entity, *context, result);
            }
        } catch (const OperationCancelled&) {
            // The document went away while the check gave way: the walk ends.
            _takeBack(before);
            throw;
        } catch (const std::exception& error) {
            _takeBack(before);
            _recordFailure(check, kind, entity, error.what());
            return;
        } catch (...) {
            _takeBack(before);
            _recordFailure(check, kind, entity, "unknown error");
            return;
        }
        if (result.size() != before && _writesLines(kind) && !LogSink::isDiscarding())
            _logFound(check, kind, *entity, std::span<const TimetableProblem>(result).subspan(before));
    }

    void _takeBack(std::size_t before) {
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(before), result.end());
    }

    static bool _writesLines(EntityKind kind) {
        return kind == EntityKind::school || kind == EntityKind::session || kind == EntityKind::professor;
    }

    bool _lineFits(const TimetableProblem& problem) const {
        if (!hasLine) return false;
        return problem.severity() == lineSeverity && problem.problemType() == lineType && problem.title() == lineTitle;
    }

    // The lines are made only for the checks that found something, into one buffer.
    void _logFound(const ValidationCheck& check, EntityKind kind, MVObject& entity,
                   std::span<const TimetableProblem> found) {
        std::string line = check.name();
        if (kind == EntityKind::school) {
            line += " on School";
        } else if (kind == EntityKind::session) {
            line += " on Session ";
            line += std::to_string(entity.id);
        } else {
            line += " on Professor \"";
            line += static_cast<Professor&>(entity).getName();
            line += '"';
        }
        line += " found ";
        line += std::to_string(found.size());
        line += " problem(s):";
        LogSink::write(line);
        for (const auto& problem : found) {
            if (!_lineFits(problem)) {
                problemLine.assign("  - [");
                problemLine += text::toUpper(nameOf(problem.severity()));
                problemLine += "] ";
                problemLine += nameOf(problem.problemType());
                problemLine += ": ";
                problemLine += problem.title();
                hasLine = true;
                lineSeverity = problem.severity();
                lineType = problem.problemType();
                lineTitle = problem.title();
            }
            LogSink::write(problemLine);
        }
    }

    // A throwing check must not end the walk silently: the rest of the school is still checked and
    // the failure stands as an error, so Solve stays off until the check works.
    void _recordFailure(const ValidationCheck& check, EntityKind kind, std::shared_ptr<MVObject> entity,
                        const std::string& error) {
        const std::string checkName = check.name();
        LogSink::write("Validation error: " + checkName + " on " + std::string(nameOf(kind)) + " " +
                       std::to_string(entity->id) + ": " + error);
        if (!failed.insert(&check).second) return;
        auto metadata = std::make_shared<const nlohmann::ordered_json>(
            nlohmann::ordered_json{{"check", checkName}, {"error", error}});
        result.emplace_back("Validation Check Failed",
                            "The check " + checkName + " failed on " + std::string(nameOf(kind)) + " " +
                                std::to_string(entity->id) + ": " + error + ". The school has not been fully checked.",
                            entity,
                            ProblemDetails{.entityId = std::to_string(entity->id),
                                           .entityType = std::string(nameOf(kind)),
                                           .metadata = std::move(metadata),
                                           .problemType = ProblemType::none,
                                           .severity = ProblemSeverity::error});
    }
};

ValidationEngine::ValidationEngine(SchoolSource school, ValidationRegistry& registry)
    : _school(std::move(school)), _registry(registry) {}

Task<std::vector<TimetableProblem>> ValidationEngine::validate() {
    if (_running) co_return std::vector<TimetableProblem>{};
    co_return _walk();
}

std::vector<TimetableProblem> ValidationEngine::_walk() {
    struct RunningFlag {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } running(_running);

    const std::shared_ptr<School> school = _school ? _school() : nullptr;
    std::optional<ValidationContext> ownContext(std::in_place, school);
    ValidationContext& context = *ownContext;
    _yielded = false;
    Run run{&context, _registry, _yield, _changeStamp, _yielded, {}, {}};
    // A school-wide check may give way inside itself as the walk does between checks; a walk that
    // never gives way spares its checks asking.
    if (!_yield.doesNothing()) context.setPause([&run] { run.maybeYield(); });
    run.result.reserve(_lastProblemCount);
    for (const auto& check : _registry.getAllChecks()) check->beginRun();

    if (!school) return std::move(run.result);
    // Checks do not change the school's lists: its id look-ups may answer from maps for the run.
    run.lookups.emplace(*school);

    // The lists are taken once per run, so a check that registers another changes nothing now.
    const auto schoolChecks = run.typedChecksOf<School>(EntityKind::school);
    const auto sessionChecks = run.typedChecksOf<Session>(EntityKind::session);
    const auto professorChecks = run.typedChecksOf<Professor>(EntityKind::professor);
    const auto courseChecks = run.typedChecksOf<Course>(EntityKind::course);
    const auto courseLectureChecks = run.typedChecksOf<CourseLecture>(EntityKind::courseLecture);
    const auto groupChecks = run.typedChecksOf<StudentGroup>(EntityKind::studentGroup);
    const auto groupLectureChecks = run.typedChecksOf<GroupLecture>(EntityKind::groupLecture);
    // Handed as group lectures, as the multi-lecture checks take them through the cast.
    const auto multiLectureChecks = run.typedChecksOf<GroupLecture>(EntityKind::groupMultiLecture);

    run.visit(schoolChecks, EntityKind::school, school);

    // Where the sessions stand is read here, giving way, rather than in one stretch inside the
    // first session check that asks.
    context.prepareHeldSpans();
    // The school's list, read on at the same place after every pause (once the walk has given
    // way, from the copy the run made before); each session is held while its checks run.
    for (std::size_t at = 0; at < context.sessions().size(); ++at) {
        const auto& listed = context.sessions();
        // The sessions ahead are fetched while this one is checked.
        Session::prefetchAhead(listed, at);
        const auto session = listed[at];
        run.visit(sessionChecks, EntityKind::session, session);
    }
    for (const auto& professor : school->professors()) {
        run.visit(professorChecks, EntityKind::professor, professor);
    }
    for (const auto& course : school->courses()) {
        run.visit(courseChecks, EntityKind::course, course);
        for (const auto& lecture : course->courseLectures()) {
            run.visit(courseLectureChecks, EntityKind::courseLecture, lecture);
        }
    }

    const auto groups = school->studentGroups();
    // Sessions may have moved since the caches were filled; clear them once, before any group check.
    for (const auto& group : groups) group->invalidateSessionCache();
    for (const auto& group : groups) {
        run.visit(groupChecks, EntityKind::studentGroup, group);
        const auto lectures = group->lectures();
        for (std::size_t at = 0; at < lectures.size(); ++at) {
            prefetchLecturesAhead(*school, lectures, at);
            const auto& lecture = lectures[at];
            run.visit(groupLectureChecks, EntityKind::groupLecture, lecture);
            if (knownCast<GroupMultiLecture>(lecture.get())) {
                run.visit(multiLectureChecks, EntityKind::groupMultiLecture, lecture);
            }
        }
    }
    _lastProblemCount = run.result.size();
    run.release(ownContext);
    return std::move(run.result);
}

}  // namespace morvalen
