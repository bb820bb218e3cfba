/*
 * Puts session statuses, weekdays and timetable positions into the user's language. For a
 * session's position, sessionPositionCollection first finds the grid, then slotPositionText reads
 * the slot's interval and type from it and picks one of three messages: with period and times,
 * with times only, or with the period only. Failed lookups lead to a plainer text and not to an
 * exception.
 */
#include "services/localization/session_texts.h"

#include <exception>

#include "generated/s.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/sessions/stand_by_session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

namespace {

// Takes minutes counted from midnight: 545 gives "9:05". Hours wrap after a day, so 1445 gives
// "0:05".
std::string clockText(std::int64_t minute) {
    const std::int64_t hour = (minute / 60) % 24;
    const std::int64_t rest = minute % 60;
    return std::to_string(hour) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

}  // namespace

std::string sessionStatusText(const S& texts, SessionStatus status) {
    switch (status) {
        case SessionStatus::fixed:
            return texts.sessionStatusFixed();
        case SessionStatus::busy:
            return texts.sessionStatusBusy();
        case SessionStatus::autolocated:
            return texts.sessionStatusAutolocated();
        case SessionStatus::locked:
            return texts.sessionStatusLocked();
        case SessionStatus::unscheduled:
            return texts.sessionStatusUnscheduled();
        case SessionStatus::free:
            // Leaves the switch for the return below, which also answers for a value outside the
            // enumeration.
            break;
    }
    return texts.sessionStatusFree();
}

std::string weekdayText(const S& texts, int day) {
    switch (day) {
        case 0:
            return texts.monday();
        case 1:
            return texts.tuesday();
        case 2:
            return texts.wednesday();
        case 3:
            return texts.thursday();
        case 4:
            return texts.friday();
        case 5:
            return texts.saturday();
        case 6:
            return texts.sunday();
        default:
            // Reached for 7 and above and for negative days; day 7 is shown as number 8.
            return texts.fixSessionsPanelDayNumber(day + 1);
    }
}

std::string slotPositionText(const S& texts, const TimeCollection* collection, int day, int slot) {
    const std::string dayText = weekdayText(texts, day);
    std::shared_ptr<MVInterval> interval;
    if (collection) {
        try {
            interval = collection->findInterval(day, slot);
        } catch (const std::exception&) {
            // A failed lookup counts as a missing slot, so the text gives the day and period only.
            interval = nullptr;
        }
    }
    if (!interval) return texts.slotPositionPeriodOnly(dayText, slot + 1);
    const std::string start = clockText(interval->getStartMinutes());
    const std::string end = clockText(interval->getStartMinutes() + interval->getDurationMinutes());
    const auto& types = collection->slotTypes();
    const auto typeOf = [&types, day](int s) -> SlotType {
        // A day or slot outside the table counts as type 0, the type that gets a period number.
        if (day < 0 || static_cast<std::size_t>(day) >= types.size()) return 0;
        const auto& row = types[static_cast<std::size_t>(day)];
        return s >= 0 && static_cast<std::size_t>(s) < row.size() ? row[static_cast<std::size_t>(s)] : 0;
    };
    if (typeOf(slot) != 0) return texts.slotPositionTime(dayText, start, end);
    int period = 0;
    // Counts the type 0 slots up to and including this one: with types 0, 0, 1, 0, slot 3 is
    // period 3.
    for (int s = 0; s <= slot; ++s) {
        if (typeOf(s) == 0) ++period;
    }
    return texts.slotPositionPeriod(dayText, period, start, end);
}

std::shared_ptr<TimeCollection> sessionPositionCollection(const Session& session, const School* school) {
    std::shared_ptr<TimeCollection> collection;
    try {
        // The qualified call runs MVObject's own version, even if the session's class overrides
        // it.
        collection = session.MVObject::getTimeCollection();
        if (!collection) {
            auto lecture = session.getParentLecture();
            const bool plain = !dynamic_cast<const StandBySession*>(&session) &&
                               !dynamic_cast<const MultiSession*>(&session) &&
                               !dynamic_cast<const MeetingSession*>(&session);
            // Stand-by, multi and meeting sessions skip this step and go on to the school's
            // collection when they have no parent lecture.
            if (!lecture && plain) lecture = session.getLecture();
            if (lecture) collection = lecture->getTimeCollection();
        }
        if (!collection && school) collection = school->getTimeCollection();
    } catch (const std::exception&) {
        collection = nullptr;
    }
    return collection;
}

std::string sessionPositionText(const S& texts, const Session& session, const School* school) {
    // The temporary shared_ptr lives until the call returns, so the raw pointer stays valid
    // throughout.
    return slotPositionText(texts, sessionPositionCollection(session, school).get(), static_cast<int>(session.day),
                            static_cast<int>(session.hour));
}

}  // namespace morvalen
