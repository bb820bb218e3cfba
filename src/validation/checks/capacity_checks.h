/*
 * Declares the checks that weigh rooms and teachers against the timetable. Two are typed for a
 * single GroupLecture, the other five for the School, where they work on totals or go through its
 * groups. Each supplies a fixed name and description and puts its rule into checkEntity. That
 * method is protected, so outside code cannot call it through these classes.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/group_lecture.h"
#include "objects/school.h"
#include "validation/validation_check.h"

namespace morvalen {

// Enough rooms and teachers for the sessions, and lectures with the rooms and teachers they need.

class RoomAssignedCheck : public EntityCheck<GroupLecture> {
public:
    std::string name() const override { return "RoomAssignedCheck"; }
    std::string description() const override {
        return "Checks if a GroupLecture has sessions without room assignments";
    }

protected:
    // Applies only in schools that use rooms. A session passes with a room of its own or with
    // those of its parent lecture.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                              ValidationContext& context) override;
};

// Judges the professor ids of the lecture as a whole, not session by session, and lowers the
// severity to a warning for imported lectures without professors.
class ProfessorAssignedCheck : public EntityCheck<GroupLecture> {
public:
    std::string name() const override { return "ProfessorAssignedCheck"; }
    std::string description() const override {
        return "Checks if a GroupLecture has sessions without professor assignments";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                              ValidationContext& context) override;
};

// Recognises these periods by a negative course lecture id, not by their name or type.
class NonLectiveProfessorAssignedCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "NonLectiveProfessorAssignedCheck"; }
    std::string description() const override {
        return "Reports Break and Lunch periods without an assigned professor as a single school-wide "
               "warning";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Both sides are measured in slots: those the sessions ask for, and teaching slots per week times
// rooms.
class SchoolRoomCapacityCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "SchoolRoomCapacityCheck"; }
    std::string description() const override {
        return "Checks if the total room assignments fit within the school room capacity";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Tolerates up to 50 sessions per professor and says nothing about a school that has no
// professors.
class InsufficientProfessorsCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "InsufficientProfessorsCheck"; }
    std::string description() const override {
        return "Warns if school may have insufficient professors for the workload";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Tolerates up to 30 lective sessions per room, and does not apply if rooms are unused or there
// are none.
class InsufficientRoomsCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "InsufficientRoomsCheck"; }
    std::string description() const override {
        return "Warns if school may have insufficient rooms for concurrent sessions";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Tells tutors apart by professor id, so two professors with the same name are not mixed up.
class DuplicateTutorCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "DuplicateTutorCheck"; }
    std::string description() const override { return "Checks if a professor is assigned as tutor to multiple groups"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
