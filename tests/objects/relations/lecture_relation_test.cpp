/*
 * Checks the six kinds of rule between two lectures: defaults, JSON form, equality, printing and
 * change notification. A relation holds its two lectures as optional id strings, and these become
 * lectures only through the school attached to it. The kinds run through one table, so a further
 * kind needs a row there with its mirror and its incompatible kinds. Each test builds its own
 * objects, so their order does not matter.
 */
#include "objects/relations/lecture_relation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/lecture.h"
#include "objects/relations/always_after_relation.h"
#include "objects/relations/always_before_relation.h"
#include "objects/relations/always_same_day_relation.h"
#include "objects/relations/never_after_relation.h"
#include "objects/relations/never_before_relation.h"
#include "objects/relations/never_same_day_relation.h"
#include "objects/school.h"
#include "support/json_keys.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::floor;
using std::chrono::microseconds;

using testing::keysOf;

// Fills both ids by writing the fields, which bypasses the setters that stamp and notify. The kind
// must be a known one: createOfType returns null for other names and the result is dereferenced at
// once, so the unknown name is tested by calling createOfType directly.
std::shared_ptr<LectureRelation> relation(std::string_view kind, const char* first, const char* second) {
    auto made = LectureRelation::createOfType(kind);
    made->lecture1ID = first;
    made->lecture2ID = second;
    return made;
}

TEST(LectureRelation, NewRelationDefaults) {
    // Taken before construction to give createdAt a lower bound; the check allows equality because
    // two clock readings can fall on the same tick.
    const auto before = MVObject::Clock::now();
    AlwaysBeforeRelation made;
    EXPECT_TRUE(made.enabled);
    EXPECT_TRUE(made.isEnabled());
    EXPECT_EQ(made.priority, 1);
    EXPECT_EQ(made.severity, 1);
    EXPECT_EQ(made.comment, "");
    EXPECT_EQ(made.lecture1ID, std::nullopt);
    EXPECT_EQ(made.lecture2ID, std::nullopt);
    EXPECT_GE(made.createdAt, before);
    EXPECT_EQ(made.createdAt, made.updatedAt);
    EXPECT_EQ(made.getLecture1(), nullptr);
    // With both ids unset there is nothing to name, so the text is the kind's description followed
    // by a fixed phrase.
    EXPECT_EQ(made.toString(), "Always Before: Invalid relation");
}

TEST(LectureRelation, KindsWriteTheirTypeAndIncompatibleKinds) {
    struct Case {
        const char* kind;
        const char* description;
        const char* mirror;
        std::vector<std::string> incompatible;  // empty: key not written
    };
    // Before and After swap under mirroring, while the same-day kinds are their own mirror because
    // order means nothing to them. The incompatible lists are not symmetric: three Never kinds
    // name AlwaysSameDay, whose own list is empty.
    const Case cases[] = {
        {"AlwaysAfter", "Always After", "AlwaysBefore", {"NeverAfter", "NeverSameDay"}},
        {"AlwaysBefore", "Always Before", "AlwaysAfter", {"NeverBefore", "NeverSameDay"}},
        {"AlwaysSameDay", "Always Same Day", "AlwaysSameDay", {}},
        {"NeverAfter", "Never After", "NeverBefore", {"AlwaysAfter", "AlwaysSameDay"}},
        {"NeverBefore", "Never Before", "NeverAfter", {"AlwaysBefore", "AlwaysSameDay"}},
        {"NeverSameDay", "Never Same Day", "NeverSameDay", {"AlwaysSameDay", "AlwaysAfter", "AlwaysBefore"}},
    };
    // Listed in the order of writing: ordered_json keeps insertion order and comparing vectors
    // respects it, so moving a key in the writer fails here.
    const std::vector<std::string> baseKeys = {"id",       "name",       "lecture1ID",       "lecture2ID",  "enabled",
                                               "priority", "severity",   "createdAt",        "updatedAt",   "comment",
                                               "imported", "additional", "importParameters", "relationType"};
    for (const auto& c : cases) {
        const auto made = relation(c.kind, "3", "7");
        ASSERT_NE(made, nullptr) << c.kind;
        EXPECT_EQ(made->getRelationType(), c.kind);
        EXPECT_EQ(made->getDescription(), c.description);
        const Json json = made->toJson();
        std::vector<std::string> keys = baseKeys;
        // The optional key comes last, after relationType, and is left out altogether instead of
        // being written as an empty array.
        if (!c.incompatible.empty()) keys.push_back("incompatibleRelations");
        EXPECT_EQ(keysOf(json), keys) << c.kind;
        EXPECT_EQ(json["relationType"], c.kind);
        if (!c.incompatible.empty()) {
            EXPECT_EQ(json["incompatibleRelations"], Json(c.incompatible)) << c.kind;
        }

        // Kind and ids must change together to state the same rule from the other side:
        // AlwaysBefore with 3, 7 becomes AlwaysAfter with 7, 3.
        const auto mirror = made->createMirror();
        EXPECT_EQ(mirror->getRelationType(), c.mirror);
        EXPECT_EQ(mirror->lecture1ID, "7");
        EXPECT_EQ(mirror->lecture2ID, "3");
    }
    // The 14 base keys alone, then 14 + 1 = 15 for a kind that has an incompatible list.
    EXPECT_EQ(relation("AlwaysSameDay", "1", "2")->toJson().size(), 14u);
    EXPECT_EQ(relation("NeverSameDay", "1", "2")->toJson().size(), 15u);
    EXPECT_EQ(LectureRelation::createOfType("Sometimes"), nullptr);
}

TEST(LectureRelation, EqualityIsByKindAndLectureIds) {
    const auto first = relation("AlwaysBefore", "3", "7");
    const auto second = relation("AlwaysBefore", "3", "7");
    // Id and comment differ on purpose: neither may take part in equality or in the hash.
    second->id = 40;
    second->comment = "another comment";
    EXPECT_TRUE(*first == *second);
    EXPECT_EQ(first->relationHash(), second->relationHash());

    EXPECT_FALSE(*first == *relation("AlwaysAfter", "7", "3"));  // the mirror states the rule, but is not equal
    // Ids are compared by position, not as a pair without order: 3 before 7 contradicts 7 before
    // 3.
    EXPECT_FALSE(*first == *relation("AlwaysBefore", "7", "3"));
    EXPECT_FALSE(*first == *relation("NeverBefore", "3", "7"));
    // Two new relations share id 0 and still differ as rules.
    EXPECT_FALSE(*first == *relation("AlwaysBefore", "3", "8"));
}

TEST(LectureRelation, ReadingDefaultsAndRoundTrip) {
    NeverAfterRelation read;
    read.fromJson(Json::parse(R"({"id": 5, "lecture1ID": "21", "lecture2ID": "22"})"));
    EXPECT_EQ(read.id, 5);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.priority, 1);
    EXPECT_EQ(read.severity, 1);
    EXPECT_EQ(read.lecture1ID, "21");

    const auto stored = relation("NeverAfter", "21", "22");
    // The fields set here get values other than their defaults, so one that the writer or reader
    // loses shows up in the comparisons below.
    stored->id = 6;
    stored->setName("Lab after theory");
    stored->enabled = false;
    stored->priority = 3;
    stored->severity = 2;
    stored->comment = "keep apart";
    stored->setImported(true);
    stored->setAdditional("from the old timetable");
    stored->setImportParameter("fetId", "12");
    stored->createdAt = stored->createdAt - std::chrono::hours(30);
    const Json json = stored->toJson();

    NeverAfterRelation again;
    again.fromJson(json);
    // The user's free text and the imported flag survive a save.
    EXPECT_TRUE(again.imported());
    EXPECT_EQ(again.additional(), "from the old timetable");
    // The clock may tick finer than a microsecond, and only whole microseconds are required to
    // survive a save.
    EXPECT_EQ(floor<microseconds>(again.createdAt), floor<microseconds>(stored->createdAt));
    EXPECT_EQ(floor<microseconds>(again.updatedAt), floor<microseconds>(stored->updatedAt));
    // Writing the copy again must give the same document, which also covers fields not compared
    // singly, such as priority and the import parameters.
    EXPECT_EQ(again.toJson(), json);
}

TEST(LectureRelation, ReadingFailures) {
    AlwaysBeforeRelation read;
    // Text that is no date is a FormatError, while a value of the wrong JSON type is a TypeError.
    // Ids are not converted: the number 21 is refused where "21" is expected.
    EXPECT_THROW(read.fromJson(Json::parse(R"({"createdAt": "yesterday"})")), FormatError);
    EXPECT_THROW(read.fromJson(Json::parse(R"({"enabled": "yes"})")), TypeError);
    EXPECT_THROW(read.fromJson(Json::parse(R"({"lecture1ID": 21})")), TypeError);
}

TEST(LectureRelation, PrintsTheLectureNamesOrInvalid) {
    auto school = School::create("School");
    // Both names occur twice, on course lectures 5 and 6 and on group lectures 21 and 22. The
    // relation's ids mean the group's lectures, hence the check for id 21 and not only for the
    // name.
    auto course = Course::fromJson(Json::parse(R"({
        "id": 1, "name": "First year",
        "courseLectures": [{"id": 5, "name": "Maths"}, {"id": 6, "name": "Art"}],
        "studentGroups": [{"id": 11, "name": "A", "groupLectures": [
            {"id": 21, "name": "Maths", "courseLectureID": "5"},
            {"id": 22, "name": "Art", "courseLectureID": "6"}]}]
    })"));
    school->addCourse(course);

    const auto known = relation("AlwaysBefore", "21", "22");
    known->setSchool(school);
    ASSERT_NE(known->getLecture1(), nullptr);
    EXPECT_EQ(known->getLecture1()->id, 21);
    EXPECT_EQ(known->toString(), "Always Before: \"Maths\" → \"Art\"");
    EXPECT_EQ(relation("NeverSameDay", "22", "21")->toString(),
              "Never Same Day: Invalid relation");  // no school

    // The second lecture is gone: the relation stays but prints as invalid.
    const auto orphan = relation("NeverBefore", "21", "99");
    orphan->setSchool(school);
    EXPECT_EQ(orphan->getLecture2(), nullptr);
    EXPECT_EQ(orphan->toString(), "Never Before: Invalid relation");
}

TEST(LectureRelation, SettingAnIdStampsAndNotifies) {
    AlwaysSameDayRelation made;
    // Both stamps move back an hour, so the stamp set below is later even if the clock does not
    // advance between two statements.
    made.createdAt -= std::chrono::hours(1);
    made.updatedAt = made.createdAt;
    int notified = 0;
    const auto connection = made.addListener([&] { ++notified; });
    made.setLecture1ID("4");
    // Clearing an id counts as a change too, so the two setter calls give two notifications.
    made.setLecture2ID(std::nullopt);
    EXPECT_EQ(notified, 2);
    EXPECT_GT(made.updatedAt, made.createdAt);
    EXPECT_EQ(made.lecture1ID, "4");
}

}  // namespace
}  // namespace morvalen
