/*
 * Reports gaps in how a school is put together: no professors, no courses, courses sharing a name,
 * courses without groups or lectures, and time collections that do not match up. Each checkEntity
 * reads the school or course it is given and returns its problems as a list, keeping nothing
 * between calls. The two course checks share realLectures, so they agree on what counts as a
 * lecture. The two time collection checks treat the first collection as the main one and report
 * nothing when there are fewer than two.
 */
#include "validation/checks/structure_checks.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/import_markers.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

std::vector<std::shared_ptr<CourseLecture>> realLectures(const Course& course) {
    // The Break and Lunch pseudo-lectures (negative ids) come with every course that has a time
    // collection; they are no teaching, so a course holding only them has no lectures.
    std::vector<std::shared_ptr<CourseLecture>> lectures;
    // Null entries are dropped as well, so what is returned can be dereferenced without a test.
    for (const auto& lecture : course.courseLectures())
        if (lecture && lecture->id >= 0) lectures.push_back(lecture);
    return lectures;
}

// Start and end minutes of every slot of every day, all days in one set.
std::set<std::int64_t> boundariesOf(const TimeCollection& collection) {
    // The ordered set holds each minute once and in ascending order, which std::set_difference
    // relies on later. A slot ending at 540 and the next one starting at 540 leave a single 540.
    std::set<std::int64_t> boundaries;
    for (int day = 0; day < collection.getDays(); ++day) {
        for (const auto& slot : collection.getTimeSlotsForDay(day)) {
            if (!slot) continue;
            boundaries.insert(slot->getStartMinutes());
            boundaries.insert(slot->getStartMinutes() + slot->getDurationMinutes());
        }
    }
    return boundaries;
}

// Turns minutes counted from midnight into a clock time: 545 gives 545 / 60 = 9 and 545 % 60 = 5,
// so "09:05". The casts are there because %lld needs a long long, and std::int64_t may be a
// different type.
std::string clockText(std::int64_t minutes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return buffer;
}

// "—" when empty, else "count (t1, …, t6 …)".
std::string boundaryListText(const std::vector<std::int64_t>& boundaries) {
    if (boundaries.empty()) return "—";
    std::vector<std::string> times;
    // At most six times are written out, while the number in front stays the full count: eight
    // boundaries give "8 (", the first six times and " …)".
    for (std::size_t i = 0; i < boundaries.size() && i < 6; ++i) times.push_back(clockText(boundaries[i]));
    std::string out = std::to_string(boundaries.size()) + " (" + text::join(times, ", ");
    if (boundaries.size() > 6) out += " …";
    return out + ")";
}

}  // namespace

std::vector<TimetableProblem> SchoolStructureCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                ValidationContext& /*context*/) {
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    if (school->professors().empty()) {
        // A school imported from a file that plans every lesson without a teacher (a block plan)
        // is still shown the fact, but it does not keep the solver from running.
        bool plannedWithoutTeachers = false;
        // The flag takes the answer of each lecture that counts and the loop stops at the first
        // false. It therefore ends true only if at least one lecture counts and all that do were
        // imported without professors; a school with no such lecture keeps false.
        for (const auto& lecture : school->getGroupLectures()) {
            if (!lecture || !lecture->isLective() || !lecture->isDoOptional()) continue;
            plannedWithoutTeachers = isImportedWithoutProfessors(*lecture);
            if (!plannedWithoutTeachers) break;
        }
        problems.emplace_back(
            texts.problemStructureNoProfessorsTitle(), texts.problemStructureNoProfessorsDesc(), school,
            ProblemDetails{.entityId = std::to_string(school->id),
                           .entityType = "School",
                           .problemType = ProblemType::schoolWithoutProfessors,
                           .severity = plannedWithoutTeachers ? std::optional<ProblemSeverity>(ProblemSeverity::warning)
                                                              : std::nullopt});
    }
    const auto courses = school->courses();
    if (courses.empty()) {
        // A school whose only lessons are meetings (teachers' duties) still has a week to plan.
        bool hasMeetingSessions = false;
        // One meeting with a session is enough: once the flag is true it stays true, and the later
        // meetings are no longer asked for their sessions.
        for (const auto& meeting : school->meetings())
            hasMeetingSessions = hasMeetingSessions || (meeting && !meeting->getSessions().empty());
        problems.emplace_back(
            texts.problemStructureNoCoursesTitle(), texts.problemStructureNoCoursesDesc(), school,
            ProblemDetails{.entityId = std::to_string(school->id),
                           .entityType = "School",
                           .problemType = ProblemType::schoolWithoutCourses,
                           .severity = hasMeetingSessions ? std::optional<ProblemSeverity>(ProblemSeverity::warning)
                                                          : std::nullopt});
    }

    // The vector keeps the names in order of first appearance, so the problems come out in the
    // order of the courses. The map holds indexes into it, which stay valid when the vector grows,
    // as pointers to its elements would not.
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<Course>>>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;  // thousands of courses: no search per course
    for (const auto& course : courses) {
        if (!course) continue;
        // Names are compared in lower case with white space collapsed, so "Year 1 A" and "year 1
        // a" share a key.
        const std::string key = text::toLower(text::collapseWhitespace(course->getName()));
        // Courses without a name are left out; otherwise they would be reported as duplicates of
        // each other.
        if (key.empty()) continue;
        // groups.size() is the index the new entry gets when it is pushed just below, so nothing
        // may be added to the vector in between. For a known key emplace changes nothing and found
        // leads to the earlier index.
        const auto [found, added] = groupOfKey.emplace(key, groups.size());
        if (added) {
            groups.push_back({key, {course}});
        } else {
            groups[found->second].second.push_back(course);
        }
    }
    // Gives one problem per shared name, not one per course: three courses of the same name make
    // one problem listing three ids. No group is empty, as each starts with the course that
    // created it, so front() is valid.
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        // The text shows the first course's own spelling, not the lower-case key.
        const std::string name = text::trim(members.front()->getName());
        Json ids = Json::array();
        for (const auto& course : members) ids.push_back(std::to_string(course->id));
        auto metadata = std::make_shared<Json>(Json::object());
        (*metadata)["courseIds"] = std::move(ids);
        (*metadata)["courseName"] = name;
        problems.emplace_back(texts.problemStructureDuplicateCourseNameTitle(),
                              texts.problemStructureDuplicateCourseNameDesc(name), school,
                              ProblemDetails{.entityId = std::to_string(school->id),
                                             .entityType = "School",
                                             .metadata = std::move(metadata),
                                             .problemType = ProblemType::duplicateCourseName});
    }
    return problems;
}

// The two findings are independent, so a course with neither groups nor lectures gets two
// problems.
std::vector<TimetableProblem> CourseStructureCheck::checkEntity(const std::shared_ptr<Course>& course,
                                                                ValidationContext& /*context*/) {
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    const std::string id = std::to_string(course->id);
    if (course->studentGroups().empty())
        problems.emplace_back(
            texts.problemStructureCourseNoGroupsTitle(), texts.problemStructureCourseNoGroupsDesc(course->getName()),
            course,
            ProblemDetails{.entityId = id, .entityType = "Course", .problemType = ProblemType::noGroupsAssigned});
    if (realLectures(*course).empty())
        problems.emplace_back(
            texts.problemStructureCourseNoLecturesTitle(), texts.problemAdvancedNoLecturesDesc(course->getName()),
            course,
            ProblemDetails{.entityId = id, .entityType = "Course", .problemType = ProblemType::noLecturesAssigned});
    return problems;
}

// Applies the same test, description and problem type as the lecture half of CourseStructureCheck;
// only the title differs. A change to what counts as a lecture belongs in realLectures, so that
// both follow it.
std::vector<TimetableProblem> NoLecturesCheck::checkEntity(const std::shared_ptr<Course>& course,
                                                           ValidationContext& /*context*/) {
    if (!realLectures(*course).empty()) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemAdvancedNoLecturesTitle(),
                          texts.problemAdvancedNoLecturesDesc(course->getName()), course,
                          ProblemDetails{.entityId = std::to_string(course->id),
                                         .entityType = "Course",
                                         .problemType = ProblemType::noLecturesAssigned});
    return problems;
}

// Compares the main collection's slot boundaries with those of all the others taken together, in
// both directions, and sums up the differences in a single warning for the school.
std::vector<TimetableProblem> MainTimeCollectionCoverageCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                           ValidationContext& /*context*/) {
    const auto collections = school->timeCollections();
    // The size test comes first, so front() is not called on an empty list; a null main collection
    // ends the check because it is dereferenced next.
    if (collections.size() < 2 || !collections.front()) return {};
    // Days are merged, so a time that the main collection has on one day only counts as present
    // for the whole week.
    const auto main = boundariesOf(*collections.front());
    std::set<std::int64_t> others;
    for (std::size_t i = 1; i < collections.size(); ++i) {
        if (!collections[i]) continue;
        const auto own = boundariesOf(*collections[i]);
        others.insert(own.begin(), own.end());
    }
    // This happens when the other collections are null or have no slots. Without this return, each
    // boundary of the main collection would be listed as surplus.
    if (others.empty()) return {};
    std::vector<std::int64_t> missing, surplus;
    // With main {480, 540, 600} and others {480, 530, 600}, missing becomes {530} and surplus
    // {540}, shown as "1 (08:50)" and "1 (09:00)". Both inputs must be sorted, which the sets
    // guarantee.
    std::set_difference(others.begin(), others.end(), main.begin(), main.end(), std::back_inserter(missing));
    std::set_difference(main.begin(), main.end(), others.begin(), others.end(), std::back_inserter(surplus));
    if (missing.empty() && surplus.empty()) return {};
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemMainTimeCollectionCoverageTitle(),
                          texts.problemMainTimeCollectionCoverageDesc(
                              collections.front()->getName(), boundaryListText(missing), boundaryListText(surplus)),
                          school,
                          ProblemDetails{.entityId = std::to_string(school->id),
                                         .entityType = "School",
                                         .problemType = ProblemType::mainTimeCollectionCoverage,
                                         .severity = ProblemSeverity::warning});
    return problems;
}

// Each course found on the main collection gets an error of its own, with the course as its
// subject. With a single collection there is no other to move to, so nothing is reported.
std::vector<TimetableProblem> CourseOnMainTimeCollectionCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                           ValidationContext& /*context*/) {
    const auto collections = school->timeCollections();
    if (collections.size() < 2 || !collections.front()) return {};
    const auto& main = collections.front();
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& course : school->courses()) {
        if (!course) continue;
        std::shared_ptr<TimeCollection> own;
        // A course whose collection cannot be read is treated as having none and is skipped, so
        // that one failure does not end the check for the remaining courses.
        try {
            own = course->getTimeCollection();
        } catch (const std::exception&) {
            own = nullptr;
        }
        // Collections are matched by id rather than by pointer, so two objects with the same id
        // count as the same collection.
        if (!own || own->id != main->id) continue;
        problems.emplace_back(texts.problemCourseOnMainTimeCollectionTitle(),
                              texts.problemCourseOnMainTimeCollectionDesc(course->getName(), main->getName()), course,
                              ProblemDetails{.entityId = std::to_string(course->id),
                                             .entityType = "Course",
                                             .problemType = ProblemType::courseOnMainTimeCollection,
                                             .severity = ProblemSeverity::error});
    }
    return problems;
}

}  // namespace morvalen
