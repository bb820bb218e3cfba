#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/group_lecture.h"

namespace morvalen {

// One branch of a group multi-lecture: its own teachers, rooms and performed flag; it shares the
// parent's sessions. Its inherited id lists stay empty.
class GroupSubLecture : public GroupLecture {
public:
    explicit GroupSubLecture(std::string name = "") : GroupLecture(std::move(name)) {}

    std::string className() const override { return "GroupSubLecture"; }

    std::shared_ptr<GroupMultiLecture> getGroupMultiLecture() const noexcept { return _groupMultiLecture.lock(); }
    std::shared_ptr<GroupMultiLecture> groupMultiLecture() const { return getGroupMultiLecture(); }
    std::shared_ptr<GroupMultiLecture> getLecture() const { return getGroupMultiLecture(); }
    // Its own group's school, else its multi-lecture's.
    std::shared_ptr<School> documentSchool() const override;
    // No notification.
    void setGroupMultiLecture(const std::shared_ptr<GroupMultiLecture>& parent) { _groupMultiLecture = parent; }
    std::shared_ptr<CourseSubLecture> getCourseSubLecture();
    void setCourseSubLecture(const std::shared_ptr<CourseSubLecture>& courseSub) { _courseSubLecture = courseSub; }
    std::optional<std::string> courseSubLectureID;

    // The parent's sessions; empty without a parent.
    std::vector<std::shared_ptr<Session>> getSessions() override;
    std::int64_t getNumSessions() const;
    std::string getDescription() const override;
    bool isDoOptional() const override { return _subDoOptional; }
    void setDoOptional(bool value) override;

    // ---- Rooms of the branch ----

    const std::vector<std::string>& subRoomIDs() const noexcept { return _subRoomIDs; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const override;
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override;
    std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms() override;
    std::shared_ptr<RoomInstance> getRoom();
    bool hasRoom(const std::shared_ptr<RoomInstance>& room) const override;
    // Throws StateError when the room is taken by another branch or is the sentinel on a branch
    // with rooms; answers false when setting it failed on the way (or for no room).
    bool setRoom(const std::shared_ptr<RoomInstance>& room);
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void deleteRoom(const std::shared_ptr<RoomInstance>& room);
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    bool isRoomDynamic() const { return false; }

    // ---- Teachers of the branch ----

    const std::vector<std::string>& subProfessorIDs() const noexcept { return _subProfessorIDs; }
    std::vector<std::shared_ptr<Professor>> professors() const override;
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const override;
    bool setProfessor(const std::shared_ptr<Professor>& professor);
    void addProfessor(const std::shared_ptr<Professor>& professor) override;
    bool addProfessorID(const std::string& professorId) override;
    bool removeProfessorID(const std::string& professorId) override;
    void removeProfessor(const std::shared_ptr<Professor>& professor) override;
    // Removes the teacher, or every teacher when none is given.
    void deleteProfessor(const std::shared_ptr<Professor>& professor) override;

    void releaseResources() override;
    nlohmann::ordered_json toJson() const override;
    static std::shared_ptr<GroupSubLecture> fromJson(const nlohmann::ordered_json& map);

private:
    std::shared_ptr<School> _getGroupSubLectureSchool() const;

    std::vector<std::string> _subProfessorIDs;
    std::weak_ptr<GroupMultiLecture> _groupMultiLecture;
    bool _subDoOptional = true;
    std::vector<std::string> _subRoomIDs;
    std::weak_ptr<CourseSubLecture> _courseSubLecture;
};

}  // namespace morvalen
