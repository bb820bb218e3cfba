/*
 * Translates the shipped demo school and tells whether a school still is that demo. localise()
 * walks the JSON document and has tr() replace text keys with names in one language. isIntact()
 * goes the other way: it compares a school's ids and names with identity(), where _matches()
 * accepts a name in any supported language. Both rest on the one table of keys, and the
 * translations gathered for comparing are kept in a cache behind a mutex.
 */
#include "config/demo_school.h"

#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/localization/lookup_s.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;
using Getter = std::string (S::*)() const;

// The texts the demo document names by key.
const std::unordered_map<std::string_view, Getter>& demoKeys() {
    // The values are member functions of S, not finished texts, so one table serves every
    // language. The keys are views of string literals, which live as long as the program. A key
    // missing here is not an error: tr() then leaves the name as it stands.
    static const std::unordered_map<std::string_view, Getter> keys{
        {"demoCourseSec1", &S::demoCourseSec1},
        {"demoCourseSec2", &S::demoCourseSec2},
        {"demoCourseSec3", &S::demoCourseSec3},
        {"demoCourseSec4", &S::demoCourseSec4},
        {"demoCourseUpper1", &S::demoCourseUpper1},
        {"demoCourseUpper2", &S::demoCourseUpper2},
        {"demoGridGeneral", &S::demoGridGeneral},
        {"demoGridSec4", &S::demoGridSec4},
        {"demoGridSecLower", &S::demoGridSecLower},
        {"demoGridUpper", &S::demoGridUpper},
        {"demoGroupDiver1", &S::demoGroupDiver1},
        {"demoGroupDiver2", &S::demoGroupDiver2},
        {"demoMeetLeadership", &S::demoMeetLeadership},
        {"demoMeetStaff", &S::demoMeetStaff},
        {"demoMeetTutorsSec1", &S::demoMeetTutorsSec1},
        {"demoMeetTutorsSec2", &S::demoMeetTutorsSec2},
        {"demoMeetTutorsSec3", &S::demoMeetTutorsSec3},
        {"demoMeetTutorsSec4", &S::demoMeetTutorsSec4},
        {"demoMeetTutorsUpper1", &S::demoMeetTutorsUpper1},
        {"demoMeetTutorsUpper2", &S::demoMeetTutorsUpper2},
        {"demoRoomArt", &S::demoRoomArt},
        {"demoRoomComputerLab", &S::demoRoomComputerLab},
        {"demoRoomDiversification", &S::demoRoomDiversification},
        {"demoRoomLibrary", &S::demoRoomLibrary},
        {"demoRoomScienceLab", &S::demoRoomScienceLab},
        {"demoRoomSmallGroup1", &S::demoRoomSmallGroup1},
        {"demoRoomSmallGroup2", &S::demoRoomSmallGroup2},
        {"demoRoomSportsHall", &S::demoRoomSportsHall},
        {"demoRoomTechWorkshop", &S::demoRoomTechWorkshop},
        {"demoRoomTheatre", &S::demoRoomTheatre},
        {"demoSchoolName", &S::demoSchoolName},
        {"demoSubjAnatomy", &S::demoSubjAnatomy},
        {"demoSubjArtExpression", &S::demoSubjArtExpression},
        {"demoSubjArtProjects", &S::demoSubjArtProjects},
        {"demoSubjBiologyGeology", &S::demoSubjBiologyGeology},
        {"demoSubjBiologyLab", &S::demoSubjBiologyLab},
        {"demoSubjBiology", &S::demoSubjBiology},
        {"demoSubjBusiness", &S::demoSubjBusiness},
        {"demoSubjChemistry1", &S::demoSubjChemistry1},
        {"demoSubjChemistry2", &S::demoSubjChemistry2},
        {"demoSubjCivicValues", &S::demoSubjCivicValues},
        {"demoSubjClassics", &S::demoSubjClassics},
        {"demoSubjComputing", &S::demoSubjComputing},
        {"demoSubjDesign", &S::demoSubjDesign},
        {"demoSubjDigital", &S::demoSubjDigital},
        {"demoSubjDrama1", &S::demoSubjDrama1},
        {"demoSubjDrama2", &S::demoSubjDrama2},
        {"demoSubjEconomics", &S::demoSubjEconomics},
        {"demoSubjElective1", &S::demoSubjElective1},
        {"demoSubjElective2", &S::demoSubjElective2},
        {"demoSubjEnglish1", &S::demoSubjEnglish1},
        {"demoSubjEnglish2", &S::demoSubjEnglish2},
        {"demoSubjEnglishSpeaking2", &S::demoSubjEnglishSpeaking2},
        {"demoSubjEnglishSpeaking", &S::demoSubjEnglishSpeaking},
        {"demoSubjEnglish", &S::demoSubjEnglish},
        {"demoSubjEuropeanUnion", &S::demoSubjEuropeanUnion},
        {"demoSubjForeignSpeaking", &S::demoSubjForeignSpeaking},
        {"demoSubjFrench2", &S::demoSubjFrench2},
        {"demoSubjFrench", &S::demoSubjFrench},
        {"demoSubjGeoHistory", &S::demoSubjGeoHistory},
        {"demoSubjGeography", &S::demoSubjGeography},
        {"demoSubjGuidance", &S::demoSubjGuidance},
        {"demoSubjHistPhilosophy", &S::demoSubjHistPhilosophy},
        {"demoSubjIndustrialTech1", &S::demoSubjIndustrialTech1},
        {"demoSubjLangLit1", &S::demoSubjLangLit1},
        {"demoSubjLangLit2", &S::demoSubjLangLit2},
        {"demoSubjLangLit", &S::demoSubjLangLit},
        {"demoSubjLanguage", &S::demoSubjLanguage},
        {"demoSubjMaths1", &S::demoSubjMaths1},
        {"demoSubjMaths2", &S::demoSubjMaths2},
        {"demoSubjMathsSocial1", &S::demoSubjMathsSocial1},
        {"demoSubjMathsSocial2", &S::demoSubjMathsSocial2},
        {"demoSubjMathsSupport", &S::demoSubjMathsSupport},
        {"demoSubjMaths", &S::demoSubjMaths},
        {"demoSubjMusic", &S::demoSubjMusic},
        {"demoSubjNationalHistory", &S::demoSubjNationalHistory},
        {"demoSubjPE", &S::demoSubjPE},
        {"demoSubjPhilosophy", &S::demoSubjPhilosophy},
        {"demoSubjPhysicsChemistry", &S::demoSubjPhysicsChemistry},
        {"demoSubjPhysics", &S::demoSubjPhysics},
        {"demoSubjReligion", &S::demoSubjReligion},
        {"demoSubjSciTechArea", &S::demoSubjSciTechArea},
        {"demoSubjSport", &S::demoSubjSport},
        {"demoSubjTechDrawing1", &S::demoSubjTechDrawing1},
        {"demoSubjTechDrawing2", &S::demoSubjTechDrawing2},
        {"demoSubjTechnology", &S::demoSubjTechnology},
        {"demoSubjTutorialReligion", &S::demoSubjTutorialReligion},
        {"demoSubjTutorial", &S::demoSubjTutorial},
        {"demoSubjVisualArts", &S::demoSubjVisualArts},
        {"demoSubjWorldHistory", &S::demoSubjWorldHistory},
        {"demoSubjWorldLit", &S::demoSubjWorldLit},
        {"demoTopicSciTech", &S::demoTopicSciTech},
    };
    return keys;
}

// Guards variants(); the cache is filled and read only with this lock held.
std::mutex& variantsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Filled on first need; a key's texts never change while the program runs.
std::unordered_map<std::string, std::vector<std::string>>& variants() {
    static std::unordered_map<std::string, std::vector<std::string>> cache;
    return cache;
}

// Called before members are looked up, so a document of the wrong shape ends in a FormatError that
// names the place.
void requireMap(const Json& value, const char* what) {
    if (!value.is_object()) throw FormatError(std::string("Demo school: ") + what + " is not a map");
}

}  // namespace

// Calls the getter found for the key on the given texts; none for a key the table does not have.
std::optional<std::string> DemoSchool::_text(const S& texts, std::string_view key) {
    const auto& keys = demoKeys();
    const auto found = keys.find(key);
    if (found == keys.end()) return std::nullopt;
    return (texts.*(found->second))();
}

// One text per supported language, repeats included. The early return gives an unknown key an
// empty list without asking each language for it.
std::vector<std::string> DemoSchool::_translations(std::string_view key) {
    std::vector<std::string> out;
    if (demoKeys().count(key) == 0) return out;
    for (std::string_view language : kSupportedLanguages) {
        if (auto text = _text(lookupS(language), key)) out.push_back(*text);
    }
    return out;
}

// Only the part before the first blank is the key, and the rest is kept with its blank:
// "demoSubjMaths 2A" becomes the translated subject followed by " 2A". Text whose first word is
// not a key comes back unchanged, so plain names may stand in the document too.
Json DemoSchool::tr(const Json& value, const S& texts) {
    if (!value.is_string()) throw FormatError("Demo school: a translated name is not a text");
    const std::string text = value.get<std::string>();
    const std::size_t blank = text.find(' ');
    const std::string key = blank == std::string::npos ? text : text.substr(0, blank);
    const auto translated = _text(texts, key);
    if (!translated) return value;
    return Json(*translated + (blank == std::string::npos ? std::string() : text.substr(blank)));
}

// A missing list and a JSON null both mean there is nothing to rename, which lets callers pass the
// result of a lookup straight in. Anything else must be a list of maps; an element without a name
// is left alone.
void DemoSchool::renameAll(Json* list, const S& texts) {
    if (!list || list->is_null()) return;
    if (!list->is_array()) throw FormatError("Demo school: a list of named objects is not a list");
    for (Json& element : *list) {
        requireMap(element, "a named object");
        if (const auto name = element.find("name"); name != element.end()) *name = tr(*name, texts);
    }
}

// Parses the document, replaces the names in place and returns it as JSON text. The ordered JSON
// type keeps the members in the order they were written. The school, its courses and each course's
// student groups are required; other lists may be missing. Any fault found in the shape throws a
// FormatError, so no half-translated document is returned.
std::string DemoSchool::localise(std::string_view documentText, const S& texts) {
    Json document;
    try {
        document = Json::parse(documentText.begin(), documentText.end());
    } catch (const Json::parse_error& error) {
        // Turned into a FormatError so that callers meet one kind of error for bad syntax and bad
        // shape alike.
        throw FormatError(std::string("Demo school is not valid JSON: ") + error.what());
    }
    requireMap(document, "the document");
    const auto schoolIt = document.find("school");
    if (schoolIt == document.end()) throw FormatError("Demo school: the document has no \"school\"");
    Json& school = *schoolIt;
    requireMap(school, "\"school\"");

    // Returns a pointer into the document, so changes through it land there, or null when the key
    // is missing. Such a pointer holds only until a member is added to the same map, because the
    // ordered type stores its members in a vector that may move.
    const auto member = [](Json& map, const char* key) -> Json* {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &*found;
    };
    if (Json* name = member(school, "name")) *name = tr(*name, texts);
    renameAll(member(school, "timeCollections"), texts);
    renameAll(member(school, "meetings"), texts);
    renameAll(member(school, "rooms"), texts);

    // Built as a new list, so the school ends up with a "cycles" list in every case: one that is
    // missing or of another type becomes empty. A cycle that is not a text makes tr() throw.
    Json cycles = Json::array();
    if (Json* old = member(school, "cycles"); old && old->is_array()) {
        for (const Json& cycle : *old) cycles.push_back(tr(cycle, texts));
    }
    school["cycles"] = std::move(cycles);

    // Looked up only after "cycles" has been set, since adding that member may move the others and
    // would leave an earlier pointer dangling.
    Json* courses = member(school, "courses");
    if (!courses || !courses->is_array()) throw FormatError("Demo school: the school has no \"courses\" list");
    for (Json& course : *courses) {
        requireMap(course, "a course");
        if (Json* name = member(course, "name")) *name = tr(*name, texts);
        // Goes through the same tr() with the same texts as the school's list, so a course's cycle
        // that equalled an entry there still does. A cycle that is not a text stays as it is.
        if (Json* cycle = member(course, "cycle"); cycle && cycle->is_string()) *cycle = tr(*cycle, texts);
        renameAll(member(course, "courseLectures"), texts);
        renameAll(member(course, "diversificationTopics"), texts);
        Json* groups = member(course, "studentGroups");
        // Unlike the lists given to renameAll(), this one has to be there, because the loop below
        // also goes into each group's lectures.
        if (!groups || !groups->is_array()) throw FormatError("Demo school: a course has no \"studentGroups\" list");
        for (Json& group : *groups) {
            requireMap(group, "a student group");
            if (Json* name = member(group, "name")) *name = tr(*name, texts);
            renameAll(member(group, "groupLectures"), texts);
        }
    }
    return document.dump();
}

// True when the name is the expected text itself or its translation in any supported language, so
// changing the language does not make the demo look edited.
bool DemoSchool::_matches(const std::string& name, const std::string& expected) {
    if (name == expected) return true;
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(variantsMutex());
        auto& cache = variants();
        auto found = cache.find(expected);
        // An unknown key is stored with an empty list, so it too is worked out only once. The
        // translations are gathered while the lock is held, so that code must not come back into
        // this method.
        if (found == cache.end()) found = cache.emplace(expected, _translations(expected)).first;
        // Copied so that the comparisons below run without the lock.
        texts = found->second;
    }
    for (const std::string& text : texts) {
        if (text == name) return true;
    }
    return false;
}

// Checks professors, courses, groups and lectures by id and name; rooms, meetings and timetable
// contents play no part. With distinct ids, equal counts and a known row for each object together
// mean that nothing was added, removed or swapped.
bool DemoSchool::isIntact(const School& school) {
    const Identity& ids = identity();
    const auto professors = school.professors();
    if (professors.size() != ids.professors.size()) return false;
    for (const auto& professor : professors) {
        const auto row = ids.professors.find(professor->id);
        // Compared exactly and not through _matches(), since localise() does not translate
        // professors' names.
        if (row == ids.professors.end() || row->second != professor->getName()) return false;
    }
    const auto courses = school.courses();
    if (courses.size() != ids.courses.size()) return false;
    // Groups and lectures are spread over the courses, so their totals are known only after the
    // loop.
    std::size_t groupCount = 0;
    std::size_t lectureCount = 0;
    for (const auto& course : courses) {
        const auto row = ids.courses.find(course->id);
        if (row == ids.courses.end() || !_matches(course->getName(), row->second)) return false;
        for (const auto& group : course->studentGroups()) {
            // Looked up among the groups of the whole school, so this does not check which course
            // a group belongs to.
            const auto groupRow = ids.groups.find(group->id);
            if (groupRow == ids.groups.end() || !_matches(group->getName(), groupRow->second)) return false;
            ++groupCount;
        }
        for (const auto& lecture : course->courseLectures()) {
            // Break and lunch pseudo-lectures follow the grid, not the shipped document.
            if (lecture->id < 0) continue;
            const auto lectureRow = ids.lectures.find(lecture->id);
            if (lectureRow == ids.lectures.end() || !_matches(lecture->getName(), lectureRow->second)) return false;
            ++lectureCount;
        }
    }
    // Catches removals: with one group deleted, all remaining groups still match their rows, but
    // the count is one short.
    return groupCount == ids.groups.size() && lectureCount == ids.lectures.size();
}

}  // namespace morvalen
