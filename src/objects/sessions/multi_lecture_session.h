#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/sessions/multi_session.h"

namespace morvalen {

// The level at which a branch's rooms were chosen.
enum class RoomPriority { session, lecture, course, global };

// The stored code of a priority.
std::int64_t codeOf(RoomPriority priority);
// The first priority with that code; session for any other integer.
RoomPriority roomPriorityFromInt(std::int64_t code);
// "RoomPriority." followed by the value's name.
std::string toString(RoomPriority priority);

// The session of a group multi-lecture: per branch (sub-lecture id text) the rooms and the teacher
// chosen for it and the level of the room choice. Its resources are the union over the branches.
class MultiLectureSession : public MultiSession {
public:
    // Insertion-ordered maps keyed by the branch's id text, so a document keeps its key order.
    using RoomMappings = std::vector<std::pair<std::string, std::vector<std::string>>>;
    using ProfessorMappings = std::vector<std::pair<std::string, std::string>>;
    using Priorities = std::vector<std::pair<std::string, RoomPriority>>;

    MultiLectureSession() = default;

    std::string className() const override { return "MultiLectureSession"; }

    RoomMappings subLectureRoomMappings;
    ProfessorMappings subLectureProfessorMappings;
    Priorities roomPriorities;
    // Stored and read back; no behaviour attached.
    bool allowRoomSharing = false;
    bool requireSameBuilding = false;
    std::optional<std::string> dataEnvironmentRef;

    // Records a lecture (or none) as the own lecture, then the base step.
    void setParentLecture(const std::shared_ptr<MVObject>& parent) override;
    // Multi-lecture sessions are bound through setParentLecture.
    void setLecture(const std::shared_ptr<MVObject>& lecture) override;
    // The own lecture, else the parent.
    std::shared_ptr<MVObject> getLecture() const override;

    // The own length, which replaces the base length for `length` and the interval.
    std::int64_t length() const override { return _ownLength; }
    // For n > 0: own length n, then setDuration(n × 60), then a notification.
    void setLength(std::int64_t slots) override;
    // For minutes > 0: own length minutes / 60 rounded, at least 1, then a notification.
    void setDuration(std::int64_t minutes);
    void setOwnLength(std::int64_t slots) { _ownLength = slots; }

    std::vector<std::shared_ptr<GroupSubLecture>> getSubLectures() const;
    std::vector<std::shared_ptr<RoomInstance>> getAllRooms();
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override { return getAllRooms(); }
    std::vector<std::shared_ptr<RoomInstance>> getRooms(const std::shared_ptr<GroupSubLecture>& subLecture);
    std::shared_ptr<GroupSubLecture> getSubLecture(const std::shared_ptr<RoomInstance>& room);
    std::shared_ptr<GroupSubLecture> getSubLectureForProfessor(const std::shared_ptr<Professor>& professor);
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const;
    void assignRoomToSubLecture(const MVObject& subLecture, const MVObject& room);
    void deleteRoomForSubLecture(const MVObject& room, const MVObject& subLecture);
    RoomPriority getRoomPriority(const MVObject& subLecture) const;

    void releaseResources() override;
    std::shared_ptr<SessionResources> generateResources(int depth = 0,
                                                        std::set<std::string>* visited = nullptr) override;
    nlohmann::ordered_json toJson() const override;
    void fromJson(const nlohmann::ordered_json& map) override;

private:
    // The lecture's school; none without a lecture or when it cannot be reached.
    std::shared_ptr<School> _school() const;
    // The room ids mapped to the branch, or none when it has no entry.
    const std::vector<std::string>* _mappedRooms(const std::string& subLectureId) const;

    std::int64_t _ownLength = 1;
};

}  // namespace morvalen
