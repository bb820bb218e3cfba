/*
 * Turns the parsed GPU tables into one school JSON object. build first sizes the week, because the
 * wish grids need its days and slots, then registers teachers, rooms and classes under ids that
 * are looked up by code from then on. Lessons and timetable rows are next sorted by class and
 * subject into requirements and placements. From these two maps the lectures and sessions are
 * written course by course, and sessions of joint lessons are merged last. The steps share member
 * maps and array indices, so each relies on the earlier ones having run.
 */
#include "import_export/untis/untis_gpu_importer.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// One session of a lesson of several classes: the lesson number, its subject, and which placed
// period or fill-up.
struct JointKey {
    std::int64_t lesson = 0;
    // Kept in the key so that two subjects taught under one lesson number are never merged.
    std::string subject;
    // Either "period 2:3" for day 2, period 3, counted from 1, or "fill 3" for the fill-up session
    // at index 3. The prefixes keep the two kinds from colliding.
    std::string part;
    // std::map needs a strict order over all three fields. A field left out here would make
    // different sessions count as the same key and join them.
    bool operator<(const JointKey& other) const {
        if (lesson != other.lesson) return lesson < other.lesson;
        if (subject != other.subject) return subject < other.subject;
        return part < other.part;
    }
};

}  // namespace

// Reads the grid size from the members, so build must set _days and _slots before the first
// teacher, room or lecture is created.
Json UntisGpuImporter::_defaultWishes() const {
    return freshWishGrid(_days, _slots);
}

// 480 is 8:00 in minutes after midnight and 45 is the slot length in minutes. The texts in
// _warnWhatWasAssumed tell the user the same values, so change them together.
Json UntisGpuImporter::_buildTimeCollection(std::int64_t id, std::int64_t days, std::int64_t slots) const {
    return importedTimeCollection(id, "Untis", days, evenImportedSlots(slots, 480, 45));
}

// The first registration of a code wins and later calls only return its id. That is why build
// registers the teacher list first: a later call from _teacherIdsFor, which has just the code for
// a name, then cannot replace the full name. An empty code gives an empty id, which callers test
// for.
std::string UntisGpuImporter::_registerTeacher(const std::string& code, const std::string& name,
                                               const std::string& email) {
    if (code.empty()) return {};
    if (const auto* known = _teacherIds.find(code)) return *known;
    const std::int64_t id = _takeWisherEntry("professors", _days * _slots);
    _teacherIds.set(code, idText(id));
    Json record = Json::object();
    record["id"] = id;
    // With id 12 and no name the record is called "Teacher 12".
    record["name"] = name.empty() ? "Teacher " + std::to_string(id) : name;
    if (!email.empty()) record["email"] = email;
    record["wisher"] = wisherOf(_defaultWishes());
    _teachers.get().push_back(std::move(record));
    return idText(id);
}

// Works like _registerTeacher: the listed rooms go in first with name and capacity, and a code met
// only in a lesson or timetable row gets a record on first use, named by that code.
std::string UntisGpuImporter::_registerRoom(const std::string& code, const std::string& name,
                                            std::optional<std::int64_t> capacity) {
    if (code.empty()) return {};
    if (const auto* known = _roomIds.find(code)) return *known;
    const std::int64_t id = _takeWisherEntry("rooms", _days * _slots);
    _roomIds.set(code, idText(id));
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name.empty() ? "Room " + std::to_string(id) : name;
    // 0 stands for an unknown capacity, including that of rooms known only by their code.
    record["capacity"] = capacity.value_or(0);
    record["wisher"] = wisherOf(_defaultWishes());
    _rooms.get().push_back(std::move(record));
    return idText(id);
}

// Leading digits decide the course: "5a" and "5b" give "5", "10c" gives "10". A code without
// leading digits, such as "Q1", is its own key and shares a course only with an identical key.
// Digits are compared as text, so "05a" and "5a" land in different courses.
std::string UntisGpuImporter::_courseKeyFor(const std::string& code) {
    std::size_t digits = 0;
    while (digits < code.size() && code[digits] >= '0' && code[digits] <= '9') ++digits;
    return digits > 0 ? code.substr(0, digits) : code;
}

// Does nothing for an empty or known code, so build may pass codes from several tables. The course
// is created with the first class that has its key; later classes are appended to it.
void UntisGpuImporter::_ensureClassGroup(const std::string& code) {
    if (code.empty() || _groupOfClass.contains(code)) return;
    const std::string key = _courseKeyFor(code);
    auto found = _courseByKey.find(key);
    if (found == _courseByKey.end()) {
        _budget.takeEntries("courses", 1);
        Json course = importedCourse(_id(), key, _timeCollectionId);
        course["courseCode"] = key;
        _courses.get().push_back(std::move(course));
        // An index is stored rather than a pointer because the array may move its elements as it
        // grows. Courses are only appended, so the index stays right until the array is handed
        // over at the end of build.
        found = _courseByKey.emplace(key, _courses.get().size() - 1).first;
    }
    _budget.takeRecords(1);
    // This reference must be taken after the push above, which can relocate the course records.
    Json& course = _courses.get()[found->second];
    // Null for a class that only lessons or timetable rows mention; its code then serves as the
    // name.
    const UntisClass* listed = _data->classByShort(code);
    Json group = Json::object();
    group["id"] = _id();
    group["name"] = listed ? listed->displayName() : code;
    group["classCode"] = code;
    group["groupLectures"] = Json::array();
    group["wisher"] = wisherOf(Json::array());
    // An imported class need not fill the week.
    group["complete"] = false;
    course["studentGroups"].push_back(std::move(group));
    _courseOfClass[code] = found->second;
    // The position of the group just appended. build uses it to reach the group directly, so
    // groups must not be reordered or removed.
    _groupOfClass[code] = course["studentGroups"].size() - 1;
}

// Inverts _courseOfClass, so it is complete only once every class has gone through
// _ensureClassGroup.
std::map<std::size_t, std::vector<std::string>> UntisGpuImporter::_classCodesByCourse() const {
    std::map<std::size_t, std::vector<std::string>> codes;
    for (const auto& [code, index] : _courseOfClass) codes[index].push_back(code);
    return codes;  // the map keeps each course's codes sorted
}

// Keeps the first row for each day and period, so a class has at most one session of a subject in
// a slot, with that row's room. A null list gives an empty result. Rows (1,3), (1,3), (0,0), (0,0)
// leave three: one (1,3) and both (0,0).
std::vector<UntisLessonTime> UntisGpuImporter::_dedupePlacements(const std::vector<UntisLessonTime>* list) {
    std::vector<UntisLessonTime> kept;
    if (!list) return kept;
    std::set<std::pair<std::int64_t, std::int64_t>> slots;
    for (const auto& time : *list) {
        // Without a valid day and period two rows cannot be told to be the same lesson, so all are
        // kept; build writes them as unplaced sessions.
        if (time.day < 1 || time.period < 1) {
            kept.push_back(time);
            continue;
        }
        if (slots.insert({time.day, time.period}).second) kept.push_back(time);
    }
    return kept;
}

// Uses find rather than the index operator, so asking about a pair that no lesson names returns
// null and creates no empty requirement.
const UntisGpuImporter::Req* UntisGpuImporter::_req(const std::string& classCode, const std::string& subject) const {
    const auto byClass = _requirements.find(classCode);
    if (byClass == _requirements.end()) return nullptr;
    const auto found = byClass->second.find(subject);
    return found == byClass->second.end() ? nullptr : &found->second;
}

// The larger of the distinct rows kept and the weekly count asked for. Three kept rows and a count
// of 4 give 4; five rows and a count of 4 give 5, so no placed period is dropped.
std::int64_t UntisGpuImporter::_weeklyOf(const std::string& classCode, const std::string& subject) const {
    std::vector<UntisLessonTime> kept;
    if (const auto byClass = _placements.find(classCode); byClass != _placements.end()) {
        if (const auto found = byClass->second.find(subject); found != byClass->second.end()) {
            kept = _dedupePlacements(&found->second);
        }
    }
    const Req* req = _req(classCode, subject);
    return std::max(static_cast<std::int64_t>(kept.size()), req ? req->weekly : 0);
}

// Teachers named by the lessons take precedence; those in the timetable rows are used only if the
// lessons name none for this class and subject.
std::vector<std::string> UntisGpuImporter::_teacherIdsFor(const std::string& classCode, const std::string& subject,
                                                          const std::vector<UntisLessonTime>& kept) {
    std::vector<std::string> codes;
    const Req* req = _req(classCode, subject);
    if (req && !req->teachers.empty()) {
        codes = req->teachers.items();
    } else {
        OrderedSet seen;
        for (const auto& time : kept) {
            if (!time.teacher.empty()) seen.insert(time.teacher);
        }
        codes = seen.items();
    }
    std::vector<std::string> ids;
    for (const auto& code : codes) {
        // The code doubles as the name, which matters only for a teacher not registered yet.
        std::string id = _registerTeacher(code, code, "");
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

// Only rooms from the lessons are listed here. A room in a timetable row belongs to that one
// session and is set on it in build.
std::vector<std::string> UntisGpuImporter::_roomIdsFor(const std::string& classCode, const std::string& subject) {
    std::vector<std::string> ids;
    const Req* req = _req(classCode, subject);
    if (!req) return ids;
    for (const auto& code : req->rooms.items()) {
        std::string id = _registerRoom(code, code, std::nullopt);
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

void UntisGpuImporter::_warnWhatWasAssumed(const UntisGpuData& data, std::int64_t days, std::int64_t slots) {
    const auto missing = [&data](const char* file) {
        return std::find(data.missingFiles.begin(), data.missingFiles.end(), file) != data.missingFiles.end();
    };
    const std::string week = std::to_string(days) + " day(s) of " + std::to_string(slots) + " slot(s)";
    // GPU files carry no clock times, and without placed periods neither the days nor the periods
    // of a day are known.
    if (data.timetable.empty()) {
        // An empty timetable has two causes, a missing file or a file without rows, and the text
        // tells the user which one applies.
        _warnings.warnOnce(
            "week_assumed",
            std::string(missing("GPU001") ? "GPU001 (the timetable) is not in the folder"
                                          : "GPU001 (the timetable) places no period") +
                ": a week of " + week +
                " of 45 minutes from 8:00 was assumed, and no lesson is placed. Check the week in the time "
                "collection settings before solving.");
    } else {
        _warnings.warnOnce("week_times_assumed", "The week has " + week +
                                                     ", as GPU001 places the lessons; GPU files carry no clock "
                                                     "times, so each slot was assumed to last 45 minutes from 8:00.");
    }
    std::vector<std::string> absent;
    const std::pair<const char*, const char*> named[] = {
        {"GPU003", "classes"}, {"GPU004", "teachers"}, {"GPU005", "rooms"}, {"GPU006", "subjects"}};
    // Filled in step with absent, so both lists in the message name the same files in the same
    // order.
    std::vector<std::string> byCode;
    for (const auto& [file, what] : named) {
        if (!missing(file)) continue;
        absent.push_back(std::string(file) + " (" + what + ")");
        byCode.emplace_back(what);
    }
    if (!absent.empty()) {
        _warnings.warnOnce("files_missing", "Not in the folder: " + text::join(absent, ", ") + "; the " +
                                                text::join(byCode, ", ") + " were named by the codes the lessons use.");
    }
    if (missing("GPU002")) {
        _warnings.warnOnce("lessons_missing",
                           "GPU002 (the lessons) is not in the folder: each subject has only the periods GPU001 "
                           "places, and no room or weekly count of its own.");
    }
    if (!data.otherFiles.empty()) {
        _warnings.warnOnce("files_not_read", std::to_string(static_cast<std::int64_t>(data.otherFiles.size())) +
                                                 " GPU file(s) of the folder were not read and nothing of them was "
                                                 "imported: " +
                                                 text::join(data.otherFiles, ", ") + ".");
    }
}

// Expects a fresh importer: the id and index maps are not cleared here, and their indices refer to
// the arrays started below. _data points to the caller's data, which must outlive the call.
UntisImportResult UntisGpuImporter::build(const UntisGpuData& data, const std::string& schoolName) {
    _data = &data;
    _teachers = Json::array();
    _rooms = Json::array();
    _courses = Json::array();

    // 1. The grid: from the timetable, else from the lessons' weekly periods.
    std::int64_t days = 0;
    std::int64_t slots = 0;
    // Days and periods are maximised separately: rows at day 5, period 6 and day 4, period 9 give
    // a week of 5 days with 9 slots. Rows without class or subject count here too, although they
    // are not imported later.
    for (const auto& time : data.timetable) {
        days = std::max(days, time.day);
        slots = std::max(slots, time.period);
    }
    if (days < 1) days = 5;
    // Without placed periods the largest weekly count of a lesson becomes the number of slots, so
    // counts of 2, 4 and 6 give 6. If that is missing as well, 8 is used.
    if (slots < 1) {
        for (const auto& lesson : data.lessons) slots = std::max(slots, lesson.periodsPerWeek);
    }
    if (slots < 1) slots = 8;
    // Checked before any grid of days times slots cells is built, and stored before the first
    // registration, which sizes its wish grid from the members.
    ImportBudget::checkGrid(days, slots);
    _days = days;
    _slots = slots;

    // 3. The time collection takes the first id.
    const std::int64_t collectionId = _id();
    // Each course refers to the collection by this text, so it must be set before the first class
    // creates a course.
    _timeCollectionId = idText(collectionId);
    _budget.takeEntries("timeCollections", 1);
    Json timeCollection = _buildTimeCollection(collectionId, days, slots);

    // 4 to 6. Subjects, teachers, rooms.
    for (const auto& subject : data.subjects) _subjectNames[subject.shortName] = subject.displayName();
    for (const auto& teacher : data.teachers) _registerTeacher(teacher.shortName, teacher.name(), teacher.email);
    for (const auto& room : data.rooms) _registerRoom(room.shortName, room.displayName(), room.capacity);

    // 7. Every class code becomes a student group, in sorted order.
    std::set<std::string> classCodes;
    // Codes are gathered from all three tables, since a class may be used without being listed.
    // The set removes repeats and fixes the order in which groups get their ids.
    for (const auto& c : data.classes) classCodes.insert(c.shortName);
    for (const auto& lesson : data.lessons) classCodes.insert(lesson.classCodes.begin(), lesson.classCodes.end());
    for (const auto& time : data.timetable) {
        if (!time.classCode.empty()) classCodes.insert(time.classCode);
    }
    std::vector<std::string> groupOrder;
    for (const auto& code : classCodes) {
        // Must be asked before _ensureClassGroup, which makes the code known.
        const bool isNew = !_groupOfClass.contains(code) && !code.empty();
        _ensureClassGroup(code);
        if (isNew) groupOrder.push_back(code);
    }

    // 8. Requirements, lesson by lesson; the classes each lesson number reaches.
    std::map<std::int64_t, std::set<std::string>> classesOfLesson;
    for (const auto& lesson : data.lessons) {
        if (lesson.subject.empty()) {
            _warnings.warnOnce("lesson_no_subject", "Some lessons referenced no subject and were skipped.");
            continue;
        }
        std::vector<std::string> classes = lesson.classCodes;
        if (classes.empty()) {
            // A lesson row without classes takes them from the timetable rows with its number,
            // each class once.
            OrderedSet fromTimetable;
            for (const auto& time : data.timetable) {
                if (time.lessonNumber == lesson.number && !time.classCode.empty()) fromTimetable.insert(time.classCode);
            }
            classes = fromTimetable.items();
        }
        if (classes.empty()) {
            _warnings.warnOnce("lesson_no_class",
                               "Some lessons had no class attached and were skipped (e.g. supervisions).");
            continue;
        }
        for (const auto& code : classes) {
            classesOfLesson[lesson.number].insert(code);
            // The entry is created even if the lesson names no teacher, room or weekly count, so
            // the class still gets the subject.
            Req& req = _requirements[code][lesson.subject];
            if (!lesson.teacher.empty()) req.teachers.insert(lesson.teacher);
            for (const auto& room : lesson.roomCodes) req.rooms.insert(room);
            // Several lessons of one class and subject give the largest count, not the sum: 3 and
            // 2 give 3. On a tie the earlier lesson remains the owner of the fill-ups.
            if (lesson.periodsPerWeek > req.weekly) {
                req.weekly = lesson.periodsPerWeek;
                req.weeklyLesson = lesson.number;
            }
        }
    }
    // Classes are collected over all rows of a lesson number, so "5a" in one row and "5b" in
    // another also make it joint. Valid only after the loop above has finished.
    const auto isJoint = [&](std::int64_t number) {
        const auto found = classesOfLesson.find(number);
        return found != classesOfLesson.end() && found->second.size() > 1;
    };

    // 9. Placements.
    std::int64_t periodsWithoutClassOrSubject = 0;
    for (const auto& time : data.timetable) {
        if (time.classCode.empty() || time.subject.empty()) {
            ++periodsWithoutClassOrSubject;
            continue;
        }
        _placements[time.classCode][time.subject].push_back(time);
    }

    // 10. The subjects of every course, with the classes that have them.
    std::map<std::size_t, std::map<std::string, std::set<std::string>>> subjectsOfCourse;
    // Requirements and placements are united, so a subject found in only one of them still gets
    // its lecture.
    for (const auto& code : groupOrder) {
        const std::size_t course = _courseOfClass.at(code);
        if (const auto found = _requirements.find(code); found != _requirements.end()) {
            for (const auto& [subject, req] : found->second) subjectsOfCourse[course][subject].insert(code);
        }
        if (const auto found = _placements.find(code); found != _placements.end()) {
            for (const auto& [subject, times] : found->second) subjectsOfCourse[course][subject].insert(code);
        }
    }

    // 11. Lectures and sessions, course by course.
    Json sessions = Json::array();
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    std::int64_t placedCount = 0;
    std::int64_t unplacedCount = 0;
    std::int64_t crowdedSubjects = 0;
    std::map<JointKey, std::vector<JointSessionRef>> joint;
    // The joint entries hold indices into sessions, so until they are merged sessions may only be
    // appended.
    Json& courses = _courses.get();
    // Once for all courses: a year of thousands of classes would otherwise be searched per course.
    const auto classCodesByCourse = _classCodesByCourse();
    for (std::size_t c = 0; c < courses.size(); ++c) {
        // A course whose classes have no subject keeps its groups but gets no lectures.
        const auto subjectsFound = subjectsOfCourse.find(c);
        if (subjectsFound == subjectsOfCourse.end()) continue;
        static const std::vector<std::string> none;
        const auto codesFound = classCodesByCourse.find(c);
        const std::vector<std::string>& classes = codesFound == classCodesByCourse.end() ? none : codesFound->second;
        for (const auto& [subject, takers] : subjectsFound->second) {
            // If 5a and 5b have a subject and 5c does not, two takers of three classes make it
            // optional.
            const bool optional = takers.size() < classes.size();
            // The course lecture takes the highest count among the takers and at least 1. Each
            // class still gets sessions by its own count: with 3 for 5a and 4 for 5b the lecture
            // says 4, while 5a gets three sessions.
            std::int64_t weekly = 1;
            for (const auto& code : takers) weekly = std::max(weekly, _weeklyOf(code, subject));
            ImportBudget::checkListLength("sessions a week in one subject", weekly);
            const auto named = _subjectNames.find(subject);
            const std::string name = named != _subjectNames.end() ? named->second : subject;

            _budget.takeRecords(1);
            _budget.takeWishCells(days * slots);
            const std::int64_t courseLectureId = _id();
            Json courseLecture = importedCourseLecture(courseLectureId, name, optional, weekly, _defaultWishes());

            // Runs over every class of the course, not just the takers; the others get a group
            // lecture marked as not attended, with no teachers, rooms or sessions.
            for (const auto& code : classes) {
                Json& group = courses[c]["studentGroups"][_groupOfClass.at(code)];
                _budget.takeRecords(1);
                const std::int64_t groupLectureId = _id();
                const std::string lectureRef = idText(groupLectureId);
                const bool has = takers.contains(code);
                std::vector<std::string> teacherIds;
                std::vector<std::string> roomIds;
                Json sessionIds = Json::array();
                if (has) {
                    const auto byClass = _placements.find(code);
                    const std::vector<UntisLessonTime>* times = nullptr;
                    if (byClass != _placements.end()) {
                        if (const auto found = byClass->second.find(subject); found != byClass->second.end()) {
                            times = &found->second;
                        }
                    }
                    const std::vector<UntisLessonTime> kept = _dedupePlacements(times);
                    const std::int64_t target = _weeklyOf(code, subject);
                    teacherIds = _teacherIdsFor(code, subject, kept);
                    roomIds = _roomIdsFor(code, subject);
                    // At least one session is written even if neither table gives a count. With
                    // three kept rows and a target of 4, the first loop writes three sessions and
                    // the second adds one.
                    const std::int64_t written =
                        std::max(static_cast<std::int64_t>(kept.size()), std::max<std::int64_t>(target, 1));
                    _budget.takeEntries("sessions", written);
                    if (written > days) ++crowdedSubjects;
                    for (const auto& time : kept) {
                        const std::int64_t id = _id();
                        std::string room = _registerRoom(time.room, time.room, std::nullopt);
                        // The row's own room comes first, then the first room the lessons name;
                        // with neither the session has no room.
                        if (room.empty() && !roomIds.empty()) room = roomIds.front();
                        // Both parts are needed for a place. Rows count from 1 and sessions from
                        // 0, so day 2, period 3 becomes day 1, hour 2, and a missing part becomes
                        // -1.
                        const bool placed = time.day >= 1 && time.period >= 1;
                        Json record = importedSession({.id = id,
                                                       .day = time.day >= 1 ? time.day - 1 : -1,
                                                       .hour = time.period >= 1 ? time.period - 1 : -1,
                                                       .status = placed ? 0 : 4,
                                                       .roomId = room,
                                                       .lectureRef = lectureRef});
                        // Classes meeting in the same lesson, subject and slot gather under one
                        // key. The size of sessions is the index this record is about to get, so
                        // the entry must be made before the push below.
                        if (isJoint(time.lessonNumber)) {
                            joint[JointKey{time.lessonNumber, subject,
                                           "period " + std::to_string(time.day) + ":" + std::to_string(time.period)}]
                                .push_back(JointSessionRef{sessions.size(), lectureRef});
                        }
                        sessions.push_back(std::move(record));
                        sessionIds.push_back(idText(id));
                        // Counted per class before joint lessons are merged, so a period shared by
                        // 5a and 5b counts twice.
                        placed ? ++placedCount : ++unplacedCount;
                    }
                    const Req* req = _req(code, subject);
                    // Numbering continues from the kept rows, so after three the first fill-up is
                    // "fill 3". Classes of a joint lesson with equally many kept rows thus produce
                    // matching keys.
                    for (auto k = static_cast<std::int64_t>(kept.size()); k < written; ++k) {
                        const std::int64_t id = _id();
                        Json record = importedSession({.id = id, .lectureRef = lectureRef});
                        if (req && isJoint(req->weeklyLesson)) {
                            joint[JointKey{req->weeklyLesson, subject, "fill " + std::to_string(k)}].push_back(
                                JointSessionRef{sessions.size(), lectureRef});
                        }
                        sessions.push_back(std::move(record));
                        sessionIds.push_back(idText(id));
                        ++unplacedCount;
                    }
                }
                group["groupLectures"].push_back(
                    importedGroupLecture(groupLectureId, name, courseLectureId, group["id"].get<std::int64_t>(), has,
                                         Json(teacherIds), Json(roomIds), std::move(sessionIds)));
                courseLecture["groupLectureIDs"].push_back(lectureRef);
            }
            courses[c]["courseLectures"].push_back(std::move(courseLecture));
            ++lectureCount;
            if (optional) ++optionalCount;
        }
    }

    // The classes' sessions of one placed period (or one fill-up) of a lesson of several classes
    // become the children of one multi-session, which takes their place and room; the group
    // lectures list it in place of their own session.
    joinJointLessons(joint, sessions, courses, _budget, [this] { return _id(); });

    if (crowdedSubjects > 0) {
        _warnings.warnOnce("more_than_days", std::to_string(crowdedSubjects) +
                                                 " class subject(s) have more sessions a week than the week "
                                                 "has days; they cannot all lie on different days.");
    }
    const auto studentsRead = static_cast<std::int64_t>(data.students.size());
    if (studentsRead > 0) {
        _warnings.warnOnce("students_dropped", std::to_string(studentsRead) +
                                                   " students were read but not imported \xE2\x80\x94 Morvalen "
                                                   "schedules classes, not individual pupils.");
    }

    // What the folder did not say and what of it was left: after the warnings of the lessons.
    _warnWhatWasAssumed(data, days, slots);
    if (periodsWithoutClassOrSubject > 0) {
        _warnings.warnOnce("period_no_class", std::to_string(periodsWithoutClassOrSubject) +
                                                  " placed period(s) of GPU001 name no class or no subject and were "
                                                  "not imported.");
    }

    // Must be counted before the courses are moved into the school object below.
    std::int64_t classCount = 0;
    for (const auto& course : courses) classCount += static_cast<std::int64_t>(course["studentGroups"].size());

    // Rooms come along as the export names them; room planning starts off, as for every import.
    Json school = importedSchool({.name = schoolName,
                                  .workingDays = days,
                                  .useRooms = false,
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = std::move(_rooms.get()),
                                  .professors = std::move(_teachers.get()),
                                  .sessions = std::move(sessions)});

    UntisImportResult result;
    // Read from the school because the local courses have been moved from by now; it must also
    // come before _finish, which takes the school over.
    result.courseCount = static_cast<std::int64_t>(school["courses"].size());
    result.classCount = classCount;
    result.lectureCount = lectureCount;
    result.optionalCount = optionalCount;
    result.placedCount = placedCount;
    result.unplacedCount = unplacedCount;
    result.studentsRead = studentsRead;
    _finish(result, std::move(school));
    return result;
}

}  // namespace morvalen
