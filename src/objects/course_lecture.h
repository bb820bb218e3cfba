#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/wishable.h"
#include "objects/diversification.h"
#include "objects/lecture.h"
#include "objects/mv_color.h"
#include "objects/sessions/session_distributor.h"

namespace morvalen {

class JsonTextWriter;

// One subject of a course: its weekly slots and their cut into sessions, allowed rooms, relations,
// wishes and colour. Every group of the course that takes it holds a group lecture for it.
// Entity kind "CourseLecture" for every form.
class CourseLecture : public Lecture, public Wishable {
public:
    explicit CourseLecture(std::string name = "");
    ~CourseLecture() override;

    std::string className() const override { return "CourseLecture"; }
    std::string entityKind() const override { return "CourseLecture"; }

    // ---- Plain data ----

    std::optional<std::string> timeCollectionID;
    std::vector<std::string> relationIDs;
    DiverRole diverRole = DiverRole::common;
    // None while the role is common.
    std::optional<std::int64_t> diverTopicId;
    std::string lectureType = "theory";
    bool optional = false;
    bool active = true;

    // ---- Links ----

    std::shared_ptr<Course> getCourse() const noexcept { return _course.lock(); }
    // Stores the course; binds the course's time collection and the wisher to it; notifies.
    void setCourse(const std::shared_ptr<Course>& course);
    // The course's school; none without a course.
    std::shared_ptr<School> getSchool() const override;
    // The course's time collection, else the one named by timeCollectionID.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    // timeCollectionID becomes the collection's id text, or none.
    void setTimeCollection(std::shared_ptr<TimeCollection> collection) override;

    // ---- Display ----

    // The course's name (or "?"), ": " and the lecture's name.
    std::string getDescription() const override;
    std::string getColor() const override { return _color.hex(); }
    const MVColor& color() const noexcept { return _color; }
    // Stores, notifies, and makes every group lecture and its sessions notify.
    void setColor(const MVColor& color);
    // Stores the name as given: not trimmed, no notification (a change of display language).
    void renameDirectly(std::string name) { _name = std::move(name); }
    // The base setter, then every group lecture takes the name.
    void setName(std::string_view name) override;
    // The base setter, then every group lecture whose alias differs takes it.
    void setAlias(std::optional<std::string> alias);
    // False for the Lunch and Break pseudo-lectures (negative ids).
    bool isLective() const { return id >= 0; }
    bool isDiverMain() const { return diverRole == DiverRole::main; }
    bool isDiverSubstitute() const { return diverRole == DiverRole::substitute; }
    const std::optional<std::string>& seminar() const noexcept { return _seminar; }
    void setSeminar(std::optional<std::string> seminar) { _seminar = std::move(seminar); }

    // ---- Wisher ----

    std::shared_ptr<Wisher> getWisher() const override { return _wisher; }
    void setWisher(std::shared_ptr<Wisher> wisher);

    // ---- Rooms ----

    const std::vector<std::string>& roomIDs() const noexcept { return _roomIDs; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const;
    std::vector<std::shared_ptr<RoomInstance>> getRooms() const { return rooms(); }
    std::vector<std::shared_ptr<RoomInstance>> getAssignedRooms() const { return rooms(); }
    std::vector<RoomAssignment> getEnhancedRoomAssignments() override;
    bool addRoomID(const std::string& roomId);
    bool removeRoomID(const std::string& roomId);
    // Only when the lecture allows no room yet.
    void assignRoom(const std::shared_ptr<RoomInstance>& room) override;
    void removeRoom(const std::shared_ptr<RoomInstance>& room) override;

    // ---- Relations ----

    std::vector<std::shared_ptr<LectureRelation>> getRelations() const;
    void addRelation(const LectureRelation& relation);
    void deleteRelation(const LectureRelation& relation);

    // ---- Group lectures ----

    std::vector<std::string> groupLectureIDs() const { return _groupLectureIDs; }
    // The group lectures made from this lecture, resolved and repaired.
    std::vector<std::shared_ptr<GroupLecture>> groupLectures();
    bool addGroupLectureID(const std::string& groupLectureId);
    bool removeGroupLectureID(const std::string& groupLectureId);
    void clearGroupLectureIDs() { _groupLectureIDs.clear(); }
    // Makes the group's group lecture of this lecture (id 0, registered as "0", added to the group).
    virtual std::shared_ptr<GroupLecture> getNewGroupLecture(const std::shared_ptr<StudentGroup>& group);

    // A course lecture's sessions belong to its group lectures.
    std::vector<std::shared_ptr<Session>> getSessions() override { return {}; }
    std::vector<std::shared_ptr<StandBy>> getStandBys() const { return {}; }

    // ---- Sessions a week and distribution ----

    std::int64_t sessionsPerWeek() const noexcept { return _sessionsPerWeek; }
    std::int64_t getSessionsPerWeek() const noexcept { return _sessionsPerWeek; }
    // Throws ArgumentError for a negative count or one above the collection's slots.
    void setSessionsPerWeek(std::int64_t count);
    const std::vector<std::int64_t>& getDistribution() const { return _distributor.distribution; }
    const SessionDistributor& sessionDistributor() const noexcept { return _distributor; }
    void updateDistribution(std::vector<std::int64_t> distribution);
    void setSessionDistributor(const SessionDistributor& distributor);
    // Throws ValidationException when the distribution is empty or does not sum to the slots a week.
    void validateDistribution() const;
    void synchronizeDistributionToGroups(const std::vector<std::int64_t>& previous);

    // ---- Life cycle ----

    // Empties the group-lecture, room and relation ids, then the base release; no notification.
    void releaseResources() override;
    // The course-lecture key set; the forms add their "type".
    virtual nlohmann::ordered_json toJson() const;
    // Writes the text of toJson(); forms whose keys are the base set plus "type" write it
    // without building a tree, the others through their tree.
    virtual void writeJson(JsonTextWriter& out) const;
    // Reads every key but "name" (which the form's reader gave the constructor).
    void restoreBaseFieldsFromJson(const nlohmann::ordered_json& map);

protected:
    // The base key set followed by "type", as the simple and sub forms store themselves.
    void _writeJsonWithType(JsonTextWriter& out, std::string_view type) const;
    // A non-empty distribution summing to the slots a week stays; any other becomes ones.
    void _updateDistributionIfNeeded();
    // The reader's protected steps: a distribution or colour that cannot be used is repaired with
    // a log line instead of failing the read.
    void _restoreDistributionFromJson(const nlohmann::ordered_json& map);
    void _restoreColorFromJson(const nlohmann::ordered_json& map);

    std::weak_ptr<Course> _course;
    SessionDistributor _distributor;
    std::shared_ptr<Wisher> _wisher;
    std::int64_t _sessionsPerWeek = 1;
    std::optional<std::string> _seminar;
    std::vector<std::string> _groupLectureIDs;
    std::vector<std::string> _roomIDs;
    MVColor _color;
};

}  // namespace morvalen
