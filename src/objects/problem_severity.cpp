/*
 * Translates problem severities and problem types to their text names and back. Both directions
 * rest on parallel tables: an enumerator's numeric value is the index of its name, and the
 * position of a found name selects the enumerator. Severities are looked up by a plain scan and
 * types by binary search, so the type names must also stay in sorted order. An unknown name gives
 * an empty result rather than an error, and the toString functions add the enum's name as a
 * prefix.
 */
#include "objects/problem_severity.h"

#include <algorithm>

namespace morvalen {
namespace {

// Indexed by the severity's numeric value, and in step with allProblemSeverities for the way back.
// The names run by severity and not by alphabet, so they cannot be binary searched as the type
// names are.
constexpr std::array<std::string_view, 3> severityNames = {"info", "warning", "error"};

// Indexed like allProblemTypes.
constexpr std::array<std::string_view, problemTypeCount> typeNames = {
    "borderLectureIncorrect",
    "borderLunchIncorrect",
    "courseOnMainTimeCollection",
    "courseWithoutLectures",
    "distanceInDays",
    "duplicateCourseName",
    "duplicateTutorAssignment",
    "impossibleToPlace",
    "insufficientProfessors",
    "insufficientRooms",
    "itineraryHasLectureGroup",
    "itineraryHasRelation",
    "itineraryHasSynchronization",
    "itinerarySessionCountMismatch",
    "itineraryTooManyAssignments",
    "itineraryWrongDuration",
    "lectureSessionImpossibleToPlace",
    "mainTimeCollectionCoverage",
    "meetingNotFixed",
    "multiSessionInvalid",
    "noGroupsAssigned",
    "noLecturesAssigned",
    "noProfessorAssigned",
    "noRoomAssigned",
    "noSublecturesAssigned",
    "none",
    "numStudentsTooHigh",
    "optionalLectureIssue",
    "professorRepeatedInSynch",
    "profileAfternoonsFree",
    "profileAfternoonsUsed",
    "profileBalancedDays",
    "profileConsecutiveDays",
    "profileDaysFree",
    "profileMaxGaps",
    "profileMaxSessions",
    "profileMaxSessionsDay",
    "profileMaxStay",
    "profileMinGaps",
    "profileMinStay",
    "profileMorningsFree",
    "profileMorningsUsed",
    "relationInvalid",
    "resourceMissing",
    "roomCategoryUsedTooMuch",
    "roomOverbooked",
    "roomRepeatedInSynch",
    "schoolWithoutCourses",
    "schoolWithoutProfessors",
    "schoolWithoutRooms",
    "sessionDuplicated",
    "sessionImpossibleToPlace",
    "sessionLengthIncorrect",
    "sessionNotFixed",
    "sessionOnDiscouragedSlot",
    "sessionOnForbiddenSlot",
    "sessionUnassigned",
    "sessionsColliding",
    "sessionsFromProfessorColliding",
    "sessionsLengthIncorrect",
    "timeConstraint",
    "tooFewSessions",
    "tooManySessions",
    "tooManySessionsWarning",
    "validationNotPerformed",
    "veryDifficultDay",
    "veryEasyDay",
    "weekGroupsMismatch",
};

}  // namespace

// Must match typeNames position by position, as index 25 is "none" in one and ProblemType::none in
// the other. A new type goes into both tables at the same place, chosen by the byte order of its
// name, where capitals come before small letters: "noSublecturesAssigned" stands before "none",
// and "sessionUnassigned" before "sessionsColliding". A missing entry would still compile, because
// std::array fills the rest with default values.
const std::array<ProblemType, problemTypeCount> allProblemTypes = {
    ProblemType::borderLectureIncorrect,
    ProblemType::borderLunchIncorrect,
    ProblemType::courseOnMainTimeCollection,
    ProblemType::courseWithoutLectures,
    ProblemType::distanceInDays,
    ProblemType::duplicateCourseName,
    ProblemType::duplicateTutorAssignment,
    ProblemType::impossibleToPlace,
    ProblemType::insufficientProfessors,
    ProblemType::insufficientRooms,
    ProblemType::itineraryHasLectureGroup,
    ProblemType::itineraryHasRelation,
    ProblemType::itineraryHasSynchronization,
    ProblemType::itinerarySessionCountMismatch,
    ProblemType::itineraryTooManyAssignments,
    ProblemType::itineraryWrongDuration,
    ProblemType::lectureSessionImpossibleToPlace,
    ProblemType::mainTimeCollectionCoverage,
    ProblemType::meetingNotFixed,
    ProblemType::multiSessionInvalid,
    ProblemType::noGroupsAssigned,
    ProblemType::noLecturesAssigned,
    ProblemType::noProfessorAssigned,
    ProblemType::noRoomAssigned,
    ProblemType::noSublecturesAssigned,
    ProblemType::none,
    ProblemType::numStudentsTooHigh,
    ProblemType::optionalLectureIssue,
    ProblemType::professorRepeatedInSynch,
    ProblemType::profileAfternoonsFree,
    ProblemType::profileAfternoonsUsed,
    ProblemType::profileBalancedDays,
    ProblemType::profileConsecutiveDays,
    ProblemType::profileDaysFree,
    ProblemType::profileMaxGaps,
    ProblemType::profileMaxSessions,
    ProblemType::profileMaxSessionsDay,
    ProblemType::profileMaxStay,
    ProblemType::profileMinGaps,
    ProblemType::profileMinStay,
    ProblemType::profileMorningsFree,
    ProblemType::profileMorningsUsed,
    ProblemType::relationInvalid,
    ProblemType::resourceMissing,
    ProblemType::roomCategoryUsedTooMuch,
    ProblemType::roomOverbooked,
    ProblemType::roomRepeatedInSynch,
    ProblemType::schoolWithoutCourses,
    ProblemType::schoolWithoutProfessors,
    ProblemType::schoolWithoutRooms,
    ProblemType::sessionDuplicated,
    ProblemType::sessionImpossibleToPlace,
    ProblemType::sessionLengthIncorrect,
    ProblemType::sessionNotFixed,
    ProblemType::sessionOnDiscouragedSlot,
    ProblemType::sessionOnForbiddenSlot,
    ProblemType::sessionUnassigned,
    ProblemType::sessionsColliding,
    ProblemType::sessionsFromProfessorColliding,
    ProblemType::sessionsLengthIncorrect,
    ProblemType::timeConstraint,
    ProblemType::tooFewSessions,
    ProblemType::tooManySessions,
    ProblemType::tooManySessionsWarning,
    ProblemType::validationNotPerformed,
    ProblemType::veryDifficultDay,
    ProblemType::veryEasyDay,
    ProblemType::weekGroupsMismatch,
};

// The index is not checked, so the value must be a real enumerator. The view points at a string
// literal and stays valid for the whole run.
std::string_view nameOf(ProblemSeverity severity) {
    return severityNames[static_cast<std::size_t>(severity)];
}

// The match is exact, including case: "error" is found at index 2, while "Error" gives no value.
std::optional<ProblemSeverity> problemSeverityFromName(std::string_view name) {
    for (std::size_t i = 0; i < severityNames.size(); ++i) {
        if (severityNames[i] == name) return allProblemSeverities[i];
    }
    return std::nullopt;
}

// Gives the qualified form, such as "ProblemSeverity.warning". problemSeverityFromName accepts
// only the bare name, so this text does not read back through it.
std::string toString(ProblemSeverity severity) {
    return "ProblemSeverity." + std::string(nameOf(severity));
}

// Works only while the enumerators are numbered in the order of typeNames, starting at 0; an
// enumerator placed elsewhere would shift the names of those after it.
std::string_view nameOf(ProblemType type) {
    return typeNames[static_cast<std::size_t>(type)];
}

std::optional<ProblemType> problemTypeFromName(std::string_view name) {
    // Names are sorted, so a binary search finds them.
    auto it = std::lower_bound(typeNames.begin(), typeNames.end(), name);
    // lower_bound gives the first name not less than the one sought, which need not be equal.
    // "course" lands on "courseOnMainTimeCollection" and is rejected by the comparison; "zoo"
    // lands at the end, which must be tested before it is dereferenced.
    if (it == typeNames.end() || *it != name) return std::nullopt;
    // The distance from the start is the shared index: "distanceInDays" is found at 4, and entry 4
    // of allProblemTypes is its enumerator.
    return allProblemTypes[static_cast<std::size_t>(it - typeNames.begin())];
}

// Qualified like the severity text, for example "ProblemType.none"; problemTypeFromName takes the
// part after the dot.
std::string toString(ProblemType type) {
    return "ProblemType." + std::string(nameOf(type));
}

}  // namespace morvalen
