/*
 * Turns parsed template rows into one school JSON object with counts and warnings. The build
 * method first registers the listed teachers and rooms under lower-case keys, then folds the
 * lecture rows into a nested map of course, group and subject, and last walks that map to write
 * courses, groups, lectures and sessions. Lecture rows find teachers and rooms through the same
 * key maps and add a record where none is known, so the listed ones have to be registered first.
 * The nested map is kept unchanged to the end, because the closing warnings are counted from it.
 */
#include "import_export/excel_template/excel_template_importer.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "utils/saturating_math.h"
#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

using Subjects = OrderedMap<std::string, ExcelTemplateImporter::Req>;
using Groups = OrderedMap<std::string, Subjects>;

}  // namespace

// The slots start at 480 minutes after midnight, which is 8:00, and last 45 minutes. The warning
// in _whatWasAssumedOrLeft spells out both figures as text, so they have to be changed together.
Json ExcelTemplateImporter::_buildTimeCollection(std::int64_t id) {
    return importedTimeCollection(id, "Template", days, evenImportedSlots(slots, 480, 45));
}

// Resolves a Teacher cell to an id, matching without regard to case or outer spaces. Names and
// codes share one map, so either finds the same record. The cell is taken whole: two names
// separated by a comma count as one teacher. A blank cell gives nullopt, and the lecture simply
// gets no teacher from that row.
std::optional<std::string> ExcelTemplateImporter::_professorIdFor(const std::string& textValue) {
    const std::string name = text::trim(textValue);
    const std::string key = text::toLower(name);
    if (key.empty()) return std::nullopt;
    if (const auto* known = _teacherIds.find(key)) return *known;
    const std::int64_t id = _takeWisherEntry("professors", days * slots);
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["wisher"] = wisherOf(freshWishGrid(days, slots));
    _teachers.get().push_back(std::move(record));
    // Registering the new key lets later rows with the same name reuse this record instead of
    // adding another.
    _teacherIds.set(key, idText(id));
    _warnings.warnOnce("auto_teacher",
                       "Some teachers named in Lectures were not in the Teachers tab and were created automatically.");
    return idText(id);
}

// Works as _professorIdFor does, on the room map, where names are the sole keys. A room created
// here has capacity 0, the same value build gives a listed room without a readable capacity.
std::optional<std::string> ExcelTemplateImporter::_roomIdFor(const std::string& textValue) {
    const std::string name = text::trim(textValue);
    const std::string key = text::toLower(name);
    if (key.empty()) return std::nullopt;
    if (const auto* known = _roomIds.find(key)) return *known;
    const std::int64_t id = _takeWisherEntry("rooms", days * slots);
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["capacity"] = 0;
    record["wisher"] = wisherOf(freshWishGrid(days, slots));
    _rooms.get().push_back(std::move(record));
    _roomIds.set(key, idText(id));
    _warnings.warnOnce("auto_room",
                       "Some rooms named in Lectures were not in the Rooms tab and were created automatically.");
    return idText(id);
}

// Collects the closing warnings in a fixed order. The first is added on every import, since the
// week is always assumed; the others appear when their count or list is not empty. It reads its
// arguments and the class constants and changes nothing.
std::vector<std::string> ExcelTemplateImporter::_whatWasAssumedOrLeft(
    const ExcelTemplateData& data, const OrderedMap<std::string, Groups>& structure) {
    std::vector<std::string> warnings;
    // The template has no week of its own: the grid is this converter's.
    warnings.push_back("The template has no week: a week of " + std::to_string(days) + " day(s) of " +
                       std::to_string(slots) +
                       " slot(s) of 45 minutes from 8:00 was assumed. Check the week in the time collection "
                       "settings before solving.");
    // The names quoted in this text and the next are the defaults build puts in for empty cells,
    // so they must match the literals there.
    if (data.lecturesWithoutCourse > 0) {
        warnings.push_back(
            std::to_string(data.lecturesWithoutCourse) +
            " lecture row(s) name no course; they were put in the course \xE2\x80\x9CImported\xE2\x80\x9D.");
    }
    if (data.lecturesWithoutSubject > 0) {
        warnings.push_back(std::to_string(data.lecturesWithoutSubject) +
                           " lecture row(s) name no subject; each was named \xE2\x80\x9CSubject\xE2\x80\x9D.");
    }
    if (!data.lecturesWithoutHours.empty()) {
        CountedNames rows;
        for (const auto& name : data.lecturesWithoutHours) rows.add(name);
        warnings.push_back(std::to_string(rows.count()) +
                           " lecture row(s) give no number of hours a week of at least 1; one was assumed for each" +
                           rows.examples() + ".");
    }
    CountedNames severalRooms;
    for (const auto& [course, groups] : structure.entries()) {
        for (const auto& [group, subjects] : groups.entries()) {
            for (const auto& [subject, req] : subjects.entries()) {
                // The rooms are stored as ids in a set, so several rows naming the same room count
                // as one room and raise no warning.
                if (req.rooms.size() > 1) severalRooms.add(group + " " + subject);
            }
        }
    }
    if (!severalRooms.empty()) {
        warnings.push_back(std::to_string(severalRooms.count()) +
                           " group subject(s) name more than one room; their sessions got only the first" +
                           severalRooms.examples() + ".");
    }
    if (data.capacitiesNotNumbers > 0) {
        warnings.push_back(std::to_string(data.capacitiesNotNumbers) +
                           " room capacity(ies) are not numbers and were not imported.");
    }
    if (!data.rowsNotRead.empty()) {
        std::int64_t total = 0;
        std::vector<std::string> named;
        // Sums the rows for the headline and keeps the count per sheet: Teachers 2 and Rooms 1
        // give a total of 3, followed by "Teachers (2), Rooms (1)".
        for (const auto& [sheet, count] : data.rowsNotRead) {
            total += count;
            named.push_back(sheet + " (" + std::to_string(count) + ")");
        }
        warnings.push_back(std::to_string(total) +
                           " filled row(s) lack the name (for lectures, the course and subject) a record needs and "
                           "were not imported: " +
                           text::join(named, ", ") + ".");
    }
    if (!data.columnsNotRead.empty()) {
        CountedNames columns;
        for (const auto& column : data.columnsNotRead) columns.add(column);
        warnings.push_back(std::to_string(columns.count()) + " column(s) of no known meaning were not imported" +
                           columns.examples() + ".");
    }
    if (!data.sheetsNotRead.empty()) {
        warnings.push_back(std::to_string(static_cast<std::int64_t>(data.sheetsNotRead.size())) +
                           " sheet(s) of the workbook are none of Teachers, Rooms, Courses or Lectures and were not "
                           "read: " +
                           text::join(data.sheetsNotRead, ", ") + ".");
    }
    return warnings;
}

// Runs in a fixed order: listed teachers and rooms, the merged lecture structure, the course tree
// with its sessions, the warnings, and the school that takes over the finished arrays.
ExcelTemplateImportResult ExcelTemplateImporter::build(const ExcelTemplateData& data, const std::string& schoolName) {
    _teachers = Json::array();
    _rooms = Json::array();

    // The id is drawn before any course exists because each course and student group refers to
    // this time collection by its text form.
    const std::int64_t collectionId = _id();
    const std::string collectionRef = idText(collectionId);
    Json timeCollection = _buildTimeCollection(collectionId);

    for (const auto& teacher : data.teachers) {
        const std::int64_t id = _takeWisherEntry("professors", days * slots);
        Json record = Json::object();
        record["id"] = id;
        record["name"] = teacher.name;
        if (!teacher.code.empty()) record["alias"] = teacher.code;
        if (!teacher.email.empty()) record["email"] = teacher.email;
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        _teachers.get().push_back(std::move(record));
        _teacherIds.set(text::toLower(teacher.name), idText(id));
        // The code becomes a second key to the same id, so a lecture may give either "JSM" or the
        // full name.
        if (!teacher.code.empty()) _teacherIds.set(text::toLower(teacher.code), idText(id));
    }
    for (const auto& room : data.rooms) {
        const std::int64_t id = _takeWisherEntry("rooms", days * slots);
        Json record = Json::object();
        record["id"] = id;
        record["name"] = room.name;
        record["capacity"] = room.capacity.value_or(0);
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        _rooms.get().push_back(std::move(record));
        _roomIds.set(text::toLower(room.name), idText(id));
    }

    OrderedMap<std::string, Groups> structure;
    // Naming the key is enough to create an empty entry, so a course that no lecture mentions is
    // still imported.
    for (const auto& course : data.courses) structure[course];
    for (const auto& lecture : data.lectures) {
        const std::string course = lecture.course.empty() ? std::string("Imported") : lecture.course;
        // A lecture without a group falls to a group named after its course: course "Year 7" with
        // an empty group goes to group "Year 7".
        const std::string group = lecture.group.empty() ? course : lecture.group;
        const std::string subject = lecture.subject.empty() ? std::string("Subject") : lecture.subject;
        // Rows with the same course, group and subject share one Req. Their teachers and rooms
        // gather in its sets and their hours add up: rows of 2 and 3 hours give 5 a week. These
        // three names are used as written, with no lower-casing as for teachers and rooms.
        Req& req = structure[course][group][subject];
        if (const auto id = _professorIdFor(lecture.teacher)) req.teachers.insert(*id);
        if (const auto id = _roomIdFor(lecture.room)) req.rooms.insert(*id);
        // Hours below 1 count as 1, so a row with 0 still yields a session. The sum saturates
        // because single values can be as large as the parser's limit.
        req.weekly = saturatingAdd(req.weekly, std::max<std::int64_t>(lecture.hoursPerWeek, 1));
    }

    Json courses = Json::array();
    Json sessions = Json::array();
    std::int64_t groupCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    for (const auto& [courseName, groupsOfCourse] : structure.entries()) {
        _budget.takeEntries("courses", 1);
        Json course = importedCourse(_id(), courseName, collectionRef);

        // Works on a copy, because the default group added below must not enter structure, which
        // is read again for the warnings.
        Groups groups = groupsOfCourse;
        if (groups.empty()) groups[courseName];
        Json& studentGroups = course["studentGroups"];
        for (const auto& [groupName, subjects] : groups.entries()) {
            _budget.takeRecords(1);
            studentGroups.push_back(importedStudentGroup(_id(), groupName, collectionRef, std::nullopt, Json::array()));
            ++groupCount;
        }

        // Gathers the subjects of all groups in the course, so that each becomes one course
        // lecture even when several groups take it.
        OrderedSet subjectOrder;
        for (const auto& [groupName, subjects] : groups.entries()) {
            for (const auto& [subject, req] : subjects.entries()) subjectOrder.insert(subject);
        }
        for (const auto& subject : subjectOrder.items()) {
            std::size_t takers = 0;
            // The course lecture carries the largest weekly figure among its groups: with 4 hours
            // for 7A and 3 for 7B it is 4, while each group still gets its own number of sessions
            // below.
            std::int64_t weekly = 1;
            for (const auto& [groupName, subjects] : groups.entries()) {
                if (const Req* req = subjects.find(subject)) {
                    ++takers;
                    weekly = std::max(weekly, req->weekly);
                }
            }
            // A subject is optional as soon as one group of the course does not take it, for
            // example 1 taker out of 2 groups.
            const bool optional = takers < groups.size();
            ImportBudget::checkListLength("sessions a week in one subject", weekly);
            _budget.takeRecords(1);
            const std::int64_t courseLectureId = _id();
            Json courseLecture = importedCourseLecture(courseLectureId, subject, optional, weekly, Json::array());

            std::size_t g = 0;
            for (const auto& [groupName, subjects] : groups.entries()) {
                // The index g pairs each JSON group with its map entry. This holds because
                // studentGroups was filled by the same walk over groups, which has not changed
                // since.
                Json& group = studentGroups[g++];
                _budget.takeRecords(1);
                const std::int64_t groupLectureId = _id();
                const std::string lectureRef = idText(groupLectureId);
                // A group that does not take the subject still gets a group lecture. Its req is
                // null, so it is marked as not taking part and has empty teacher, room and session
                // lists.
                const Req* req = subjects.find(subject);
                Json sessionIds = Json::array();
                Json roomList = Json::array();
                if (req) {
                    const std::int64_t count = std::max<std::int64_t>(req->weekly, 1);
                    // The length check and the budget come before the loop, so that a huge number
                    // in one cell is dealt with before any session is created for it.
                    ImportBudget::checkListLength("sessions a week in one subject", count);
                    _budget.takeEntries("sessions", count);
                    const bool hasRoom = !req->rooms.empty();
                    // The room list and every session use the first room alone, even if the rows
                    // named several; _whatWasAssumedOrLeft reports those cases.
                    if (hasRoom) roomList.push_back(req->rooms.items().front());
                    for (std::int64_t k = 0; k < count; ++k) {
                        const std::int64_t id = _id();
                        sessions.push_back(importedSession(
                            {.id = id, .roomId = hasRoom ? req->rooms.items().front() : "", .lectureRef = lectureRef}));
                        sessionIds.push_back(idText(id));
                    }
                }
                group["groupLectures"].push_back(importedGroupLecture(
                    groupLectureId, subject, courseLectureId, group["id"].get<std::int64_t>(), req != nullptr,
                    req ? Json(req->teachers.items()) : Json::array(), std::move(roomList), std::move(sessionIds)));
                courseLecture["groupLectureIDs"].push_back(lectureRef);
            }
            course["courseLectures"].push_back(std::move(courseLecture));
            ++lectureCount;
            if (optional) ++optionalCount;
        }
        courses.push_back(std::move(course));
    }

    // The order of the texts is: those raised once while resolving names, the parser's own, the
    // optional subjects, the unscheduled notice, then what was assumed or left out.
    std::vector<std::string> warnings = _warnings.texts();
    for (const auto& warning : data.warnings) warnings.push_back(warning);
    if (optionalCount > 0) {
        warnings.push_back(std::to_string(optionalCount) +
                           " subject(s) are taught to only some groups of their course; imported as optional "
                           "lectures.");
    }
    warnings.emplace_back(
        "Lessons were imported unscheduled \xE2\x80\x94 run the solver in Morvalen to place them on the timetable.");
    for (auto& warning : _whatWasAssumedOrLeft(data, structure)) warnings.push_back(std::move(warning));

    // Both sizes are taken now because the arrays are moved into the school just below.
    const auto sessionCount = static_cast<std::int64_t>(sessions.size());
    const auto courseCount = static_cast<std::int64_t>(courses.size());
    // Rooms come along as the template names them; room planning starts off, as for every import.
    Json school = importedSchool({.name = schoolName,
                                  .workingDays = days,
                                  .useRooms = false,
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = std::move(_rooms.get()),
                                  .professors = std::move(_teachers.get()),
                                  .sessions = std::move(sessions)});

    ExcelTemplateImportResult result;
    result.courseCount = courseCount;
    result.groupCount = groupCount;
    result.lectureCount = lectureCount;
    result.optionalCount = optionalCount;
    result.sessions = sessionCount;
    result.unplacedCount = sessionCount;
    // The collected warnings are assigned after this call and replace whatever the result holds by
    // then, so texts added to _warnings after they were copied above would not reach the caller
    // through this list.
    _finish(result, std::move(school));
    // The template's own texts after those raised once.
    result.warnings = std::move(warnings);
    return result;
}

}  // namespace morvalen
