/*
 * Checks how a time monitor registers collections, links them back to itself and works out which
 * of their slots overlap. Adding, editing or removing a registered collection leads to a new
 * calculation, except while the monitor is loading. The tests read the captured log to see whether
 * a calculation ran and in what order, and count listener calls to see who was told. The matrix is
 * optional and stays empty with fewer than two collections or with differing day counts.
 */
#include "time/time_monitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

// A collection of the given days, each a list of (start, duration) slots, all lective.
std::shared_ptr<TimeCollection> makeGrid(std::int64_t id, const std::string& name,
                                         const std::vector<std::vector<std::pair<int, int>>>& days) {
    // The grid goes through fromJson() so that slots can have arbitrary times. Give each day at
    // least one slot, because loading would replace an empty day with the nine-slot repair day.
    Json intervals = Json::array();
    Json types = Json::array();
    for (std::size_t d = 0; d < days.size(); ++d) {
        Json slots = Json::array();
        Json dayTypes = Json::array();
        for (const auto& [start, duration] : days[d]) {
            slots.push_back({{"day", d}, {"startMinutes", start}, {"durationMinutes", duration}});
            // One type is written per slot, since loading fails when the two lists differ in
            // length.
            dayTypes.push_back(0);
        }
        intervals.push_back(slots);
        types.push_back(dayTypes);
    }
    return TimeCollection::fromJson({{"id", id}, {"name", name}, {"intervals", intervals}, {"slotTypes", types}});
}

// Builds a default grid of eight one-hour slots per day. Each call returns a new object, which the
// tests on identity below rely on.
std::shared_ptr<TimeCollection> makeWeek(std::int64_t id, const std::string& name, int days) {
    auto c = std::make_shared<TimeCollection>(name);
    c->id = id;
    c->initialize(days);
    return c;
}

TEST(TimeMonitor, FirstCollectionNeedsNoMatrix) {
    TimeMonitor monitor;
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    auto main = makeWeek(1, "Main", 5);
    // Capturing starts just before the call under test, so the lists compared below hold its
    // output alone.
    LogCapture log;
    EXPECT_TRUE(monitor.addCollection(main));
    EXPECT_EQ(log.lines(), (Lines{"INFO: TimeMonitor: Added collection 1 (Main). Total collections: 1",
                                  "INFO: TimeMonitor: Less than 2 collections, no collision matrix needed"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(main->getTimeMonitor(), &monitor);
    EXPECT_FALSE(monitor.collisionMatrix().has_value());
}

// Registration goes by object identity. A second collection with the same id, name and grid is
// accepted, while the same pointer is refused, and so is null.
TEST(TimeMonitor, RefusesTheSameObjectTwiceButNotAnEqualOne) {
    TimeMonitor monitor;
    auto main = makeWeek(1, "Main", 5);
    ASSERT_TRUE(monitor.addCollection(main));
    LogCapture log;
    EXPECT_FALSE(monitor.addCollection(main));
    EXPECT_EQ(log.lines(), (Lines{"WARNING: TimeMonitor: Collection 1 (Main) already added"}));
    EXPECT_TRUE(monitor.addCollection(makeWeek(1, "Main", 5)));
    EXPECT_EQ(monitor.collections().size(), 2u);
    EXPECT_FALSE(monitor.addCollection(nullptr));
}

TEST(TimeMonitor, RefusesAnInvalidCollectionNamingItsProblems) {
    TimeMonitor monitor;
    auto broken = makeWeek(5, "Broken", 3);
    broken->setNumSlots(1, 0);
    broken->setNumSlots(2, 0);
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    LogCapture log;
    // Validation comes before any change of state: a refused collection causes no notification,
    // gets no link to the monitor and is not stored. Its problems are joined with commas into one
    // warning.
    EXPECT_FALSE(monitor.addCollection(broken));
    EXPECT_EQ(log.lines(), (Lines{"WARNING: TimeMonitor: Rejecting invalid TimeCollection 5: Day 1 has 0 slots, "
                                  "Day 2 has 0 slots"}));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(broken->getTimeMonitor(), nullptr);
    EXPECT_TRUE(monitor.collections().empty());
}

// A has slots 480-540 and 540-600, and B has one slot 510-570 that overlaps both.
TEST(TimeMonitor, CollisionMatrixOfTwoOneDayCollections) {
    TimeMonitor monitor;
    auto a = makeGrid(1, "A", {{{480, 60}, {540, 60}}});
    auto b = makeGrid(2, "B", {{{510, 60}}});
    ASSERT_TRUE(monitor.addCollection(a));
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    LogCapture log;
    ASSERT_TRUE(monitor.addCollection(b));
    EXPECT_EQ(log.lines(), (Lines{"INFO: TimeMonitor: Added collection 2 (B). Total collections: 2",
                                  "INFO: TimeMonitor: Calculating collision matrix for 2 collections",
                                  "INFO: TimeMonitor: All collections have 1 days",
                                  "INFO: TimeMonitor: Collision matrix calculated. Total collisions: 4"}));
    // Listeners can be told before addCollection() returns, when the new matrix is already there.
    EXPECT_EQ(calls, 2);  // the calculation, then the registration

    ASSERT_TRUE(monitor.collisionMatrix().has_value());
    const auto& m = *monitor.collisionMatrix();
    using Lists = std::vector<std::vector<int>>;
    // The indexes are collection, other collection, day and slot, and the value lists the
    // overlapping slots of the other collection. Both slots of A meet slot 0 of B, and B's slot
    // meets 0 and 1 of A. Each overlap is stored from both sides, so the logged total is 4, not 2.
    EXPECT_EQ(m[0][1][0], (Lists{{0}, {0}}));
    EXPECT_EQ(m[1][0][0], (Lists{{0, 1}}));
    // A collection is not compared with itself, so its own entry has no slot lists at all.
    EXPECT_EQ(m[0][0][0], Lists{});
    EXPECT_EQ(m[1][1][0], Lists{});
}

TEST(TimeMonitor, GridEditsRebuildTheMatrix) {
    TimeMonitor monitor;
    auto a = makeGrid(1, "A", {{{480, 60}, {540, 60}}});
    auto b = makeGrid(2, "B", {{{510, 60}}});
    monitor.addCollection(a);
    monitor.addCollection(b);
    LogCapture log;
    // The edit goes to the collection and not to the monitor, which has to notice it by itself.
    // A's last slot ends at 600, just when B now starts, and a shared boundary is no collision.
    b->moveStart(0, 600);  // 10:00-11:00 touches nothing of A
    EXPECT_TRUE(log.contains("INFO: TimeMonitor: Collision matrix calculated. Total collisions: 0"));
    using Lists = std::vector<std::vector<int>>;
    // Without overlaps there is still one list per slot of A, so a slot index stays usable.
    EXPECT_EQ((*monitor.collisionMatrix())[0][1][0], (Lists{{}, {}}));
}

TEST(TimeMonitor, DifferentDayCountsLeaveNoMatrix) {
    TimeMonitor monitor;
    monitor.addCollection(makeWeek(1, "Main", 5));
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    LogCapture log;
    // The collection is registered even though no matrix can be built, so a true result does not
    // promise one. Slots are compared day by day, which needs equal day counts.
    EXPECT_TRUE(monitor.addCollection(makeWeek(2, "Six", 6)));
    EXPECT_EQ(log.lines(), (Lines{"INFO: TimeMonitor: Added collection 2 (Six). Total collections: 2",
                                  "INFO: TimeMonitor: Calculating collision matrix for 2 collections",
                                  "error: TimeMonitor: All collections must have same number of days. Collection 0 "
                                  "has 5 days, collection 1 has 6 days"}));
    EXPECT_FALSE(monitor.collisionMatrix().has_value());
    EXPECT_EQ(calls, 1);  // the registration only
}

TEST(TimeMonitor, WhileLoadingRegistersAndNotifiesWithoutCalculating) {
    TimeMonitor monitor;
    monitor.setLoading(true);
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    LogCapture log;
    auto a = makeWeek(1, "A", 5);
    EXPECT_TRUE(monitor.addCollection(a));
    EXPECT_TRUE(monitor.addCollection(makeWeek(2, "B", 5)));
    // An edit during loading must not calculate either: the log below has no calculation lines,
    // and the call count stays at the two registrations.
    a->setNumSlots(0, 4);
    EXPECT_EQ(log.lines(), (Lines{"INFO: TimeMonitor: Added collection 1 (A). Total collections: 1",
                                  "INFO: TimeMonitor: Added collection 2 (B). Total collections: 2"}));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(monitor.collisionMatrix().has_value());

    monitor.setLoading(false);
    // The matrix skipped during loading is built by this explicit call, made after the flag is
    // cleared.
    monitor.calculate();
    EXPECT_TRUE(monitor.collisionMatrix().has_value());
}

TEST(TimeMonitor, RemovingUnlinksRecalculatesThenLogs) {
    TimeMonitor monitor;
    auto a = makeWeek(1, "A", 5);
    auto b = makeWeek(2, "B", 5);
    monitor.addCollection(a);
    monitor.addCollection(b);
    int calls = 0;
    auto connection = monitor.addListener([&] { ++calls; });
    LogCapture log;
    monitor.removeCollection(makeWeek(2, "B", 5));  // equal, but not registered: nothing
    EXPECT_TRUE(log.lines().empty());
    monitor.removeCollection(b);
    // The recalculation runs before the removal is logged, so the order of these two lines is part
    // of the check.
    EXPECT_EQ(log.lines(), (Lines{"INFO: TimeMonitor: Less than 2 collections, no collision matrix needed",
                                  "INFO: TimeMonitor: Removed collection 2 (B)"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->getTimeMonitor(), nullptr);
    EXPECT_EQ(monitor.collections(), std::vector<std::shared_ptr<TimeCollection>>{a});
    // The matrix for two collections must be dropped, because its indexes would no longer fit the
    // remaining list.
    EXPECT_FALSE(monitor.collisionMatrix().has_value());

    log.clear();
    // Removal has to end the monitor's listening as well as clear the link, or this edit would
    // start a calculation.
    b->setNumSlots(0, 3);  // no longer registered: no recalculation
    EXPECT_TRUE(log.lines().empty());
}

TEST(TimeMonitor, EndingTheMonitorUnlinksItsCollections) {
    auto a = makeWeek(1, "A", 5);
    {
        // The inner block ends the monitor while the collection lives on. Its destructor must
        // clear the link and stop listening, otherwise the edit after the block would call into a
        // destroyed object.
        TimeMonitor monitor;
        monitor.addCollection(a);
        ASSERT_EQ(a->getTimeMonitor(), &monitor);
    }
    EXPECT_EQ(a->getTimeMonitor(), nullptr);
    a->setNumSlots(0, 3);  // must not reach the ended monitor
    EXPECT_EQ(a->getNumSlots(0), 3);
}

}  // namespace
}  // namespace morvalen
