/*
 * Pins how IDGenerator hands out ids per kind, takes over ids that objects already carry, and
 * stores its counters as JSON. A counter holds the next id to give: drawing returns it and steps
 * it, and registering an id at or above it moves it to that id plus one. Loading writes into an
 * existing generator, so a counter without a usable entry keeps its value.
 */
#include "utils/id_generator.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/mv_object.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(IDGenerator, FreshGeneratorStartsEveryKindAtOne) {
    IDGenerator ids;
    EXPECT_EQ(ids.getNextProfessorId(), 1);
    EXPECT_EQ(ids.getNextCourseId(), 1);
    EXPECT_EQ(ids.getNextTimeCollectionId(), 1);
    EXPECT_EQ(ids.getNextProfessorId(), 2);
    // Reading a counter does not advance it, and draws of other kinds have left this one at 1.
    EXPECT_EQ(ids.counter(IdKind::room), 1);
}

TEST(IDGenerator, GeneratorsAreIndependent) {
    IDGenerator first, second;
    first.getNextRoomId();
    first.getNextRoomId();
    EXPECT_EQ(second.getNextRoomId(), 1) << "each school draws from its own counters";
}

TEST(IDGenerator, ProfilesShareOneCounter) {
    IDGenerator ids;
    EXPECT_EQ(ids.getNextProfileId(), 1);  // a teacher profile
    EXPECT_EQ(ids.getNextProfileId(), 2);  // a lecture profile
}

TEST(IDGenerator, RegistrationRule) {
    IDGenerator ids;
    ids.getNextProfessorId();
    ids.getNextProfessorId();
    ASSERT_EQ(ids.counter(IdKind::professor), 3);

    MVObject carried;
    carried.id = 40;
    // The carried id 40 lies above the counter at 3, so the object keeps it and the counter jumps
    // to 41.
    EXPECT_EQ(ids.assign(IdKind::professor, carried), 40);
    EXPECT_EQ(ids.counter(IdKind::professor), 41);

    MVObject fresh;
    EXPECT_EQ(ids.assign(IdKind::professor, fresh), 41);
    EXPECT_EQ(fresh.id, 41);

    // Ids below the counter, negative ones included, leave it at 42; lowering it would give out
    // ids already in use.
    for (std::int64_t low : {2, -10, -11}) {
        ids.registerId(IdKind::professor, low);
        EXPECT_EQ(ids.counter(IdKind::professor), 42) << low;
    }
    ids.registerId(IdKind::professor, 42);
    EXPECT_EQ(ids.counter(IdKind::professor), 43) << "an id equal to the counter raises it";
}

TEST(IDGenerator, ExhaustedCounterRefusesToRepeatAnId) {
    IDGenerator ids;
    MVObject object;
    object.id = std::numeric_limits<std::int64_t>::max();
    ids.assign(IdKind::session, object);
    // The largest 64-bit id has no successor. Taking it over succeeds, and the failure comes with
    // the next draw.
    EXPECT_THROW(ids.getNextSessionId(), StateError);
}

TEST(IDGenerator, JsonKeysInOrderAndRoundTrip) {
    IDGenerator ids;
    EXPECT_EQ(ids.toJson().dump(),
              R"({"nextSessionId":1,"nextLectureId":1,"nextProfessorId":1,"nextCourseId":1,"nextRoomId":1,)"
              R"("nextStudentGroupId":1,"nextMeetingId":1,"nextTimeCollectionId":1,"nextRoomCategoryId":1,)"
              R"("nextStandById":1,"nextProfileId":1,"nextGroupLectureId":1,"nextSubLectureId":1})");

    Json stored = Json::object();
    std::int64_t value = 10;
    // Kept in a variable because items() only refers to the object, and a temporary would be gone
    // before the loop body runs.
    const Json fresh = ids.toJson();
    // The thirteen keys get the distinct values 10 to 22 in written order, so two swapped keys
    // would be noticed; the last two are 21 and 22.
    for (const auto& item : fresh.items()) stored[item.key()] = value++;
    IDGenerator loaded;
    loaded.loadFromJson(stored);
    EXPECT_EQ(loaded.toJson(), stored);
    EXPECT_EQ(loaded.nextGroupLectureId(), 21);
    EXPECT_EQ(loaded.getNextGroupLectureId(), 21);
    EXPECT_EQ(loaded.getNextSubLectureId(), 22);
}

TEST(IDGenerator, LoadKeepsMissingAndNullCounters) {
    IDGenerator ids;
    ids.getNextRoomId();
    ids.getNextRoomId();
    ids.loadFromJson(Json::parse(R"({"name":"school","nextRoomId":null,"nextCourseId":5})"));
    EXPECT_EQ(ids.counter(IdKind::room), 3);
    EXPECT_EQ(ids.counter(IdKind::course), 5);
    ids.loadFromJson(Json::object());
    EXPECT_EQ(ids.counter(IdKind::course), 5);
}

TEST(IDGenerator, LoadRaisesDamagedCountersToOne) {
    IDGenerator ids;
    ids.loadFromJson(Json::parse(R"({"nextSessionId":0,"nextRoomId":-10})"));
    EXPECT_EQ(ids.getNextSessionId(), 1);
    EXPECT_EQ(ids.getNextRoomId(), 1);
}

TEST(IDGenerator, LoadFailsOnWrongTypeAfterEarlierKeys) {
    IDGenerator ids;
    // The session counter is set before the text "4" throws, and the meeting counter is not
    // reached. A caller that catches the error therefore holds a partly loaded generator.
    EXPECT_THROW(ids.loadFromJson(Json::parse(R"({"nextSessionId":7,"nextRoomId":"4","nextMeetingId":9})")), TypeError);
    EXPECT_EQ(ids.counter(IdKind::session), 7);
    EXPECT_EQ(ids.counter(IdKind::meeting), 1);
    // A real number is refused even when its value is whole.
    EXPECT_THROW(ids.loadFromJson(Json::parse(R"({"nextLectureId":2.0})")), TypeError);
}

}  // namespace
}  // namespace morvalen
