#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace morvalen {

class MVObject;
class School;
class StudentGroup;

// The kinds of timetable owner; the order is shared with the PDF export's configuration.
enum class ExportType { studentGroups, professors, rooms, standBy, meetings };

// "studentGroup", "professor", "room", "standBy", "meeting".
std::string typeText(ExportType type);
// "ExportType." followed by the value's name.
std::string toString(ExportType type);

// One timetable to export: its owner and how it is named in the files.
struct ExportItem {
    std::string id;  // "sg_12", "prof_3", "room_7", "meet_2"
    std::string name;
    ExportType type = ExportType::studentGroups;
    std::shared_ptr<MVObject> source;
};

// "Year 1: 1A", or "No Course: 5B" for a group without a course.
std::string groupItemName(const StudentGroup& group);

// The items of the school for the chosen kinds, in the fixed kind order: groups course by course,
// then teachers, rooms and meetings in stored order. Stand-by duties make no item.
std::vector<ExportItem> createExportItems(const School& school, const std::set<ExportType>& types);

}  // namespace morvalen
