#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/group_lecture.h"

namespace morvalen {

// A group's instance of a course multi-lecture: one branch (GroupSubLecture) per course
// sub-lecture, sharing this lecture's sessions. Branches are kept sorted by name.
class GroupMultiLecture : public GroupLecture {
public:
    explicit GroupMultiLecture(std::string name = "") : GroupLecture(std::move(name)) {}

    std::string className() const override { return "GroupMultiLecture"; }

    std::vector<std::shared_ptr<GroupSubLecture>> subLectures() const { return _subLectures; }
    // Links to the course multi-lecture and makes one branch per course sub-lecture.
    void setCourseLecture(const std::shared_ptr<CourseMultiLecture>& courseMulti);
    bool addSubLecture(const std::shared_ptr<GroupSubLecture>& subLecture);
    void updateSubLecture(const std::shared_ptr<CourseSubLecture>& courseSub);
    void deleteSubLecture(const std::shared_ptr<CourseSubLecture>& courseSub);
    // Appends a branch read from a document, without events or sorting.
    void appendLoadedSubLecture(const std::shared_ptr<GroupSubLecture>& subLecture);
    void setLoading(bool loading) override;
    // Stores doOptional only.
    void setDoOptional(bool value) override;
    // True when at least one branch is performed.
    bool isDoOptional() const override;

    // The branch whose teachers include the teacher.
    std::shared_ptr<GroupSubLecture> getSubLecture(const std::shared_ptr<Professor>& professor) const;
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const override;
    std::shared_ptr<GroupSubLecture> getSubLectureByRoom(const std::shared_ptr<RoomInstance>& room);
    bool hasRoom(const std::shared_ptr<RoomInstance>& room) const override;
    std::vector<std::shared_ptr<RoomInstance>> rooms() const override;
    std::vector<std::shared_ptr<Professor>> professors() const override;
    void professorDeleted() { notifyListeners(); }
    void freeSubLecture(const std::shared_ptr<GroupSubLecture>& branch);
    void releaseResources() override;

    nlohmann::ordered_json toJson() const override;
    static std::shared_ptr<GroupMultiLecture> fromJson(const nlohmann::ordered_json& map);

private:
    // The next group-lecture id of the school; 0 when no school is reachable.
    std::int64_t _nextBranchId() const;
    // By name, code unit by code unit; not while loading.
    void _sortSubLectures();
    // The lecture's sessions that are multi-lecture sessions, in order.
    std::vector<std::shared_ptr<MultiLectureSession>> _multiLectureSessions() const;

    std::vector<std::shared_ptr<GroupSubLecture>> _subLectures;
};

}  // namespace morvalen
