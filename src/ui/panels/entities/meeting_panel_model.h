#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morvalen {

class MVObject;
class S;

// One attendee card of the meeting panel.
struct MeetingAttendee {
    std::string name;
    std::string role;
};

// The read-only summary of a meeting ("MeetingPanel"): what a Meeting offers is read through its
// own type; any other object gets the fallbacks (its name, 60 minutes, "Not specified", nobody,
// not scheduled). The attendees are the meeting's teachers, each with its department as role; the
// meeting counts as scheduled while its first session is placed.
class MeetingSummary {
public:
    MeetingSummary(std::shared_ptr<MVObject> entity, const S& texts);

    // The name, "Unnamed Meeting" without one.
    const std::string& name() const noexcept { return _name; }
    // Meetings are always of teachers: "Professors".
    const std::string& type() const noexcept { return _type; }
    std::int64_t durationMinutes() const noexcept { return _duration; }
    // "90 minutes".
    const std::string& durationText() const noexcept { return _durationText; }
    // The meeting's location as it is (also empty); "Not specified" for another object.
    const std::string& location() const noexcept { return _location; }
    const std::vector<MeetingAttendee>& attendees() const noexcept { return _attendees; }
    // "Attendees (2)".
    const std::string& attendeesHeading() const noexcept { return _attendeesHeading; }
    bool isScheduled() const noexcept { return _scheduled; }
    // The weekday, the slot's start and the session's first room; only read while scheduled.
    const std::string& scheduledDay() const noexcept { return _day; }
    const std::string& scheduledTime() const noexcept { return _time; }
    const std::string& scheduledRoom() const noexcept { return _room; }

private:
    std::string _name;
    std::string _type;
    std::int64_t _duration = 60;
    std::string _durationText;
    std::string _location;
    std::vector<MeetingAttendee> _attendees;
    std::string _attendeesHeading;
    bool _scheduled = false;
    std::string _day;
    std::string _time;
    std::string _room;
};

}  // namespace morvalen
