/*
 * Builds problems, derives what their makers left out, and writes them as JSON or short text. Both
 * constructors go through _made, which lets finish complete a record and then shares it as const.
 * finish sets severity, time and id, and for a session with a lecture it reports that lecture as
 * source and entity. Small per-thread caches spare repeated number and class name texts.
 * Navigation is passed to a hook when one is set.
 */
#include "feedback/timetable_problem.h"

#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "interfaces/problem_navigation_hook.h"
#include "objects/known_cast.h"
#include "objects/mv_object.h"
#include "objects/sessions/session.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

// Used by finish when the maker gives no severity. A type listed in neither group becomes a
// warning, so a new type that should be an error or info must be added here; the default branch
// keeps the compiler from pointing it out.
ProblemSeverity defaultSeverityOf(ProblemType type) {
    using T = ProblemType;
    switch (type) {
        case T::none:
        case T::veryEasyDay:
        case T::veryDifficultDay:
        case T::profileMorningsFree:
        case T::profileAfternoonsFree:
            return ProblemSeverity::info;
        case T::sessionsColliding:
        case T::sessionsFromProfessorColliding:
        case T::timeConstraint:
        case T::roomRepeatedInSynch:
        case T::sessionsLengthIncorrect:
        case T::resourceMissing:
        case T::validationNotPerformed:
        case T::meetingNotFixed:
        case T::numStudentsTooHigh:
        case T::noRoomAssigned:
        case T::noGroupsAssigned:
        case T::schoolWithoutProfessors:
        case T::schoolWithoutCourses:
        case T::schoolWithoutRooms:
        case T::roomCategoryUsedTooMuch:
        case T::roomOverbooked:
        case T::tooManySessions:
        case T::tooFewSessions:
        case T::sessionLengthIncorrect:
        case T::borderLectureIncorrect:
        case T::borderLunchIncorrect:
        case T::weekGroupsMismatch:
        case T::sessionDuplicated:
        case T::multiSessionInvalid:
        case T::itinerarySessionCountMismatch:
        case T::itineraryHasLectureGroup:
        case T::itineraryHasRelation:
        case T::itineraryHasSynchronization:
        case T::itineraryWrongDuration:
        case T::itineraryTooManyAssignments:
        case T::relationInvalid:
        case T::impossibleToPlace:
        case T::courseWithoutLectures:
        case T::sessionUnassigned:
        case T::sessionOnForbiddenSlot:
            return ProblemSeverity::error;
        default:
            return ProblemSeverity::warning;
    }
}

namespace {

// The session's own lecture wins over the parent lecture, the reverse of the order stated for
// lectureOf in the export code, so the two are not interchangeable. Null means no session or no
// lecture, and finish then keeps the given source.
std::shared_ptr<MVObject> sessionLecture(const MVObject& source) {
    const auto* session = knownCast<const Session>(&source);
    if (session == nullptr) return nullptr;
    if (auto own = session->getLecture()) return own;
    return session->getParentLecture();
}

// A number's decimal text, kept for the number asked last: problems made one after another share
// their creation millisecond, and often their lecture.
struct LastDecimal {
    // Tells an unused cache from one that holds 0; without it, a first request for 0 would return
    // the empty text.
    bool set = false;
    std::int64_t value = 0;
    std::string text;
};

// The reference points into the cache and its text changes at the next call with another value, so
// callers must copy it at once, as finish does.
const std::string& decimalTextOf(std::int64_t value, LastDecimal& last) {
    if (!last.set || last.value != value) {
        last.set = true;
        last.value = value;
        last.text = std::to_string(value);
    }
    return last.text;
}

// One instance per thread, so no lock is needed.
LastDecimal& lastMillis() {
    thread_local LastDecimal last;
    return last;
}

// Kept apart from the millisecond cache: finish may ask for both numbers for one problem, and in a
// shared slot they would push each other out.
LastDecimal& lastLectureId() {
    thread_local LastDecimal last;
    return last;
}

// lectureEntityType of the lecture's class name, kept per class: a check makes thousands of
// problems about lectures of the same few classes, and the name is a new text at every call.
const std::string& entityTypeOfLecture(const MVObject& lecture) {
    struct Kept {
        // A type_info object lives until the program ends, so keeping its address is enough.
        const std::type_info* type = nullptr;
        std::string entityType;
    };
    thread_local std::vector<Kept> kept;
    const std::type_info& type = typeid(lecture);
    for (const auto& known : kept) {
        // The address comparison is the quick path; the comparison by value also recognises a
        // class that has more than one type_info object, as can happen across shared libraries.
        if (known.type == &type || *known.type == type) return known.entityType;
    }
    // Adding an entry may move the earlier ones, so a returned reference holds only until the next
    // call; finish copies the text straight away.
    kept.push_back({&type, lectureEntityType(lecture.className())});
    return kept.back().entityType;
}

}  // namespace

// The entity type a problem reports for a session's lecture, by the lecture's class name;
// the order of the tests matters ("GroupMultiLecture" also contains "Group").
std::string lectureEntityType(const std::string& className) {
    // Each result except "meeting" must match a spelling in the chip table exactly, or the lecture
    // loses its chip. A name that matches no test, such as "CourseLecture", falls through to
    // "course_lecture".
    if (text::contains(className, "Meeting")) return "meeting";
    if (text::contains(className, "GroupMultiLecture")) return "group_multi_lecture";
    if (text::contains(className, "GroupSubLecture")) return "group_sub_lecture";
    if (text::contains(className, "Group")) return "group_lecture";
    if (text::contains(className, "CourseMultiLecture")) return "course_multi_lecture";
    if (text::contains(className, "CourseSubLecture")) return "course_sub_lecture";
    return "course_lecture";
}

TimetableProblem::TimetableProblem(std::string title, std::string description, std::shared_ptr<MVObject> source,
                                   ProblemDetails details)
    : _record(_made(Record{.ownTitle = std::move(title), .ownDescription = std::move(description)}, std::move(source),
                    std::move(details))) {}

TimetableProblem::TimetableProblem(SharedText title, SharedText description, std::shared_ptr<MVObject> source,
                                   ProblemDetails details)
    : _record(_made(Record{.sharedTitle = std::move(title), .sharedDescription = std::move(description)},
                    std::move(source), std::move(details))) {}

std::shared_ptr<const TimetableProblem::Record> TimetableProblem::_made(Record record, std::shared_ptr<MVObject> source,
                                                                        ProblemDetails details) {
    // The last moment at which the record can change: after this it is shared as const.
    record.finish(std::move(source), std::move(details));
    return std::make_shared<const Record>(std::move(record));
}

const TimetableProblem::Record& TimetableProblem::_empty() noexcept {
    static const Record empty;
    return empty;
}

void TimetableProblem::Record::finish(std::shared_ptr<MVObject> givenSource, ProblemDetails details) {
    // A severity given by the maker wins: roomOverbooked is an error by default but stays info if
    // info was given.
    severity = details.severity.value_or(defaultSeverityOf(details.problemType));
    problemType = details.problemType;
    timestamp = std::chrono::system_clock::now();
    metadata = std::move(details.metadata);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(timestamp.time_since_epoch()).count();
    // The id is the creation time in milliseconds since the clock's epoch, so problems made within
    // the same millisecond carry the same id.
    id = decimalTextOf(millis, lastMillis());

    // Every session class is named "…Session"; the cast tells them apart without writing the name.
    // A lecture found decides the entity, so the given one is not taken first.
    if (auto lecture = givenSource ? sessionLecture(*givenSource) : nullptr) {
        entityId = decimalTextOf(lecture->id, lastLectureId());
        entityType = entityTypeOfLecture(*lecture);
        // Moved last, because the two lines above still read the lecture. The return then keeps
        // the maker's entity id and type from replacing the lecture's.
        source = std::move(lecture);
        return;
    }
    source = std::move(givenSource);
    entityId = std::move(details.entityId);
    entityType = std::move(details.entityType);
}

nlohmann::ordered_json TimetableProblem::toJson() const {
    auto optionalText = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    // The ordered type writes keys in the order they are set below. Absent optional values are
    // written as null, so every key is present.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id();
    json["severity"] = std::string(nameOf(severity()));
    json["title"] = title();
    json["description"] = description();
    json["problemType"] = std::string(nameOf(problemType()));
    json["timestamp"] = toLocalIsoString(timestamp());
    json["entityId"] = optionalText(entityId());
    json["entityType"] = optionalText(entityType());
    json["metadata"] = metadata() ? *metadata() : nlohmann::ordered_json(nullptr);
    return json;
}

// The namespace prefix on the severity call is needed because this member hides the free function
// of the same name.
std::string TimetableProblem::toString() const {
    return "TimetableProblem(id: " + id() + ", severity: " + morvalen::toString(severity()) + ", title: " + title() +
           ")";
}

void TimetableProblem::navigateTo() const {
    ProblemNavigationHook* hook = problemNavigationHook();
    if (hook == nullptr) return;
    // Exceptions derived from std::exception are logged and end here; any other type passes on to
    // the caller.
    try {
        hook->handleProblemNavigation(*this);
    } catch (const std::exception& error) {
        // Navigation is a convenience; a failure must not take the problems panel down.
        LogSink::write(std::string("Error navigating to problem: ") + error.what());
    }
}

}  // namespace morvalen
