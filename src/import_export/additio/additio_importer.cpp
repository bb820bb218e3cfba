/*
 * Builds a school record from the parsed roster sections. buildAll works in two passes: the first
 * merges the sections into grades, each with its class sections and subjects, and the second
 * writes courses, student groups, lectures, sessions and professors from that merged tree. The
 * passes are separate because whether a subject is optional is known only once all the sections of
 * its grade have been seen. Ids, the budget, the professor list and the session list are members
 * shared by the helpers, so buildAll has to set them up before calling _professorFor or
 * _makeSessions, and an importer builds once.
 */
#include "import_export/additio/additio_importer.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/text.h"
#include "utils/unicode_category.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// The assumed week. The time collection and each professor's wish grid use the same two numbers,
// so their shapes agree.
constexpr std::int64_t gridDays = 5;
constexpr std::int64_t gridSlots = 8;

bool isAsciiLetter(char32_t cp) {
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
}
bool isAsciiDigit(char32_t cp) {
    return cp >= U'0' && cp <= U'9';
}
bool isSeparator(char32_t cp) {
    return text::isWhiteSpace(cp) || cp == U'-' || cp == U'_' || cp == U'/' || cp == 0xB7;
}

// from and to are code point positions, with to excluded; they must satisfy from <= to <=
// cps.size().
std::string textOf(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    return text::encodeUtf8(
        std::vector<char32_t>(cps.begin() + static_cast<long>(from), cps.begin() + static_cast<long>(to)));
}

// One or two ASCII letters with an optional digit, or one or two digits.
bool isSectionSuffix(const std::vector<char32_t>& cps, std::size_t from) {
    // from must not exceed cps.size(), or this unsigned subtraction wraps. "B", "AB", "A1", "AB1"
    // and "12" pass; "ABC", "1A" and "123" do not.
    const std::size_t n = cps.size() - from;
    const auto at = [&](std::size_t k) { return cps[from + k]; };
    if (n >= 1 && n <= 2 && isAsciiDigit(at(0)) && (n == 1 || isAsciiDigit(at(1)))) return true;
    std::size_t letters = 0;
    while (letters < n && letters < 2 && isAsciiLetter(at(letters))) ++letters;
    if (letters == 0) return false;
    if (letters == n) return true;
    return letters + 1 == n && isAsciiDigit(at(letters));
}

}  // namespace

// Takes a trailing subject off a group name, so that "3A - Maths" and "3A - Art" both become "3A"
// and buildAll can merge them into one class.
std::string AdditioImporter::_stripSubject(const std::string& name, const std::string& subject) {
    std::string base = text::trim(name);
    if (!subject.empty()) {
        const std::string lowerName = text::toLower(base);
        for (const char* separator : {" - ", " \xE2\x80\x93 ", ": ", " \xE2\x80\x94 ", " "}) {
            // The suffix includes a separator, so a name that is just the subject, such as
            // "Maths", is not cut here.
            const std::string suffix = std::string(separator) + subject;
            if (!text::endsWith(lowerName, text::toLower(suffix))) continue;
            auto cps = text::decodeUtf8(base);
            // The match was made on lower-cased text, but the cut is made on the original by
            // counting code points, so the spelling of the rest survives. The min keeps the
            // subtraction below from wrapping.
            const std::size_t cut = std::min(cps.size(), text::decodeUtf8(suffix).size());
            cps.resize(cps.size() - cut);
            base = text::trim(text::encodeUtf8(cps));
            break;
        }
    }
    auto cps = text::decodeUtf8(base);
    // Also runs when no subject was cut, so "3A -" or "3A:" becomes "3A". 0x2013 and 0x2014 are
    // the en dash and the em dash.
    while (!cps.empty()) {
        const char32_t last = cps.back();
        if (!text::isWhiteSpace(last) && last != U'-' && last != 0x2013 && last != 0x2014 && last != U':') break;
        cps.pop_back();
    }
    return text::trim(text::encodeUtf8(cps));
}

// Splits a class name into grade and section by trying three patterns in order; the first that
// fits wins. "1 ESO A" gives "1 ESO" and "A", "3A" gives "3" and "A", and "ESO 1-B" gives "ESO 1"
// and "B".
std::pair<std::string, std::string> AdditioImporter::_splitGradeSection(const std::string& name) {
    const std::string trimmed = text::trim(name);
    const auto cps = text::decodeUtf8(trimmed);
    const std::size_t n = cps.size();
    // A text, white space and one letter at the end.
    if (n >= 3 && isAsciiLetter(cps[n - 1]) && text::isWhiteSpace(cps[n - 2])) {
        std::size_t cut = n - 2;
        while (cut > 0 && text::isWhiteSpace(cps[cut - 1])) --cut;
        if (cut > 0) return {text::trim(textOf(cps, 0, cut)), textOf(cps, n - 1, n)};
    }
    // Digits, optional white space and one letter.
    if (n >= 2 && isAsciiLetter(cps[n - 1]) && isAsciiDigit(cps[0])) {
        std::size_t digits = 0;
        while (digits < n && isAsciiDigit(cps[digits])) ++digits;
        std::size_t k = digits;
        while (k < n - 1 && text::isWhiteSpace(cps[k])) ++k;
        // Accepts only when nothing but white space lies between the digits and the final letter;
        // "1ESOA" stops at the "E" and falls through.
        if (k == n - 1) return {textOf(cps, 0, digits), textOf(cps, n - 1, n)};
    }
    // The shortest text, a run of separators and a short section mark.
    for (std::size_t p = 1; p < n; ++p) {
        if (!isSeparator(cps[p])) continue;
        std::size_t k = p;
        while (k < n && isSeparator(cps[k])) ++k;
        if (k < n && isSectionSuffix(cps, k)) return {text::trim(textOf(cps, 0, p)), textOf(cps, k, n)};
    }
    // An empty second part means that no section was found; buildAll then uses the whole name as
    // the section.
    return {trimmed, ""};
}

Json AdditioImporter::_defaultTimeCollection(std::int64_t id) const {
    // The slots start at minute 480, which is 8:00, and last 60 minutes, as the week_assumed
    // warning tells the user.
    return importedTimeCollection(id, "Additio", gridDays, evenImportedSlots(gridSlots, 480, 60));
}

// Returns the id, as text, of the professor with this name and creates the record on first use.
// Names are compared in lower case, so a teacher met in several sections gets one record, spelled
// as first seen.
std::string AdditioImporter::_professorFor(const std::string& name) {
    const std::string key = text::toLower(name);
    if (const auto* known = _teacherIds.find(key)) return *known;
    const std::int64_t id = _takeWisherEntry("professors", gridDays * gridSlots);
    _teacherIds.set(key, idText(id));
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["wisher"] = wisherOf(freshWishGrid(gridDays, gridSlots));
    _professors.get().push_back(std::move(record));
    return idText(id);
}

// Creates the weekly sessions of one group lecture and returns their ids, so that lecture and
// sessions refer to each other. _perWeek must hold a value here, which buildAll sees to.
std::vector<std::string> AdditioImporter::_makeSessions(std::int64_t groupLectureId) {
    std::vector<std::string> ids;
    for (std::int64_t k = 0; k < *_perWeek; ++k) {
        _budget.takeEntries("sessions", 1);
        const std::int64_t id = _id();
        _sessions.get().push_back(importedSession({.id = id, .lectureRef = idText(groupLectureId)}));
        ids.push_back(idText(id));
    }
    return ids;
}

// Adds up what was left out over all the sections first, so the user gets one warning per kind
// rather than one per section.
void AdditioImporter::_warnWhatWasLeft(const std::vector<AdditioGroup>& groups) {
    CountedNames nameless;
    CountedNames withoutSubject;
    CountedNames columns;
    CountedNames lines;
    std::int64_t unnamedRows = 0;
    std::int64_t rowsAfterRoster = 0;
    for (const auto& group : groups) {
        if (group.nameAssumed) nameless.add(group.name);
        if (text::trim(group.subject).empty()) withoutSubject.add(group.name);
        for (const auto& column : group.columnsNotRead) columns.add(column);
        for (const auto& line : group.linesNotRead) lines.add(line);
        unnamedRows += group.unnamedRows;
        rowsAfterRoster += group.rowsAfterRoster;
    }
    // The export carries no timetable at all: the week is this converter's own.
    _warnOnce("week_assumed", "Additio exports no timetable: a week of " + std::to_string(gridDays) + " day(s) of " +
                                  std::to_string(gridSlots) +
                                  " slot(s) of 60 minutes from 8:00 was assumed, and no lesson is placed. Check the "
                                  "week in the time collection settings before solving.");
    if (!nameless.empty()) {
        _warnOnce("section_no_group", std::to_string(nameless.count()) +
                                          " section(s) name no group; each was named by its subject or the file "
                                          "name" +
                                          nameless.examples() + ".");
    }
    if (!withoutSubject.empty()) {
        _warnOnce("section_no_subject", std::to_string(withoutSubject.count()) +
                                            " section(s) name no subject; their class was imported without lectures" +
                                            withoutSubject.examples() + ".");
    }
    if (!lines.empty()) {
        _warnOnce("lines_not_read", std::to_string(lines.count()) +
                                        " line(s) of section details were not recognised and not imported" +
                                        lines.examples() + ".");
    }
    if (!columns.empty()) {
        _warnOnce("columns_not_read", std::to_string(columns.count()) +
                                          " roster column(s) besides the student names were not imported" +
                                          columns.examples() + ".");
    }
    if (unnamedRows > 0) {
        _warnOnce("rows_unnamed", std::to_string(unnamedRows) + " roster row(s) name no student and were not counted.");
    }
    if (rowsAfterRoster > 0) {
        _warnOnce("rows_after_roster", std::to_string(rowsAfterRoster) +
                                           " row(s) after the blank or summary row that ends a roster were not "
                                           "read.");
    }
}

AdditioImportResult AdditioImporter::buildAll(const std::vector<AdditioGroup>& groups, const std::string& schoolName) {
    // The members filled below would mix two builds. As they are set at the start, a build that
    // failed halfway cannot be repeated on the same importer either.
    if (_tcId || _perWeek) throw StateError("An AdditioImporter builds once");
    _perWeek = 1;
    _professors = Json::array();
    _sessions = Json::array();
    // The time collection gets its id first because the courses and student groups below refer to
    // it.
    const std::int64_t collectionId = _id();
    _tcId = idText(collectionId);
    _budget.takeEntries("timeCollections", 1);
    Json timeCollection = _defaultTimeCollection(collectionId);

    OrderedMap<std::string, _Grade> grades;
    bool roster = false;
    for (const auto& group : groups) {
        if (group.noHeader) roster = true;
        const std::string subject = text::trim(group.subject);
        const std::string base = _stripSubject(group.name, subject);
        auto [gradeName, sectionName] = _splitGradeSection(base);
        // A name that could not be split, such as "Biology", becomes both the grade and its
        // section.
        if (sectionName.empty()) sectionName = base;
        const std::string gradeKey = text::toLower(gradeName);
        // Has to be asked before grades[gradeKey], which creates the entry. The name is set only
        // on a new entry, so the first spelling is kept; sections work the same way.
        const bool newGrade = !grades.contains(gradeKey);
        _Grade& grade = grades[gradeKey];
        if (newGrade) grade.name = gradeName;
        const std::string sectionKey = text::toLower(sectionName);
        const bool newSection = !grade.sections.contains(sectionKey);
        _Section& section = grade.sections[sectionKey];
        if (newSection) section.name = sectionName;
        // The same class may come once per subject, so the largest count is taken, not the sum: 24
        // and 25 students give 25.
        section.studentCount = std::max(section.studentCount, group.studentCount);
        const std::string teacherName = text::trim(group.teacher);
        const std::optional<std::string> teacher =
            teacherName.empty() ? std::nullopt : std::optional<std::string>(teacherName);
        // The first teacher named for a section becomes its tutor, whatever the subject; later
        // ones are kept only with their subjects.
        if (!section.teacher) section.teacher = teacher;
        if (!subject.empty()) {
            const std::string key = text::toLower(subject);
            if (!grade.subjects.contains(key)) grade.subjects.set(key, subject);
            section.subjectKeys.insert(key);
            section.subjectTeachers.set(key, teacher);
        }
    }

    Json courses = Json::array();
    AdditioImportResult result;
    for (const auto& [gradeKey, grade] : grades.entries()) {
        _budget.takeEntries("courses", 1);
        Json course = importedCourse(_id(), grade.name, *_tcId);
        // Refers into course. ordered_json keeps an object's members in a vector, so adding a new
        // key to course would invalidate this reference.
        Json& studentGroups = course["studentGroups"];
        for (const auto& [sectionKey, section] : grade.sections.entries()) {
            const std::optional<std::string> tutor =
                section.teacher ? std::optional<std::string>(_professorFor(*section.teacher)) : std::nullopt;
            _budget.takeRecords(1);
            Json counts = Json::object();
            counts["studentCount"] = section.studentCount;
            counts["additional"] = "Additio import: " + std::to_string(section.studentCount) + " students";
            studentGroups.push_back(importedStudentGroup(_id(), section.name, *_tcId, tutor, Json::array(), &counts));
            ++result.sectionCount;
            // Adds the merged count, so a class listed under several subjects counts once in the
            // total.
            result.studentTotal += section.studentCount;
        }
        for (const auto& [subjectKey, subjectText] : grade.subjects.entries()) {
            // A subject is optional unless every section of the grade takes it. If 3A has Maths
            // and Art and 3B only Maths, Art becomes optional and Maths does not.
            bool everySection = true;
            for (const auto& [sectionKey, section] : grade.sections.entries()) {
                if (!section.subjectKeys.contains(subjectKey)) everySection = false;
            }
            const bool optional = !everySection;
            _budget.takeRecords(1);
            const std::int64_t courseLectureId = _id();
            Json courseLecture =
                importedCourseLecture(courseLectureId, subjectText, optional, *_perWeek, Json::array());
            // The export has no weekly hours: one entry, whatever the weekly count.
            courseLecture["distribution"] = Json::array({1});
            // g is the position of the section's entry in studentGroups. It fits because both
            // loops walk grade.sections in the same order and the first pushed one entry per
            // section.
            std::size_t g = 0;
            for (const auto& [sectionKey, section] : grade.sections.entries()) {
                _budget.takeRecords(1);
                const std::int64_t groupLectureId = _id();
                // A section that does not take the subject still gets a group lecture, but with
                // takes false and with no teacher and no sessions.
                const bool takes = section.subjectKeys.contains(subjectKey);
                Json teacherIds = Json::array();
                Json sessionIds = Json::array();
                if (takes) {
                    const auto* teacher = section.subjectTeachers.find(subjectKey);
                    // Two checks are needed: the pointer may be null, and the optional it points
                    // to is empty when the section named no teacher.
                    if (teacher && *teacher) teacherIds.push_back(_professorFor(**teacher));
                    for (auto& id : _makeSessions(groupLectureId)) sessionIds.push_back(std::move(id));
                }
                studentGroups[g]["groupLectures"].push_back(importedGroupLecture(
                    groupLectureId, subjectText, courseLectureId, studentGroups[g]["id"].get<std::int64_t>(), takes,
                    std::move(teacherIds), Json::array(), std::move(sessionIds)));
                // The id is stored on both sides, in the course lecture here and in the student
                // group's own entry above.
                courseLecture["groupLectureIDs"].push_back(idText(groupLectureId));
                ++g;
            }
            course["courseLectures"].push_back(std::move(courseLecture));
            ++result.lectureCount;
            if (optional) ++result.optionalCount;
        }
        courses.push_back(std::move(course));
    }

    if (result.lectureCount > 0) {
        _warnOnce("no_hours", "Additio does not export weekly hours; each subject was created with " +
                                  std::to_string(*_perWeek) +
                                  " session(s) per week \xE2\x80\x94 adjust them after import.");
    }
    if (result.optionalCount > 0) {
        _warnOnce("optional", std::to_string(result.optionalCount) +
                                  " subject(s) are taught to only some sections of their grade; imported as optional "
                                  "lectures (performed only by the right group). Review them in each group's Options "
                                  "tab.");
    }
    if (roster) {
        _warnOnce("roster",
                  "No Additio metadata/header was recognized in one or more sections; rows were counted as students.");
    }
    _warnOnce("privacy",
              "Imported classes, subjects and sizes; student names and grades were not imported (Morvalen does not "
              "store student-level data).");
    _warnWhatWasLeft(groups);

    // These counts must be taken before _sessions is moved into the school below. No session is
    // placed by this import, so all of them count as unplaced.
    result.gradeCount = static_cast<std::int64_t>(grades.size());
    result.sessionCount = static_cast<std::int64_t>(_sessions.get().size());
    result.unplacedCount = result.sessionCount;

    // The export names no rooms: room planning starts off.
    Json school = importedSchool({.name = schoolName.empty() ? std::string("Imported (Additio)") : schoolName,
                                  .workingDays = gridDays,
                                  .useRooms = false,
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = Json::array(),
                                  .professors = std::move(_professors.get()),
                                  .sessions = std::move(_sessions.get())});
    _finish(result, std::move(school));
    return result;
}

}  // namespace morvalen
