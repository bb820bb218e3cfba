/*
 * Checks a meeting's JSON form, its links to teachers and rooms, and the way it finds its
 * sessions. The JSON tests work on a meeting standing alone, while the link tests first add it to
 * a School, because links and sessions are resolved between objects the school holds. Ids are kept
 * as texts in the meeting's lists, which is why the expectations compare with std::to_string of an
 * object's numeric id.
 */
#include "objects/meeting.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(Meeting, NewMeetingWritesDefaultsInOrder) {
    Meeting meeting("Staff");
    const Json json = meeting.toJson();
    std::vector<std::string> keys;
    // ordered_json keeps keys in the order they were inserted, so the collected list shows the
    // writer's own order; the plain json type would sort them and hide a change.
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "imported", "additional", "importParameters", "roomRequirements",
                                        "roomIDs", "professorIDs", "sessionIDs", "duration", "wisher"}));
    EXPECT_EQ(json["duration"], 60);
    EXPECT_TRUE(json["wisher"].is_null());
}

// Numbers and texts are both accepted as ids and end up as texts. The duration 45.9 loses its
// fraction and becomes 45 rather than 46, and a missing one falls back to 60. A single text where
// a list is expected is an error, not a list of one.
TEST(Meeting, ReaderTurnsIdsIntoTextsAndTruncatesDuration) {
    auto meeting = Meeting::fromJson(Json::parse(
        R"({"id": 4, "name": "Board", "professorIDs": [3, 7], "roomIDs": ["12"], "duration": 45.9,
            "importParameters": {"k": 1}})"));
    EXPECT_EQ(meeting->id, 4);
    EXPECT_EQ(meeting->professorIDs(), (std::vector<std::string>{"3", "7"}));
    EXPECT_EQ(meeting->roomIDs(), (std::vector<std::string>{"12"}));
    EXPECT_EQ(meeting->duration, 45);
    EXPECT_EQ(meeting->getImportParameters(), (ImportParameters{{"k", "1"}}));
    EXPECT_EQ(Meeting::fromJson(Json::object())->duration, 60);
    EXPECT_THROW(Meeting::fromJson(Json{{"professorIDs", "3"}}), TypeError);
    EXPECT_THROW(Meeting::fromJson(Json{{"duration", "long"}}), TypeError);
    EXPECT_THROW(Meeting::fromJson(Json{{"wisher", 3}}), TypeError);
}

TEST(Meeting, RoundTripDropsDescriptionAndLocation) {
    Meeting meeting("Staff");
    meeting.descriptionText = "d";
    meeting.location = "l";
    meeting.roomRequirements = {"Hall A"};
    const Json first = meeting.toJson();
    auto read = Meeting::fromJson(first);
    // Equal JSON on both sides shows that the room requirements survive the trip. The two empty
    // texts below show that description and location are not carried by the JSON, so they are lost
    // on saving.
    EXPECT_EQ(read->toJson(), first);
    EXPECT_TRUE(read->descriptionText.empty());
    EXPECT_TRUE(read->location.empty());
}

TEST(Meeting, AddProfessorOnceAndNotifiesOnce) {
    auto school = School::create();
    auto professor = school->addProfessor(std::make_shared<Professor>("Ann"));
    auto meeting = school->addMeeting(std::make_shared<Meeting>("Staff"));
    int notified = 0;
    auto connection = meeting->addListener([&] { ++notified; });
    // One of three calls changes something: the repeat and the null both answer false, leave the
    // list alone and notify nobody, so the count stays at 1.
    EXPECT_TRUE(meeting->addProfessor(professor));
    EXPECT_FALSE(meeting->addProfessor(professor));
    EXPECT_FALSE(meeting->addProfessor(nullptr));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(meeting->professorIDs(), std::vector<std::string>{std::to_string(professor->id)});
    meeting->removeProfessor(professor);
    EXPECT_TRUE(meeting->professorIDs().empty());
}

TEST(Meeting, RoomsLinkBothWaysAndReleaseClearsEverything) {
    auto school = School::create();
    auto room = school->addRoom(std::make_shared<RoomInstance>("Hall A"));
    auto meeting = school->addMeeting(std::make_shared<Meeting>("Staff"));
    meeting->assignRoom(room);
    // The second call must not add a second id or a second back link, which the two one-element
    // lists below confirm.
    meeting->assignRoom(room);
    EXPECT_EQ(meeting->roomIDs(), std::vector<std::string>{std::to_string(room->id)});
    EXPECT_EQ(room->getMeetings(), std::vector<std::shared_ptr<Meeting>>{meeting});
    // A requirement can name a room by its name or by its id text. Removing the room takes out
    // both forms, leaving "Lab", which refers to neither.
    meeting->roomRequirements = {"Hall A", std::to_string(room->id), "Lab"};
    meeting->removeRoom(room);
    EXPECT_TRUE(meeting->roomIDs().empty());
    EXPECT_EQ(meeting->roomRequirements, std::vector<std::string>{"Lab"});
    EXPECT_TRUE(room->getMeetings().empty());

    // Linked again so that release has something to undo; the room outlives the meeting's release
    // and must not go on listing it.
    meeting->assignRoom(room);
    meeting->releaseResources();
    EXPECT_TRUE(meeting->roomIDs().empty());
    EXPECT_TRUE(meeting->sessionIDs().empty());
    EXPECT_TRUE(room->getMeetings().empty());
}

// The sessions are found through the school in list order; an id the school no longer has is
// left out, and retainSessionIDs keeps only the named ids, answering how many it dropped.
TEST(Meeting, SessionsComeFromTheSchoolAndRetainDropsTheUnnamed) {
    auto school = School::create();
    auto first = std::make_shared<MeetingSession>();
    auto second = std::make_shared<MeetingSession>();
    school->addSession(first);
    school->addSession(second);
    // A stored list may name a session the school does not have.
    auto meeting = school->addMeeting(Meeting::fromJson(
        Json{{"name", "Staff"},
             {"sessionIDs", Json::array({std::to_string(second->id), "999", std::to_string(first->id)})}}));
    // The unknown id stays in the stored list although getSessions skips it, so the list can be
    // longer than the sessions found: three ids, two sessions.
    ASSERT_EQ(meeting->sessionIDs().size(), 3u);
    EXPECT_EQ(meeting->getSessions(), (std::vector<std::shared_ptr<Session>>{second, first}));
    EXPECT_EQ(Meeting("Loose").getSessions(), std::vector<std::shared_ptr<Session>>{}) << "no school, no sessions";

    int notified = 0;
    auto connection = meeting->addListener([&] { ++notified; });
    // From second, 999 and first, only second is named, so two ids go. The named "12345" was not
    // in the list and is not added to it.
    EXPECT_EQ(meeting->retainSessionIDs({std::to_string(second->id), "12345"}), 2);
    EXPECT_EQ(meeting->sessionIDs(), std::vector<std::string>{std::to_string(second->id)});
    EXPECT_EQ(meeting->retainSessionIDs({std::to_string(second->id)}), 0);
    EXPECT_EQ(meeting->retainSessionIDs({}), 1) << "an empty set empties the list";
    EXPECT_TRUE(meeting->sessionIDs().empty());
    EXPECT_EQ(notified, 0) << "retaining notifies nobody";
}

}  // namespace
}  // namespace morvalen
