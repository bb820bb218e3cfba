/*
 * Checks that the teachers, rooms and courses named by lectures are also listed in the template.
 * The listed names go lower-cased into one set per kind, each lecture is looked up in them, and
 * what is not found gathers in a map per kind that becomes a sorted list.
 */
#include "import_export/excel_template/excel_template_validator.h"

#include <map>
#include <set>

#include "utils/text.h"

namespace morvalen {

namespace {

// Lower-cased form → the text as last written; the map's order is that of the lower-cased forms.
using Missing = std::map<std::string, std::string>;

// An empty name is no reference and so never missing; `known` must already be lower-cased to
// match.
void check(const std::string& name, const std::set<std::string>& known, Missing& missing) {
    if (name.empty()) return;
    const std::string key = text::toLower(name);
    if (!known.contains(key)) missing[key] = name;
}

std::vector<std::string> listOf(const Missing& missing) {
    std::vector<std::string> names;
    // Key order puts "bob" before "Zed", whatever the capitals.
    for (const auto& [key, name] : missing) names.push_back(name);
    return names;
}

}  // namespace

ExcelTemplateValidation ExcelTemplateValidator::validate(const ExcelTemplateData& data) {
    std::set<std::string> teachers;
    for (const auto& teacher : data.teachers) {
        teachers.insert(text::toLower(teacher.name));
        // Lectures may name a teacher by code as well.
        if (!teacher.code.empty()) teachers.insert(text::toLower(teacher.code));
    }
    std::set<std::string> rooms;
    for (const auto& room : data.rooms) rooms.insert(text::toLower(room.name));
    std::set<std::string> courses;
    for (const auto& course : data.courses) courses.insert(text::toLower(course));

    Missing missingTeachers;
    Missing missingRooms;
    Missing missingCourses;
    for (const auto& lecture : data.lectures) {
        check(lecture.teacher, teachers, missingTeachers);
        check(lecture.room, rooms, missingRooms);
        check(lecture.course, courses, missingCourses);
    }
    return ExcelTemplateValidation{listOf(missingTeachers), listOf(missingRooms), listOf(missingCourses)};
}

}  // namespace morvalen
