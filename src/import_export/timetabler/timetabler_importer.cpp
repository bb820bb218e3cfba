/*
 * Converts parsed TimeTabler data into a school object with a time collection, teachers, rooms,
 * courses and sessions. Lesson rows are first folded into units, one for each class, group and
 * subject, whose placements are numbered across the file. The units are then written out by year,
 * subject and group, and the position of each written session is kept under its placement number.
 * Only after that can placements sharing a teacher at the same time be merged into multi-sessions,
 * since these refer to sessions already written. Ids, budget and warnings are shared by all steps,
 * so the order of the steps also decides the ids.
 */
#include "import_export/timetabler/timetabler_importer.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "utils/ordered_map.h"
#include "utils/saturating_math.h"
#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// One start time of one unit. The slot counts from 0 where the file's period counts from 1, and
// global is also the element number in Joins.
struct Placement {
    std::int64_t day = 0;
    std::int64_t slot = 0;
    std::int64_t length = 1;
    std::size_t global = 0;  // index over every placement of the file
};

// All rows with the same unitKey. Placements are keyed by day and period without the week letter,
// so the same lesson in weeks A and B becomes one placement, with the length of the row met first.
struct Unit {
    std::string year;
    std::string group;
    std::string subject;
    OrderedSet teacherCodes;
    OrderedSet rooms;
    OrderedMap<std::string, Placement> placements;
};

// The placements that one teacher teaches together, joined by union-find.
class Joins {
public:
    // Elements are numbered from 0 in the order added, which is what lets build use the result as
    // the placement's global index.
    std::size_t add() {
        _parent.push_back(_parent.size());
        return _parent.size() - 1;
    }
    // Shortens the path while walking it, so later lookups from the same element take fewer steps.
    // The index must come from add.
    std::size_t root(std::size_t i) {
        while (_parent[i] != i) i = _parent[i] = _parent[_parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        // The smaller index becomes the root, so the root of a set is its earliest placement. The
        // order in which multi-sessions are made relies on this.
        if (a != b) _parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> _parent;
};

// Orders by UTF-16 code units, which differs from byte order for characters beyond U+FFFF: they
// sort before U+E000 to U+FFFF here.
std::vector<std::string> sortedByCodeUnits(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::lessUtf16(a, b); });
    return names;
}

}  // namespace

std::string TimetablerImporter::_yearOf(const TimetablerLesson& lesson) {
    if (!lesson.yearName.empty()) return lesson.yearName;
    // Without a year name, the leading digits of the class code serve: "10A" gives "10", while
    // "A10" has none and gives "Imported".
    std::size_t digits = 0;
    while (digits < lesson.classCode.size() && lesson.classCode[digits] >= '0' && lesson.classCode[digits] <= '9') {
        ++digits;
    }
    return digits > 0 ? lesson.classCode.substr(0, digits) : std::string("Imported");
}

// Class "10A" with prefix "x" and suffix "1" gives "10A x1". Units with different keys can end up
// with the same label; within one year they then count as one group.
std::string TimetablerImporter::_groupLabel(const TimetablerLesson& lesson) {
    const std::string& base = lesson.classCode.empty() ? lesson.altClassCode : lesson.classCode;
    const std::string addition = text::trim(lesson.groupPrefix + lesson.groupSuffix);
    return addition.empty() ? base : base + " " + addition;
}

Json TimetablerImporter::_buildTimeCollection(std::int64_t id, std::int64_t days, std::int64_t slots) {
    // 480 is 8:00 in minutes from midnight and 45 the minutes of a slot. The week_assumed warning
    // in build states the same figures in words, so change them together.
    return importedTimeCollection(id, "TimeTabler", days, evenImportedSlots(slots, 480, 45));
}

// Works in a fixed order: size the week, write teachers and rooms, gather units, write courses and
// sessions, merge joint lessons, then add the closing warnings. Without lessons the courses and
// sessions stay empty, and teachers and rooms are still imported.
TimetablerImportResult TimetablerImporter::build(const TimetablerData& data, const std::string& schoolName) {
    std::int64_t days = 5;
    std::int64_t slots = 8;
    // The week has at least 5 days of 8 slots and grows to hold each row, even one skipped later
    // for want of a subject. A Saturday row gives 5 + 1 = 6 days; period 7 with length 3 ends in
    // slot 7 + 3 - 1 = 9. Saturating arithmetic keeps a huge period from overflowing before
    // checkGrid sees it.
    for (const auto& lesson : data.lessons) {
        days = std::max(days, lesson.dayIndex() + 1);
        const std::int64_t length = std::max<std::int64_t>(1, lesson.length);
        slots = std::max(slots, saturatingSub(saturatingAdd(lesson.period, length), 1));
    }
    // A period far beyond any school day would size every wish grid of the document.
    ImportBudget::checkGrid(days, slots);

    const std::int64_t collectionId = _id();
    const std::string collectionRef = idText(collectionId);
    _budget.takeEntries("timeCollections", 1);
    Json timeCollection = _buildTimeCollection(collectionId, days, slots);

    std::unordered_map<std::string, std::string> teacherIds;
    Json professors = Json::array();
    std::vector<std::string> teacherCodes;
    for (const auto& [code, name] : data.teachers.entries()) teacherCodes.push_back(code);
    // Ids are drawn in sorted order, so they do not depend on the order of teachers in the file.
    // Rooms below are handled alike.
    for (const auto& code : sortedByCodeUnits(std::move(teacherCodes))) {
        const std::int64_t id = _takeWisherEntry("professors", days * slots);
        teacherIds.emplace(code, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = *data.teachers.find(code);
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        professors.push_back(std::move(record));
    }
    std::unordered_map<std::string, std::string> roomIds;
    Json rooms = Json::array();
    for (const auto& name : sortedByCodeUnits(data.rooms.items())) {
        const std::int64_t id = _takeWisherEntry("rooms", days * slots);
        roomIds.emplace(name, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = name;
        record["capacity"] = 0;
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        rooms.push_back(std::move(record));
    }

    TimetablerImportResult result;
    Json courses = Json::array();
    Json sessions = Json::array();
    std::vector<Unit> units;
    Joins joins;
    std::int64_t rowsWithoutSubject = 0;
    CountedNames unplacedRows;
    if (!data.hasGrid()) {
        if (!data.subjects.empty()) {
            _warnings.warnOnce("subjects_no_lessons",
                               std::to_string(static_cast<std::int64_t>(data.subjects.size())) +
                                   " subjects were read but need lessons to appear \xE2\x80\x94 import a timetable "
                                   "export (with the grid) to populate them.");
        }
    } else {
        // Maps a unit key to an index and not to a pointer, because units may move in memory as
        // the vector grows.
        OrderedMap<std::string, std::size_t> unitOf;
        // For each teacher, week and start, the first placement found there; later ones are joined
        // to it.
        std::unordered_map<std::string, std::size_t> firstAtTeacherSlot;
        std::size_t placementCount = 0;
        for (const auto& lesson : data.lessons) {
            if (lesson.subject.empty()) {
                ++rowsWithoutSubject;
                continue;
            }
            const std::string key = lesson.unitKey();
            if (!unitOf.contains(key)) {
                unitOf.set(key, units.size());
                units.push_back(Unit{_yearOf(lesson), _groupLabel(lesson), lesson.subject, {}, {}, {}});
            }
            // Taken after the push_back above, which could have made an earlier reference invalid.
            Unit& unit = units[*unitOf.find(key)];
            if (!lesson.teacherCode.empty()) unit.teacherCodes.insert(lesson.teacherCode);
            if (!lesson.room.empty()) unit.rooms.insert(lesson.room);
            const std::int64_t day = lesson.dayIndex();
            // Checked only after the unit has its teacher and room, so the lesson still appears in
            // its course, just without this session.
            if (day < 0 || lesson.period <= 0) {
                unplacedRows.add(lesson.day + " " + std::to_string(lesson.period));
                continue;
            }
            const std::string placementKey = std::to_string(day) + ":" + std::to_string(lesson.period);
            if (!unit.placements.contains(placementKey)) {
                // Pays for the session that is written later from this placement; the writing loop
                // takes nothing more for it.
                _budget.takeEntries("sessions", 1);
                // Monday, period 3 has the key "0:3" and the slot 2. A length of 0 or less becomes
                // 1. joins.add() runs once for each new placement, in step with placementCount.
                unit.placements.set(placementKey, Placement{day, lesson.period - 1,
                                                            std::max<std::int64_t>(1, lesson.length), joins.add()});
                ++placementCount;
            }
            if (lesson.teacherCode.empty()) continue;
            const std::size_t global = unit.placements.find(placementKey)->global;
            // The key holds neither class nor subject, so rows of 10A and 10B with teacher "T1" on
            // Monday, period 3 get the same key and are joined. The week letter is part of it, so
            // a teacher's A and B lessons are not joined by this. The control character keeps week
            // and teacher code apart.
            const std::string slotKey = placementKey + ":" + lesson.week + "\x1f" + lesson.teacherCode;
            const auto [it, isNew] = firstAtTeacherSlot.emplace(slotKey, global);
            // Joins add up: a lesson with two teachers can link the lessons of both. All members
            // still share day and period, since the key starts with them. Joining a placement to
            // itself changes nothing.
            if (!isNew) joins.join(it->second, global);
        }

        // Years keep the order in which their first unit was met, and each unit belongs to exactly
        // one year.
        OrderedMap<std::string, std::vector<std::size_t>> years;
        for (std::size_t u = 0; u < units.size(); ++u) years[units[u].year].push_back(u);

        // Where each placement's session was written, for the joint lessons.
        struct Written {
            std::size_t sessionIndex = 0;
            std::string lectureRef;
        };
        std::unordered_map<std::size_t, Written> writtenAt;
        for (const auto& [yearName, yearUnits] : years.entries()) {
            _budget.takeEntries("courses", 1);
            Json course = importedCourse(_id(), yearName, collectionRef);
            // This reference is used until the year's last subject. ordered_json keeps its members
            // in a vector, so adding a new key to course in between could leave it dangling.
            Json& studentGroups = course["studentGroups"];
            OrderedSet groups;
            OrderedSet subjects;
            for (const auto u : yearUnits) {
                groups.insert(units[u].group);
                subjects.insert(units[u].subject);
            }
            // Student groups are added in the order of groups.items(), so the index g further down
            // means the same group in both lists.
            for (const auto& group : groups.items()) {
                _budget.takeRecords(1);
                studentGroups.push_back(importedStudentGroup(_id(), group, collectionRef, std::nullopt, Json::array()));
                ++result.groupCount;
            }
            for (const auto& subject : subjects.items()) {
                std::vector<std::size_t> subjectUnits;
                OrderedSet having;
                std::int64_t perWeek = 1;
                for (const auto u : yearUnits) {
                    if (units[u].subject != subject) continue;
                    subjectUnits.push_back(u);
                    having.insert(units[u].group);
                    // The fullest single unit decides: units with 3 and 4 placements give 4. A
                    // subject whose units have no placement keeps 1.
                    perWeek = std::max(perWeek, static_cast<std::int64_t>(units[u].placements.size()));
                }
                // Optional means that some group of the year lacks the subject, as when 2 of 3
                // groups have it.
                const bool optional = having.size() < groups.size();
                ImportBudget::checkListLength("sessions a week in one subject", perWeek);
                _budget.takeRecords(1);
                const std::int64_t courseLectureId = _id();
                Json courseLecture = importedCourseLecture(courseLectureId, subject, optional, perWeek, Json::array());
                // Groups without the subject get a group lecture too, marked by having.contains
                // below. A year with 10 groups and 12 subjects thus makes 120 of them, which is
                // why each one is charged to the budget.
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    const std::string& group = groups.items()[g];
                    _budget.takeRecords(1);
                    const std::int64_t groupLectureId = _id();
                    const std::string lectureRef = idText(groupLectureId);
                    OrderedSet teacherList;
                    OrderedSet roomList;
                    Json sessionIds = Json::array();
                    // Several units can share group and subject, for instance when their prefix
                    // and suffix differ but join to the same text. Their teachers, rooms and
                    // sessions are gathered in this one group lecture.
                    for (const auto u : subjectUnits) {
                        const Unit& unit = units[u];
                        if (unit.group != group) continue;
                        for (const auto& code : unit.teacherCodes.items()) {
                            if (const auto it = teacherIds.find(code); it != teacherIds.end()) {
                                teacherList.insert(it->second);
                            }
                        }
                        // Rooms come before placements because the sessions below take the first
                        // entry of roomList; with no room the id is an empty string.
                        for (const auto& room : unit.rooms.items()) {
                            if (const auto it = roomIds.find(room); it != roomIds.end()) roomList.insert(it->second);
                        }
                        for (const auto& [placementKey, placement] : unit.placements.entries()) {
                            const std::int64_t id = _id();
                            Json record = importedSession({.id = id,
                                                           .day = placement.day,
                                                           .hour = placement.slot,
                                                           .length = placement.length,
                                                           .status = 0,
                                                           .roomId = roomList.empty() ? "" : roomList.items().front(),
                                                           .lectureRef = lectureRef});
                            // Recorded before the push_back, while sessions.size() is still the
                            // index the record will get. Each unit is visited once in these loops,
                            // so in the end every placement number has an entry.
                            writtenAt.emplace(placement.global, Written{sessions.size(), lectureRef});
                            sessions.push_back(std::move(record));
                            sessionIds.push_back(idText(id));
                            ++result.placedCount;
                        }
                    }
                    studentGroups[g]["groupLectures"].push_back(
                        importedGroupLecture(groupLectureId, subject, courseLectureId,
                                             studentGroups[g]["id"].get<std::int64_t>(), having.contains(group),
                                             Json(teacherList.items()), Json(roomList.items()), std::move(sessionIds)));
                    courseLecture["groupLectureIDs"].push_back(lectureRef);
                }
                course["courseLectures"].push_back(std::move(courseLecture));
                ++result.lectureCount;
                if (optional) ++result.optionalCount;
            }
            courses.push_back(std::move(course));
        }

        // The groups' sessions of one joint lesson become the children of one multi-session,
        // which takes their place and room; the group lectures list it in place of their own.
        std::map<std::size_t, std::vector<std::size_t>> members;
        // Placement numbers are visited in rising order, so each list is sorted and its first
        // entry is the root. The ordered map then yields joint lessons by their earliest
        // placement, which keeps the new ids in a stable order.
        for (std::size_t global = 0; global < placementCount; ++global) members[joins.root(global)].push_back(global);
        std::unordered_map<std::string, std::string> multiOf;
        for (const auto& [root, globals] : members) {
            // A placement joined to no other stays an ordinary session.
            if (globals.size() < 2) continue;
            _budget.takeEntries("sessions", 1);
            const std::int64_t id = _id();
            std::vector<std::size_t> indexes;
            // The indexes stay valid while multi-sessions are added, because these only go to the
            // end of the array.
            for (const auto global : globals) indexes.push_back(writtenAt.at(global).sessionIndex);
            sessions.push_back(
                jointMultiSession(sessions, indexes, id, writtenAt.at(globals.front()).lectureRef, multiOf));
        }
        // Runs once after the loop, when multiOf covers all the joint lessons.
        listMultiSessionsInPlaceOfChildren(courses, multiOf);
    }
    if (data.twoWeek) {
        _warnings.warnOnce("two_week",
                           "A two-week (A/B) timetable was detected; week letters were stripped and both weeks mapped "
                           "onto one week \xE2\x80\x94 review overlapping lessons.");
    }
    if (result.optionalCount > 0) {
        _warnings.warnOnce("optional", std::to_string(result.optionalCount) +
                                           " subject(s) are taught to only some groups of their year; imported as "
                                           "optional lectures.");
    }

    // What the export did not say, and what of it was not carried: after the warnings above.
    _warnings.warnOnce("week_assumed",
                       "TimeTabler exports no clock times: a week of " + std::to_string(days) + " day(s) of " +
                           std::to_string(slots) +
                           " slot(s) of 45 minutes from 8:00 was assumed. Check the week in the time collection "
                           "settings before solving.");
    if (rowsWithoutSubject > 0) {
        _warnings.warnOnce("rows_no_subject", std::to_string(rowsWithoutSubject) +
                                                  " lesson row(s) name no subject and were not imported.");
    }
    if (!unplacedRows.empty()) {
        _warnings.warnOnce("rows_no_slot", std::to_string(unplacedRows.count()) +
                                               " lesson row(s) name no period; their lesson was imported without "
                                               "that placement" +
                                               unplacedRows.examples() + ".");
    }
    // Without lessons, the subjects_no_lessons warning has already covered the subjects. Units
    // without any placement count as taught here, since their lecture was imported.
    if (data.hasGrid()) {
        OrderedSet taught;
        for (const auto& unit : units) taught.insert(unit.subject);
        CountedNames untaught;
        for (const auto& subject : data.subjects.items()) {
            if (!taught.contains(subject)) untaught.add(subject);
        }
        if (!untaught.empty()) {
            _warnings.warnOnce("subjects_untaught", std::to_string(untaught.count()) +
                                                        " subject(s) of the basic data have no lesson and were not "
                                                        "imported" +
                                                        untaught.examples() + ".");
        }
    }
    if (!data.linesNotRead.empty()) {
        _warnings.warnOnce("lines_not_read", std::to_string(data.linesNotRead.count()) +
                                                 " line(s) are neither basic data (TC, SB, RM) nor lesson rows and "
                                                 "were not read" +
                                                 data.linesNotRead.examples() + ".");
    }

    // Has to be read before courses is moved into the school below.
    result.yearCount = static_cast<std::int64_t>(courses.size());
    Json school = importedSchool({.name = schoolName,
                                  .workingDays = days,
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = std::move(rooms),
                                  .professors = std::move(professors),
                                  .sessions = std::move(sessions)});
    _finish(result, std::move(school));
    return result;
}

}  // namespace morvalen
