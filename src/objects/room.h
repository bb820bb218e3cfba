#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/comment.h"
#include "objects/live_session_ids.h"
#include "objects/model_fwd.h"
#include "objects/mv_color.h"
#include "objects/mv_object.h"
#include "objects/panel_schedulable.h"
#include "objects/session_owner.h"
#include "time/mv_interval.h"

namespace morvalen {

class SchoolLookups;

// A place where sessions are held. Abstract base holding the data and behaviour; every room that
// exists is a RoomInstance. Lectures, groups, meetings and sessions name rooms by id text.
class Room : public MVObject, public SessionOwner {
public:
    // The any-room sentinel's id; a stored -1 (its former value) is read as this.
    static constexpr std::int64_t anyId = -10;

    ~Room() override;

    std::string className() const override { return "Room"; }

    // ---- Plain data ----

    std::int64_t numStudents = 0;
    std::string roomType = "classroom";
    bool active = true;
    std::string description;
    std::vector<Comment> comments;

    // A new "Any Room" with id -10 on every call; it belongs to no school.
    static std::shared_ptr<RoomInstance> any();
    // The sentinel's name: "Any Room" until the localized texts give the user's language. A
    // sentinel answers the current one, so one a session holds follows a language switch too.
    static void setAnyName(std::string name);
    static std::string anyName();
    std::string getName() const override { return _madeAsAny ? anyName() : MVObject::getName(); }
    // A negative id.
    bool isSentinel() const { return id < 0; }
    std::string getDescription() const override { return description; }
    virtual MVColor getColor() const = 0;
    std::vector<std::shared_ptr<StandBy>> getStandBys() const { return {}; }

    // ---- School, time and wishes ----

    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    // Stores the school, notifies, shapes the wisher to the main collection, notifies again.
    void setSchool(const std::shared_ptr<School>& school);
    // The school's main collection; throws StateError without a school or collection.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    std::shared_ptr<Wisher> getWisher() const noexcept { return _wisher; }
    void setWisher(std::shared_ptr<Wisher> wisher);
    // Reshapes the wisher when its grid no longer matches the time collection.
    void resetController();

    // ---- Users, meetings and recorded sessions ----

    std::vector<std::string> sessionIDs() const { return _sessionIDs; }
    std::vector<std::string> meetingIDs() const { return _meetingIDs; }
    std::vector<std::string> userIDs() const { return _userIDs; }
    void use(const MVObject& groupLecture);
    void liberate(const MVObject& object);
    std::vector<std::shared_ptr<MVObject>> getUsers() const;
    bool addMeeting(const Meeting& meeting);
    void deleteMeeting(Meeting& meeting);
    std::vector<std::shared_ptr<Meeting>> getMeetings() const;
    // Records a session given this room of its own; a no-op on the any-room placeholder.
    void addSession(const MVObject& session);
    void deleteSession(const MVObject& session);
    std::int64_t retainSessionIDs(const LiveSessionIds& keep);
    void free() noexcept;

    // ---- Usage (derived, cached) ----

    std::vector<std::shared_ptr<Session>> getSessions() override;
    // The list getSessions copies, read in place: valid until the room's cache is cleared.
    const std::vector<std::shared_ptr<Session>>& sessionsInPlace();
    std::vector<std::shared_ptr<MVObject>> getLectures();
    std::vector<std::shared_ptr<MVObject>> getAssignments();
    std::int64_t getNumAssignments();
    std::int64_t getNumSessionSlots();
    std::vector<std::shared_ptr<Session>> getUsageForInterval(const MVInterval& interval, std::int64_t weekPattern);
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections();
    void releaseResources() override;

    // ---- Stored form ----

    // The fifteen keys of a room; no wisher.
    nlohmann::ordered_json toJson() const;
    // A RoomInstance; a stored id -1 becomes -10 with two warnings.
    static std::shared_ptr<RoomInstance> fromJson(const nlohmann::ordered_json& map);
    static std::int64_t migrateAnyValue(std::int64_t storedId);

protected:
    explicit Room(std::string name);
    void _clearCache() noexcept;

public:
    // Forgets the cached session and assignment lists (they hold sessions that hold this room).
    void invalidateSessionCache() noexcept { _clearCache(); }

protected:
    std::shared_ptr<RoomInstance> _selfInstance();
    // A merged session is in the room when one of its children is; any other session when one of
    // its assigned rooms is this room.
    bool _sessionUsesThisRoom(Session& session, int depth = 0);
    // The same with the school's open look-ups (or none) already found.
    bool _sessionUsesThisRoom(Session& session, SchoolLookups* lookups, int depth);
    // The lecture's own rooms (a multi-lecture's through its branches) name this room.
    bool _lectureHoldsThisRoom(GroupLecture& lecture);
    // Its own rooms, else, when it has none, its course lecture's or its group's.
    bool _lectureUsesThisRoom(GroupLecture& lecture);
    // The last step of the release, on the sessions the room held.
    virtual void _releaseFromSessions(const std::vector<std::shared_ptr<Session>>& held);

    std::weak_ptr<School> _school;
    std::vector<std::string> _sessionIDs;
    std::vector<std::string> _meetingIDs;
    std::vector<std::string> _userIDs;
    // How often each id is in _userIDs: a room that thousands of lectures use is not searched for each.
    std::unordered_map<std::string, std::size_t> _userCounts;
    void _setUserIds(std::vector<std::string> ids);
    std::optional<std::vector<std::shared_ptr<Session>>> _sessionCache;
    std::optional<std::vector<std::shared_ptr<MVObject>>> _assignmentCache;
    std::shared_ptr<Wisher> _wisher;
    bool _madeAsAny = false;
};

// The one concrete room class; the any-room sentinel is one too. Its value equality and hash
// (id, name, students, group and category) change with those fields, so no container is keyed
// by them.
class RoomInstance : public Room, public PanelSchedulable, public Wishable {
public:
    explicit RoomInstance(std::string name = "") : Room(std::move(name)) {}

    std::shared_ptr<Wisher> getWisher() const override { return Room::getWisher(); }

    std::string className() const override { return "RoomInstance"; }

    // Records only: getGroup and getCategory answer none.
    std::optional<std::string> groupID;
    std::optional<std::string> categoryID;

    // Opaque white.
    MVColor getColor() const override;
    std::shared_ptr<RoomCategory> getCategory() const { return nullptr; }
    std::shared_ptr<StudentGroup> getGroup() const { return nullptr; }
    // groupID becomes the group's id text; notifies.
    void setGroup(const MVObject& group);
    // categoryID becomes the category's id text or none; a category also lists the room; notifies.
    void setCategory(const std::shared_ptr<RoomCategory>& category);

    // Same id, name, students, group and category.
    friend bool operator==(const RoomInstance& a, const RoomInstance& b);
    std::size_t hashCode() const;
    // "RoomInstance(id: 3, name: Lab, students: 20)"
    std::string toString() const override;

    // Minutes: lecture sessions of lectures with an id of 0 or more always, those of Lunch, Break
    // or no lecture only when placed (fixed, autolocated, locked); every other session always.
    std::int64_t getNumSessions();
    std::int64_t getNumSessionsInternal() { return getNumSessions(); }

protected:
    // A simple lecture session loses the room again; a multi-lecture session drops it from the
    // branch that holds it.
    void _releaseFromSessions(const std::vector<std::shared_ptr<Session>>& held) override;
};

}  // namespace morvalen
