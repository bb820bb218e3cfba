#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// Severity of a validation problem. The order is meaningful: info < warning < error.
// Problem records store a severity by its name, never by its number.
enum class ProblemSeverity { info, warning, error };

inline constexpr std::array<ProblemSeverity, 3> allProblemSeverities = {ProblemSeverity::info, ProblemSeverity::warning,
                                                                        ProblemSeverity::error};

// "info", "warning" or "error".
std::string_view nameOf(ProblemSeverity severity);
// The severity of a stored name, or nothing for an unknown name (the match is exact).
std::optional<ProblemSeverity> problemSeverityFromName(std::string_view name);
// "ProblemSeverity." followed by the name.
std::string toString(ProblemSeverity severity);

// Kinds of validation problem, alphabetically. Compared by identity and stored by name; nothing
// depends on their numeric order.
enum class ProblemType {
    borderLectureIncorrect,
    borderLunchIncorrect,
    courseOnMainTimeCollection,
    courseWithoutLectures,
    distanceInDays,
    duplicateCourseName,
    duplicateTutorAssignment,
    impossibleToPlace,
    insufficientProfessors,
    insufficientRooms,
    itineraryHasLectureGroup,
    itineraryHasRelation,
    itineraryHasSynchronization,
    itinerarySessionCountMismatch,
    itineraryTooManyAssignments,
    itineraryWrongDuration,
    lectureSessionImpossibleToPlace,
    mainTimeCollectionCoverage,
    meetingNotFixed,
    multiSessionInvalid,
    noGroupsAssigned,
    noLecturesAssigned,
    noProfessorAssigned,
    noRoomAssigned,
    noSublecturesAssigned,
    none,
    numStudentsTooHigh,
    optionalLectureIssue,
    professorRepeatedInSynch,
    profileAfternoonsFree,
    profileAfternoonsUsed,
    profileBalancedDays,
    profileConsecutiveDays,
    profileDaysFree,
    profileMaxGaps,
    profileMaxSessions,
    profileMaxSessionsDay,
    profileMaxStay,
    profileMinGaps,
    profileMinStay,
    profileMorningsFree,
    profileMorningsUsed,
    relationInvalid,
    resourceMissing,
    roomCategoryUsedTooMuch,
    roomOverbooked,
    roomRepeatedInSynch,
    schoolWithoutCourses,
    schoolWithoutProfessors,
    schoolWithoutRooms,
    sessionDuplicated,
    sessionImpossibleToPlace,
    sessionLengthIncorrect,
    sessionNotFixed,
    sessionOnDiscouragedSlot,
    sessionOnForbiddenSlot,
    sessionUnassigned,
    sessionsColliding,
    sessionsFromProfessorColliding,
    sessionsLengthIncorrect,
    timeConstraint,
    tooFewSessions,
    tooManySessions,
    tooManySessionsWarning,
    validationNotPerformed,
    veryDifficultDay,
    veryEasyDay,
    weekGroupsMismatch,
};

inline constexpr std::size_t problemTypeCount = 68;
// Every kind, in declared order.
extern const std::array<ProblemType, problemTypeCount> allProblemTypes;

// The kind's name as stored ("roomOverbooked").
std::string_view nameOf(ProblemType type);
// The kind of a stored name, or nothing for an unknown name (the match is exact).
std::optional<ProblemType> problemTypeFromName(std::string_view name);
// "ProblemType." followed by the name.
std::string toString(ProblemType type);

}  // namespace morvalen
