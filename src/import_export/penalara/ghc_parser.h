#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/import_budget.h"
#include "utils/ordered_map.h"
#include "xml/strict_xml.h"

namespace morvalen {

// Reads one Peñalara GHC XML file and builds the school object of its converted document: the
// time frame with break and lunch slots, rooms, teachers, courses, groups, lectures with their
// sessions where the file's timetable places them, meetings and wish grids. One parser per file;
// each kind of record draws its ids from its own counter, from 0.
class GhcParser {
public:
    // The file's text repaired (bare ampersands escaped) and parsed strictly; throws the XML
    // reader's error.
    explicit GhcParser(std::string_view text);

    // The school object; throws a FormatError when the file would build beyond the import budget.
    nlohmann::ordered_json parse();
    // After parse: what was assumed and what of the file was not carried, with counts, in the
    // order met.
    const std::vector<std::string>& warnings() const noexcept { return _warnings.texts(); }

    // Every "&" not starting "amp;", "lt;", "gt;", "quot;", "apos;" or "#" becomes "&amp;".
    static std::string repairAmpersands(std::string_view text);
    static std::int64_t minutesOf(std::string_view text);
    static std::string colorFor(std::string_view name);
    // A weekly count spread over the days: at most one a day while it fits, else as even as can be.
    std::vector<std::int64_t> spread(std::int64_t count) const;
    static std::string cleanSubject(const std::string& full, const std::string& shortName);

    struct Placement {
        std::int64_t day = -1;
        std::string index;
        std::string frame;
        std::optional<std::string> room;
    };

private:
    using Json = nlohmann::ordered_json;
    struct Course {
        std::int64_t id = 0;
        std::string name;
        std::vector<std::size_t> lectures;
        std::vector<std::size_t> groups;
    };

    void _buildTimeCollection();
    Json _wisher(const xmlNode* element);
    void _parseRooms();
    void _parseProfessors();
    void _indexMaterias();
    void _parseCourses();
    void _parseGroups();
    void _parseHorarioPlacements();
    void _parseSessions();
    void _parseMeetings();
    std::string _profIdFor(const std::string& name);
    std::string _roomIdFor(const std::string& name);
    std::size_t _ensureCourse(const std::string& shortName, const std::string& fullName = {});
    std::size_t _fallbackCourse();
    std::size_t _courseForGroup(const std::string& group, const std::string& courseShortName);
    std::size_t _ensureStudentGroup(const std::string& name, std::size_t course, const xmlNode* element);
    std::size_t _ensureCourseLecture(std::size_t course, const std::string& subject,
                                     std::optional<std::int64_t> minimum);
    std::vector<std::int64_t> _distribution(const xmlNode* sesion);
    Json _sessionsFor(const std::vector<Placement>* placements, std::int64_t weekly, const char* type,
                      const char* refKey, const std::string& ref, bool withRooms);
    std::optional<std::int64_t> _slotOf(const std::string& frame, std::int64_t day, const std::string& index) const;

    void _warnWhatWasLeft();

    XmlDocument _doc;
    ImportWarnings _warnings;
    // Counts of what was assumed or left, for the warnings.
    std::int64_t _otherFrames = 0;
    std::int64_t _slotsWithoutEnd = 0;
    std::int64_t _placementsOutsideGrid = 0;
    std::int64_t _sessionsSkipped = 0;
    std::int64_t _sessionsOfOneAssumed = 0;
    std::int64_t _meetingsSkipped = 0;
    std::int64_t _wishesOutsideGrid = 0;
    const xmlNode* _root = nullptr;
    ImportBudget _budget;

    std::string _frameId = "A";
    std::string _frameName = "Imported";
    std::int64_t _dayCount = 5;
    std::vector<std::int64_t> _slotsPerDay;
    std::unordered_map<std::string, std::int64_t> _slotIndex;
    Json _timeCollection;

    Json _teachers = Json::array();
    Json _rooms = Json::array();
    Json _meetings = Json::array();
    Json _sessions = Json::array();
    std::unordered_map<std::string, std::int64_t> _teacherIds;
    std::unordered_map<std::string, std::int64_t> _roomIds;
    std::deque<Course> _courses;
    std::unordered_map<std::string, std::size_t> _coursesByName;
    std::vector<std::string> _courseNamesInOrder;
    std::deque<Json> _lectures;
    std::unordered_map<std::string, std::size_t> _lecturesByKey;
    std::deque<Json> _groups;
    std::unordered_map<std::string, std::size_t> _groupsByName;
    std::unordered_map<std::string, std::size_t> _courseOfGroup;
    std::unordered_map<std::string, const xmlNode*> _subjectElements;
    std::unordered_map<std::string, std::string> _subjectNames;
    std::optional<std::size_t> _fallback;
    std::string _schoolName = "Imported Timetable";
    OrderedMap<std::string, std::vector<Placement>> _sessionPlacements;
    OrderedMap<std::string, std::vector<Placement>> _meetingPlacements;

    std::int64_t _nextTeacher = 0, _nextRoom = 0, _nextLecture = 0, _nextGroup = 0, _nextCourse = 0,
                 _nextGroupLecture = 0, _nextSession = 0, _nextMeeting = 0;
};

}  // namespace morvalen
