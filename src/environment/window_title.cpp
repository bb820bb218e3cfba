/*
 * Builds a window's title from its selection. windowTitle looks at the selected entities first and
 * turns to the selected entity type only when there are none, passing one entity to entityTitle
 * and a type to branchNodeLabel. Texts fetched through offered come back empty when they throw,
 * and an empty text sends the caller on to its next choice or a fixed word.
 */
#include "environment/window_title.h"

#include <exception>
#include <functional>
#include <map>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"

namespace morvalen {

namespace {

// A text whose computation throws counts as not offered.
std::string offered(const std::function<std::string()>& text) {
    try {
        // The text is computed inside the try block, which is why callers pass a function and not
        // a finished string.
        return text();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string branchNodeLabel(const std::string& entityType, const DocumentWindow& window) {
    if (entityType == "school") {
        // The name is empty when there is no document, no school or no readable name; windowTitle
        // then shows "Timetable".
        const auto& document = window.dataEnvironment();
        const auto school = document ? document->school() : nullptr;
        const std::string name = school ? offered([&] { return school->getName(); }) : std::string();
        return name;
    }
    static const std::map<std::string, std::string> labels = {
        {"courses", "Courses"},
        {"professors", "Professors"},
        {"rooms", "Rooms"},
        {"roomCategories", "Room Categories"},
        {"meetings", "Meetings"},
        {"standbys", "StandBys"},
        {"groups", "Student Groups"},
        {"lectures", "Lectures"},
        {"course_lecture", "Course Lecture"},
        {"group_lecture", "Group Lecture"},
    };
    // A type that is not in the table gets "Timetable", so only the school branch can return an
    // empty label.
    const auto it = labels.find(entityType);
    return it == labels.end() ? "Timetable" : it->second;
}

std::string entityTitle(const std::shared_ptr<MVObject>& entity) {
    if (!entity) {
        return "Timetable";
    }
    if (const auto sub = std::dynamic_pointer_cast<GroupSubLecture>(entity)) {
        // The qualified call takes MVObject's own getName, bypassing any override in
        // GroupSubLecture.
        const std::string own = offered([&] { return sub->MVObject::getName(); });
        const std::string part = own.empty() ? "Unnamed" : own;
        const auto multi = sub->getGroupMultiLecture();
        const auto group = multi ? multi->studentGroup() : nullptr;
        const auto course = group ? group->getCourse() : nullptr;
        // The full title needs the whole chain from multi-lecture through student group to course;
        // if a link is missing, the part stands alone. With course "Maths", group "A",
        // multi-lecture "L1" and an unnamed part, the title is "Maths-A: L1-Unnamed".
        if (course) {
            return course->getName() + "-" + group->getName() + ": " + multi->MVObject::getName() + "-" + part;
        }
        return part;
    }
    if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(entity)) {
        // An empty formatted title does not end the search: the lecture goes on to the description
        // and then the name, like any other entity.
        if (auto title = offered([&] { return lecture->getFormattedTitle(); }); !title.empty()) {
            return title;
        }
    }
    if (auto description = offered([&] { return entity->getDescription(); }); !description.empty()) {
        return description;
    }
    if (auto name = offered([&] { return entity->getName(); }); !name.empty()) {
        return name;
    }
    return "Unnamed";
}

std::string windowTitle(const DocumentWindow& window) {
    const auto& entities = window.selectedEntities();
    // Selected entities take precedence, so the entity type is not read while anything is
    // selected.
    if (entities.empty()) {
        const auto& type = window.selectedEntityType();
        if (!type) {
            return "Timetable";
        }
        const std::string label = branchNodeLabel(*type, window);
        return label.empty() ? "Timetable" : label;
    }
    if (entities.size() == 1) {
        return entityTitle(entities.front());
    }
    return "Multiple items";
}

}  // namespace morvalen
