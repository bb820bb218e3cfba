#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/importer.h"
#include "import_export/untis/untis_gpu_parser.h"
#include "utils/ordered_map.h"
#include "utils/owned_json.h"

namespace morvalen {

struct UntisImportResult;

// Builds the school object of a converted Untis GPU folder. Every class becomes a student group;
// classes whose codes start with the same digits form one course; every subject of a class is a
// course lecture of its course. The placed periods of GPU001 become fixed sessions, and lessons
// are filled up with unplaced sessions to the weekly periods of GPU002.
//
// A lesson of several classes ("5a~5b") is taught once: the classes' sessions of one placed
// period (and of one fill-up) are the children of one multi-session that carries the place, so
// its teacher is charged once and the solvers move the classes together.
class UntisGpuImporter : Importer {
public:
    UntisImportResult build(const UntisGpuData& data, const std::string& schoolName);

    struct Req {
        OrderedSet teachers;
        OrderedSet rooms;
        std::int64_t weekly = 0;
        // The lesson number whose weekly count was taken; the fill-up sessions are its.
        std::int64_t weeklyLesson = 0;
    };

private:
    nlohmann::ordered_json _buildTimeCollection(std::int64_t id, std::int64_t days, std::int64_t slots) const;
    std::string _registerTeacher(const std::string& code, const std::string& name, const std::string& email);
    std::string _registerRoom(const std::string& code, const std::string& name, std::optional<std::int64_t> capacity);
    static std::string _courseKeyFor(const std::string& code);
    void _ensureClassGroup(const std::string& code);
    // Each course's class codes, sorted.
    std::map<std::size_t, std::vector<std::string>> _classCodesByCourse() const;
    static std::vector<UntisLessonTime> _dedupePlacements(const std::vector<UntisLessonTime>* list);
    std::int64_t _weeklyOf(const std::string& classCode, const std::string& subject) const;
    std::vector<std::string> _teacherIdsFor(const std::string& classCode, const std::string& subject,
                                            const std::vector<UntisLessonTime>& kept);
    std::vector<std::string> _roomIdsFor(const std::string& classCode, const std::string& subject);
    nlohmann::ordered_json _defaultWishes() const;
    // Warnings naming the week that was assumed and the GPU files that were missing or not read.
    void _warnWhatWasAssumed(const UntisGpuData& data, std::int64_t days, std::int64_t slots);
    const Req* _req(const std::string& classCode, const std::string& subject) const;

    const UntisGpuData* _data = nullptr;
    std::string _timeCollectionId;
    std::int64_t _days = 5;
    std::int64_t _slots = 8;

    OrderedMap<std::string, std::string> _teacherIds;
    OrderedMap<std::string, std::string> _roomIds;
    OwnedJson _teachers;
    OwnedJson _rooms;
    // Course records in order of creation, with their keys.
    OwnedJson _courses;
    std::map<std::string, std::size_t> _courseByKey;
    std::map<std::string, std::size_t> _courseOfClass;
    // Class code → index of its group in its course's "studentGroups".
    std::map<std::string, std::size_t> _groupOfClass;
    std::map<std::string, std::string> _subjectNames;
    // class code → subject → what GPU002 asks for, and the GPU001 rows of it.
    std::map<std::string, std::map<std::string, Req>> _requirements;
    std::map<std::string, std::map<std::string, std::vector<UntisLessonTime>>> _placements;
};

// An Untis conversion counts courses, classes and the students GPU010 lists; a lesson of several
// classes counts among the placed and unplaced sessions once per class.
struct UntisImportResult : ImportResult {
    std::int64_t courseCount = 0;
    std::int64_t classCount = 0;
    std::int64_t studentsRead = 0;
};

}  // namespace morvalen
