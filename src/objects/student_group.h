#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/diversification.h"
#include "objects/model_fwd.h"
#include "objects/panel_schedulable.h"
#include "objects/roomable.h"
#include "objects/session_owner.h"
#include "statistics/summarizable_mixin.h"
#include "time/mv_interval.h"

namespace morvalen {

class JsonTextWriter;

// One class of students of a course: the unit a timetable is built for. The course owns its groups;
// a group owns one group lecture per course lecture it takes, and through them its sessions.
class StudentGroup : public SummarizableMixin,
                     public Roomable,
                     public SessionOwner,
                     public PanelSchedulable,
                     public Wishable {
public:
    explicit StudentGroup(std::string name = "");
    ~StudentGroup() override;

    std::string className() const override { return "StudentGroup"; }

    // ---- Plain data ----

    GroupKind kind = GroupKind::normal;
    std::vector<std::int64_t> feederGroupIds;
    bool complete = true;
    bool autoFillWeekGaps = false;
    // "#RRGGBB".
    std::string colorText = "#00FF00";
    std::optional<std::string> timeCollectionID;

    bool isDiversification() const { return kind == GroupKind::diversification; }
    const std::string& color() const noexcept { return colorText; }
    const std::string& getColor() const noexcept { return colorText; }
    const std::optional<std::string>& getTimeCollectionID() const noexcept { return timeCollectionID; }
    std::shared_ptr<Wisher> getWisher() const override { return _wisher; }
    std::vector<std::shared_ptr<StandBy>> getStandBys() const { return {}; }

    // ---- Links ----

    std::shared_ptr<Course> getCourse() const noexcept { return _course.lock(); }
    // Links the group to its course and gives it the group lectures of the course's negative-id lectures.
    void setCourse(const std::shared_ptr<Course>& course);
    // The own school reference, else the course's school.
    std::shared_ptr<School> getSchool() const;
    std::shared_ptr<School> documentSchool() const override { return getSchool(); }
    // Stores the reference only.
    void setSchool(const std::shared_ptr<School>& school) { _school = school; }
    MVObject* getParentMVObject() const override;
    // The course's time collection.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections() const;
    // The course's name (or "No Course"), ": " and the group's name.
    std::string getDescription() const override;
    // The base flag, then every group lecture.
    void setLoading(bool loading);

    // ---- Lectures ----

    std::vector<std::shared_ptr<GroupLecture>> getLectures() const { return _groupLectures; }
    std::vector<std::shared_ptr<GroupLecture>> lectures() const { return _groupLectures; }
    // The list itself, for walks that change none of it.
    const std::vector<std::shared_ptr<GroupLecture>>& heldLectures() const noexcept { return _groupLectures; }
    std::shared_ptr<GroupLecture> getLecture(std::int64_t lectureId) const;
    bool addLecture(const std::shared_ptr<GroupLecture>& groupLecture);
    void deleteLecture(const std::shared_ptr<GroupLecture>& groupLecture);
    void deleteLectureFromCourseLecture(const CourseLecture& courseLecture);

    // ---- Teachers and tutor ----

    std::vector<std::string> professorIDs() const { return _professorIDs; }
    std::vector<std::shared_ptr<Professor>> getProfessors() const;
    std::shared_ptr<Professor> getProfessor() const;
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const;
    bool addProfessor(const std::shared_ptr<Professor>& professor);
    void deleteProfessor(const std::shared_ptr<Professor>& professor);
    const std::optional<std::string>& tutorProfessorID() const noexcept { return _tutorProfessorID; }
    std::shared_ptr<Professor> getTutor() const;
    void setTutor(const std::shared_ptr<Professor>& professor);

    // ---- Rooms ----

    std::vector<std::string> roomIDs() const { return _roomIDs; }
    std::vector<std::shared_ptr<RoomInstance>> getRooms() const;
    std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms() const { return getRooms(); }
    // False when the group has a room already or for the any-room sentinel.
    bool setRoom(const std::shared_ptr<RoomInstance>& room);
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;
    void deleteRoom(const std::shared_ptr<RoomInstance>& room);
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    bool isRoomDynamic() const { return false; }

    // ---- Sessions, counts and usage ----

    std::vector<std::shared_ptr<Session>> getSessions() override;
    void invalidateSessionCache() { _sessionCache.reset(); }
    // Drops the cached list and notifies the group's listeners; the document does not count it as an edit.
    void refreshSessions();
    std::int64_t getNumSessions();
    static std::int64_t _computeTotalSlots(const TimeCollection* collection);
    std::vector<std::shared_ptr<Session>> getUsage(const MVInterval& interval);
    void free();
    void timeChanged();

    // ---- Statistics ----

    std::vector<std::string> getSummaryHeaders() const override { return studentGroupHeaders(); }
    std::vector<SummaryRow> getSummaryContent() override;

    // ---- Life cycle ----

    void releaseResources() override;
    nlohmann::ordered_json toJson() const;
    // Writes the text of toJson() without building its tree.
    void writeJson(JsonTextWriter& out) const;
    static std::shared_ptr<StudentGroup> fromJson(const nlohmann::ordered_json& map);

private:
    // The group lectures of the course's negative-id lectures that the group still lacks.
    void _addMissingPseudoLectures(const Course& course);

    std::weak_ptr<Course> _course;
    std::weak_ptr<School> _school;
    std::vector<std::shared_ptr<GroupLecture>> _groupLectures;
    std::vector<std::string> _professorIDs;
    std::vector<std::string> _roomIDs;
    std::optional<std::string> _tutorProfessorID;
    std::shared_ptr<Wisher> _wisher;
    std::optional<std::vector<std::shared_ptr<Session>>> _sessionCache;
};

}  // namespace morvalen
