#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/asc/asc_data.h"
#include "import_export/importer.h"
#include "utils/ordered_map.h"

namespace morvalen {

struct AscImportResult;

// Builds the school object of a converted aSc export. aSc classes become student groups, grouped
// into courses (grades) by the number that starts the class name; aSc groups fold into their
// class; every card is a fixed session at its day and period, and lessons are filled up with
// unplaced sessions to their weekly count.
//
// A lesson of several classes is taught once: the classes' sessions of one card (and of one
// fill-up) are the children of one multi-session that carries the place, so its teachers and
// room are charged once and the solvers move the classes together.
class AscImporter : Importer {
public:
    AscImportResult build(const AscTimetable& data, const std::string& schoolName);

    struct Placement {
        std::int64_t day = -1;
        std::int64_t hour = 0;
        std::int64_t length = 1;
        std::string roomId;  // "" for none
        std::size_t lesson = 0;
    };
    struct SubjectInClass {
        std::vector<std::string> teacherIds;
        std::int64_t sessionsPerWeek = 1;
        // The lesson that set the weekly count; the fill-up sessions are its.
        std::size_t weeklyLesson = 0;
        OrderedMap<std::string, Placement> placements;
    };
    struct Section {
        std::string name;
        OrderedMap<std::string, SubjectInClass> subjects;
    };
    struct Grade {
        std::string name;
        OrderedMap<std::string, Section> sections;
        OrderedMap<std::string, std::string> subjects;
    };

private:
    nlohmann::ordered_json _buildTimeCollection(const AscTimetable& data, std::int64_t id, std::int64_t days,
                                                std::int64_t slots);
    // Id look-ups built once per conversion; a lesson's classes and subject are found in them.
    struct Lookups {
        std::unordered_map<std::string, std::string> subjectNames;
        std::unordered_map<std::string, std::string> classNames;
        std::unordered_map<std::string, std::string> groupClasses;
    };
    static Lookups _lookups(const AscTimetable& data);
    static std::vector<std::string> _resolveClasses(const Lookups& lookups, const AscLesson& lesson);
    static std::optional<std::string> _subjectName(const Lookups& lookups, const std::string& subjectId);
    // The week shape the file did not give, and the cards and references that were not carried.
    void _warnWhatWasAssumed(const AscTimetable& data, std::int64_t days);
    void _warnWhatWasLeft(const AscTimetable& data, const std::set<std::string>& importedLessons,
                          const OrderedMap<std::string, std::string>& roomIds);
};

// An aSc conversion counts grades and classes; a lesson of several classes counts among the
// placed and unplaced sessions once per class, as the classes' sessions.
struct AscImportResult : ImportResult {
    std::int64_t gradeCount = 0;
    std::int64_t classCount = 0;
};

}  // namespace morvalen
