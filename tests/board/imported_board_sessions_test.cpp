// The boards of an imported school list as unplaced only sessions the school holds: the ones the
// solver places and the check counts.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "import_export/fet/fet_data.h"
#include "import_export/fet/fet_importer.h"
#include "import_export/fet/fet_xml_parser.h"
#include "interfaces/manual_executor.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen {
namespace {

// The unplaced sessions every group board offers, over all its sources, that the school does not
// hold (placeholders for sessions no lesson stands for); offered counts all it offers.
std::vector<std::string> placeholdersOnGroupBoards(const nlohmann::ordered_json& body, std::size_t& offered) {
    ManualExecutor executor;
    DataEnvironment environment(executor, "imported.mvx", School::fromJson(body));
    const auto school = environment.school();
    std::vector<std::string> placeholders;
    offered = 0;
    for (const auto& group : school->studentGroups()) {
        BoardModel board(environment, group);
        board.start(false);
        for (const auto& source : board.sources()) {
            for (const auto& session : board.getSessionsForSource(source)) {
                if (session->isScheduled()) continue;
                ++offered;
                if (session->id <= 0 || !school->findSessionById(std::to_string(session->id))) {
                    placeholders.push_back(group->getName() + ": " + source->getName());
                }
            }
        }
    }
    // Each lecture a group takes holds the sessions its course lecture asks for.
    for (const auto& lecture : school->getGroupLectures()) {
        if (!lecture->isLective() || !lecture->shouldShowAllPanels()) continue;
        EXPECT_EQ(static_cast<std::int64_t>(lecture->getSessions().size()), lecture->getSessionsPerWeek())
            << lecture->getDescription();
    }
    environment.dispose();
    return placeholders;
}

FetActivity boardMathsLesson(std::int64_t id, std::string students) {
    FetActivity activity;
    activity.id = id;
    activity.teachers = {"Ana"};
    activity.subject = "Maths";
    activity.students = {std::move(students)};
    activity.duration = 1;
    return activity;
}

TEST(ImportedBoardSessions, AClassWithFewerLessonsThanItsYearIsOfferedNoPlaceholder) {
    FetData data;
    data.days = {"Mon", "Tue", "Wed", "Thu"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    // Maths kept on different days: three lessons for 1A, two for 1B, one of them together.
    data.activities = {boardMathsLesson(1, "1"), boardMathsLesson(2, "1A"), boardMathsLesson(3, "1A"),
                       boardMathsLesson(4, "1B")};
    data.minDaysBetween = {FetMinDaysBetween{{1, 2, 3}, 1, 100.0, 0}, FetMinDaysBetween{{1, 4}, 1, 100.0, 1}};
    std::size_t offered = 0;
    EXPECT_EQ(placeholdersOnGroupBoards(FetImporter().build(data, "Small").school.get(), offered),
              std::vector<std::string>{});
    EXPECT_EQ(offered, 5u) << "1A's three sessions and 1B's two, the lesson of both on each board";
}

TEST(ImportedBoardSessions, EveryGroupBoardOfAFetSchoolOffersOnlySessionsTheSchoolHolds) {
    std::ifstream in(std::string(MV_TEST_DATA_DIR) + "/fet/harbour_lane.fet", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    std::size_t offered = 0;
    EXPECT_EQ(
        placeholdersOnGroupBoards(FetImporter().build(FetXmlParser::parse(text), "Harbour Lane").school.get(), offered),
        std::vector<std::string>{});
    EXPECT_GT(offered, 0u) << "the file's lessons are unplaced";
}

}  // namespace
}  // namespace morvalen
