/*
 * Finds out the concrete kind of a timetable owner by dynamic_cast and calls the matching
 * accessor. The owner arrives as a plain MVObject, so the extractors need no casts of their own
 * for these reads. Nothing is caught here, so an exception from an accessor reaches the extractor,
 * which decides what to keep.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "objects/meeting.h"
#include "objects/mv_object.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"

namespace morvalen::export_reads {

// The reads the extractors make of a timetable owner, by kind; a kind without the accessor gives
// nothing. Callers guard each read.

inline std::optional<std::vector<std::shared_ptr<Session>>> sessionsOf(MVObject& owner) {
    if (auto* sessions = dynamic_cast<SessionOwner*>(&owner)) return sessions->getSessions();
    return std::nullopt;
}

inline std::shared_ptr<School> schoolOf(const MVObject& owner) {
    if (const auto* group = dynamic_cast<const StudentGroup*>(&owner)) return group->getSchool();
    if (const auto* teacher = dynamic_cast<const Professor*>(&owner)) return teacher->getSchool();
    if (const auto* room = dynamic_cast<const Room*>(&owner)) return room->getSchool();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&owner)) return meeting->getSchool();
    return nullptr;
}

// No value means that the kind has no such accessor; an owner that has one but no collections
// gives an empty list. Callers have to allow for both, and for null entries.
inline std::optional<std::vector<std::shared_ptr<TimeCollection>>> timeCollectionsOf(MVObject& owner) {
    if (auto* group = dynamic_cast<StudentGroup*>(&owner)) return group->getTimeCollections();
    if (auto* teacher = dynamic_cast<Professor*>(&owner)) return teacher->getTimeCollections();
    if (auto* room = dynamic_cast<Room*>(&owner)) return room->getTimeCollections();
    if (auto* meeting = dynamic_cast<Meeting*>(&owner)) return meeting->getTimeCollections();
    return std::nullopt;
}

// A negative day or hour marks a session that has no place in the week yet; 0 is a valid first day
// or slot.
inline bool isPlaced(const Session& session) {
    return session.getDay() >= 0 && session.getHour() >= 0;
}

}  // namespace morvalen::export_reads
