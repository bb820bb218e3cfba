/*
 * Tests one kind of lecture relation against the placed timetable and defines a row of named
 * checks whose results are always empty. The working check receives the whole school, resolves
 * both lectures of each enabled AlwaysSameDay relation, gathers the days of their sessions across
 * all student groups and reports a pair whose day sets do not meet. The other classes differ in
 * name, description and entity type, and their checkEntity ignores both arguments. No class here
 * holds state of its own, so one call leaves nothing behind for the next.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/course_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "validation/validation_check.h"

namespace morvalen {

// Lecture relations, and the checks that keep their place in the order but report nothing.

class AlwaysSameDayRelationCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "AlwaysSameDayRelationCheck"; }
    // "At least one" is meant literally: days {0, 2} and {1, 2} pass through day 2, although the
    // sets differ. This text is fixed English, while the reported problems take their title and
    // description from the app strings.
    std::string description() const override {
        return "Two lectures related by AlwaysSameDay must share at least one day";
    }

protected:
    // Relation ids are compared as text with each course lecture's decimal id, and a relation with
    // a missing or unmatched id is skipped. Only sessions with day 0 or later and a status that
    // takes its slot count, so a lecture with nothing placed yet raises no problem. Days {0} and
    // {1, 3} give one error, filed under the first lecture's id with the relation as its source.
    // An exception skips just the relation or group lecture being read, so the remaining ones are
    // still examined. The school pointer is dereferenced at once and must not be null.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Derives from the Session form of EntityCheck, yet the session is never read, so its room and
// size have no effect on the result. Rooms booked beyond their weekly slots are reported by
// RoomOverbookedCheck instead.
class RoomCapacityCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "RoomCapacityCheck"; }
    std::string description() const override { return "Checks if room capacity is sufficient for the session"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

class SessionLengthCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "SessionLengthCheck"; }
    std::string description() const override { return "Validates fixed session lengths are correct"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

class WeekCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "WeekCheck"; }
    std::string description() const override { return "Validates multi-session even/odd week groups match"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

// Works per course lecture, not per session; two sessions on one day still give an empty list.
class SessionRepeatedCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "SessionRepeatedCheck"; }
    std::string description() const override { return "Detects duplicate fixed sessions on the same day"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

class MultiSessionCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "MultiSessionCheck"; }
    std::string description() const override { return "Validates multi-session specific constraints"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

class ItineraryCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "ItineraryCheck"; }
    std::string description() const override { return "Validates itinerary structure and consistency"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

class ItineraryFixingCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "ItineraryFixingCheck"; }
    std::string description() const override { return "Validates fixed sessions in itineraries"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

class ItineraryProfessorsCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "ItineraryProfessorsCheck"; }
    std::string description() const override { return "Validates professor session counts in itineraries"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

class ItineraryRoomsCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "ItineraryRoomsCheck"; }
    std::string description() const override { return "Validates room session counts in itineraries"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

// An empty result here says nothing about a lecture's relations: AlwaysSameDay is judged from the
// school's relation list by AlwaysSameDayRelationCheck.
class RelationsCheck : public EntityCheck<CourseLecture> {
public:
    std::string name() const override { return "RelationsCheck"; }
    std::string description() const override { return "Validates lecture relationship constraints"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<CourseLecture>& lecture,
                                              ValidationContext& context) override;
};

class NotDoOptionalCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "NotDoOptionalCheck"; }
    std::string description() const override { return "Validates optional lecture handling"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
