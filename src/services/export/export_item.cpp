/*
 * Maps a school's groups, teachers, rooms and meetings to a flat list of export items, and export
 * kinds to their texts. createExportItems walks the school's lists kind by kind, in a fixed order
 * that does not depend on the set passed in. Each item shares ownership of its source object, so
 * the list keeps those objects alive.
 */
#include "services/export/export_item.h"

#include "objects/course.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"

namespace morvalen {

// These words go into the manifest as the item's type, so changing one changes the exported data.
std::string typeText(ExportType type) {
    switch (type) {
        case ExportType::studentGroups:
            return "studentGroup";
        case ExportType::professors:
            return "professor";
        case ExportType::rooms:
            return "room";
        case ExportType::standBy:
            return "standBy";
        case ExportType::meetings:
            return "meeting";
    }
    return "studentGroup";
}

std::string toString(ExportType type) {
    switch (type) {
        case ExportType::studentGroups:
            return "ExportType.studentGroups";
        case ExportType::professors:
            return "ExportType.professors";
        case ExportType::rooms:
            return "ExportType.rooms";
        case ExportType::standBy:
            return "ExportType.standBy";
        case ExportType::meetings:
            return "ExportType.meetings";
    }
    return "ExportType.studentGroups";
}

// With the course in front, groups named 1A in two courses remain distinguishable.
std::string groupItemName(const StudentGroup& group) {
    const auto course = group.getCourse();
    return (course ? course->getName() : std::string("No Course")) + ": " + group.getName();
}

std::vector<ExportItem> createExportItems(const School& school, const std::set<ExportType>& types) {
    std::vector<ExportItem> items;
    if (types.count(ExportType::studentGroups)) {
        for (const auto& group : school.studentGroups()) {
            // Empty entries are skipped, here and for the other kinds, so an item's source is
            // never null.
            if (!group) continue;
            // The prefix keeps ids of different kinds apart: group 7 becomes "sg_7" and room 7
            // "room_7". The id also ends up in the timetable's path in the manifest, as in
            // "timetables/tt_sg_7.json".
            items.push_back(
                {"sg_" + std::to_string(group->id), groupItemName(*group), ExportType::studentGroups, group});
        }
    }
    if (types.count(ExportType::professors)) {
        for (const auto& teacher : school.professors()) {
            if (teacher)
                items.push_back(
                    {"prof_" + std::to_string(teacher->id), teacher->getName(), ExportType::professors, teacher});
        }
    }
    if (types.count(ExportType::rooms)) {
        for (const auto& room : school.rooms()) {
            if (room) items.push_back({"room_" + std::to_string(room->id), room->getName(), ExportType::rooms, room});
        }
    }
    if (types.count(ExportType::meetings)) {
        for (const auto& meeting : school.meetings()) {
            if (meeting)
                items.push_back(
                    {"meet_" + std::to_string(meeting->id), meeting->getName(), ExportType::meetings, meeting});
        }
    }
    return items;
}

}  // namespace morvalen
