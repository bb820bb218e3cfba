#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/comment.h"
#include "objects/diversification.h"
#include "objects/model_fwd.h"
#include "objects/session_owner.h"
#include "statistics/summarizable_mixin.h"
#include "time/time_listener.h"

namespace morvalen {

class JsonTextWriter;

// A cohort of the school (a year or class level): it owns its student groups, its course lectures
// (the Lunch and Break pseudo-lectures among them), its diversification topics and comments.
class Course : public SummarizableMixin, public SessionOwner, public TimeListener {
public:
    // The answer of addGroup: false, the existing group of that name, or true.
    using AddGroupResult = std::variant<bool, std::shared_ptr<StudentGroup>>;

    explicit Course(std::string name = "");
    ~Course() override;

    std::string className() const override { return "Course"; }

    // ---- Plain data ----

    std::optional<std::string> cycle;
    // Kept and saved.
    std::int64_t tutorTime = 0;
    std::string colorText = "#0000FF";
    std::vector<Comment> comments;
    // The school's id text, set by setSchool; saved and read back.
    std::optional<std::string> schoolID;
    bool schoolTime = true;
    std::optional<std::string> timeCollectionID;
    std::string descriptionText;
    std::string courseCode;
    bool active = true;

    const std::string& getColor() const noexcept { return colorText; }
    void setColor(std::string color);
    // Stores the cycle; outside loading a change event on the course follows.
    void setCycle(std::optional<std::string> cycleName);
    const std::string& department() const noexcept { return _department; }
    std::string getDescription() const override { return getName(); }

    // ---- Children ----

    std::vector<std::shared_ptr<CourseLecture>> courseLectures() const { return _courseLectures; }
    const std::vector<std::shared_ptr<CourseLecture>>& heldCourseLectures() const noexcept { return _courseLectures; }
    std::vector<std::shared_ptr<StudentGroup>> studentGroups() const { return _studentGroups; }
    // The list itself, for walks that change none of it.
    const std::vector<std::shared_ptr<StudentGroup>>& heldStudentGroups() const noexcept { return _studentGroups; }
    std::vector<DiversificationTopic> diversificationTopics() const { return _diversificationTopics; }
    std::vector<std::shared_ptr<StudentGroup>> diversificationGroups() const;
    std::vector<std::shared_ptr<StudentGroup>> normalGroups() const;
    std::shared_ptr<CourseLecture> getLecture(std::int64_t lectureId) const;
    bool hasLecture(std::int64_t lectureId) const { return getLecture(lectureId) != nullptr; }

    // ---- School and time ----

    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    MVObject* getParentMVObject() const override;
    void setSchool(const std::shared_ptr<School>& school);
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    void setTimeCollection(std::shared_ptr<TimeCollection> collection) override;
    void setLoading(bool loading);
    void processMVObjectEvent(const MVObjectEvent& event) override;
    void timeChanged() override;
    void setLocalizedBreakLunchNames(const std::string& breakName, const std::string& lunchName);

    // The sessions of every group, once each.
    std::vector<std::shared_ptr<Session>> getSessions() override;

    // ---- Structure ----

    AddGroupResult addGroup(const std::shared_ptr<StudentGroup>& group);
    bool addLecture(const std::shared_ptr<CourseLecture>& lecture);
    void deleteLecture(const std::shared_ptr<CourseLecture>& lecture);
    void deleteGroup(const std::shared_ptr<StudentGroup>& group);
    bool removeStudentGroup(const std::shared_ptr<StudentGroup>& group);

    // ---- Diversification ----

    DiversificationTopic addDiversificationTopic(std::string name);
    bool renameDiversificationTopic(std::int64_t topicId, std::string name);
    bool deleteDiversificationTopic(std::int64_t topicId);
    std::vector<std::shared_ptr<CourseLecture>> lecturesOfTopic(std::int64_t topicId,
                                                                std::optional<DiverRole> role = std::nullopt) const;
    bool setLectureDiverRole(const std::shared_ptr<CourseLecture>& lecture, DiverRole role,
                             std::optional<std::int64_t> topicId = std::nullopt);
    static bool lectureBelongsInGroup(const CourseLecture& lecture, const StudentGroup& group);

    // ---- Counts and statistics ----

    std::int64_t getNumLectures() const;
    std::int64_t getNumSessions() const;
    std::int64_t getNumNonLectiveSessions() const;
    std::int64_t getMinutesAssigned() const;
    std::int64_t getNumNonLectiveMinutesAssigned() const;
    std::vector<std::string> getSummaryHeaders() const override { return courseHeaders(); }
    std::vector<SummaryRow> getSummaryContent() override;
    std::optional<SummaryData> getSummaryData() override;

    // ---- Life cycle ----

    void releaseResources() override;
    nlohmann::ordered_json toJson() const;
    // Writes the text of toJson() without building its tree.
    void writeJson(JsonTextWriter& out) const;
    static std::shared_ptr<Course> fromJson(const nlohmann::ordered_json& map);
    void restoreChildReferences(const nlohmann::ordered_json& map);

private:
    // Chooses the reader by "type": "multi" the multi form, anything else the simple form.
    static std::shared_ptr<CourseLecture> _deserializeCourseLecture(const nlohmann::ordered_json& map);
    // Drops every feeder id that does not name a normal group of this course.
    void _repairFeederGroupIds();
    // Steps of restoreChildReferences.
    void _restoreLegacyLectureTeachers(const nlohmann::ordered_json& map);
    void _restoreSubLectureLinks();
    void _createLunchBreak();
    std::shared_ptr<CourseSimpleLecture> _createLunchLecture(const TimeCollection& collection);
    std::shared_ptr<CourseSimpleLecture> _createBreakLecture(const TimeCollection& collection);
    static std::int64_t _countSlotsOfType(const TimeCollection& collection, std::int64_t type);
    void _updateLunchBreakSessions();
    void _sortLectures();
    void _sortGroups();
    void _migrateLectureGroupSide(const std::shared_ptr<CourseLecture>& lecture);
    // The first element whose trimmed, lower-cased name equals the given one's; none otherwise.
    template <typename T>
    static std::shared_ptr<T> _checkDuplicateName(std::string_view name, const std::vector<std::shared_ptr<T>>& list);
    // The group's group lecture of the lecture with its id and its week of sessions; nothing when the
    // group has one already. Throws when a step fails.
    void _makeGroupLecture(const std::shared_ptr<CourseLecture>& lecture, const std::shared_ptr<StudentGroup>& group,
                           School& school);

    std::vector<std::shared_ptr<CourseLecture>> _courseLectures;
    std::vector<std::shared_ptr<StudentGroup>> _studentGroups;
    std::vector<DiversificationTopic> _diversificationTopics;
    std::weak_ptr<School> _school;
    std::string _department;
};

}  // namespace morvalen
