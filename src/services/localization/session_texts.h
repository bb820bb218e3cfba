#pragma once

#include <memory>
#include <string>

#include "objects/sessions/session_status.h"

namespace morvalen {

class S;
class School;
class Session;
class TimeCollection;

// A session status in the user's words ("Fixed", "Free", …).
std::string sessionStatusText(const S& texts, SessionStatus status);

// A day's name as the board heads its columns: Monday to Sunday, then "Day n" counted from 1.
std::string weekdayText(const S& texts, int day);

// A placed position in the words the board shows: the weekday, the period counted from 1 among
// the day's lective slots, and the slot's clock span, e.g. "Thursday, period 4, 10:15–11:10".
// A break or lunch slot has no period and shows its span only; without a readable slot the
// period is the slot's place counted from 1.
std::string slotPositionText(const S& texts, const TimeCollection* collection, int day, int slot);

// The session's own position in those words, read in the grid it is placed on: its own time
// collection, its lecture's, else the school's main one.
std::string sessionPositionText(const S& texts, const Session& session, const School* school);
// The grid sessionPositionText reads the session's position in; none when it has none.
std::shared_ptr<TimeCollection> sessionPositionCollection(const Session& session, const School* school);

}  // namespace morvalen
