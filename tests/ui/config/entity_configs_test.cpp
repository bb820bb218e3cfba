/*
 * Checks the callbacks of the entity list configurations by calling them directly and reading the
 * returned cells, comparison results and messages as plain values. A test takes a configuration
 * from its getter, picks a column by key through one lookup helper, and feeds that column's
 * builder or comparator objects made on the spot. Tests that need a course with groups and
 * lectures take it from a fixture school, and the selection test also sets up a data environment.
 * The developer log writer is shared beyond a single test, so the test that swaps it puts the
 * previous one back.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course_simple_lecture.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "support/multi_lecture_school.h"
#include "time/time_collection.h"
#include "ui/config/entity_configs/course_config.h"
#include "ui/config/entity_configs/course_lecture_config.h"
#include "ui/config/entity_configs/meeting_config.h"
#include "ui/config/entity_configs/professor_config.h"
#include "ui/config/entity_configs/room_config.h"
#include "ui/config/entity_configs/stand_by_config.h"
#include "ui/config/entity_configs/student_group_config.h"
#include "ui/config/phrase_warning.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The result refers into config.columns, so the configuration must outlive it. Tests that keep the
// reference hold the configuration in a local. Passing a temporary works only when the column is
// used within the same full expression.
template <typename T>
const ColumnConfig<T>& column(const EntityConfiguration<T>& config, const std::string& key) {
    for (const auto& entry : config.columns) {
        if (entry.key == key) return entry;
    }
    // A mistyped or removed key ends the test with the key's name in the message, since there is
    // no column to return a reference to.
    throw std::runtime_error("no column " + key);
}

TEST(EntityConfigurations, EveryGetterBuildsANewConfigurationWithoutStatistics) {
    // A generic lambda, because the configurations are for different object types and cannot share
    // one container or parameter type.
    const auto check = [](const auto& config) {
        EXPECT_FALSE(config.columns.empty());
        EXPECT_TRUE(config.stats.empty());
        EXPECT_EQ(config.columns.front().key, "name");
        // Later tests call builders and comparators without looking first, so an unset one shows
        // up here for all seven configurations.
        for (const auto& entry : config.columns) EXPECT_TRUE(entry.sortable && entry.comparator && entry.cellBuilder);
    };
    check(professorConfig());
    check(roomConfig());
    check(courseConfig());
    check(courseLectureConfig());
    check(studentGroupConfig());
    check(meetingConfig());
    check(standByConfig());
    EXPECT_EQ(professorConfig().entityNamePlural, "Professors");
    EXPECT_TRUE(professorConfig().updateObject);
    EXPECT_FALSE(courseLectureConfig().updateObject);
    EXPECT_FALSE(standByConfig().updateObject);
}

TEST(EntityConfigurations, InSchoolMinutesReadAsHoursAndMinutes) {
    // Minutes after an hour are padded to two digits, so 65 gives "1h 05m", and are dropped when
    // zero, so 120 gives "2h". Zero and negative totals share the dash.
    const std::pair<std::int64_t, const char*> cases[] = {{90, "1h 30m"},  {120, "2h"}, {65, "1h 05m"}, {300, "5h"},
                                                          {450, "7h 30m"}, {0, "-"},    {-5, "-"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(inSchoolDurationText(minutes), text) << minutes;
    // A teacher without placed sessions shows "-" in grey.
    const auto teacher = std::make_shared<Professor>("Ada");
    // The temporary configuration lives until the end of this statement. The cell is kept as a
    // separate object, so the checks below do not depend on it.
    const Cell cell = column(professorConfig(), "inSchool").cellBuilder(teacher);
    EXPECT_EQ(cell.text, "-");
    EXPECT_EQ(cell.color, cells::grey);
    EXPECT_EQ(cell.weight, 400);
}

TEST(EntityConfigurations, SharedCellsAndComparators) {
    // A zero count ignores the colour passed in and falls back to grey at normal weight. From 1
    // on, the given colour applies with weight 500.
    const Cell zero = cells::count(0, cells::blue700);
    EXPECT_EQ(zero.text, "0");
    EXPECT_EQ(zero.color, cells::grey);
    EXPECT_EQ(zero.weight, 400);
    const Cell one = cells::count(1, cells::blue700);
    EXPECT_EQ(one.color, cells::blue700);
    EXPECT_EQ(one.weight, 500);

    const auto config = professorConfig();
    const auto& names = column(config, "name");
    const auto unnamed = std::make_shared<Professor>("");
    const auto lower = std::make_shared<Professor>("ada");
    const auto upper = std::make_shared<Professor>("ADA");
    const auto bo = std::make_shared<Professor>("Bo");
    EXPECT_EQ(names.cellBuilder(unnamed).avatarText, "?");
    EXPECT_EQ(names.cellBuilder(lower).avatarText, "A");
    // In UTF-8 "é" takes two bytes, so the initial has to be cut and upper-cased as a whole
    // character, not as the first byte.
    EXPECT_EQ(cells::initialOf("élan"), "É");
    // An empty name sorts first and case does not count: "ada" and "ADA" compare as equal. Only
    // the sign of the result is checked for the ordered pairs.
    EXPECT_LT(names.comparator(unnamed, lower), 0);
    EXPECT_EQ(names.comparator(lower, upper), 0);
    EXPECT_LT(names.comparator(lower, bo), 0);

    // A teacher without seminar shows "-" in grey and sorts before one with a seminar.
    const auto withSeminar = std::make_shared<Professor>("Cy");
    withSeminar->setSeminar("Maths");
    withSeminar->email = "cy@school.example";
    const auto& seminar = column(config, "seminar");
    EXPECT_EQ(seminar.cellBuilder(bo).text, "-");
    EXPECT_EQ(seminar.cellBuilder(bo).color, cells::grey);
    EXPECT_LT(seminar.comparator(bo, withSeminar), 0);
    // The search ignores case and matches inside a field: "SCHOOL.ex" is found in the middle of
    // the e-mail address and "math" at the start of the seminar. The other teacher has neither, so
    // the same word misses.
    EXPECT_TRUE(config.searchMatcher(withSeminar, "SCHOOL.ex"));
    EXPECT_TRUE(config.searchMatcher(withSeminar, "math"));
    EXPECT_FALSE(config.searchMatcher(bo, "math"));

    // Active teachers first; chips name the state.
    bo->active = false;
    const auto& status = column(config, "active");
    EXPECT_LT(status.comparator(withSeminar, bo), 0);
    EXPECT_EQ(status.cellBuilder(bo).text, "Inactive");
    EXPECT_EQ(status.cellBuilder(bo).chip, ChipState::muted);
    EXPECT_EQ(status.cellBuilder(withSeminar).chip, ChipState::emphasised);
}

TEST(EntityConfigurations, PhraseWarningsJoinTheirCounts) {
    const S s = appStrings();
    const auto roomWarning = [&s](std::string_view joined) { return s.roomConfigRelationshipWarning(joined); };
    EXPECT_EQ(phraseWarning({s.roomConfigSessionsCount(1), s.roomConfigAssignmentsCount(2)}, roomWarning),
              "This room has 1 session and 2 assignments. Deleting will affect scheduling.");
    EXPECT_EQ(phraseWarning({s.roomConfigSessionsCount(3)}, roomWarning),
              "This room has 3 sessions. Deleting will affect scheduling.");
    // With no counts the sentence is left out altogether, which gives an empty string instead of a
    // sentence with a gap in it.
    EXPECT_EQ(phraseWarning({}, roomWarning), "");
    const auto room = std::make_shared<RoomInstance>("Lab");
    room->roomType = "laboratory";
    // "BORAT" sits inside "laboratory" but not in the name "Lab", so this match can only come from
    // the room type.
    EXPECT_TRUE(roomConfig().searchMatcher(room, "BORAT"));
}

TEST(EntityConfigurations, SessionsCreatedAgainstTheWeeksSlots) {
    auto body = testing::multiLectureBody();
    // This school is built only to learn the collection's id and its weekly slot total, which the
    // body then uses for the course.
    const auto probe = School::fromJson(body);
    const auto collection = probe->getTimeCollection();
    ASSERT_NE(collection, nullptr);
    const long long needed = collection->getWeekTotalSlots();
    // The loop below starts at needed - 2, which must stay above zero to be a meaningful session
    // count.
    ASSERT_GT(needed, 2);
    body["courses"][0]["timeCollectionID"] = std::to_string(collection->id);
    const auto config = courseConfig();
    const auto& created = column(config, "sessionsCreated");
    const auto& wanted = column(config, "sessionsNeeded");
    // One value below the need, one equal and one above. The limit itself counts as enough: with
    // 30 slots, 28 sessions are red while 30 and 35 are green.
    for (const long long perWeek : {needed - 2, needed, needed + 5}) {
        body["courses"][0]["courseLectures"][0]["sessionsPerWeek"] = perWeek;
        // The body has changed, so each pass builds a new school from it.
        const testing::MultiLectureSchool school(body);
        ASSERT_EQ(school.course->getNumSessions(), perWeek);
        const Cell cell = created.cellBuilder(school.course);
        EXPECT_EQ(cell.text, std::to_string(perWeek));
        EXPECT_EQ(cell.color, perWeek < needed ? cells::red700 : cells::green700) << perWeek;
        EXPECT_EQ(cell.weight, 500);
        EXPECT_EQ(wanted.cellBuilder(school.course).text, std::to_string(needed));
        EXPECT_EQ(wanted.cellBuilder(school.course).color, cells::blueGrey700);
    }
    // Three groups with one group lecture each: relationships, warned of in one sentence.
    const testing::MultiLectureSchool school;
    EXPECT_TRUE(config.hasRelationships(school.course));
    // The lecture count is not summed over the groups: three groups with one group lecture each
    // still read as "1 lecture".
    EXPECT_EQ(config.relationshipWarning(school.course),
              "This course has 3 groups and 1 lecture. Deleting will remove all associated data.");
}

TEST(EntityConfigurations, CourseLecturesProtectBreakAndLunch) {
    const auto config = courseLectureConfig();
    const auto lunch = std::make_shared<CourseSimpleLecture>("lunch pseudo");
    lunch->id = -10;
    const auto pause = std::make_shared<CourseSimpleLecture>("break pseudo");
    pause->id = -11;
    const auto maths = std::make_shared<CourseSimpleLecture>("Maths");
    maths->id = 3;
    // The system lectures give a reason that blocks deletion, while an ordinary lecture gives
    // none. Their name cells show fixed labels in place of the stored names.
    EXPECT_EQ(config.cannotDeleteReason(lunch), "Cannot delete system lectures (lunch/break)");
    EXPECT_EQ(config.cannotDeleteReason(pause), "Cannot delete system lectures (lunch/break)");
    EXPECT_FALSE(config.cannotDeleteReason(maths));
    EXPECT_EQ(column(config, "name").cellBuilder(pause).text, "Break");
    EXPECT_EQ(column(config, "name").cellBuilder(lunch).text, "Lunch");
    EXPECT_TRUE(config.searchMatcher(lunch, "lunch"));

    // Types match as whole words without regard to case. "LAB" and "laboratory" are both green,
    // but "lab work" merely contains a known word and gets the grey fallback, still at weight 500.
    const std::pair<const char*, std::uint32_t> types[] = {
        {"Theory", cells::blue700},   {"LAB", cells::green700},      {"laboratory", cells::green700},
        {"lab work", cells::grey700}, {"Seminar", cells::purple700}, {"practical", cells::orange700}};
    for (const auto& [type, colour] : types) {
        maths->lectureType = type;
        const Cell cell = column(config, "type").cellBuilder(maths);
        EXPECT_EQ(cell.color, colour) << type;
        EXPECT_EQ(cell.weight, 500);
    }
    // The same weekly count in blue and in green.
    EXPECT_EQ(column(config, "sessions").cellBuilder(maths).text, column(config, "hours").cellBuilder(maths).text);
}

TEST(EntityConfigurations, StandByTypesAndStatus) {
    const auto config = standByConfig();
    // The type is read from words in the name, and a name with no known word gives "-".
    const std::pair<const char*, const char*> names[] = {
        {"Room reserve", "Room"}, {"Backup duty", "Backup"}, {"Yard watch", "-"}};
    for (const auto& [name, type] : names) {
        const auto duty = std::make_shared<StandBy>(name);
        EXPECT_EQ(standByType(*duty), type) << name;
    }
    const auto cover = std::make_shared<StandBy>("Room reserve");
    // The additional text wins over the name, which alone would give "Room" here.
    cover->setAdditional("Cover");
    EXPECT_EQ(column(config, "type").cellBuilder(cover).text, "Cover");
    const auto plain = std::make_shared<StandBy>("Yard watch");
    EXPECT_EQ(column(config, "type").cellBuilder(plain).color, cells::grey);
    EXPECT_EQ(column(config, "sessions").cellBuilder(plain).text, "0");
    EXPECT_EQ(column(config, "sessions").cellBuilder(plain).color, cells::grey);
    EXPECT_EQ(column(config, "sessions").comparator(plain, cover), 0);
    const auto imported = std::make_shared<StandBy>("Imported duty");
    imported->setImported(true);
    EXPECT_LT(column(config, "status").comparator(plain, imported), 0);
    EXPECT_EQ(column(config, "status").cellBuilder(imported).text, "Imported");
    // "cov" does not occur in the name "Room reserve", so the search must also reach the
    // additional text.
    EXPECT_TRUE(config.searchMatcher(cover, "cov"));
    EXPECT_FALSE(config.hasRelationships(cover));
}

TEST(EntityConfigurations, MeetingTypesAndSearch) {
    const auto config = meetingConfig();
    const auto board = std::make_shared<Meeting>("School Board");
    EXPECT_EQ(meetingType(*board), "Board");
    EXPECT_TRUE(config.searchMatcher(board, "board"));
    const auto projector = std::make_shared<Meeting>("Staff");
    projector->roomRequirements = {"Projector"};
    // The name "Staff" does not contain "proj", so the match comes from the room requirements.
    EXPECT_TRUE(config.searchMatcher(projector, "proj"));
    EXPECT_EQ(meetingType(*projector), "-");
    EXPECT_EQ(config.relationshipWarning(projector), "");
}

TEST(EntityConfigurations, CourseLevelListsTakeTheirCourseFromTheSelection) {
    ManualExecutor executor;
    const testing::MultiLectureSchool school;
    // Declared after the executor and the school, so it is destroyed before both of them.
    DataEnvironment environment(executor, "untitled.mvx", school.school);
    const auto groups = studentGroupConfig();
    const auto lectures = courseLectureConfig();
    const auto branch = TreeSelectionMessage::single(school.course, TreeNodeType::groups);
    EXPECT_EQ(groups.getGeneratorFromTreeSelection(environment, branch), school.course);
    EXPECT_EQ(groups.getGeneratorFromTreeSelection(environment, TreeSelectionMessage::collection(TreeNodeType::school)),
              nullptr);
    EXPECT_EQ(groups.getGeneratorFromTreeSelection(environment, std::nullopt), nullptr);
    EXPECT_EQ(lectures.getGeneratorFromTreeSelection(
                  environment, TreeSelectionMessage::single(school.course, TreeNodeType::lectures)),
              school.course);
    // The node type decides: a professor node yields no course even though the message carries an
    // object.
    EXPECT_EQ(lectures.getGeneratorFromTreeSelection(
                  environment, TreeSelectionMessage::single(school.teacher(1), TreeNodeType::professor)),
              nullptr);
    // Here the node type promises a course but the object is a teacher. That mismatch throws,
    // unlike a selection that simply has no course, which gives null.
    EXPECT_THROW(groups.getGeneratorFromTreeSelection(
                     environment, TreeSelectionMessage::single(school.teacher(1), TreeNodeType::course)),
                 TypeError);
    // School-level lists always have the school.
    EXPECT_EQ(professorConfig().getGeneratorFromTreeSelection(environment, std::nullopt), school.school);
    {
        // Both are asked on every build of the list: their lines trace work, for the developer log only.
        LogCapture console;
        std::vector<std::string> traced;
        // The writer captures traced by reference, so the previous one must be back in place
        // before this block ends. Each line is copied into a string, since a view need not outlive
        // the call.
        const auto previous = DeveloperLog::setWriter([&](std::string_view line) { traced.emplace_back(line); });
        EXPECT_EQ(groups.getList(school.course).size(), 3u);
        groups.getGeneratorFromTreeSelection(environment, branch);
        DeveloperLog::setWriter(previous);
        for (const std::string line : {"StudentGroupConfig.getList() called", "  Groups: A, B, C",
                                       "StudentGroupConfig.getGeneratorFromTreeSelection called:"}) {
            // The trace must hold the exact line, whereas the console must not contain it even as
            // part of a longer one.
            EXPECT_NE(std::find(traced.begin(), traced.end(), line), traced.end()) << line;
            EXPECT_FALSE(console.containsSubstring(line)) << line;
        }
    }
    // The list getter expects a course as its generator, so handing it the school throws instead
    // of returning an empty list.
    EXPECT_THROW(groups.getList(school.school), TypeError);
    EXPECT_THROW(groups.removeObject(school.course, 999), StateError);
    EXPECT_EQ(groups.relationshipWarning(school.course->studentGroups().front()),
              "This group has 1 lecture. Deleting will affect scheduling and remove these lecture assignments.");
    environment.dispose();
}

}  // namespace
}  // namespace morvalen
