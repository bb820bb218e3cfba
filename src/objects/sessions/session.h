#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/roomable.h"
#include "objects/sessions/session_status.h"
#include "time/mv_interval.h"

namespace morvalen {

// One placeable occurrence of a lecture, a meeting or a duty in the week grid: a position (day,
// first slot), a length in slots, a status, an optional room and a link to what it belongs to.
// Every kind answers the entity kind "Session", so sessions of different kinds with one id are
// equal. The school owns every session; a session holds its parent, its multi-session and its
// rooms as references only.
class Session : public MVObject, public Roomable {
public:
    Session();
    ~Session() override;

    std::string className() const override { return "Session"; }
    std::string entityKind() const override { return "Session"; }

    // ---- Position, length and status ----

    // Day index in the session's time collection and index of its first slot; -1 when unplaced.
    // Assigning them directly does not notify.
    std::int64_t day = -1;
    std::int64_t hour = -1;
    // Assigning directly does not notify.
    SessionStatus status = SessionStatus::free;

protected:
    // What every pass over a large school reads of each session sits beside its place, so that
    // a session costs the walk few cache lines.
    std::int64_t _length = 1;
    bool _resourcesDirty = true;
    std::shared_ptr<SessionResources> _cachedResources;
    std::weak_ptr<MVObject> _parentLecture;
    // The own lecture of a lecture or multi-lecture session.
    std::weak_ptr<Lecture> _ownLecture;
    std::weak_ptr<MultiSession> _multiSession;

public:
    // The session's own room id (see "Rooms" below), read by the room checks for every session.
    std::optional<std::string> roomID;

    bool isScheduled() const { return day >= 0 && hour >= 0; }
    std::int64_t getDay() const noexcept { return day; }
    std::int64_t getHour() const noexcept { return hour; }
    // Stores both and notifies; (-1, -1) takes the session off the grid.
    void setLocation(std::int64_t newDay, std::int64_t newHour);
    SessionStatus getStatus() const noexcept { return status; }
    // Stores and notifies.
    void setStatus(SessionStatus newStatus);

    // The base length in slots (`duration`). A multi-lecture session keeps a separate own length.
    std::int64_t getLength() const noexcept { return _length; }
    // The kind's length: the base length, or a multi-lecture session's own length.
    virtual std::int64_t length() const { return _length; }
    // Stores the base length without notifying (assigning `duration`).
    void setBaseLength(std::int64_t slots) { _length = slots; }
    // Stores the length (no check here) and notifies.
    virtual void setLength(std::int64_t slots);

    // ---- Time, in minutes ----

    // Start minute of the slot in the session's time collection; 0 without collection or outside it.
    std::int64_t getStartMinutes(std::int64_t onDay, std::int64_t onHour) const;
    // Minutes the session would occupy starting there; length × 60 when the grid gives nothing.
    virtual std::int64_t getDuration(std::int64_t onDay, std::int64_t onHour) const;
    // The interval at the current position; none when unplaced, without collection or off the grid.
    std::optional<MVInterval> getInterval() const;
    // The same day and minutes, without an interval object made for them: for readers of every
    // session of a school.
    struct Place {
        std::int64_t day;
        std::int64_t startMinutes;
        std::int64_t durationMinutes;
    };
    std::optional<Place> getPlace() const;

    // ---- Rooms ----

    // roomID stands above, beside the place.
    std::optional<std::string> lectureID;
    // Only ever read from a document.
    std::optional<std::string> meetingID;

    // The room object of the session (a simple lecture session keeps its own).
    virtual std::shared_ptr<RoomInstance> getAssignedRoom() const { return _assignedRoom; }
    // Stores the room; a room also sets `roomID`; none keeps `roomID`. Notifies.
    virtual void setAssignedRoom(const std::shared_ptr<RoomInstance>& room);
    // Stores the id's decimal text in `roomID` without notifying (assigning `roomId`).
    void setRoomId(std::int64_t roomId);
    // Clears `roomID` and the base room when `roomID` names the room; then notifies.
    void deleteRoom(const std::shared_ptr<RoomInstance>& room);
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms();
    virtual std::vector<std::shared_ptr<RoomInstance>> getRooms();
    virtual std::vector<std::shared_ptr<Professor>> getProfessors();
    virtual std::vector<std::shared_ptr<StudentGroup>> getGroups();

    // ---- Parent link ----

    // The lecture or meeting the session belongs to (a multi-session: the lecture it was made for).
    virtual std::shared_ptr<MVObject> getParentLecture() const { return _parentLecture.lock(); }
    // Whether the parent link is to the object `owner` watches, told without taking hold of the
    // parent: while the caller holds that object, getParentLecture() gives it.
    bool parentIs(const std::weak_ptr<MVObject>& owner) const noexcept {
        return !owner.expired() && !_parentLecture.owner_before(owner) && !owner.owner_before(_parentLecture);
    }
    // The object the session belongs to; lecture sessions refine it.
    virtual std::shared_ptr<MVObject> getLecture() const { return _parentLecture.lock(); }
    // Stores the parent; adopts its time collection when it has one; notifies.
    virtual void setParentLecture(const std::shared_ptr<MVObject>& parent);
    // Binds the session to its lecture; lecture and multi-lecture sessions refine it.
    virtual void setLecture(const std::shared_ptr<MVObject>& lecture);
    // The parent's course, or none.
    std::shared_ptr<Course> getCourse() const;
    // The school of its lecture, meeting or duty, else of its multi-session.
    std::shared_ptr<School> documentSchool() const override;

    std::shared_ptr<MultiSession> getMultiSession() const noexcept { return _multiSession.lock(); }
    void setMultiSession(const std::shared_ptr<MultiSession>& multiSession) { _multiSession = multiSession; }

    // ---- Resources and notification ----

    // The cached resources; generated again after the session marked them stale.
    std::shared_ptr<SessionResources> getResources();
    // Asks the processor to fetch what a pass over every session reads of this one, some sessions
    // ahead of reading it: a large school's sessions lie apart in memory, and a pass that waits
    // for each in turn spends most of its time waiting. prefetchResources also fetches the cached
    // resources; it reads this session, so it is asked for after prefetch(), a few sessions later.
    void prefetch() const noexcept;
    void prefetchResources() const noexcept;
    // Both, for the sessions a pass over `list` reads a few places after `at`.
    static void prefetchAhead(const std::vector<std::shared_ptr<Session>>& list, std::size_t at) noexcept;
    // depth and visited guard the aggregation over nested multi-sessions.
    virtual std::shared_ptr<SessionResources> generateResources(int depth = 0,
                                                                std::set<std::string>* visited = nullptr);
    bool resourcesDirty() const noexcept { return _resourcesDirty; }
    // Forgets the cached resources (they hold the session's rooms, groups and teachers, which may
    // hold the session): the school cuts these links when it goes.
    void dropCachedResources() noexcept { _cachedResources.reset(); }
    // Marks the cached resources stale without notifying: a teacher, room or group that left the
    // school may still be named in them.
    void markResourcesStale() noexcept { _resourcesDirty = true; }
    // Marks the cached resources stale, then notifies the listeners. Every notifying operation of a
    // session goes through it.
    void notifyListeners() override;

    // ---- Stored form ----

    // The base keys, then "day", "hour", "length", "status", "roomID", "lectureID"; no "type".
    virtual nlohmann::ordered_json toJson() const;
    // Fills this session from its stored map.
    virtual void fromJson(const nlohmann::ordered_json& map);
    // A new session of the kind the map names (by "type", then by its keys).
    static std::shared_ptr<Session> createFromJson(const nlohmann::ordered_json& map);

protected:
    std::shared_ptr<RoomInstance> _assignedRoom;
};

}  // namespace morvalen
