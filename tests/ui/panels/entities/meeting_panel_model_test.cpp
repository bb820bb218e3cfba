/*
 * Checks the text a MeetingSummary gives for an object, first for a meeting that grows step by
 * step and then for objects that are not meetings. The first test adds attendees, a location, a
 * session, a slot and a room in turn, and builds a new summary after each change it checks. The
 * second test covers the fallback texts, including those for a null object.
 */
#include "ui/panels/entities/meeting_panel_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

std::vector<std::string> meetingAttendeeLines(const MeetingSummary& summary) {
    std::vector<std::string> lines;
    // An empty role still leaves the separator, so Ben, who has no department, gives "Ben / ".
    for (const auto& attendee : summary.attendees()) lines.push_back(attendee.name + " / " + attendee.role);
    return lines;
}

TEST(MeetingSummary, AMeetingsPropertiesAttendeesAndSchedule) {
    const auto school = School::create("Northfield");
    auto meeting = std::make_shared<Meeting>("Staff meeting");
    meeting->duration = 90;
    school->addMeeting(meeting);

    const MeetingSummary bare(meeting, S::of());
    EXPECT_EQ(bare.name(), "Staff meeting");
    EXPECT_EQ(bare.type(), "Professors");
    EXPECT_EQ(bare.durationText(), "90 minutes");
    EXPECT_EQ(bare.location(), "");
    EXPECT_EQ(bare.attendeesHeading(), "Attendees (0)");
    EXPECT_TRUE(bare.attendees().empty());
    EXPECT_FALSE(bare.isScheduled());

    auto ana = std::make_shared<Professor>("Ana");
    ana->setDepartment("Maths");
    auto ben = std::make_shared<Professor>("Ben");
    school->addProfessor(ana);
    school->addProfessor(ben);
    meeting->addProfessor(ana);
    meeting->addProfessor(ben);
    meeting->location = "Library";
    const MeetingSummary attended(meeting, S::of());
    EXPECT_EQ(attended.attendeesHeading(), "Attendees (2)");
    EXPECT_EQ(meetingAttendeeLines(attended), (std::vector<std::string>{"Ana / Maths", "Ben / "}));
    EXPECT_EQ(attended.location(), "Library");

    // Scheduled once its first session is placed: the weekday, the slot's start, its room.
    auto session = std::make_shared<MeetingSession>();
    school->addSession(session);
    session->setParentLecture(meeting);
    meeting->addSession(session);
    // Having a session is not enough: until setLocation gives it a slot, the meeting counts as
    // unscheduled.
    EXPECT_FALSE(MeetingSummary(meeting, S::of()).isScheduled());
    session->setLocation(2, 1);
    const MeetingSummary placed(meeting, S::of());
    ASSERT_TRUE(placed.isScheduled());
    EXPECT_EQ(placed.scheduledDay(), "Wednesday");
    // The expected time comes from the school's own time grid, so the test holds whatever hour the
    // second slot starts at. Day 2 reads as Wednesday, so days count from Monday as 0.
    const auto start = school->getTimeCollection()->getInterval(2, 1)->getStartMinutes();
    EXPECT_EQ(placed.scheduledTime(), MVTime::fromMinutes(start).toString());
    EXPECT_EQ(placed.scheduledRoom(), "Not assigned");
    auto hall = std::make_shared<RoomInstance>("Hall");
    school->addRoom(hall);
    session->setAssignedRoom(hall);
    EXPECT_EQ(MeetingSummary(meeting, S::of()).scheduledRoom(), "Hall");
}

TEST(MeetingSummary, AnyOtherObjectGetsTheFallbacks) {
    const auto room = std::make_shared<RoomInstance>("Hall");
    const MeetingSummary summary(room, S::of());
    EXPECT_EQ(summary.name(), "Hall");
    EXPECT_EQ(summary.durationText(), "60 minutes");
    // A meeting without a location gives an empty text, as checked above, while an object that has
    // no such property gives "Not specified".
    EXPECT_EQ(summary.location(), "Not specified");
    EXPECT_EQ(summary.attendeesHeading(), "Attendees (0)");
    EXPECT_FALSE(summary.isScheduled());
    EXPECT_EQ(summary.scheduledDay(), "Not scheduled");
    EXPECT_EQ(summary.scheduledTime(), "Not scheduled");
    EXPECT_EQ(summary.scheduledRoom(), "Not assigned");
    EXPECT_EQ(MeetingSummary(nullptr, S::of()).name(), "Unnamed Meeting");
}

}  // namespace
}  // namespace morvalen
