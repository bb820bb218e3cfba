/*
 * Checks how a Professor is read from JSON, written back, and linked to a School, a Wisher and
 * tutor groups. The reading tests pass maps through Professor::fromJson and look at defaults,
 * number conversion, key order and type errors. The remaining tests set links in memory:
 * stand-bys, tutors and profiles are held as id strings, and turning an id into an object goes
 * through the school the professor was added to. Without a school those lookups answer null or an
 * empty list and log a warning, which LogCapture collects.
 */
#include "objects/professor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(Professor, EmptyMapReadsAsDefaults) {
    const auto professor = Professor::fromJson(Json::object());
    EXPECT_EQ(professor->getName(), "");
    EXPECT_EQ(professor->id, 0);
    EXPECT_EQ(professor->employmentStatus, "full-time");
    EXPECT_EQ(professor->maxTeachingHours, 40);
    EXPECT_EQ(professor->preferredTeachingHours, 20);
    EXPECT_TRUE(professor->active);
    EXPECT_EQ(professor->seminar(), std::nullopt);
    EXPECT_EQ(professor->profileID(), std::nullopt);
    EXPECT_TRUE(professor->lectureIDs().empty());
    EXPECT_TRUE(professor->meetingIDs().empty());
    EXPECT_TRUE(professor->timePreferences.empty());
    ASSERT_NE(professor->getWisher(), nullptr);
    EXPECT_TRUE(professor->getWisher()->getWishes().empty());
    // Reading attaches no school; that link is made later by School::addProfessor.
    EXPECT_EQ(professor->getSchool(), nullptr);

    // Nulls read like missing keys.
    const auto nulls = Professor::fromJson(Json::parse(R"({"name": null, "maxTeachingHours": null, "wisher": null})"));
    EXPECT_EQ(nulls->maxTeachingHours, 40);
    EXPECT_NE(nulls->getWisher(), nullptr);
}

TEST(Professor, NumbersAreTruncatedToIntegers) {
    // Conversion cuts toward zero instead of rounding or flooring: 37.9 becomes 37, and -2.5
    // becomes -2, where flooring would give -3. The negative result is kept, not clamped to 0.
    const auto professor = Professor::fromJson(
        Json::parse(R"({"maxTeachingHours": 37.9, "preferredTeachingHours": 20, "lectureHours": -2.5})"));
    EXPECT_EQ(professor->maxTeachingHours, 37);
    EXPECT_EQ(professor->preferredTeachingHours, 20);
    EXPECT_EQ(professor->lectureHours, -2);
}

TEST(Professor, RoundTripKeepsEveryKeyInOrderButNoAlias) {
    const Json stored = Json::parse(R"({
        "id": 12, "name": "Ada Lovelace", "email": "ada@example.org", "phoneNumber": "555",
        "office": "B2", "department": "Maths", "employmentStatus": "part-time", "seminar": "Sciences",
        "profileID": "3", "compactSessions": true, "balancedDays": true, "maxTeachingHours": 30,
        "preferredTeachingHours": 18, "active": false, "notes": "on leave in May", "lectureHours": 4,
        "lectureIDs": ["8", "10"], "meetingIDs": ["2"], "standByIDs": ["1"], "tutorGroupIDs": ["5"],
        "assignedLectureIDs": ["9"],
        "timePreferences": [{"day": 1, "hour": 2, "level": "preferred", "comment": null}],
        "comments": [{"day": 0, "hour": 3, "comment": "late"}],
        "wisherID": "w1", "wisher": {"wishes": [[0, 1], [2, 0]]},
        "imported": true, "additional": "from FET", "importParameters": {"source": "fet"}
    })");
    // The copy carries two extra keys that the writer must leave out, so the output is compared
    // with the untouched map.
    Json withAlias = stored;
    withAlias["alias"] = "AL";
    withAlias["sort"] = 4;

    const auto professor = Professor::fromJson(withAlias);
    // An ordered_json dumps its keys in insertion order, so equal text proves the order of the
    // keys as well as their values. Moving a key in the writer breaks this line.
    EXPECT_EQ(professor->toJson().dump(), stored.dump());
    // The qualified call picks the base class version, which reports an unset alias as nullopt;
    // Professor's own getAlias answers an empty string for the same state.
    EXPECT_EQ(professor->MVObject::getAlias(), std::nullopt);
    EXPECT_EQ(professor->getAlias(), "");
}

TEST(Professor, ImportParameterValuesBecomeText) {
    const auto professor = Professor::fromJson(Json::parse(R"({"importParameters": {"code": 5, "flag": true}})"));
    EXPECT_EQ(professor->getImportParameters(), (ImportParameters{{"code", "5"}, {"flag", "true"}}));
}

TEST(Professor, WronglyTypedValuesFailTheRead) {
    // Each text gives one key a value of the wrong JSON type. Nothing is converted to fit, even
    // where the text "40" looks like a number, and ids inside a list have to be strings.
    for (const char* text : {R"({"name": 5})", R"({"id": "3"})", R"({"lectureIDs": [1]})", R"({"active": "yes"})",
                             R"({"maxTeachingHours": "40"})", R"({"seminar": 2})", R"({"importParameters": []})"}) {
        EXPECT_THROW(Professor::fromJson(Json::parse(text)), TypeError) << text;
    }
}

TEST(Professor, SchoolLinkBindsTheWisherOutsideLoading) {
    auto school = School::create();
    // Joining a school that is not loading passes its time collection on to the professor and to
    // the wisher, whose wishes then hold five entries.
    auto professor = school->addProfessor(std::make_shared<Professor>("Ada"));
    EXPECT_EQ(professor->getSchool(), school);
    EXPECT_EQ(professor->getTimeCollection(), school->getTimeCollection());
    EXPECT_EQ(professor->getWisher()->getTimeCollection(), school->getTimeCollection());
    EXPECT_EQ(professor->getWisher()->getWishes().size(), 5u);

    // While the loading flag is set, setWisher does not bind the new wisher to the time
    // collection. The flag has to be cleared before the next setWisher, or that wisher would stay
    // unbound too.
    school->setLoading(true);
    auto loadingWisher = std::make_shared<Wisher>();
    professor->setWisher(loadingWisher);
    EXPECT_EQ(loadingWisher->getTimeCollection(), nullptr);
    school->setLoading(false);

    auto wisher = std::make_shared<Wisher>();
    professor->setWisher(wisher);
    EXPECT_EQ(wisher->getTimeCollection(), school->getTimeCollection());
    EXPECT_EQ(professor->getColor().hex(), "#2196F3");
}

TEST(Professor, TutorLinksNotifyAsTheirRulesSay) {
    Professor professor("Ada");
    StudentGroup first("1A");
    first.id = 4;
    StudentGroup second("1B");
    second.id = 6;
    int notified = 0;
    auto connection = professor.addListener([&] { ++notified; });

    professor.setTutor(first);
    // Linking the same group again changes nothing and sends no notification, so the count stays
    // at 1.
    professor.setTutor(first);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(professor.tutorGroupIDs(), std::vector<std::string>{"4"});
    // Removing a group that was never linked still notifies, unlike the repeated link above, and
    // takes the count from 1 to 2.
    professor.deleteTutor(second);
    EXPECT_EQ(notified, 2);
    professor.deleteTutor(first);
    EXPECT_TRUE(professor.tutorGroupIDs().empty());
}

TEST(Professor, ResolutionWithoutSchoolWarnsAndAnswersNothing) {
    Professor professor("Ada");
    professor.id = 7;
    professor.setProfileID("2");
    professor.setTutor(StudentGroup("1A"));
    // The capture has to exist before the lookups run, since it collects the lines they log.
    LogCapture capture;
    EXPECT_EQ(professor.getProfile(), nullptr);
    EXPECT_EQ(professor.getTutor(), nullptr);
    EXPECT_TRUE(professor.getTutors().empty());
    EXPECT_TRUE(professor.getStandBys().empty());
    EXPECT_TRUE(professor.meetings().empty());
    // Comparing the complete list shows that each of the five lookups warns exactly once, in call
    // order, and names the professor by id.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "WARNING: Professor 7: Cannot access profile - school reference is null",
                                   "WARNING: Professor 7: Cannot access tutor - school reference is null",
                                   "WARNING: Professor 7: Cannot access tutors - school reference is null",
                                   "WARNING: Professor 7: Cannot access stand-bys - school reference is null",
                                   "WARNING: Professor 7: Cannot access meetings - school reference is null",
                               }));
}

TEST(Professor, ReferencesResolveThroughTheSchool) {
    auto school = School::create();
    auto yard = school->addStandBy(std::make_shared<StandBy>("Yard"));
    // The three stand-by ids cover three cases: "1" is the yard's id, "x" is no number, and "9" is
    // a number that no stand-by in this school has. The last two are skipped without an error.
    auto professor =
        Professor::fromJson(Json::parse(R"({"name": "Ada", "standByIDs": ["1", "x", "9"], "profileID": "x"})"));
    school->addProfessor(professor);
    EXPECT_EQ(professor->getStandBys(), std::vector<std::shared_ptr<StandBy>>{yard});
    // A profile id that is no number resolves as 0, which names nothing.
    EXPECT_EQ(professor->getProfile(), nullptr);

    professor->deleteStandBy(*yard);
    EXPECT_TRUE(professor->getStandBys().empty());
}

TEST(Professor, RestoringReferencesDropsIdsTheSchoolCannotResolve) {
    auto school = School::create();
    // "beta" is added first and also comes first in the map below, yet the restored list starts
    // with "Alpha", so the result does not simply follow the order of the map.
    auto beta = school->addMeeting(std::make_shared<Meeting>("beta"));
    auto alpha = school->addMeeting(std::make_shared<Meeting>("Alpha"));
    auto professor = std::make_shared<Professor>("Ada");
    school->addProfessor(professor);

    // The school has no lecture 99 and no meeting 77, so both ids are dropped.
    const Json map = {{"lectureIDs", {"99"}},
                      {"meetingIDs", {std::to_string(beta->id), "77", std::to_string(alpha->id)}},
                      {"tutorGroupIDs", {"3"}}};
    professor->restoreChildReferences(map, *school);
    EXPECT_TRUE(professor->lectureIDs().empty());
    EXPECT_EQ(professor->meetingIDs(), (std::vector<std::string>{std::to_string(alpha->id), std::to_string(beta->id)}));
    // No group was added to the school, yet id 3 survives: tutor group ids are taken over without
    // the lookup that filters lectures and meetings.
    EXPECT_EQ(professor->tutorGroupIDs(), std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace morvalen
