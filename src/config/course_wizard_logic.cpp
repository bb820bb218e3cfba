/*
 * Turns each chosen school year into a coloured course filled with lectures, and counts the years
 * that succeed. Each year is built inside its own try block, so one that throws is logged and
 * answered with false while the loop carries on.
 */
#include "config/course_wizard_logic.h"

#include <exception>
#include <string>

#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/mv_color.h"
#include "objects/school.h"
#include "utils/logging_system.h"

namespace morvalen {

namespace {
// Goes into both the weekly setting and numSessions of a lecture, so the two start out equal.
constexpr std::int64_t wizardSessionsPerWeek = 4;
}  // namespace

std::int64_t CourseWizardLogic::generateCoursesForSchool(const std::shared_ptr<School>& school,
                                                         const std::vector<SchoolYear>& years) {
    std::int64_t created = 0;
    for (const SchoolYear& year : years) {
        if (_createCourse(school, year)) ++created;
    }
    return created;
}

bool CourseWizardLogic::_createCourse(const std::shared_ptr<School>& school, const SchoolYear& year) {
    try {
        auto course = std::make_shared<Course>(year.name);
        // Drawn at random for each course, unlike the lecture colours below, which follow from the
        // name.
        course->setColor(MVColor::randomTimetableColor().hex());
        school->addCourse(course);
        for (const std::string& name : year.lectures) {
            auto lecture = std::make_shared<CourseSimpleLecture>(name);
            lecture->setSessionsPerWeek(wizardSessionsPerWeek);
            lecture->numSessions = wizardSessionsPerWeek;
            // Same name, same colour: a subject looks alike in every course.
            lecture->setColor(MVColor::forName(name));
            course->addLecture(lecture);
        }
        LoggingSystem::logInfo("Wizard generated course: " + year.name + " with " +
                               std::to_string(year.lectures.size()) + " lectures");
        return true;
    } catch (const std::exception& error) {
        // The year's name is logged with the reason, since the caller learns only the count.
        LoggingSystem::logError("Failed to generate course " + year.name + ": " + error.what());
        return false;
    }
}

}  // namespace morvalen
