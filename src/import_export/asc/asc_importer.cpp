/*
 * Turns the parsed tables of an aSc timetable into one school JSON object with its week,
 * professors, rooms, courses and sessions. build first fixes the grid of days and slots and hands
 * out ids for teachers and rooms, then folds the lessons and their cards into a tree of grades,
 * sections and subjects. A second pass walks that tree and writes courses, lectures and sessions,
 * noting which sessions the classes of one lesson share so that they can be joined at the end. The
 * order matters: cards need the period positions and room ids, and the joining needs the finished
 * session list. References that do not resolve are counted along the way and reported as warnings.
 */
#include "import_export/asc/asc_importer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// The digits that start the trimmed class name (10 for 10B), else the whole trimmed name.
std::string gradeNameOf(const std::string& className) {
    const std::string trimmedName = text::trim(className);
    // Without a leading digit the count stays 0. So 10B and 10C both give 10, while Year 7 keeps
    // its whole name and becomes a grade of its own.
    std::size_t digits = 0;
    while (digits < trimmedName.size() && trimmedName[digits] >= '0' && trimmedName[digits] <= '9') ++digits;
    return digits > 0 ? trimmedName.substr(0, digits) : trimmedName;
}

// periodsperweek rounded half away from zero; far beyond any week it stays far beyond it.
std::int64_t weeklyCountOf(double periodsPerWeek) {
    // The clamp comes before the cast because converting a double outside the range of int64 is
    // undefined behaviour. 2.5 becomes 3, and 0.4 becomes 0, which build later raises to one
    // session.
    const double clamped = std::clamp(periodsPerWeek, -1e15, 1e15);
    return static_cast<std::int64_t>(std::round(clamped));
}

// One session of a lesson of several classes: which lesson, and which of its cards or fill-ups.
struct JointKey {
    // Index into data.lessons, not the lesson's id.
    std::size_t lesson = 0;
    // "card day:hour" for a session that comes from a card, "fill k" for a fill-up. Sessions of
    // different classes belong together exactly when lesson and part are both equal, so each class
    // has to build this text the same way.
    std::string part;
    bool operator<(const JointKey& other) const {
        return lesson != other.lesson ? lesson < other.lesson : part < other.part;
    }
};

}  // namespace

// Lays the periods out as the slots of one day, which is then used for all days. Times are minutes
// from midnight, and running holds the end of the slot before. A period from 480 to 525 gives a
// slot of 45 minutes; if the next period has no start, it begins at 525 and lasts 60 minutes.
// _warnWhatWasAssumed repeats these rules to count the assumptions, so the two must change
// together.
Json AscImporter::_buildTimeCollection(const AscTimetable& data, std::int64_t id, std::int64_t days,
                                       std::int64_t slots) {
    std::vector<ImportedSlot> daySlots;
    std::int64_t running = 480;
    for (std::int64_t j = 0; j < slots; ++j) {
        // Null when the file has no period for this slot, which happens when the period list is
        // empty and build still asks for one slot.
        const AscPeriod* period =
            j < static_cast<std::int64_t>(data.periods.size()) ? &data.periods[static_cast<std::size_t>(j)] : nullptr;
        // A stated start replaces the running time, so a break between two periods stays as a gap
        // between their slots.
        const std::int64_t start = period && period->startMinutes ? *period->startMinutes : running;
        std::int64_t duration = 60;
        // An end time counts only beside a stated start and only when it lies after it; otherwise
        // the 60 minutes stand.
        if (period && period->startMinutes && period->endMinutes && *period->endMinutes > start) {
            duration = *period->endMinutes - start;
        }
        running = start + duration;
        daySlots.push_back({start, duration});
    }
    return importedTimeCollection(id, "aSc", days, daySlots);
}

// Reports the parts of the week that were filled in by assumption. It changes nothing in the
// school: it walks the periods again with the rules of _buildTimeCollection and counts where a
// default was used.
void AscImporter::_warnWhatWasAssumed(const AscTimetable& data, std::int64_t days) {
    const std::string week = "a week of " + std::to_string(days) + " day(s) was assumed";
    if (data.daysFrom == AscTimetable::DaysFrom::cards) {
        _warnOnce("days_assumed", "The file defines no days (daysdef): " + week + ", as far as its cards reach.");
    } else if (data.daysFrom == AscTimetable::DaysFrom::assumed) {
        _warnOnce("days_assumed", "The file defines no days (daysdef) and places no card: " + week + ".");
    }
    if (data.periods.empty()) {
        _warnOnce("periods_assumed",
                  "The file defines no periods: a day of one slot of 60 minutes from 8:00 was assumed. Check the "
                  "week in the time collection settings before solving.");
        // With no periods there is nothing to count below, and the message above already covers
        // the whole day.
        return;
    }
    std::int64_t noStart = 0;
    std::int64_t noEnd = 0;
    std::int64_t running = 480;
    for (const auto& period : data.periods) {
        const std::int64_t start = period.startMinutes.value_or(running);
        if (!period.startMinutes) ++noStart;
        // The same test that _buildTimeCollection uses to accept an end. A period without a start
        // therefore also counts as having no end, even if the file gives one.
        const bool ends = period.startMinutes && period.endMinutes && *period.endMinutes > start;
        if (!ends) ++noEnd;
        running = start + (ends ? *period.endMinutes - start : 60);
    }
    if (noStart > 0) {
        _warnOnce("period_no_start", std::to_string(noStart) +
                                         " period(s) have no start time; each was assumed to follow on from the one "
                                         "before (the first at 8:00).");
    }
    if (noEnd > 0) {
        _warnOnce("period_no_end", std::to_string(noEnd) +
                                       " period(s) have no end time after their start; each was assumed to last 60 "
                                       "minutes.");
    }
}

// Goes over the cards once more after the conversion and counts what did not reach the school.
// importedLessons must hold the ids of the lessons that build kept, and roomIds the classrooms it
// turned into rooms.
void AscImporter::_warnWhatWasLeft(const AscTimetable& data, const std::set<std::string>& importedLessons,
                                   const OrderedMap<std::string, std::string>& roomIds) {
    CountedNames orphanCards;
    CountedNames unknownRooms;
    std::int64_t cardsWithoutDay = 0;
    for (const auto& card : data.cards) {
        if (!importedLessons.contains(card.lessonId)) {
            orphanCards.add(card.lessonId);
            // The days and rooms of such a card are not looked at, so a card of a skipped lesson
            // appears in one warning instead of several.
            continue;
        }
        // A '1' in the days text marks a day, the same reading build uses to place the card. Text
        // without one, the empty text included, gives no day.
        if (card.days.find('1') == std::string::npos) ++cardsWithoutDay;
        for (const auto& roomId : card.classroomIds) {
            if (!roomIds.find(roomId)) unknownRooms.add(roomId);
        }
    }
    if (!orphanCards.empty()) {
        _warnOnce("cards_not_read", std::to_string(orphanCards.count()) +
                                        " card(s) belong to no imported lesson and were not imported (lesson" +
                                        orphanCards.examples() + ").");
    }
    if (cardsWithoutDay > 0) {
        _warnOnce("card_no_day",
                  std::to_string(cardsWithoutDay) + " card(s) name no day; their sessions were imported unplaced.");
    }
    if (!unknownRooms.empty()) {
        _warnOnce("unknown_rooms", std::to_string(unknownRooms.count()) +
                                       " room reference(s) of cards name no classroom of the file and were left out" +
                                       unknownRooms.examples() + ".");
    }
}

AscImporter::Lookups AscImporter::_lookups(const AscTimetable& data) {
    // The first record of an id wins, as a scan from the front would find it.
    Lookups lookups;
    // emplace leaves an existing key alone, which is what keeps the first record. Assigning
    // through operator[] would let the last one win.
    for (const auto& subject : data.subjects) {
        lookups.subjectNames.emplace(subject.id, subject.name.empty() ? subject.shortName : subject.name);
    }
    for (const auto& c : data.classes) lookups.classNames.emplace(c.id, c.name);
    for (const auto& group : data.groups) lookups.groupClasses.emplace(group.id, group.classId);
    return lookups;
}

std::optional<std::string> AscImporter::_subjectName(const Lookups& lookups, const std::string& subjectId) {
    // A missing id attribute reads as "", so a subject without an id is stored under "". Without
    // this check, a lesson that names no subject would be matched to it.
    if (subjectId.empty()) return std::nullopt;
    const auto found = lookups.subjectNames.find(subjectId);
    if (found == lookups.subjectNames.end()) return std::nullopt;
    return found->second;
}

// Gives the names of the classes a lesson is for. When the lesson lists groups, its class ids are
// ignored and each group leads to its class. An unknown group is dropped, but an unknown class id
// is kept and serves as the class name. The result is empty when the lesson lists neither, or when
// none of its groups is known.
std::vector<std::string> AscImporter::_resolveClasses(const Lookups& lookups, const AscLesson& lesson) {
    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        // Two groups of one class must give that class once: build takes the number of names as
        // the number of classes and treats a lesson with more than one as joint.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    };
    const auto classNameOf = [&](const std::string& classId) {
        const auto found = lookups.classNames.find(classId);
        return found != lookups.classNames.end() ? found->second : classId;
    };
    if (!lesson.groupIds.empty()) {
        for (const auto& groupId : lesson.groupIds) {
            const auto group = lookups.groupClasses.find(groupId);
            if (group != lookups.groupClasses.end()) add(classNameOf(group->second));
        }
    } else {
        for (const auto& classId : lesson.classIds) add(classNameOf(classId));
    }
    return names;
}

// Runs the whole conversion, in steps that feed each other: the grid, teachers and rooms, lessons
// folded into grades, JSON records, joined sessions, warnings, result. The JSON is written only
// after all lessons are folded, because a subject's weekly count and its optional flag depend on
// all sections of the grade.
AscImportResult AscImporter::build(const AscTimetable& data, const std::string& schoolName) {
    // At least one slot, so that the day is never empty and the range 1 to slots, used below to
    // clamp the card length, is valid.
    const std::int64_t slots = std::max<std::int64_t>(1, static_cast<std::int64_t>(data.periods.size()));
    const std::int64_t days = std::max<std::int64_t>(1, data.dayCount);
    // Checked before the first wish grid is made, since each professor and each room gets one of
    // days by slots.
    ImportBudget::checkGrid(days, slots);

    // Maps a period's number to its slot in the day, since numbers need not start at 1 or be
    // consecutive. With periods 0, 1 and 3, a card in period 3 goes to slot 2.
    std::unordered_map<std::int64_t, std::int64_t> positionOf;
    for (std::size_t i = 0; i < data.periods.size(); ++i)
        positionOf[data.periods[i].number] = static_cast<std::int64_t>(i);

    const std::int64_t collectionId = _id();
    const std::string collectionRef = idText(collectionId);
    _budget.takeEntries("timeCollections", 1);
    Json timeCollection = _buildTimeCollection(data, collectionId, days, slots);

    OrderedMap<std::string, std::string> teacherIds;
    Json professors = Json::array();
    for (const auto& teacher : data.teachers) {
        // The entry is taken before its grid is built, with days * slots as the size: 40 for 5
        // days of 8 periods.
        const std::int64_t id = _takeWisherEntry("professors", days * slots);
        // Lessons and classes refer to teachers by the file's id; this map leads from there to the
        // new id as text, the form the records refer by.
        teacherIds.set(teacher.id, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = teacher.name.empty() ? "Teacher " + teacher.id : teacher.name;
        if (!teacher.email.empty()) record["email"] = teacher.email;
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        professors.push_back(std::move(record));
    }
    OrderedMap<std::string, std::string> roomIds;
    Json rooms = Json::array();
    for (const auto& room : data.classrooms) {
        const std::int64_t id = _takeWisherEntry("rooms", days * slots);
        roomIds.set(room.id, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = room.name.empty() ? "Room " + room.id : room.name;
        record["capacity"] = room.capacity.value_or(0);
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        rooms.push_back(std::move(record));
    }

    // Indices of the cards by lesson id, in document order, so the lesson loop need not scan all
    // cards for each lesson.
    OrderedMap<std::string, std::vector<std::size_t>> cardsOf;
    for (std::size_t i = 0; i < data.cards.size(); ++i) cardsOf[data.cards[i].lessonId].push_back(i);

    OrderedMap<std::string, Grade> grades;
    // Number of classes of each lesson, by index in data.lessons. Skipped lessons stay at 0. The
    // second pass reads it to decide which sessions are shared.
    std::vector<std::size_t> classCountOf(data.lessons.size(), 0);
    std::int64_t groupLessons = 0;
    const Lookups lookups = _lookups(data);
    CountedNames unknownTeachers;
    CountedNames unknownClasses;
    CountedNames unknownGroups;
    std::set<std::string> importedLessons;
    for (std::size_t l = 0; l < data.lessons.size(); ++l) {
        const AscLesson& lesson = data.lessons[l];
        const auto subjectName = _subjectName(lookups, lesson.subjectId);
        if (!subjectName) {
            _warnOnce("lesson_no_subject", "Some lessons referenced an unknown subject and were skipped.");
            continue;
        }
        // Unknown references are counted before the lesson can be skipped for having no class, so
        // a lesson whose groups are all unknown still shows up in that warning. As in
        // _resolveClasses, class ids matter only when no group is listed.
        if (!lesson.groupIds.empty()) {
            for (const auto& groupId : lesson.groupIds) {
                if (!lookups.groupClasses.contains(groupId)) unknownGroups.add(groupId);
            }
        } else {
            for (const auto& classId : lesson.classIds) {
                if (!lookups.classNames.contains(classId)) unknownClasses.add(classId);
            }
        }
        const auto classNames = _resolveClasses(lookups, lesson);
        if (classNames.empty()) {
            _warnOnce("lesson_no_group",
                      "Some lessons had no class/group attached and were skipped (e.g. supervisions).");
            continue;
        }
        classCountOf[l] = classNames.size();
        importedLessons.insert(lesson.id);
        if (!lesson.groupIds.empty()) ++groupLessons;
        std::vector<std::string> teachers;
        // Resolved once per lesson, outside the class loop, so an unknown teacher of a lesson for
        // three classes is counted once and not three times.
        for (const auto& teacherId : lesson.teacherIds) {
            if (const auto* id = teacherIds.find(teacherId)) {
                teachers.push_back(*id);
            } else {
                unknownTeachers.add(teacherId);
            }
        }
        const std::int64_t weekly = weeklyCountOf(lesson.periodsPerWeek);
        if (lesson.periodsPerWeek != std::floor(lesson.periodsPerWeek)) {
            _warnOnce("fractional_ppw", "Some lessons had fractional periods/week; rounded to whole sessions.");
        }
        // The rounded count later sets how many fill-up sessions are created, so it is checked
        // before it is stored.
        ImportBudget::checkListLength("sessions a week in one lesson", weekly);
        // A card shorter than one period or longer than the day could never be placed.
        const std::int64_t cardLength = std::clamp<std::int64_t>(lesson.periodsPerCard, 1, slots);
        if (cardLength != lesson.periodsPerCard) {
            _warnOnce("card_length",
                      "Some lessons had cards shorter than one period or longer than the day; "
                      "their length was limited to the day's periods.");
        }
        for (const auto& className : classNames) {
            const std::string gradeName = gradeNameOf(className);
            // Grades and sections are keyed in lower case, so spellings that differ only in case
            // share one entry. The name shown is the spelling met first.
            Grade& grade = grades[text::toLower(gradeName)];
            if (grade.name.empty() && grade.sections.empty()) grade.name = gradeName;
            const std::string sectionKey = text::toLower(className);
            const bool newSection = !grade.sections.contains(sectionKey);
            Section& section = grade.sections[sectionKey];
            if (newSection) section.name = className;
            if (!grade.subjects.contains(lesson.subjectId)) grade.subjects.set(lesson.subjectId, *subjectName);
            const bool newSubject = !section.subjects.contains(lesson.subjectId);
            // Lessons of the same subject in the same class share this entry. Their cards are
            // pooled, the teachers come from the first lesson that has any known ones, and the
            // weekly count is the largest and not the sum: lessons of 2 and 4 a week give 4.
            SubjectInClass& subject = section.subjects[lesson.subjectId];
            // Needed for a lesson of one session a week: 1 does not exceed the default count of 1,
            // so the test below would not fire and weeklyLesson would stay at 0, pointing to the
            // first lesson of the file.
            if (newSubject) subject.weeklyLesson = l;
            if (subject.teacherIds.empty() && !teachers.empty()) subject.teacherIds = teachers;
            // A count of 0 or less is treated as 1. The comparison is strict, so on a tie the
            // earlier lesson keeps the fill-up sessions.
            if (std::max<std::int64_t>(1, weekly) > subject.sessionsPerWeek) {
                subject.sessionsPerWeek = std::max<std::int64_t>(1, weekly);
                subject.weeklyLesson = l;
            }
            if (const auto* cards = cardsOf.find(lesson.id)) {
                for (const auto c : *cards) {
                    const AscCard& card = data.cards[c];
                    const auto position = positionOf.find(card.period);
                    // A period number the file does not define is taken as counting from 1: period
                    // 3 gives hour 2. Period 0 then gives -1, which the second pass treats as
                    // unplaced.
                    const std::int64_t hour = position != positionOf.end() ? position->second : card.period - 1;
                    // The position of the first '1' is the day: "00100" gives day 2. Without a '1'
                    // the day is -1 and the session stays unplaced.
                    const auto first = card.days.find('1');
                    const std::int64_t day = first == std::string::npos ? -1 : static_cast<std::int64_t>(first);
                    const std::string key = std::to_string(day) + ":" + std::to_string(hour);
                    // A class has a subject at most once at a given day and hour. Cards of two
                    // lessons for different groups of the class at the same time thus become one
                    // session, which keeps the lesson and room of the first.
                    if (subject.placements.contains(key)) continue;
                    Placement placement{day, hour, cardLength, "", l};
                    // A session holds a single room, so the first classroom that is known is used.
                    // If none is, roomId stays "".
                    for (const auto& roomId : card.classroomIds) {
                        if (const auto* id = roomIds.find(roomId)) {
                            placement.roomId = *id;
                            break;
                        }
                    }
                    subject.placements.set(key, std::move(placement));
                }
            }
        }
    }

    std::unordered_map<std::string, std::string> classTeacher;
    // Keyed by the lower-case class name because the sections are, which lets the second pass look
    // up a tutor by sectionKey.
    for (const auto& c : data.classes) {
        if (const auto* id = teacherIds.find(c.teacherId)) classTeacher[text::toLower(c.name)] = *id;
    }

    // One flat list for the whole school. joint stores positions in it, so until the joining is
    // done sessions may only be appended, not removed or reordered.
    Json sessions = Json::array();
    Json courses = Json::array();
    std::int64_t classCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    std::int64_t placedCount = 0;
    std::int64_t unplacedCount = 0;
    std::int64_t crowdedSubjects = 0;
    // Declared outside the grade loop so that classes of different grades, such as 9A and 10A, can
    // share a lesson. It is handed over for joining after the last grade, when all the classes
    // have added their sessions.
    std::map<JointKey, std::vector<JointSessionRef>> joint;
    const auto isJoint = [&](std::size_t lesson) { return classCountOf[lesson] > 1; };

    for (const auto& [gradeKey, grade] : grades.entries()) {
        _budget.takeEntries("courses", 1);
        Json course = importedCourse(_id(), grade.name, collectionRef);
        // A reference into course. ordered_json keeps its members in a vector, so adding a new key
        // to course while this is in use would invalidate it.
        Json& studentGroups = course["studentGroups"];
        for (const auto& [sectionKey, section] : grade.sections.entries()) {
            _budget.takeRecords(1);
            const auto tutor = classTeacher.find(sectionKey);
            // All student groups are created before any lecture, in the order of the sections,
            // because the lecture loop below finds them by position.
            studentGroups.push_back(importedStudentGroup(
                _id(), section.name, collectionRef,
                tutor != classTeacher.end() ? std::optional<std::string>(tutor->second) : std::nullopt, Json::array()));
            ++classCount;
        }
        for (const auto& [subjectId, subjectName] : grade.subjects.entries()) {
            // Looks at all sections before the course lecture is written. If two of three sections
            // take a subject, with 2 and 3 sessions a week, weekly becomes 3 and the lecture is
            // optional.
            std::size_t taking = 0;
            std::int64_t weekly = 1;
            for (const auto& [sectionKey, section] : grade.sections.entries()) {
                if (const auto* subject = section.subjects.find(subjectId)) {
                    ++taking;
                    weekly = std::max(
                        {weekly, static_cast<std::int64_t>(subject->placements.size()), subject->sessionsPerWeek});
                }
            }
            const bool optional = taking < grade.sections.size();
            ImportBudget::checkListLength("sessions a week in one subject", weekly);
            _budget.takeRecords(1);
            const std::int64_t courseLectureId = _id();
            Json courseLecture = importedCourseLecture(courseLectureId, subjectName, optional, weekly, Json::array());

            std::size_t g = 0;
            // Sections that do not take the subject get a group lecture too, without teachers or
            // sessions and with false as its flag. That keeps g in step with studentGroups and
            // gives the course lecture one entry per section.
            for (const auto& [sectionKey, section] : grade.sections.entries()) {
                _budget.takeRecords(1);
                const std::int64_t groupLectureId = _id();
                const std::string lectureRef = idText(groupLectureId);
                const SubjectInClass* subject = section.subjects.find(subjectId);
                Json sessionIds = Json::array();
                if (subject) {
                    // Cards win over a smaller weekly count. 4 a week with 3 cards gives 3 card
                    // sessions and 1 fill-up; 4 a week with 5 cards gives 5 and no fill-up.
                    const auto target =
                        std::max(static_cast<std::int64_t>(subject->placements.size()), subject->sessionsPerWeek);
                    _budget.takeEntries("sessions", target);
                    if (target > days) ++crowdedSubjects;
                    for (const auto& [key, placement] : subject->placements.entries()) {
                        const std::int64_t id = _id();
                        // A card needs both a day and an hour. If either is negative it still
                        // becomes a session, but counts as unplaced.
                        const bool placed = placement.day >= 0 && placement.hour >= 0;
                        Json record = importedSession({.id = id,
                                                       .day = placement.day,
                                                       .hour = placement.hour,
                                                       .length = placement.length,
                                                       .status = placed ? 0 : 4,
                                                       .roomId = placement.roomId,
                                                       .lectureRef = lectureRef});
                        if (isJoint(placement.lesson)) {
                            // The position is taken before the push_back below, so sessions.size()
                            // is the index this record is about to get. The same holds for the
                            // fill-ups.
                            joint[JointKey{placement.lesson, "card " + key}].push_back(
                                JointSessionRef{sessions.size(), lectureRef});
                        }
                        sessions.push_back(std::move(record));
                        sessionIds.push_back(idText(id));
                        placed ? ++placedCount : ++unplacedCount;
                    }
                    // k starts at the number of cards, so the parts line up between classes with
                    // equally many. For a lesson of two classes with 3 a week and 1 card, both get
                    // "fill 1" and "fill 2", and each pair is joined.
                    for (std::int64_t k = static_cast<std::int64_t>(subject->placements.size()); k < target; ++k) {
                        const std::int64_t id = _id();
                        Json record = importedSession({.id = id, .lectureRef = lectureRef});
                        if (isJoint(subject->weeklyLesson)) {
                            joint[JointKey{subject->weeklyLesson, "fill " + std::to_string(k)}].push_back(
                                JointSessionRef{sessions.size(), lectureRef});
                        }
                        sessions.push_back(std::move(record));
                        sessionIds.push_back(idText(id));
                        ++unplacedCount;
                    }
                }
                studentGroups[g]["groupLectures"].push_back(importedGroupLecture(
                    groupLectureId, subjectName, courseLectureId, studentGroups[g]["id"].get<std::int64_t>(),
                    subject != nullptr, subject ? Json(subject->teacherIds) : Json::array(), Json::array(),
                    std::move(sessionIds)));
                // The id was drawn before either record was written, so the sessions, the group
                // lecture and this list all carry the same one.
                courseLecture["groupLectureIDs"].push_back(lectureRef);
                ++g;
            }
            // Moved into the course only now, after the section loop has filled its
            // groupLectureIDs.
            course["courseLectures"].push_back(std::move(courseLecture));
            ++lectureCount;
            if (optional) ++optionalCount;
        }
        courses.push_back(std::move(course));
    }

    // The classes' sessions of one card (or one fill-up) of a lesson of several classes become
    // the children of one multi-session, which takes their place and room; the group lectures
    // list it in place of their own session.
    joinJointLessons(joint, sessions, courses, _budget, [this] { return _id(); });

    if (optionalCount > 0) {
        _warnOnce("optional", std::to_string(optionalCount) +
                                  " subject(s) are taught to only some classes of their grade; imported as optional "
                                  "lectures.");
    }
    if (groupLessons > 0) {
        _warnOnce("group_lessons",
                  std::to_string(groupLessons) + " lesson(s) for groups of a class were imported for the whole class.");
    }
    if (crowdedSubjects > 0) {
        _warnOnce("more_than_days", std::to_string(crowdedSubjects) +
                                        " class subject(s) have more sessions a week than the week "
                                        "has days; they cannot all lie on different days.");
    }

    _warnWhatWasAssumed(data, days);
    _warnWhatWasLeft(data, importedLessons, roomIds);
    if (!unknownTeachers.empty()) {
        _warnOnce("unknown_teachers", std::to_string(unknownTeachers.count()) +
                                          " teacher reference(s) of lessons name no teacher of the file and were "
                                          "left out" +
                                          unknownTeachers.examples() + ".");
    }
    if (!unknownClasses.empty()) {
        _warnOnce("unknown_classes", std::to_string(unknownClasses.count()) +
                                         " class reference(s) of lessons name no class of the file; each class was "
                                         "named by its id" +
                                         unknownClasses.examples() + ".");
    }
    if (!unknownGroups.empty()) {
        _warnOnce("unknown_groups", std::to_string(unknownGroups.count()) +
                                        " group reference(s) of lessons name no group of the file and were left out" +
                                        unknownGroups.examples() + ".");
    }
    if (!data.unreadSections.empty()) {
        // The message gives both totals and the single counts: two sections with 4 and 6 entries
        // are reported as 2 sections with 10 entries, each named with its own number.
        std::int64_t entries = 0;
        std::vector<std::string> named;
        for (const auto& [name, count] : data.unreadSections) {
            entries += count;
            named.push_back(name + " (" + std::to_string(count) + ")");
        }
        _warnOnce("sections_not_read", std::to_string(static_cast<std::int64_t>(data.unreadSections.size())) +
                                           " section(s) of the aSc file were not imported, with " +
                                           std::to_string(entries) + " entr(ies): " + text::join(named, ", ") + ".");
    }

    // Rooms come along as the source names them, but few lessons ask for one: room planning
    // starts off, as for every import.
    Json school = importedSchool({.name = schoolName,
                                  .workingDays = days,
                                  .useRooms = false,
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = std::move(rooms),
                                  .professors = std::move(professors),
                                  .sessions = std::move(sessions)});

    AscImportResult result;
    // Each grade was written as one course, so this is also the number of courses.
    result.gradeCount = static_cast<std::int64_t>(grades.size());
    result.classCount = classCount;
    result.lectureCount = lectureCount;
    result.optionalCount = optionalCount;
    // Counted while the sessions were written, before the joining, so a shared session counts once
    // for each class.
    result.placedCount = placedCount;
    result.unplacedCount = unplacedCount;
    // Comes last because it takes over the school, which must not be used afterwards, and because
    // the counts are already set by then.
    _finish(result, std::move(school));
    return result;
}

}  // namespace morvalen
