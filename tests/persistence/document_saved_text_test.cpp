// Save writes a document straight from the model. Its bytes must be exactly those of the
// envelope's tree (School::toJson with autolocated sessions stored free) dumped, for every kind of
// school: the demo, generated schools placed and unplaced, multi-lecture sessions, names that
// need escapes or are not plain ASCII. The structure its writer counts, which the save checks
// against the readers' limits, must be what the readers' measure finds in those bytes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bench/support/validation_schools.h"
#include "objects/comment.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_contents.h"
#include "persistence/document_file.h"
#include "support/document_testing.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

std::string treeDumpOf(const DocumentMetadata& metadata, const School& school) {
    Json envelope = DocumentContents::envelope(metadata, school);
    writeAutolocatedAsFree(envelope["school"]);
    return envelope.dump();
}

void expectWrittenAsTheTree(const DocumentMetadata& metadata, const School& school) {
    JsonStructure counted;
    const std::string text = DocumentContents::savedText(metadata, school, counted);
    EXPECT_EQ(text, treeDumpOf(metadata, school));
    EXPECT_EQ(counted, measureJsonStructure(text)) << "the structure its writer counted";
}

Json savedTextDemoBody() {
    const auto path = std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx";
    return parseDocumentText(document_testing::readAll(path.string())).at("school");
}

// Every third session autolocated, every third fixed in place, the rest left as they are.
Json withPlacements(Json body) {
    int turn = 0;
    for (auto& session : body["sessions"]) {
        if (turn % 3 != 2) {
            session["day"] = turn % 5;
            session["hour"] = (turn / 5) % 6;
            session["status"] = turn % 3 == 0 ? 2 : 0;
        }
        ++turn;
    }
    return body;
}

struct SavedTextCase {
    std::string name;
    Json body;
};

std::vector<SavedTextCase> savedTextCases() {
    std::vector<SavedTextCase> cases{
        {"empty school", Json::object()},
        {"demo", savedTextDemoBody()},
        {"demo placed, some autolocated", withPlacements(savedTextDemoBody())},
        {"multi-lecture sessions, some autolocated", withPlacements(testing::multiLectureBody())},
    };
    for (const auto& shape : bench::validationSchoolShapes()) {
        if (shape.groups > 40) continue;
        cases.push_back({"bench " + shape.name, bench::validationSchoolBody(shape)});
    }
    return cases;
}

TEST(DocumentSavedText, IsTheEnvelopeTreeDumpedByteForByte) {
    DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    // Lists nested deeper than the school body: the text's deepest level lies in the metadata.
    Json deep = Json::array({"[{,\"}]"});
    for (int level = 0; level < 12; ++level) deep = Json::array({deep, Json::object()});
    metadata.customProperties = OwnedJson(
        Json{{"note", "kept"}, {"nested", {{"status", 2}, {"day", 1}, {"hour", 1}}}, {"deep", std::move(deep)}});
    for (const auto& testCase : savedTextCases()) {
        SCOPED_TRACE(testCase.name);
        const auto school = ApplicationFactory::createSchoolFromJson(testCase.body);
        expectWrittenAsTheTree(metadata, *school);
    }
}

TEST(DocumentSavedText, NamesNeedingEscapesOrBeyondAsciiAreWrittenAsTheTreeWritesThem) {
    const auto school = ApplicationFactory::createSchoolFromJson(savedTextDemoBody());
    const std::vector<std::string> names = {"quote \" and backslash \\",
                                            "tab\tnew line\nreturn\r",
                                            std::string("nul \0 and \x1f", 11),
                                            "delete \x7f",
                                            "Zoë, Łukasz, 日本",
                                            ""};
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        school->setName(name);
        school->sessions().front()->setName(name);
        school->sessions().front()->setAlias(name);
        school->sessions().back()->setImportParameter("source", name);
        expectWrittenAsTheTree(metadata, *school);
    }
}

// Keys the demo and bench schools never write: diversification roles and groups, repeated import
// parameters on every kind of object.
TEST(DocumentSavedText, RarelyWrittenKeysOfCoursesLecturesGroupsAndTeachersMatchTheTree) {
    const auto school = ApplicationFactory::createSchoolFromJson(savedTextDemoBody());
    const auto course = school->courses().front();
    course->setImportParameters({{"source", "fet"}, {"row", "1"}, {"source", "again"}});
    const auto lecture = course->courseLectures().front();
    lecture->diverRole = DiverRole::main;
    lecture->diverTopicId = 7;
    lecture->setImportParameter("activity", "12");
    course->courseLectures().back()->diverRole = DiverRole::substitute;
    const auto group = course->studentGroups().front();
    group->kind = GroupKind::diversification;
    group->feederGroupIds = {3, 4};
    group->getLectures().front()->setImportParameter("professors", "none");
    school->professors().front()->setImportParameter("code", "AC");
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    expectWrittenAsTheTree(metadata, *school);
}

// A room's rarely set keys: its category and group, comments, import marks.
TEST(DocumentSavedText, RarelyWrittenKeysOfRoomsMatchTheTree) {
    const auto school = ApplicationFactory::createSchoolFromJson(savedTextDemoBody());
    ASSERT_GE(school->rooms().size(), 2u);
    const auto room = school->rooms().front();
    room->categoryID = "31";
    room->groupID = "4";
    room->active = false;
    room->comments = {Comment("closed", 1, 2), Comment("", 0, 0)};
    room->setImported(true);
    room->setAdditional("wing B");
    room->setImportParameters({{"code", "R1"}, {"code", "again"}});
    school->rooms().back()->categoryID.reset();
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    expectWrittenAsTheTree(metadata, *school);
}

// Opening reads the parsed document it gives up, freeing what it has read as it goes: the school
// must be the one read from a document that is kept, repairs and links included.
TEST(DocumentSavedText, ASchoolReadFromADocumentGivenUpIsTheSchoolReadFromOneKept) {
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    // Reading marks the school modified when it was read, and the school and its relations
    // created then when the document does not say: the two reads differ only there.
    const auto savedWithoutTime = [&](const School& school) {
        Json saved = Json::parse(DocumentContents::savedText(metadata, school));
        saved["school"].erase("lastModified");
        saved["school"].erase("createdDate");
        for (auto& relation : saved["school"]["lectureRelations"]) {
            relation.erase("createdAt");
            relation.erase("updatedAt");
        }
        return saved.dump();
    };
    for (const auto& testCase : savedTextCases()) {
        SCOPED_TRACE(testCase.name);
        const auto kept = ApplicationFactory::createSchoolFromJson(testCase.body);
        Json given = testCase.body;
        const auto fromGiven = ApplicationFactory::createSchoolFromJson(std::move(given));
        EXPECT_EQ(savedWithoutTime(*fromGiven), savedWithoutTime(*kept));
    }
}

// Keys of room categories, meetings and stand-bys the demo leaves at their defaults.
TEST(DocumentSavedText, RarelyWrittenKeysOfCategoriesMeetingsAndStandBysMatchTheTree) {
    const auto school = ApplicationFactory::createSchoolFromJson(savedTextDemoBody());
    ASSERT_FALSE(school->roomCategories().empty());
    ASSERT_FALSE(school->meetings().empty());
    const auto category = school->roomCategories().front();
    category->equipmentSpecs = {"projector", "sink \"deep\""};
    category->minCapacity = 12;
    category->maxCapacity = 30;
    category->setImported(true);
    category->setImportParameters({{"code", "LAB"}, {"code", "again"}});
    const auto meeting = school->meetings().front();
    meeting->roomRequirements = {"quiet"};
    meeting->duration = 90;
    meeting->setAdditional("staff room");
    meeting->setImportParameter("source", "untis");
    const auto duty = std::make_shared<StandBy>("Break duty");
    duty->setAdditional("yard");
    duty->setImportParameter("slot", "2");
    school->addStandBy(duty);
    school->addStandBy(std::make_shared<StandBy>("Zoë's cover"));
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    expectWrittenAsTheTree(metadata, *school);
}

TEST(DocumentSavedText, TextThatIsNotUtf8FailsAsTheTreeDumpFails) {
    const auto school = ApplicationFactory::createSchoolFromJson(savedTextDemoBody());
    school->sessions().front()->setName("broken \xff name");
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    EXPECT_THROW(treeDumpOf(metadata, *school), Json::type_error);
    EXPECT_THROW(DocumentContents::savedText(metadata, *school), Json::type_error);
}

}  // namespace
}  // namespace morvalen
