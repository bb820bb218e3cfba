#pragma once

// An open document for the teacher, tutor and room panels' tests: a school read through the
// school's reader from a small JSON body (so every link is made as a document makes it), on the
// standard week, with its data environment on a manual executor.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

struct TeachingDocument {
    ManualExecutor executor;
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;

    // The body gets the standard time collection, and each course points at it.
    explicit TeachingDocument(Json body) {
        body["generateBreakSessions"] = false;
        body["generateLunchSessions"] = false;
        body["timeCollections"] = School::create()->toJson()["timeCollections"];
        const auto collectionId = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
        if (body.contains("courses")) {
            for (auto& course : body["courses"]) course["timeCollectionID"] = collectionId;
        }
        school = School::fromJson(body);
        environment = std::make_shared<DataEnvironment>(executor, "teaching.mvx", school);
    }
    explicit TeachingDocument(const char* body) : TeachingDocument(Json::parse(body)) {}
    ~TeachingDocument() { environment->dispose(); }
    TeachingDocument(const TeachingDocument&) = delete;
    TeachingDocument& operator=(const TeachingDocument&) = delete;

    std::shared_ptr<Professor> teacher(std::int64_t id) const { return school->findProfessorById(id); }
    std::shared_ptr<RoomInstance> room(std::int64_t id) const { return school->findRoomById(id); }
    std::shared_ptr<StudentGroup> group(std::int64_t id) const { return school->findStudentGroupById(id); }
    std::shared_ptr<GroupLecture> lecture(std::int64_t id) const { return school->findGroupLectureById(id); }
    std::shared_ptr<Session> session(std::int64_t id) const { return school->findSessionById(std::to_string(id)); }
    std::shared_ptr<CourseLecture> courseLecture(std::int64_t courseId, std::int64_t id) const {
        return school->findCourseById(courseId)->getLecture(id);
    }
    std::shared_ptr<Meeting> meeting(std::int64_t id) const {
        for (const auto& meeting : school->meetings()) {
            if (meeting->id == id) return meeting;
        }
        return nullptr;
    }
    // Every broadcast record as "<entity type> <entity id> <description>".
    std::vector<std::string> records() const {
        std::vector<std::string> texts;
        for (const auto& change : environment->changeHistory()) {
            texts.push_back(change.entityType() + " " + change.entityId().value_or("-") + " " +
                            change.description().value_or(""));
        }
        return texts;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<Professor>>& professors) {
        std::vector<std::string> texts;
        for (const auto& professor : professors) texts.push_back(professor->getName());
        return texts;
    }
};

}  // namespace morvalen::testing
