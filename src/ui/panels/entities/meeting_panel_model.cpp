/*
 * Turns a meeting into the finished texts its panel shows. The constructor does all the work: it
 * sets fallbacks, overwrites them with what a Meeting offers, and last derives the duration and
 * attendee texts from the final values. Afterwards the getters only hand these out.
 */
#include "ui/panels/entities/meeting_panel_model.h"

#include <exception>
#include <utility>

#include "board/board_geometry.h"
#include "generated/s.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "utils/log_sink.h"

namespace morvalen {

MeetingSummary::MeetingSummary(std::shared_ptr<MVObject> entity, const S& texts)
    : _type(texts.professors()),
      _location(texts.specializedPanelsNotSpecified()),
      _day(texts.specializedPanelsNotScheduled()),
      _time(texts.specializedPanelsNotScheduled()),
      _room(texts.groupSublecturePanelNotAssigned()) {
    const std::string name = entity ? entity->getName() : std::string();
    _name = name.empty() ? texts.specializedPanelsUnnamedMeeting() : name;
    if (auto meeting = std::dynamic_pointer_cast<Meeting>(entity)) {
        // If reading throws, the values read so far stay and the others keep their fallbacks. A
        // failure while reading the sessions, for example, still leaves the duration, location and
        // attendees.
        try {
            _duration = meeting->duration;
            _location = meeting->location;
            for (const auto& professor : meeting->getProfessors()) {
                // Skipped entries are not counted in the heading either, since it uses the size of
                // the finished list.
                if (!professor) continue;
                const std::string attendee = professor->getName();
                _attendees.push_back(
                    {attendee.empty() ? texts.specializedPanelsUnknown() : attendee, professor->department()});
            }
            const auto sessions = meeting->getSessions();
            if (!sessions.empty() && sessions.front() && sessions.front()->isScheduled()) {
                const auto& first = sessions.front();
                _scheduled = true;
                const auto day = static_cast<int>(first->day);
                // Days count from 0: 0 to 6 give a weekday name, while day 7 is shown as day
                // number 8.
                _day = day < 7 ? weekdayName(texts, day) : texts.fixSessionsPanelDayNumber(day + 1);
                if (const auto interval = first->getInterval()) {
                    _time = MVTime::fromMinutes(interval->getStartMinutes()).toString();
                }
                // Its own room, else the first one it is given (the meeting's rooms included).
                auto room = first->getAssignedRoom();
                if (!room) {
                    const auto rooms = first->getAssignedRooms();
                    if (!rooms.empty()) room = rooms.front();
                }
                if (room) _room = room->getName();
            }
        } catch (const std::exception& error) {
            LogSink::write(std::string("MeetingPanel: reading the meeting failed: ") + error.what());
        }
    }
    // Placed after the catch so both texts exist in every case; for an object that is no meeting,
    // the duration is still 60 here.
    _durationText = texts.specializedPanelsMinutes(static_cast<long long>(_duration));
    _attendeesHeading = texts.specializedPanelsAttendees(static_cast<long long>(_attendees.size()));
}

}  // namespace morvalen
