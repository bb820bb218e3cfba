/*
 * Checks the GTK-free models behind the stand-by panels: candidates, professor, time slots and
 * timetable. Each model is built on one small open document, driven through its own methods and
 * read back as the texts the panel would show. Ticks and assignments live in the model alone, so
 * the tests compare the school's JSON with a snapshot taken at the start. Work queued on the
 * manual executor is run before those comparisons where a late write could still be waiting.
 */
#include "ui/panels/entities/stand_by_panels_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/stand_by.h"

namespace morvalen {
namespace {

// Joins key, title and subtitle into one line, such as "3 Ana (Maths)", so a single comparison
// covers the texts and their order.
std::vector<std::string> standByCardLines(const std::vector<StandByTeacherCard>& cards) {
    std::vector<std::string> lines;
    for (const auto& card : cards) lines.push_back(card.key + " " + card.title + " (" + card.subtitle + ")");
    return lines;
}

// Teachers 3 (Ana, Maths) and 7 (Ben, no department) and one stand-by duty, in an open document.
struct StandByPanelsModelTest : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the executor outlives the
    // environment that uses it, and the school is loaded before its snapshot is taken.
    ManualExecutor executor;
    std::shared_ptr<School> school = School::fromJson(nlohmann::ordered_json::parse(R"({
        "professors": [{"id": 3, "name": "Ana", "department": "Maths"}, {"id": 7, "name": "Ben"}],
        "standBys": [{"id": 1, "name": "Break duty"}]
    })"));
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "duty.mvx", school);
    std::string before = school->toJson().dump();

    // Disposes of the environment while the executor and the school still exist.
    ~StandByPanelsModelTest() override { environment->dispose(); }
    // Counts the notifications caused by the action. The queue is run dry while the listener is
    // still connected, so queued notifications count too.
    std::size_t rebuilds(PanelFlowModel& model, const std::function<void()>& action) {
        std::size_t count = 0;
        auto connection = model.addListener([&count] { ++count; });
        action();
        executor.runUntilIdle();
        return count;
    }
};

TEST_F(StandByPanelsModelTest, CandidatesAreTickedAndCountedInThePanelOnly) {
    StandByCandidatesModel candidates(environment);
    const S texts = S::of();
    EXPECT_EQ(standByCardLines(candidates.candidates(texts)),
              (std::vector<std::string>{"3 Ana (Maths)", "7 Ben (Candidate)"}));
    EXPECT_EQ(candidates.selectedText(texts), "0 selected");
    // One tick must give exactly one notification.
    EXPECT_EQ(rebuilds(candidates, [&] { candidates.setSelected("7", true); }), 1u);
    EXPECT_EQ(candidates.selectedText(texts), "1 selected");
    candidates.setSelected("3", true);
    EXPECT_EQ(candidates.selectedText(texts), "2 selected");
    candidates.setSelected("7", false);
    EXPECT_EQ(candidates.selectedText(texts), "1 selected");
    EXPECT_TRUE(candidates.isSelected("3"));
    EXPECT_FALSE(candidates.isSelected("7"));
    // Lets queued work finish, so that a delayed write to the school would show in the comparison.
    executor.runUntilIdle();
    EXPECT_EQ(school->toJson().dump(), before);
    EXPECT_TRUE(environment->changeHistory().empty());
    EXPECT_FALSE(environment->hasUnsavedChanges());
}

TEST_F(StandByPanelsModelTest, TheProfessorMarkMovesFromTeacherToTeacher) {
    StandByProfessorModel professors(environment);
    const S texts = S::of();
    // A teacher without a department is subtitled with the card's word.
    EXPECT_EQ(standByCardLines(professors.professors(texts)),
              (std::vector<std::string>{"3 Ana (Maths)", "7 Ben (Professor)"}));
    EXPECT_EQ(professors.subtitle(texts), "No professor assigned");
    EXPECT_EQ(professors.assignedProfessor(), nullptr);
    professors.assign("3");
    EXPECT_EQ(professors.subtitle(texts), "Assigned: Ana");
    professors.assign("7");
    EXPECT_EQ(professors.assignedKey(), std::optional<std::string>("7"));
    EXPECT_EQ(professors.subtitle(texts), "Assigned: Ben");
    // No teacher has the key 99, so the subtitle falls back to the unassigned text instead of
    // keeping Ben.
    professors.assign("99");
    EXPECT_EQ(professors.subtitle(texts), "No professor assigned");
    executor.runUntilIdle();
    EXPECT_EQ(school->toJson().dump(), before);
    EXPECT_TRUE(environment->changeHistory().empty());
}

TEST_F(StandByPanelsModelTest, TimeSlotsAndTimetableStayEmptyAndWithoutTeachersNothingIsListed) {
    const S texts = S::of();
    StandByTimeSlotsModel slots(environment);
    EXPECT_EQ(slots.subtitle(texts), "0 time slots assigned");
    EXPECT_FALSE(StandByTimeSlotsModel::canAddTimeSlot);
    // Removing from an empty list must do nothing.
    slots.removeTimeSlot(0);
    EXPECT_TRUE(slots.records().empty());
    // The index counts from 0 and the title from 1.
    EXPECT_EQ(StandByTimeSlotsModel::cardTitle(0, texts), "Time Slot 1");
    EXPECT_EQ(StandByTimeSlotsModel::cardSubtitle({std::string("Monday"), std::nullopt}, texts), "Monday, Unknown");

    StandByTimetableModel timetable(environment);
    EXPECT_TRUE(timetable.sessions().empty());
    // A refresh notifies once even when the list stays empty.
    EXPECT_EQ(rebuilds(timetable, [&] { timetable.refresh(); }), 1u);
    EXPECT_TRUE(timetable.sessions().empty());
    EXPECT_EQ(StandByTimetableModel::cardTitle({}, texts), "Standby Session");

    ManualExecutor otherExecutor;
    auto empty = std::make_shared<DataEnvironment>(otherExecutor, "empty.mvx", School::create("Empty"));
    EXPECT_TRUE(StandByCandidatesModel(empty).candidates(texts).empty());
    EXPECT_TRUE(StandByProfessorModel(empty).professors(texts).empty());
    // The fixture disposes of its own document only, so this second one is disposed of by hand,
    // while its executor still exists.
    empty->dispose();
    EXPECT_EQ(school->toJson().dump(), before);
}

}  // namespace
}  // namespace morvalen
