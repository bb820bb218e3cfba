/*
 * Follows the shipped demo document from its raw text, where names are translation keys, through
 * localising into a school that opens, validates and saves. A second concern is recognising a
 * demo: isIntact has to hold in each supported language and stop holding once a teacher or course
 * is renamed. Most tests get their school from demoIn, while the round trip goes through a real
 * file and a document environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "feedback/timetable_problem.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/problem_severity.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/lecture_session.h"
#include "objects/sessions/resources.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "services/localization/locale.h"
#include "services/localization/lookup_s.h"
#include "support/document_testing.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;

std::string shippedDemo() {
    return readAll(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx");
}

// Localises the text first and builds the school from the "school" part alone, leaving the
// metadata out.
std::shared_ptr<School> demoIn(const char* language) {
    const Json document = Json::parse(DemoSchool::localise(shippedDemo(), lookupS(language)));
    return ApplicationFactory::createSchoolFromJson(document["school"]);
}

// Covers a key on its own, a key followed by a suffix ("demoCourseSec1 B" becomes "Secondary 1 B")
// and a name that is no key ("101" stays). The missing cycles list comes back as an empty array.
TEST(DemoSchool, LocaliseTranslatesKeysAndKeepsTheRest) {
    const Json document = Json::parse(R"({
        "metadata": {"version": 3},
        "school": {"name": "demoSchoolName",
            "rooms": [{"name": "demoRoomSmallGroup1"}, {"name": "101"}],
            "courses": [{"name": "demoCourseSec1 B", "cycle": 5,
                "courseLectures": [{"name": "demoSubjGeoHistory"}],
                "studentGroups": [{"name": "A", "groupLectures": [{"name": "demoSubjTutorialReligion"}]}]}],
            "professors": [{"name": "demoSubjMaths"}]}})");
    const Json out = Json::parse(DemoSchool::localise(document.dump(), lookupS("en")));
    const Json& school = out["school"];
    EXPECT_EQ(out["metadata"], document["metadata"]);
    EXPECT_EQ(school["name"], "Demo School");
    EXPECT_EQ(school["rooms"][0]["name"], "Small-Group Room 1");
    EXPECT_EQ(school["rooms"][1]["name"], "101");
    EXPECT_EQ(school["courses"][0]["name"], "Secondary 1 B");
    EXPECT_EQ(school["courses"][0]["cycle"], 5);
    EXPECT_EQ(school["courses"][0]["courseLectures"][0]["name"], "Geography and History");
    EXPECT_EQ(school["courses"][0]["studentGroups"][0]["groupLectures"][0]["name"], "Tutorial / Religion");
    EXPECT_EQ(school["cycles"], Json::array());
    EXPECT_EQ(school["professors"][0]["name"], "demoSubjMaths") << "teachers keep their names";
}

// Text that is not JSON has to surface as FormatError too, not as the JSON library's own
// exception, so callers need to catch one type.
TEST(DemoSchool, LocaliseRefusesWhatIsNoDemoDocument) {
    const char* broken[] = {
        "not json",
        R"({"metadata": {}})",
        R"({"school": {"name": "x"}})",
        R"({"school": {"courses": [{"name": "c"}]}})",
        R"({"school": {"name": 5, "courses": []}})",
        R"({"school": {"courses": [{"name": "c", "studentGroups": [{"name": ["A"]}]}]}})",
    };
    for (const char* text : broken) EXPECT_THROW(DemoSchool::localise(text, lookupS("en")), FormatError) << text;
}

TEST(DemoSchool, IdentityTablesMirrorTheShippedDocument) {
    const DemoSchool::Identity& identity = DemoSchool::identity();
    EXPECT_EQ(identity.professors.size(), 41u);
    EXPECT_EQ(identity.courses.size(), 6u);
    EXPECT_EQ(identity.groups.size(), 20u);
    // Lectures are looked up by id; at() throws if the id is missing, which fails the test.
    EXPECT_EQ(identity.lectures.at(1), "demoSubjMaths");
    EXPECT_EQ(identity.lectures.at(3), "demoSubjGeoHistory");
    EXPECT_FALSE(DemoSchool::isIntact(*School::create("New")));
}

TEST(DemoSchool, IntactAcrossLanguagesUntilATeacherIsRenamed) {
    const char* languages[] = {"ca", "de", "en", "es", "et", "fr", "it", "pt"};
    for (const char* language : languages) EXPECT_TRUE(DemoSchool::isIntact(*demoIn(language))) << language;
    // A demo opened in Spanish is still the demo whichever language the program then speaks.
    auto school = demoIn("es");
    // The school stays Spanish while the program's strings change, so the check must not compare
    // names with the current language alone.
    for (const char* language : languages) {
        updateAppStrings(Locale(language));
        EXPECT_TRUE(DemoSchool::isIntact(*school)) << language;
    }
    // The strings are shared by the whole program, so English is put back before the test goes on.
    updateAppStrings(Locale("en"));
    // One changed name is enough, whether a teacher's or, below, a course's.
    school->professors().front()->setName("Someone Else");
    EXPECT_FALSE(DemoSchool::isIntact(*school));
    auto renamedCourse = demoIn("fr");
    renamedCourse->courses().front()->setName("Another");
    EXPECT_FALSE(DemoSchool::isIntact(*renamedCourse));
}

// Write, load, validate, save and load again; each step must succeed before the next, hence the
// ASSERT checks.
TEST(DemoSchool, ShippedDocumentOpensValidatesAndRoundTrips) {
    ScratchDirectory directory;
    const std::string path = directory.file("demo.mvx");
    writeAll(path, DemoSchool::localise(shippedDemo(), lookupS("en")));
    ManualExecutor executor;
    DataEnvironment environment(executor, path, School::create());
    ASSERT_TRUE(runToEnd(executor, environment.loadFromFile()).ok());
    ASSERT_TRUE(DemoSchool::isIntact(*environment.school()));

    // The environment is configured for validation before it is asked to validate.
    ValidationSetup::configure(environment);
    ASSERT_TRUE(runToEnd(executor, environment.validateTimetable()).ok());
    // Problems of a lower severity are allowed in the demo; only errors fail.
    for (const TimetableProblem& problem : environment.problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }

    // Taken after validation and just before saving, so a difference below can come only from
    // writing and reading the file.
    const Json before = environment.school()->toJson();
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    // A second environment on the same path starts from an empty school, so what it holds
    // afterwards was read from disk.
    DataEnvironment reopened(executor, path, School::create());
    ASSERT_TRUE(runToEnd(executor, reopened.loadFromFile()).ok());
    EXPECT_TRUE(DemoSchool::isIntact(*reopened.school()));
    EXPECT_EQ(reopened.school()->toJson()["courses"], before["courses"]);
    EXPECT_EQ(reopened.school()->toJson()["professors"], before["professors"]);
    environment.dispose();
    reopened.dispose();
}

// The sessions a lecture lists are its lecture sessions: they name the lecture and carry its
// group and teachers, which the solvers' conflict tests read.
TEST(DemoSchool, LectureSessionsKnowTheirLectureGroupAndTeachers) {
    const auto school = demoIn("en");
    int checked = 0;
    for (const auto& lecture : school->getGroupLectures()) {
        for (const auto& session : lecture->getSessions()) {
            // The cast is asserted because a listed session of another kind would make the checks
            // below meaningless.
            ASSERT_NE(std::dynamic_pointer_cast<LectureSession>(session), nullptr) << "session " << session->id;
            EXPECT_EQ(session->lectureID, std::to_string(lecture->id)) << "session " << session->id;
            EXPECT_FALSE(session->getResources()->groups().empty()) << "session " << session->id;
            // Teachers may be absent, but then on both sides: a lecture without teachers must have
            // sessions without them.
            EXPECT_EQ(session->getResources()->professors().empty(), lecture->professors().empty())
                << "session " << session->id;
            ++checked;
        }
    }
    // Guards against passing on nothing: with no lectures or sessions the loops above would check
    // nothing.
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace morvalen
