/*
 * Declares the checks on how a school or a single course is made up; their findings come back as
 * lists of problems, empty when there is nothing to report. Every class here pairs a fixed name
 * and description with a checkEntity override, which gets one typed entity and the run's context.
 * The classes add no fields of their own, so they carry nothing from one entity to the next.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/school.h"
#include "validation/validation_check.h"

namespace morvalen {

// The shape of the school: teachers, courses, groups, lectures and time collections.

class SchoolStructureCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "SchoolStructureCheck"; }
    std::string description() const override { return "Checks for missing critical school data"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

class CourseStructureCheck : public EntityCheck<Course> {
public:
    std::string name() const override { return "CourseStructureCheck"; }
    std::string description() const override { return "Checks for incomplete courses (missing groups/lectures)"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Course>& course,
                                              ValidationContext& context) override;
};

class NoLecturesCheck : public EntityCheck<Course> {
public:
    std::string name() const override { return "NoLecturesCheck"; }
    std::string description() const override { return "Ensures courses have lectures"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Course>& course,
                                              ValidationContext& context) override;
};

// Takes the school because the rule relates one collection to all the others. As the description
// has it, others with boundaries 8:00, 9:00 and 8:30, 9:00 call for a main one with exactly 8:00,
// 8:30, 9:00.
class MainTimeCollectionCoverageCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "MainTimeCollectionCoverageCheck"; }
    std::string description() const override {
        return "The main time collection's slot boundaries should be exactly the union of every other "
               "collection’s boundaries";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

// Takes the school although the rule is about courses: by the description it applies just when the
// school has several time collections, which a course alone does not show.
class CourseOnMainTimeCollectionCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "CourseOnMainTimeCollectionCheck"; }
    std::string description() const override {
        return "When a school has several time collections, every course must use one of the non-main "
               "collections";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
