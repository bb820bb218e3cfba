#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvalen {

// What the aSc conversion uses of an aSc Timetables XML export, in document order (periods by
// number). A missing attribute reads as "".
struct AscPeriod {
    std::int64_t number = 0;
    std::optional<std::int64_t> startMinutes;
    std::optional<std::int64_t> endMinutes;
};

struct AscSubject {
    std::string id;
    std::string name;
    std::string shortName;
};

struct AscTeacher {
    std::string id;
    std::string name;
    std::string email;
};

struct AscClassroom {
    std::string id;
    std::string name;
    std::optional<std::int64_t> capacity;
};

struct AscClass {
    std::string id;
    std::string name;
    std::string teacherId;
};

struct AscGroup {
    std::string id;
    std::string classId;
};

struct AscLesson {
    std::string id;
    std::string subjectId;
    std::vector<std::string> classIds;
    std::vector<std::string> groupIds;
    std::vector<std::string> teacherIds;
    std::int64_t periodsPerCard = 1;
    // As written; rounded by the conversion.
    double periodsPerWeek = 1;
};

struct AscCard {
    std::string lessonId;
    std::int64_t period = 0;
    std::string days;
    std::vector<std::string> classroomIds;
};

struct AscTimetable {
    std::vector<AscPeriod> periods;
    std::vector<AscSubject> subjects;
    std::vector<AscTeacher> teachers;
    std::vector<AscClassroom> classrooms;
    std::vector<AscClass> classes;
    std::vector<AscGroup> groups;
    std::vector<AscLesson> lessons;
    std::vector<AscCard> cards;
    // At least 1.
    std::int64_t dayCount = 5;
    // Where dayCount came from: the daysdefs, the furthest day a card names, or assumed.
    enum class DaysFrom { daysdef, cards, assumed };
    DaysFrom daysFrom = DaysFrom::assumed;
    // The sections of the file the conversion does not read, in file order, with their entries.
    std::vector<std::pair<std::string, std::int64_t>> unreadSections;
};

}  // namespace morvalen
