#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// What a session occupies: teachers, student groups, rooms and a week code (0 every week,
// 1 even weeks, 2 odd weeks). Lists hold each object once (by identity), in order of addition.
// Not a school object of its own: every placed session keeps one, and a pass over a large school
// reads them all, so they hold only what they answer.
class Resources {
public:
    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    virtual ~Resources() = default;

    virtual std::string className() const { return "Resources"; }

    std::int64_t week = 0;

    std::vector<std::shared_ptr<Professor>>& getProfessors() { return _professors; }
    std::vector<std::shared_ptr<StudentGroup>>& getGroups() { return _groups; }
    std::vector<std::shared_ptr<RoomInstance>>& getRooms() { return _rooms; }
    std::vector<std::shared_ptr<Professor>> professors() const { return _professors; }
    std::vector<std::shared_ptr<StudentGroup>> groups() const { return _groups; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const { return _rooms; }

    // Ignore none; append when not yet present.
    void addProfessor(const std::shared_ptr<Professor>& professor);
    void addGroup(const std::shared_ptr<StudentGroup>& group);
    void addRoom(const std::shared_ptr<RoomInstance>& room);
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const;
    bool hasRoom(const std::shared_ptr<RoomInstance>& room) const;
    // Remove every occurrence.
    void deleteProfessor(const std::shared_ptr<Professor>& professor);
    void deleteRoom(const std::shared_ptr<RoomInstance>& room);

private:
    std::vector<std::shared_ptr<Professor>> _professors;
    std::vector<std::shared_ptr<StudentGroup>> _groups;
    std::vector<std::shared_ptr<RoomInstance>> _rooms;
};

// The resources of one session, with the lecture or meeting it stands for.
class SessionResources : public Resources {
public:
    SessionResources() = default;

    std::string className() const override { return "SessionResources"; }

    std::shared_ptr<MVObject> getLecture() const noexcept { return _lecture; }
    void setLecture(std::shared_ptr<MVObject> lecture) { _lecture = std::move(lecture); }
    std::shared_ptr<Meeting> getMeeting() const noexcept { return _meeting; }
    void setMeeting(std::shared_ptr<Meeting> meeting) { _meeting = std::move(meeting); }

private:
    std::shared_ptr<MVObject> _lecture;
    std::shared_ptr<Meeting> _meeting;
};

}  // namespace morvalen
