/*
 * Checks how a list of lectures becomes an itinerary: sorted by the time of each lecture's first
 * session, named, labelled with a day and hour, and turned into cards. The two helpers reduce a
 * model to plain strings, so a whole order can be compared at once. Name and label rules are
 * static and are tested without a school, while ordering and card rebuilding use a school whose
 * sessions the test moves. Cards are read only after the school's executor has run, since a load
 * leaves the rebuild pending.
 */
#include "ui/panels/planning/itinerary_model.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/group_lecture.h"
#include "objects/stand_by.h"
#include "support/sync_school.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

// Reads the entries in displayed order, so comparing the result checks both the names and the
// sorting.
std::vector<std::string> itineraryNames(const ItineraryModel& model) {
    std::vector<std::string> names;
    for (const auto& entry : model.displayed()) names.push_back(ItineraryModel::lectureName(entry, S::of()));
    return names;
}

// The word "none" comes from this helper and marks an entry without a scheduled time; the model
// itself answers with an empty optional.
std::string itineraryChip(const ItineraryModel::Entry& entry) {
    const auto time = ItineraryModel::scheduledTime(entry);
    return time ? ItineraryModel::timeLabel(*time, S::of()) : "none";
}

TEST(ItineraryModel, OrdersByFirstSessionAndLabelsTheSlotsStart) {
    testing::SyncSchool s;
    s.session(101)->setLocation(1, 2);  // Maths 1A: its first session
    s.session(102)->setLocation(0, 1);  // a later session of Maths does not count
    s.session(103)->setLocation(0, 5);  // Art 1A
    const auto maths = s.lecture(12);
    const auto art = s.lecture(13);
    const auto history = s.lecture(31);   // first session unplaced
    const auto inactive = s.lecture(22);  // no sessions
    // The input order is the reverse of what the times ask for, with the two entries without a
    // time in front, so a model that left the list alone would fail.
    ItineraryModel model(s.environment, {inactive, history, maths, art});
    // Two different lectures are called Art, so names alone cannot tell them apart; the pointer
    // checks that follow settle which one comes first.
    EXPECT_EQ(itineraryNames(model), (std::vector<std::string>{"Art", "Maths", "Art", "History"}));
    EXPECT_EQ(model.displayed()[0], art);
    EXPECT_EQ(model.displayed()[1], maths);
    // Without a time, in their input order, last.
    EXPECT_EQ(model.displayed()[2], inactive);
    EXPECT_EQ(model.displayed()[3], history);

    const auto collection = s.school->getTimeCollection();
    ASSERT_NE(collection, nullptr);
    // The expected text is first derived from the collection's own slot and then compared with a
    // literal below, so a changed test collection shows up apart from a wrong label. Day 0, slot 5
    // begins at 13:00 and day 1, slot 2 at 10:00.
    const std::string artStart = MVTime::fromMinutes(collection->getInterval(0, 5)->getStartMinutes()).toString();
    const std::string mathsStart = MVTime::fromMinutes(collection->getInterval(1, 2)->getStartMinutes()).toString();
    EXPECT_EQ(itineraryChip(art), "Mon " + artStart);
    EXPECT_EQ(itineraryChip(maths), "Tue " + mathsStart);
    EXPECT_EQ(itineraryChip(art), "Mon 13:00");
    EXPECT_EQ(itineraryChip(maths), "Tue 10:00");
    EXPECT_EQ(itineraryChip(history), "none");
    EXPECT_EQ(itineraryChip(inactive), "none");
    EXPECT_EQ(model.countText(S::of()), "4 lectures in sequence");

    // Sorting by name keeps until the next load, which restores the order by time.
    model.sortByName();
    EXPECT_EQ(itineraryNames(model), (std::vector<std::string>{"Art", "Art", "History", "Maths"}));
    model.load();
    EXPECT_EQ(model.displayed()[0], art);
}

TEST(ItineraryModel, NamesCountsAndLabelsOfTheEdges) {
    const auto algebra = std::make_shared<StandBy>("algebra");
    const auto biology = std::make_shared<StandBy>("Biology");
    const auto arts = std::make_shared<StandBy>("Art");
    const auto unnamed = std::make_shared<StandBy>("");
    ItineraryModel named(nullptr, {algebra, biology, arts});
    named.sortByName();
    // Sorting is case-sensitive: capitals come before small letters, so "algebra" ends up after
    // "Biology".
    EXPECT_EQ(itineraryNames(named), (std::vector<std::string>{"Art", "Biology", "algebra"}));

    ItineraryModel empty(nullptr, {});
    EXPECT_TRUE(empty.displayed().empty());
    EXPECT_EQ(empty.countText(S::of()), "0 lectures in sequence");
    // A null entry is kept and counted rather than skipped, and it gets a fallback name different
    // from that of a lecture whose name is empty.
    ItineraryModel one(nullptr, {nullptr});
    EXPECT_EQ(one.countText(S::of()), "1 lecture in sequence");
    EXPECT_EQ(itineraryNames(one), (std::vector<std::string>{"Unknown Lecture"}));
    EXPECT_EQ(ItineraryModel::lectureName(unnamed, S::of()), "Unnamed Lecture");
    EXPECT_EQ(ItineraryModel::lectureId(nullptr), "");
    EXPECT_EQ(ItineraryModel::scheduledTime(nullptr), std::nullopt);

    // With start minutes given, the label uses them: 8 * 60 + 15 gives 08:15. Without them the
    // slot number is read as the hour, so slot 11 gives 11:00. Days count from 0, and past Sunday
    // the label falls back to a number counted from 1, so day 8 reads "Day 9".
    const std::vector<std::pair<ItineraryTime, std::string>> labels = {
        {{0, 3, 8 * 60 + 15}, "Mon 08:15"},
        {{4, 11, std::nullopt}, "Fri 11:00"},
        {{6, 0, 0}, "Sun 00:00"},
        {{8, 2, std::nullopt}, "Day 9 02:00"},
    };
    for (const auto& [time, label] : labels) EXPECT_EQ(ItineraryModel::timeLabel(time, S::of()), label);
}

TEST(ItineraryModel, ALoadRebuildsThePageOnlyWhenACardChanged) {
    testing::SyncSchool s;
    s.session(101)->setLocation(1, 2);
    s.session(103)->setLocation(0, 5);
    const auto maths = s.lecture(12);
    const auto art = s.lecture(13);
    ItineraryModel model(s.environment, {maths, art});
    model.load();
    // Lets the first rebuild finish. Otherwise it could still be pending when the next load is
    // checked for causing none.
    s.executor.runUntilIdle();
    ASSERT_EQ(model.cards().size(), 2u);
    EXPECT_EQ(model.cards()[0].name, "Art");
    EXPECT_EQ(model.cards()[0].scheduled, "Mon 13:00");

    // Shown again with nothing changed: the page stays as it is.
    model.load();
    EXPECT_FALSE(model.rebuildPending());
    // A first session moved: its card and the order change.
    s.session(101)->setLocation(0, 1);
    model.load();
    EXPECT_TRUE(model.rebuildPending());
    s.executor.runUntilIdle();
    EXPECT_EQ(model.cards()[0].entry, maths);
    EXPECT_EQ(model.cards()[0].scheduled, "Mon 09:00");
    // By name gives another order, so another page.
    model.sortByName();
    EXPECT_TRUE(model.rebuildPending());
    s.executor.runUntilIdle();
    EXPECT_EQ(model.cards()[0].name, "Art");
}

}  // namespace
}  // namespace morvalen
