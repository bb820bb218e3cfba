/*
 * Turns the values of a course-lecture form into text and back, and checks a lecture's name. Roles
 * travel as short strings that serve as dropdown ids: encodeDiverRole() and diverRoleEntries()
 * write the same format, and decodeDiverRole() reads it. The functions keep no state and change
 * neither course nor lecture.
 */
#include "ui/dialogs/entities/course_lecture_form_rules.h"

#include <exception>

#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "time/time_collection.h"
#include "utils/distribution_generator.h"
#include "utils/text.h"

namespace morvalen::course_lecture_rules {

// Topic 7 gives "m:7" as main and "s:7" as substitute; without a topic only "m:" or "s:" remains.
// Common drops the topic.
std::string encodeDiverRole(DiverRole role, std::optional<std::int64_t> topicId) {
    if (role == DiverRole::common) return "common";
    const std::string topic = topicId ? std::to_string(*topicId) : std::string();
    return (role == DiverRole::main ? "m:" : "s:") + topic;
}

std::string encodeDiverRole(const CourseLecture& lecture) {
    return encodeDiverRole(lecture.diverRole, lecture.diverTopicId);
}

DiverRoleValue decodeDiverRole(std::string_view value) {
    if (value.empty() || value == "common") return {};
    DiverRoleValue decoded;
    const auto colon = value.find(':');
    // Without a colon substr() takes the whole text, so a bare "m" still means main, just without
    // a topic. "s:12" splits into "s" and 12.
    const std::string_view first = value.substr(0, colon);
    decoded.role = first == "m" ? DiverRole::main : DiverRole::substitute;
    if (colon != std::string_view::npos) decoded.topicId = text::parseDecimalTrimmed(value.substr(colon + 1));
    return decoded;
}

std::vector<DiverRoleEntry> diverRoleEntries(const S& texts, const Course& course) {
    std::vector<DiverRoleEntry> entries{{"common", texts.diverRoleCommon()}};
    // Each topic adds its substitute entry before its main one: a single topic 4 yields "common",
    // "s:4", "m:4". The ids must match encodeDiverRole(), or the dropdown could not preselect the
    // lecture's role.
    for (const auto& topic : course.diversificationTopics()) {
        const std::string id = std::to_string(topic.id);
        entries.push_back({"s:" + id, texts.diverRoleSubstitute(topic.name)});
        entries.push_back({"m:" + id, texts.diverRoleMain(topic.name)});
    }
    return entries;
}

std::string diverMoveMessage(const S& texts, bool toMain, const std::string& lectureName) {
    return toMain ? texts.diverMoveToMainMessage(lectureName) : texts.diverMoveFromMainMessage(lectureName);
}

int maxSessions(const Course* course) {
    constexpr int fallback = 10;
    if (course == nullptr) return fallback;
    const auto collection = course->getTimeCollection();
    if (!collection) return fallback;
    const int total = collection->getWeekTotalSlots();
    // A grid without slots would leave nothing to pick, so it counts as having none.
    return total > 0 ? total : fallback;
}

std::string distributionText(const CourseLecture& lecture) {
    const auto& stored = lecture.getDistribution();
    if (stored.empty()) return "";
    std::vector<int> lengths;
    for (const auto length : stored) lengths.push_back(static_cast<int>(length));
    // The formatter refuses bad lengths by throwing; callers get an empty text instead.
    try {
        return DistributionGenerator::formatDistribution(lengths);
    } catch (const std::exception&) {
        return "";
    }
}

std::string onesDistribution(std::int64_t count) {
    std::string ones;
    // Only the first one goes without a plus sign: 3 gives "1+1+1". A negative count never enters
    // the loop and gives "".
    for (std::int64_t index = 0; index < count; ++index) ones += index == 0 ? "1" : "+1";
    return ones;
}

std::optional<std::string> nameProblem(const S& texts, const Course* course, const CourseLecture* self,
                                       std::string_view value) {
    const std::string name = text::trim(value);
    if (name.empty()) return texts.courseLectureDialogNameRequired();
    if (course == nullptr) return std::nullopt;
    const std::string folded = text::toLower(name);
    for (const auto& other : course->courseLectures()) {
        // Skipping self lets a lecture keep its own name. With a null self, each lecture of the
        // course is compared.
        if (!other || other.get() == self) continue;
        // Both sides are trimmed and lower-cased, so " Algebra " clashes with "algebra". The
        // message shows the name trimmed but in the letter case typed.
        if (text::toLower(text::trim(other->getName())) == folded) {
            return texts.objectGeneratorListDuplicateName(texts.lecture(), name);
        }
    }
    return std::nullopt;
}

}  // namespace morvalen::course_lecture_rules
