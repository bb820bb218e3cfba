/*
 * Turns rule breaks in a group's multi-lecture into timetable problems, each with severity error
 * and pointing at that lecture. A check first returns early where its rule does not apply, then
 * compares the group's sub-lectures with those of the course, or with each other, and fills a JSON
 * object that travels with the localized text. The checks share only the small helpers below and
 * pass nothing to each other, so one lecture can be reported by more than one of them.
 */
#include "validation/checks/multi_lecture_checks.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// Falls back to a fixed text when the group is absent or its name is empty, so messages and
// metadata never carry a blank name.
std::string groupNameOf(const GroupMultiLecture& lecture) {
    const auto group = lecture.studentGroup();
    if (!group || group->getName().empty()) return "Unknown Group";
    return group->getName();
}

// Takes over the metadata pointer and holds it as const, so callers fill in the JSON before the
// call.
ProblemDetails detailsFor(const GroupMultiLecture& lecture, std::shared_ptr<const Json> metadata, ProblemType type) {
    return ProblemDetails{.entityId = std::to_string(lecture.id),
                          .entityType = "GroupMultiLecture",
                          .metadata = std::move(metadata),
                          .problemType = type,
                          .severity = ProblemSeverity::error};
}

// Null both when there is no course lecture and when it is of another type. Callers treat that
// differently: the minimum check carries on without it, the non-optional check reports nothing.
std::shared_ptr<CourseMultiLecture> courseMultiOf(const GroupMultiLecture& lecture) {
    return std::dynamic_pointer_cast<CourseMultiLecture>(lecture.courseLecture());
}

}  // namespace

std::vector<TimetableProblem> MinimumSublecturePerformanceCheck::checkEntity(
    const std::shared_ptr<GroupMultiLecture>& lecture, ValidationContext& /*context*/) {
    const auto subs = lecture->subLectures();
    // A group with no sub-lectures at all is not reported here; the non-optional check reports
    // each required one as missing.
    if (subs.empty()) return {};
    // One performed sub-lecture is enough, whichever it is.
    if (std::any_of(subs.begin(), subs.end(), [](const auto& sub) { return sub && sub->isDoOptional(); })) return {};
    if (const auto course = courseMultiOf(*lecture)) {
        const auto courseSubs = course->subLectures();
        // std::all_of is true for an empty range, so without the empty test a course listing no
        // sub-lectures would count as all optional and silence the problem. A null entry counts as
        // not optional.
        if (!courseSubs.empty() &&
            std::all_of(courseSubs.begin(), courseSubs.end(), [](const auto& sub) { return sub && sub->optional; }))
            return {};
    }
    const std::string group = groupNameOf(*lecture);
    auto metadata = std::make_shared<Json>(Json::object());
    (*metadata)["groupName"] = group;
    (*metadata)["lectureName"] = lecture->getName();
    (*metadata)["numSubLectures"] = subs.size();
    (*metadata)["allOptional"] = false;
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    problems.emplace_back(texts.problemMultiLectureNoActiveSublecturesTitle(),
                          texts.problemMultiLectureNoActiveSublecturesDesc(group, lecture->getDescription()), lecture,
                          detailsFor(*lecture, std::move(metadata), ProblemType::noSublecturesAssigned));
    return problems;
}

std::vector<TimetableProblem> NonOptionalSublectureCheck::checkEntity(const std::shared_ptr<GroupMultiLecture>& lecture,
                                                                      ValidationContext& /*context*/) {
    // What is required comes from the course alone, so without a course multi-lecture there is
    // nothing to compare with.
    const auto course = courseMultiOf(*lecture);
    if (!course) return {};
    const auto subs = lecture->subLectures();
    const std::string group = groupNameOf(*lecture);
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& required : course->subLectures()) {
        if (!required || required->optional) continue;
        // The group's sub-lectures refer to the course's by id text, so the number is converted
        // once and reused for the search and the metadata.
        const std::string id = std::to_string(required->id);
        const auto found = std::find_if(subs.begin(), subs.end(),
                                        [&](const auto& sub) { return sub && sub->courseSubLectureID == id; });
        // Only the first entry with this id decides. Passing here leaves two cases: no entry, or
        // an entry that is not performed. With required ids 4, 5 and 6, where 4 is performed, 5 is
        // not and 6 has no entry, the loop adds two problems.
        if (found != subs.end() && (*found)->isDoOptional()) continue;
        auto metadata = std::make_shared<Json>(Json::object());
        (*metadata)["groupName"] = group;
        (*metadata)["lectureName"] = lecture->getName();
        (*metadata)["subLectureName"] = required->getName();
        (*metadata)["subLectureId"] = id;
        if (found == subs.end()) {
            problems.emplace_back(texts.problemMultiLectureRequiredSublectureMissingTitle(),
                                  texts.problemMultiLectureRequiredSublectureMissingDesc(group, required->getName(),
                                                                                         lecture->getDescription()),
                                  lecture,
                                  detailsFor(*lecture, std::move(metadata), ProblemType::noSublecturesAssigned));
        } else {
            // Shares its problem type with the missing case; only the title and description tell
            // the two apart.
            problems.emplace_back(texts.problemMultiLectureRequiredSublectureNotPerformedTitle(),
                                  texts.problemMultiLectureRequiredSublectureNotPerformedDesc(
                                      group, required->getName(), lecture->getDescription()),
                                  lecture,
                                  detailsFor(*lecture, std::move(metadata), ProblemType::noSublecturesAssigned));
        }
    }
    return problems;
}

std::vector<TimetableProblem> DuplicateRoomInMultiLectureCheck::checkEntity(
    const std::shared_ptr<GroupMultiLecture>& lecture, ValidationContext& context) {
    if (School::roomsOff(context.school().get())) return {};
    const auto subs = lecture->subLectures();
    if (subs.size() < 2) return {};
    struct RoomUse {
        std::shared_ptr<RoomInstance> room;
        std::vector<std::string> subLectures;
    };
    std::vector<RoomUse> uses;
    for (const auto& sub : subs) {
        if (!sub) continue;
        for (const auto& room : sub->getRooms()) {
            // The any-room id names no particular room, so two sub-lectures carrying it do not
            // clash. Skipping null here also lets the later code dereference use.room.
            if (!room || room->id == School::anyRoomId) continue;
            // Rooms are matched by id, not by pointer. A linear search keeps the rooms, and so the
            // problems, in the order first met.
            auto found =
                std::find_if(uses.begin(), uses.end(), [&](const auto& use) { return use.room->id == room->id; });
            if (found == uses.end()) {
                uses.push_back({room, {sub->getName()}});
            } else {
                found->subLectures.push_back(sub->getName());
            }
        }
    }
    const std::string group = groupNameOf(*lecture);
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& use : uses) {
        // One problem per room, however many share it: three sub-lectures in one room give a
        // single problem with numConflicts 3.
        if (use.subLectures.size() < 2) continue;
        std::string quoted;
        // The separator depends on whether anything was written yet: A and B become "A", "B".
        for (const auto& name : use.subLectures) quoted += (quoted.empty() ? "\"" : ", \"") + name + "\"";
        auto metadata = std::make_shared<Json>(Json::object());
        (*metadata)["groupName"] = group;
        (*metadata)["lectureName"] = lecture->getName();
        (*metadata)["roomId"] = std::to_string(use.room->id);
        (*metadata)["roomName"] = use.room->getName();
        (*metadata)["numConflicts"] = use.subLectures.size();
        (*metadata)["subLectureNames"] = use.subLectures;
        problems.emplace_back(
            texts.problemMultiLectureDuplicateRoomTitle(),
            texts.problemMultiLectureDuplicateRoomDesc(use.room->getName(), quoted, lecture->getDescription(), group),
            lecture, detailsFor(*lecture, std::move(metadata), ProblemType::sessionsColliding));
    }
    return problems;
}

}  // namespace morvalen
