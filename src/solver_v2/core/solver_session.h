#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "solver_v2/core/time_slot.h"

namespace morvalen {
class Session;
class Meeting;
class GroupLecture;
class Professor;
class StudentGroup;
class RoomInstance;
class Wisher;
}  // namespace morvalen

// The heuristic solver's own vocabulary. Its session kinds share their names with the document's
// session classes, hence the nested namespace.
namespace morvalen::solver {

// What the solver places. Plain objects; equality is by id text (see each kind).
class Session {
public:
    virtual ~Session() = default;

    virtual std::string id() const = 0;
    virtual std::string name() const = 0;
    virtual int durationMinutes() const = 0;
    // Consecutive grid slots the session covers.
    virtual int slotLength() const { return 1; }
    virtual std::string toString() const = 0;
    virtual bool equals(const Session& other) const = 0;
    std::size_t hashCode() const;
};

using SessionPtr = std::shared_ptr<Session>;
using SessionList = std::vector<SessionPtr>;

class MeetingSession : public Session {
public:
    MeetingSession(std::shared_ptr<Meeting> meeting, std::string key);

    const std::shared_ptr<Meeting>& meeting() const noexcept { return _meeting; }
    const std::string& key() const noexcept { return _key; }
    std::vector<std::shared_ptr<Professor>> participants() const;

    std::string id() const override { return _key; }
    std::string name() const override;
    int durationMinutes() const override;
    // The grid slots its document session covers (a two-hour duty holds its teachers for both).
    int slotLength() const override;
    std::string toString() const override;
    bool equals(const Session& other) const override;

private:
    std::shared_ptr<Meeting> _meeting;
    std::string _key;
};

class LectureSession : public Session {
public:
    explicit LectureSession(std::shared_ptr<GroupLecture> groupLecture);

    // Throws StateError when there is none (a meeting session wrapped by the CP-SAT bridge).
    const std::shared_ptr<GroupLecture>& groupLecture() const;
    const std::shared_ptr<GroupLecture>& groupLectureOrNull() const noexcept { return _groupLecture; }

    std::string id() const override;
    std::string name() const override;
    int durationMinutes() const override { return 60; }
    std::string toString() const override;
    bool equals(const Session& other) const override;

    virtual std::vector<std::shared_ptr<StudentGroup>> studentGroups() const;
    virtual std::shared_ptr<Professor> professor() const;
    virtual bool isFixed() const;
    std::optional<std::string> roomType() const;
    std::shared_ptr<RoomInstance> preferredRoom() const;
    std::shared_ptr<Wisher> wisher() const;

    static const char* const missingGroupLectureMessage;

private:
    std::shared_ptr<GroupLecture> _groupLecture;
};

// One document session of a group lecture (or, for the CP-SAT bridge, of a meeting, then without a
// group lecture). Reads the document session afresh on every call except preferredSlot, which is
// fixed at construction, and the rooms-in-play flag, fixed at first use.
class V1SessionAdapter : public LectureSession {
public:
    V1SessionAdapter(std::shared_ptr<GroupLecture> groupLecture, std::shared_ptr<morvalen::Session> v1Session);

    const std::shared_ptr<morvalen::Session>& v1Session() const noexcept { return _v1Session; }
    const std::optional<TimeSlot>& preferredSlot() const noexcept { return _preferredSlot; }

    std::string id() const override;
    int durationMinutes() const override;
    int slotLength() const override;
    std::string toString() const override;

    std::vector<std::shared_ptr<StudentGroup>> studentGroups() const override;
    std::shared_ptr<Professor> professor() const override;
    bool isFixed() const override;
    std::shared_ptr<RoomInstance> assignedRoom() const;
    // What assignedRoom answers for an adapter of the session and lecture, read afresh: one look
    // at a session need not build an adapter for it.
    static std::shared_ptr<RoomInstance> assignedRoomOf(const GroupLecture* groupLecture, morvalen::Session& v1Session);
    // Every room the session books (booked_rooms: its own and its lecture's listed rooms), none
    // when the school does not use rooms.
    std::vector<std::int64_t> bookedRoomIds() const;
    // The meeting whose session this is (an adapter without a group lecture), or nothing.
    std::shared_ptr<Meeting> meeting() const;

    // The one-slot time slot of the session's current position, or nothing when unplaced or off the grid.
    static std::optional<TimeSlot> _computePreferredSlot(const morvalen::Session& session);

private:
    bool _roomsAreInPlay() const;
    static bool _roomsAreInPlayFor(const GroupLecture* groupLecture, morvalen::Session& v1Session);
    // The session's own non-placeholder room, else its resources' first; with rooms in play.
    static std::shared_ptr<RoomInstance> _roomOf(morvalen::Session& v1Session);

    std::shared_ptr<morvalen::Session> _v1Session;
    std::optional<TimeSlot> _preferredSlot;
    mutable std::optional<bool> _roomsInPlay;
};

// The session as a lecture's lesson, or nullptr for any other kind.
inline const LectureSession* asLecture(const Session& session) {
    return dynamic_cast<const LectureSession*>(&session);
}

// The session as the adapter of a document session, or nullptr for any other kind.
inline const V1SessionAdapter* asAdapter(const Session& session) {
    return dynamic_cast<const V1SessionAdapter*>(&session);
}

}  // namespace morvalen::solver
