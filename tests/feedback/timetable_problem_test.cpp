/*
 * Checks how a problem settles its severity, source and entity when it is built, and how it is
 * then written and shown. A severity that is not given follows from the problem type. A session
 * given as the source is exchanged for its lecture, and the entity id and type are taken from that
 * lecture. Later tests cover texts shared between problems, the JSON and text forms, and
 * navigation through the installed hook, whose failure must not reach the caller.
 */
#include "feedback/timetable_problem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feedback/fake_problem_navigation.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/stand_by_session.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(TimetableProblemSeverity, DefaultsByTypeAndGivenSeverityWins) {
    // Related types can differ: tooManySessions is an error while tooManySessionsWarning is a
    // warning, and a forbidden slot weighs more than a discouraged one.
    const std::pair<ProblemType, ProblemSeverity> cases[] = {
        {ProblemType::tooManySessions, ProblemSeverity::error},
        {ProblemType::none, ProblemSeverity::info},
        {ProblemType::profileMaxStay, ProblemSeverity::warning},
        {ProblemType::tooManySessionsWarning, ProblemSeverity::warning},
        {ProblemType::sessionOnDiscouragedSlot, ProblemSeverity::warning},
        {ProblemType::sessionOnForbiddenSlot, ProblemSeverity::error},
        {ProblemType::validationNotPerformed, ProblemSeverity::error},
        {ProblemType::profileMorningsFree, ProblemSeverity::info},
        {ProblemType::courseOnMainTimeCollection, ProblemSeverity::warning},
    };
    for (const auto& [type, severity] : cases) {
        const TimetableProblem problem("t", "d", nullptr, {.problemType = type});
        EXPECT_EQ(problem.severity(), severity) << nameOf(type);
    }
    // The type alone would give an error, so info can come from nothing but the option.
    const TimetableProblem given("t", "d", nullptr,
                                 {.problemType = ProblemType::tooManySessions, .severity = ProblemSeverity::info});
    EXPECT_EQ(given.severity(), ProblemSeverity::info);
}

TEST(TimetableProblemSeverity, TypeSetsHaveTheirSizes) {
    // 35 error types; info: none and four day and profile types; every other type is a warning.
    std::size_t errors = 0, warnings = 0, infos = 0;
    // Walks through all types, so a new one is counted at once. If it defaults to a warning, both
    // sides of the last check grow by one and nothing here needs changing; a new error or info
    // type needs new numbers.
    for (ProblemType type : allProblemTypes) {
        switch (defaultSeverityOf(type)) {
            case ProblemSeverity::error:
                ++errors;
                break;
            case ProblemSeverity::warning:
                ++warnings;
                break;
            case ProblemSeverity::info:
                ++infos;
                break;
        }
    }
    EXPECT_EQ(errors, 35u);
    EXPECT_EQ(infos, 5u);
    // 40 is the 35 errors and the 5 infos together.
    EXPECT_EQ(warnings, problemTypeCount - 40);
}

TEST(TimetableProblemSource, SessionIsReplacedByItsLecture) {
    struct Case {
        // Makes a new lecture for each case; the common return type lets one table hold unrelated
        // lecture classes.
        std::function<std::shared_ptr<MVObject>()> make;
        std::string entityType;
    };
    const Case cases[] = {
        {[] { return std::make_shared<Meeting>("Staff"); }, "meeting"},
        {[] { return std::make_shared<GroupMultiLecture>("Options"); }, "group_multi_lecture"},
        {[] { return std::make_shared<GroupSubLecture>("French"); }, "group_sub_lecture"},
        {[] { return std::make_shared<GroupSimpleLecture>("Maths"); }, "group_lecture"},
        {[] { return std::make_shared<CourseMultiLecture>("Options"); }, "course_multi_lecture"},
        {[] { return std::make_shared<CourseSubLecture>("French"); }, "course_sub_lecture"},
        {[] { return std::make_shared<CourseSimpleLecture>("Maths"); }, "course_lecture"},
    };
    for (const auto& c : cases) {
        auto lecture = c.make();
        // The lecture and the session get different ids, so the check tells whose id the problem
        // took: 25 must replace the given "7".
        lecture->id = 25;
        auto session = std::make_shared<StandBySession>();
        session->id = 7;
        session->setParentLecture(lecture);
        // The given id and type describe the session. They have to give way together with the
        // source, or the problem would point at one object and name another.
        const TimetableProblem problem("t", "d", session, {.entityId = "7", .entityType = "Session"});
        EXPECT_EQ(problem.source(), lecture) << c.entityType;
        EXPECT_EQ(problem.entityId(), "25") << c.entityType;
        EXPECT_EQ(problem.entityType(), c.entityType);
    }
}

TEST(TimetableProblemSource, AlternatingLecturesEachKeepTheirOwnIdAndType) {
    // Problems made one after another about sessions of different lectures and classes: what a
    // problem keeps of the last one it made must never leak into the next.
    std::vector<std::pair<std::shared_ptr<MVObject>, std::string>> lectures = {
        {std::make_shared<GroupSimpleLecture>("Maths"), "group_lecture"},
        {std::make_shared<Meeting>("Staff"), "meeting"},
        {std::make_shared<GroupSimpleLecture>("Art"), "group_lecture"},
    };
    lectures[0].first->id = 25;
    lectures[1].first->id = 26;
    // Maths and Art share an id and a class but are different objects, with a meeting of another
    // id and class between them.
    lectures[2].first->id = 25;
    // In the second round Maths comes right after Art, so two lectures with equal id and class
    // follow one another, and each lecture also returns after others were handled.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [lecture, entityType] : lectures) {
            auto session = std::make_shared<StandBySession>();
            session->setParentLecture(lecture);
            // Neither id nor type is given, so both have to come from the lecture.
            const TimetableProblem problem("t", "d", session);
            EXPECT_EQ(problem.entityId(), std::to_string(lecture->id));
            EXPECT_EQ(problem.entityType(), entityType);
        }
    }
}

TEST(TimetableProblemForms, SharedTextsReadAndWriteAsCopiedOnes) {
    auto teacher = std::make_shared<Professor>("Ada");
    // Takes its texts as plain strings; the two problems below take shared pointers to equal
    // texts, and all must read alike.
    const TimetableProblem copied("Collision", "Two sessions at 9:00", teacher, {.entityType = "Professor"});
    const auto title = std::make_shared<const std::string>("Collision");
    const auto description = std::make_shared<const std::string>("Two sessions at 9:00");
    const TimetableProblem shared(title, description, teacher, {.entityType = "Professor"});
    const TimetableProblem alike(title, description, teacher, {.entityType = "Professor"});
    EXPECT_EQ(shared.title(), "Collision");
    // Compares addresses, not contents: both problems have to refer to one string instead of
    // holding a copy each.
    EXPECT_EQ(&shared.description(), &alike.description());
    auto withoutTime = [](const TimetableProblem& problem) {
        Json json = problem.toJson();
        // The id and the timestamp come from the moment of creation, which can differ between the
        // two problems, so they are taken out before comparing.
        json.erase("id");
        json.erase("timestamp");
        return json.dump();
    };
    EXPECT_EQ(withoutTime(shared), withoutTime(copied));
    // No type or severity was given, so the type is none and the severity its default, info.
    EXPECT_EQ(shared.toString(),
              "TimetableProblem(id: " + shared.id() + ", severity: ProblemSeverity.info, title: Collision)");
    // A copy of a problem keeps its texts.
    const TimetableProblem copy = shared;
    EXPECT_EQ(copy.description(), "Two sessions at 9:00");
    // Missing texts read as empty.
    const TimetableProblem none(TimetableProblem::SharedText{}, TimetableProblem::SharedText{}, nullptr);
    EXPECT_EQ(none.title(), "");
    EXPECT_EQ(none.description(), "");
}

TEST(TimetableProblemSource, OtherSourcesAndLecturelessSessionsKeepWhatWasGiven) {
    auto session = std::make_shared<StandBySession>();
    // This session has no parent lecture, so there is nothing to exchange it for and the given id
    // and type stay.
    const TimetableProblem orphan("t", "d", session, {.entityId = "7", .entityType = "Session"});
    EXPECT_EQ(orphan.source(), session);
    EXPECT_EQ(orphan.entityId(), "7");
    EXPECT_EQ(orphan.entityType(), "Session");

    auto teacher = std::make_shared<Professor>("Ada");
    teacher->id = 3;
    const TimetableProblem other("t", "d", teacher, {.entityType = "Professor"});
    EXPECT_EQ(other.source(), teacher);
    // The teacher's id 3 is not filled in. Outside the exchange of a session for its lecture, the
    // entity id is what the caller gave, even if that is nothing.
    EXPECT_FALSE(other.entityId().has_value());
    EXPECT_EQ(other.entityType(), "Professor");
}

TEST(TimetableProblemForms, JsonInKeyOrderWithNullsAndText) {
    auto school = School::create("Morvalen");
    const TimetableProblem plain("Empty School Name", "The school name is empty", school,
                                 {.entityType = "school", .severity = ProblemSeverity::warning});
    const Json json = plain.toJson();
    std::vector<std::string> keys;
    // The JSON type keeps keys in the order they were added, so this list shows the order in which
    // they are written.
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "severity", "title", "description", "problemType", "timestamp",
                                              "entityId", "entityType", "metadata"}));
    EXPECT_EQ(json["id"], plain.id());
    // JSON carries the bare name of the severity, while the text form below puts
    // "ProblemSeverity." in front.
    EXPECT_EQ(json["severity"], "warning");
    EXPECT_EQ(json["problemType"], "none");
    // Missing values are written as null under their key instead of being left out, so readers
    // find the same nine keys here.
    EXPECT_TRUE(json["entityId"].is_null());
    EXPECT_EQ(json["entityType"], "school");
    EXPECT_TRUE(json["metadata"].is_null());
    EXPECT_TRUE(json["timestamp"].is_string());
    EXPECT_EQ(plain.toString(),
              "TimetableProblem(id: " + plain.id() + ", severity: ProblemSeverity.warning, title: Empty School Name)");

    // The id is the creation time in whole milliseconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(plain.timestamp().time_since_epoch()).count();
    EXPECT_EQ(plain.id(), std::to_string(millis));

    // A list of pairs that each begin with a string becomes a JSON object, here with the keys
    // roomId and count.
    auto metadata = std::make_shared<const Json>(Json{{"roomId", "4"}, {"count", 2}});
    const TimetableProblem detailed("t", "d", nullptr, {.metadata = metadata});
    EXPECT_EQ(detailed.toJson()["metadata"], *metadata);
}

TEST(TimetableProblemNavigation, GoesThroughTheHookAndSurvivesItsFailure) {
    const TimetableProblem problem("t", "d", nullptr);
    problem.navigateTo();  // without a GUI environment nothing happens

    // Installed after the first call on purpose: that call has to run without the fake. From here
    // to the end of the test navigation goes to it.
    testing::FakeProblemNavigation navigation;
    problem.navigateTo();
    ASSERT_EQ(navigation.shown.size(), 1u);
    EXPECT_EQ(navigation.shown[0].id(), problem.id());

    navigation.failWith = "no window";
    LogCapture capture;
    // The exception from the hook is caught inside navigateTo, and its message ends up in the log
    // line checked next.
    EXPECT_NO_THROW(problem.navigateTo());
    EXPECT_TRUE(capture.contains("Error navigating to problem: no window"));
}

}  // namespace
}  // namespace morvalen
