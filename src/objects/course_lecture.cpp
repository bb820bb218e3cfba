/*
 * Implements the lecture a course offers: its weekly session count, the split of that count into
 * session lengths, its rooms, relations and stored form. It holds other objects mostly as id texts
 * and resolves them on demand through its course and that course's school, so most lookups come
 * back empty until both links exist. A change to the session count or the split flows into the
 * group lectures, whose sessions are unplaced, added or removed, and given new lengths. The list
 * of group lecture ids is shared by many of these paths and repairs itself when it falls short of
 * the course's groups. When loading, the id and session count have to be read before the split
 * that is checked against them.
 */
#include "objects/course_lecture.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "exceptions/validation_exception.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/id_text.h"
#include "objects/object_writing.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The text form of a list as the log lines print it: "[1, 2]".
template <typename T>
std::string listText(const std::vector<T>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        // The choice is made at compile time because std::to_string has no overload for
        // std::string; an ordinary if would have to compile both branches for each element type.
        if constexpr (std::is_same_v<T, std::string>) {
            out += list[i];
        } else {
            out += std::to_string(list[i]);
        }
    }
    return out + "]";
}

}  // namespace

// A new lecture starts with a split of one session of length 1, its own Wisher and a random
// colour. Restoring from JSON later replaces all three.
CourseLecture::CourseLecture(std::string name)
    : Lecture(std::move(name)),
      _distributor(std::vector<std::int64_t>{1}),
      _wisher(std::make_shared<Wisher>()),
      _color(MVColor::randomTimetableColor()) {}

CourseLecture::~CourseLecture() = default;

// The course is stored first, then its time collection is passed on to this lecture and its
// wisher. With a null course, or a course without a collection, the wisher keeps the collection it
// had. A null course also leaves timeCollectionID as it was.
void CourseLecture::setCourse(const std::shared_ptr<Course>& course) {
    _course = course;
    if (course) {
        auto collection = course->getTimeCollection();
        setTimeCollection(collection);
        if (_wisher && collection) _wisher->setTimeCollection(collection);
    }
    notifyListeners();
}

std::shared_ptr<School> CourseLecture::getSchool() const {
    auto course = getCourse();
    return course ? course->getSchool() : nullptr;
}

// The course's own collection wins. The stored id is only a fallback, looked up in the school when
// the course has none. A course without a school is normal while loading, so the warning is held
// back until loading is over.
std::shared_ptr<TimeCollection> CourseLecture::getTimeCollection() const {
    auto course = getCourse();
    if (!course) return nullptr;
    if (auto collection = course->getTimeCollection()) return collection;
    if (!timeCollectionID) return nullptr;
    if (auto school = course->getSchool()) return school->findTimeCollectionById(idOf(*timeCollectionID));
    if (!course->isLoading()) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                  ": Cannot access time collection - course.school reference is null");
    }
    return nullptr;
}

// Only the id is kept, as text, so the lecture does not own the collection; null clears the id.
// getTimeCollection still asks the course first, so setting this does not override the course's
// collection.
void CourseLecture::setTimeCollection(std::shared_ptr<TimeCollection> collection) {
    timeCollectionID = collection ? std::optional<std::string>(std::to_string(collection->id)) : std::nullopt;
}

std::string CourseLecture::getDescription() const {
    auto course = getCourse();
    return (course ? course->getName() : std::string("?")) + ": " + getName();
}

// The colour is stored here alone. Group lectures and their sessions receive no value, but they
// are made to notify so that whatever listens to them also learns of the change.
void CourseLecture::setColor(const MVColor& color) {
    _color = color;
    notifyListeners();
    for (const auto& groupLecture : groupLectures()) {
        groupLecture->notifyListeners();
        for (const auto& session : groupLecture->sessions()) session->notifyListeners();
    }
}

// The qualified call runs the base class version on each group lecture and bypasses any override
// there. Group lectures thus always take over the course lecture's name.
void CourseLecture::setName(std::string_view name) {
    MVObject::setName(name);
    for (const auto& groupLecture : groupLectures()) groupLecture->MVObject::setName(name);
}

// Passes the alias on to group lectures whose alias differs, and only those notify. Without a
// course groupLectures() is empty, so nothing is passed on.
void CourseLecture::setAlias(std::optional<std::string> alias) {
    MVObject::setAlias(alias);
    for (const auto& groupLecture : groupLectures()) {
        if (groupLecture->getAlias() != alias) {
            groupLecture->MVObject::setAlias(alias);
            groupLecture->notifyListeners();
        }
    }
}

void CourseLecture::setWisher(std::shared_ptr<Wisher> wisher) {
    _wisher = std::move(wisher);
    if (_wisher) {
        auto course = getCourse();
        auto school = course ? course->getSchool() : nullptr;
        // While the school is loading the wisher is stored without a time collection. Outside
        // loading it gets the course's collection at once, if there is one.
        if (school && !school->schoolLoading()) {
            if (auto collection = course->getTimeCollection()) _wisher->setTimeCollection(collection);
        }
    }
    notifyListeners();
}

// Resolves the stored ids in their order. An id the school does not know is skipped, so the result
// can be shorter than _roomIDs, and the list itself is not corrected.
std::vector<std::shared_ptr<RoomInstance>> CourseLecture::rooms() const {
    auto course = getCourse();
    if (!course) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                  ": Cannot access rooms - course reference is null");
        return {};
    }
    auto school = course->getSchool();
    if (!school) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                  ": Cannot access rooms - course.school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& roomId : _roomIDs) {
        if (auto room = school->findRoomById(idOf(roomId))) found.push_back(room);
    }
    return found;
}

std::vector<RoomAssignment> CourseLecture::getEnhancedRoomAssignments() {
    std::vector<RoomAssignment> assignments;
    for (const auto& room : rooms()) assignments.emplace_back(room, RoomAssignmentSource::courseLecture, false);
    return assignments;
}

// A duplicate id is refused without notifying, so listeners hear only of real changes.
bool CourseLecture::addRoomID(const std::string& roomId) {
    if (std::find(_roomIDs.begin(), _roomIDs.end(), roomId) != _roomIDs.end()) return false;
    _roomIDs.push_back(roomId);
    notifyListeners();
    return true;
}

bool CourseLecture::removeRoomID(const std::string& roomId) {
    const auto it = std::find(_roomIDs.begin(), _roomIDs.end(), roomId);
    if (it == _roomIDs.end()) return false;
    _roomIDs.erase(it);
    notifyListeners();
    return true;
}

// Takes effect only while no room is listed; a second call with another room is ignored. To
// replace a room, remove the old one first. addRoomID has no such limit and can list several.
void CourseLecture::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    if (room && _roomIDs.empty()) addRoomID(std::to_string(room->id));
}

void CourseLecture::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    if (room) removeRoomID(std::to_string(room->id));
}

std::vector<std::shared_ptr<LectureRelation>> CourseLecture::getRelations() const {
    auto course = getCourse();
    if (!course) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                  ": Cannot access relations - course reference is null");
        return {};
    }
    auto school = course->getSchool();
    if (!school) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                  ": Cannot access relations - course.school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<LectureRelation>> found;
    for (const auto& relationId : relationIDs) {
        if (auto relation = school->findRelationById(relationId)) found.push_back(relation);
    }
    return found;
}

// Relations are kept as id text, and a relation already listed is left alone without notifying.
void CourseLecture::addRelation(const LectureRelation& relation) {
    const std::string text = std::to_string(relation.id);
    if (std::find(relationIDs.begin(), relationIDs.end(), text) != relationIDs.end()) return;
    relationIDs.push_back(text);
    notifyListeners();
}

// Listeners are notified whether or not the id was listed.
void CourseLecture::deleteRelation(const LectureRelation& relation) {
    const auto it = std::find(relationIDs.begin(), relationIDs.end(), std::to_string(relation.id));
    if (it != relationIDs.end()) relationIDs.erase(it);
    notifyListeners();
}

// Returns this lecture's group lectures and may rewrite _groupLectureIDs on the way, without
// notifying. Example: a course has 3 groups and the list is "7", "0", "9", where only 7 and 9
// resolve. As 2 is less than 3, the school's group lectures are scanned; if 7, 9 and 12 belong
// here, the list becomes those three and all three are returned. Without a course or school the
// result is empty and the list stays untouched.
std::vector<std::shared_ptr<GroupLecture>> CourseLecture::groupLectures() {
    auto course = getCourse();
    if (!course) return {};
    auto school = course->getSchool();
    if (!school) {
        if (!course->isLoading()) {
            LoggingSystem::logWarning("CourseLecture " + std::to_string(id) +
                                      ": Cannot access group lectures - course.school reference is null");
        }
        return {};
    }
    // Compares object identity, so a stale id that now resolves to another lecture's group lecture
    // is not counted as found.
    const auto isMine = [this](const std::shared_ptr<GroupLecture>& lecture) {
        return lecture->courseLecture().get() == this;
    };
    std::vector<std::shared_ptr<GroupLecture>> found;
    for (const auto& lectureId : _groupLectureIDs) {
        auto lecture = school->findGroupLectureById(idOf(lectureId));
        if (lecture && isMine(lecture)) found.push_back(lecture);
    }
    // One group lecture per group is the expected number. With no groups, or enough found, the
    // scan of the whole school is skipped. While a group has no group lecture of this one, each
    // call scans again.
    const auto groupCount = course->studentGroups().size();
    if (groupCount == 0 || found.size() >= groupCount) return found;

    LoggingSystem::logInfo("CourseLecture " + std::to_string(id) + " (" + getName() +
                           "): Self-healing _groupLectureIDs - found " + std::to_string(found.size()) + "/" +
                           std::to_string(groupCount) + " GroupLectures. Rebuilding list...");
    std::vector<std::string> rebuilt;
    for (const auto& lecture : school->getGroupLectures()) {
        if (isMine(lecture)) rebuilt.push_back(std::to_string(lecture->id));
    }
    // Compared by content, not only by length: a list of as many entries that still names a stale
    // id ("0", a removed lecture) is replaced too, so no existing group lecture goes missing.
    if (rebuilt == _groupLectureIDs) return found;
    LoggingSystem::logInfo("CourseLecture " + std::to_string(id) + " (" + getName() +
                           "): Rebuilt _groupLectureIDs from " + std::to_string(_groupLectureIDs.size()) + " to " +
                           std::to_string(rebuilt.size()) + " entries");
    _groupLectureIDs = rebuilt;
    // No ownership test is needed in this pass, because the rebuilt ids were filtered by it just
    // above.
    std::vector<std::shared_ptr<GroupLecture>> resolved;
    for (const auto& lectureId : _groupLectureIDs) {
        if (auto lecture = school->findGroupLectureById(idOf(lectureId))) resolved.push_back(lecture);
    }
    return resolved;
}

// Returns false for an id already listed, without notifying, so registering twice is harmless.
bool CourseLecture::addGroupLectureID(const std::string& groupLectureId) {
    const std::string self = "CourseLecture " + std::to_string(id);
    LoggingSystem::logInfo(self + " (" + getName() + "): addGroupLectureID(\"" + groupLectureId +
                           "\") - Before: " + listText(_groupLectureIDs));
    if (std::find(_groupLectureIDs.begin(), _groupLectureIDs.end(), groupLectureId) != _groupLectureIDs.end()) {
        LoggingSystem::logInfo(self + ": GroupLecture " + groupLectureId + " already registered");
        return false;
    }
    _groupLectureIDs.push_back(groupLectureId);
    LoggingSystem::logInfo(self + " (" + getName() + "): Registered GroupLecture " + groupLectureId + " - After: " +
                           listText(_groupLectureIDs) + " (total: " + std::to_string(_groupLectureIDs.size()) + ")");
    notifyListeners();
    return true;
}

bool CourseLecture::removeGroupLectureID(const std::string& groupLectureId) {
    const std::string self = "CourseLecture " + std::to_string(id) + " (" + getName() + ")";
    LoggingSystem::logInfo(self + ": removeGroupLectureID(\"" + groupLectureId +
                           "\") - Before: " + listText(_groupLectureIDs));
    // Only the first match goes. This matters for "0", which getNewGroupLecture can enter more
    // than once: each removal then takes out one pending entry and leaves the others.
    const auto it = std::find(_groupLectureIDs.begin(), _groupLectureIDs.end(), groupLectureId);
    if (it == _groupLectureIDs.end()) {
        LoggingSystem::logInfo(self + ": GroupLecture " + groupLectureId + " not found in list");
        return false;
    }
    _groupLectureIDs.erase(it);
    LoggingSystem::logInfo(self + ": Removed GroupLecture " + groupLectureId + " - After: " +
                           listText(_groupLectureIDs) + " (total: " + std::to_string(_groupLectureIDs.size()) + ")");
    notifyListeners();
    return true;
}

// Creates a simple group lecture that points back to this one and hands it to the group. The link
// by id is set before the group receives the lecture, so the group never sees it unlinked. With a
// null group the lecture is still created and listed, and the caller holds the only reference made
// here.
std::shared_ptr<GroupLecture> CourseLecture::getNewGroupLecture(const std::shared_ptr<StudentGroup>& group) {
    const std::string self = "CourseLecture " + std::to_string(id) + " (" + getName() + ")";
    LoggingSystem::logInfo(self + ": getNewGroupLecture for group \"" + (group ? group->getName() : "") + "\"");
    auto lecture = std::make_shared<GroupSimpleLecture>(getName());
    lecture->setCourseLectureID(std::to_string(id));
    const std::string initialId = std::to_string(lecture->id);
    LoggingSystem::logInfo(self + ": Adding initial GroupLecture ID \"" + initialId +
                           "\" (0) - Before: " + listText(_groupLectureIDs));
    // Registered as "0" until the school gives the lecture its id; the caller swaps the entry then.
    _groupLectureIDs.push_back(initialId);
    LoggingSystem::logInfo(self + ": After adding: " + listText(_groupLectureIDs));
    if (group) group->addLecture(lecture);
    return lecture;
}

// Both range checks come before any change, so a throw leaves the lecture as it was. The upper
// limit applies only when a time collection is known and reports more than 0 weekly slots.
void CourseLecture::setSessionsPerWeek(std::int64_t count) {
    if (count < 0) throw ArgumentError("Sessions per week must be at least 0, got: " + std::to_string(count));
    if (auto collection = getTimeCollection()) {
        const std::int64_t slots = collection->getWeekTotalSlots();
        if (slots > 0 && count > slots) {
            throw ArgumentError("Sessions per week (" + std::to_string(count) + ") exceeds available slots (" +
                                std::to_string(slots) + ")");
        }
    }
    const auto& current = _distributor.distribution;
    const std::int64_t sum = std::accumulate(current.begin(), current.end(), std::int64_t{0});
    // Returning early is more than a saving: synchronizing unplaces the sessions, so setting the
    // same count again must not reach it. An equal count whose split does not add up still goes
    // on, to have the split rebuilt.
    if (count == _sessionsPerWeek && sum == count) return;
    // This must be a copy, because current refers to the very list that the update below rewrites.
    const std::vector<std::int64_t> previous = current;
    _sessionsPerWeek = count;
    _updateDistributionIfNeeded();
    synchronizeDistributionToGroups(previous);
    notifyListeners();
}

// Keeps a split that already adds up and otherwise replaces it with single sessions. Example: {2,
// 1} with the count raised from 3 to 4 sums to 3, so it becomes {1, 1, 1, 1}. A count of 0 gives
// an empty list.
void CourseLecture::_updateDistributionIfNeeded() {
    auto& current = _distributor.distribution;
    const std::int64_t sum = std::accumulate(current.begin(), current.end(), std::int64_t{0});
    if (!current.empty() && sum == _sessionsPerWeek) return;
    // The lower bound of 0 keeps a negative count from turning into a huge size in the cast.
    current.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, _sessionsPerWeek)), 1);
}

// Stores the list as given and leaves _sessionsPerWeek alone; validateDistribution is what
// compares the two. Even an equal list is synchronized, which unplaces the groups' sessions.
void CourseLecture::updateDistribution(std::vector<std::int64_t> distribution) {
    const std::vector<std::int64_t> previous = _distributor.distribution;
    _distributor.distribution = std::move(distribution);
    synchronizeDistributionToGroups(previous);
    notifyListeners();
}

void CourseLecture::setSessionDistributor(const SessionDistributor& distributor) {
    // An equal distributor stops here, so the groups' sessions keep their placements.
    if (distributor == _distributor) return;
    const std::vector<std::int64_t> previous = _distributor.distribution;
    _distributor = distributor;
    synchronizeDistributionToGroups(previous);
    notifyListeners();
}

// An empty list is refused whatever the count, 0 included. Otherwise the sum decides: {2, 1}
// passes for 3 sessions a week and throws for 4.
void CourseLecture::validateDistribution() const {
    const auto& current = _distributor.distribution;
    if (current.empty()) {
        throw ValidationException("Distribution cannot be empty when sessionsPerWeek is " +
                                  std::to_string(_sessionsPerWeek));
    }
    const std::int64_t sum = std::accumulate(current.begin(), current.end(), std::int64_t{0});
    if (sum != _sessionsPerWeek) {
        throw ValidationException("Distribution sum (" + std::to_string(sum) + ") must equal sessions per week (" +
                                  std::to_string(_sessionsPerWeek) + ")");
    }
}

// Applies the split now held in _distributor to the group lectures, so callers must store the new
// one first. The previous list serves only the log.
void CourseLecture::synchronizeDistributionToGroups(const std::vector<std::int64_t>& previous) {
    const std::string self = "CourseLecture " + std::to_string(id);
    LoggingSystem::logInfo(self + ": Synchronizing distribution change from " + listText(previous) + " to " +
                           listText(_distributor.distribution));
    const auto lectures = groupLectures();
    LoggingSystem::logInfo(self + ": Found " + std::to_string(lectures.size()) + " GroupLectures to synchronize");
    const auto& current = _distributor.distribution;
    // Every group's surplus sessions go: their references are reconciled once, after the last.
    const auto school = getSchool();
    std::optional<School::SessionRemovals> removals;
    if (school) removals.emplace(*school);
    for (const auto& lecture : lectures) {
        const std::string lectureId = std::to_string(lecture->id);
        // Each group lecture has its own try block, so a failure in one is logged and the rest are
        // still synchronized. Steps already done on the failing one are not undone.
        try {
            // A group that does not perform this lecture keeps its sessions exactly as they are.
            if (!lecture->isDoOptional()) {
                LogSink::write("INFO: " + self + ": skipping GroupLecture " + lectureId +
                               " \u2014 its group does not perform this lecture");
                continue;
            }
            LogSink::write("INFO: Processing GroupLecture " + lectureId + " (" + lecture->getName() + ")");
            // Shared sessions leave their multi-sessions first, so the other groups keep theirs.
            lecture->desyncAllSessions();
            // Placements are never carried over: every session starts again unplaced and free.
            lecture->freeAllSessions();
            lecture->freeAllRoomAssignments();
            // One session is wanted per entry of the split, not per weekly unit. For {2, 1, 1}, a
            // group lecture with 5 sessions loses its last 2, and one with a single session gains
            // 2; the lengths then become 2, 1 and 1.
            const auto wanted = static_cast<std::int64_t>(current.size());
            const auto present = static_cast<std::int64_t>(lecture->sessions().size());
            if (wanted < present) {
                for (std::int64_t i = 0; i < present - wanted; ++i) lecture->deleteLastSession();
            } else if (wanted > present) {
                lecture->createAdditionalSessions(wanted - present);
            }
            // The list is fetched again because the steps above may have changed it. The loop is
            // bounded by both sizes, so a differing number of sessions cannot lead to reading past
            // either list.
            const auto sessions = lecture->sessions();
            for (std::size_t i = 0; i < sessions.size() && i < current.size(); ++i) {
                sessions[i]->setLength(current[i]);
                LogSink::write("INFO:   Session " + std::to_string(sessions[i]->id) + " duration updated to " +
                               std::to_string(current[i]));
            }
            LogSink::write("INFO: GroupLecture " + lectureId + ": Synchronized distribution (" +
                           std::to_string(sessions.size()) + " sessions)");
        } catch (const std::exception& error) {
            LogSink::write("error: Failed to synchronize distribution for GroupLecture " + lectureId + ": " +
                           error.what());
        }
    }
}

// Clears the id lists of this class before the base class releases its own part. Wisher, colour
// and split are left in place.
void CourseLecture::releaseResources() {
    _groupLectureIDs.clear();
    _roomIDs.clear();
    relationIDs.clear();
    MVObject::releaseResources();
}

// ---- Stored form ----

nlohmann::ordered_json CourseLecture::toJson() const {
    // An ordered object keeps members in the order they are added, so the order of these lines is
    // the order in the saved text. _writeJsonWithType repeats the same members; a new member
    // belongs in both and in restoreBaseFieldsFromJson.
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["timeCollectionID"] = jsonOrNull(timeCollectionID);
    out["relationIDs"] = relationIDs;
    out["lectureType"] = lectureType;
    out["sessionsPerWeek"] = _sessionsPerWeek;
    out["distribution"] = _distributor.distribution;
    out["optional"] = optional;
    // A common lecture is saved without role and topic. The reader takes an absent role as common,
    // so nothing is lost.
    if (diverRole != DiverRole::common) {
        out["diverRole"] = nameOf(diverRole);
        out["diverTopicId"] = diverTopicId ? Json(*diverTopicId) : Json(nullptr);
    }
    out["seminar"] = jsonOrNull(_seminar);
    out["groupLectureIDs"] = _groupLectureIDs;
    out["roomIDs"] = _roomIDs;
    out["color"] = _color.hex();
    out["active"] = active;
    out["wisher"] = _wisher ? _wisher->toJson() : Json(nullptr);
    writeImportMembersJson(out);
    out["alias"] = jsonOrNull(_alias);
    return out;
}

void CourseLecture::writeJson(JsonTextWriter& out) const {
    out.json(toJson());
}

// Writes straight to the text writer, without the tree that writeJson builds through toJson. The
// added "type" comes last; the course picks the matching reader by it when loading.
void CourseLecture::_writeJsonWithType(JsonTextWriter& out, std::string_view type) const {
    out.beginObject();
    out.member("id", id);
    out.member("name", _name);
    out.member("timeCollectionID", timeCollectionID);
    out.member("relationIDs", relationIDs);
    out.member("lectureType", lectureType);
    out.member("sessionsPerWeek", _sessionsPerWeek);
    out.member("distribution", _distributor.distribution);
    out.member("optional", optional);
    if (diverRole != DiverRole::common) {
        out.member("diverRole", nameOf(diverRole));
        out.member("diverTopicId", diverTopicId);
    }
    out.member("seminar", _seminar);
    out.member("groupLectureIDs", _groupLectureIDs);
    out.member("roomIDs", _roomIDs);
    out.member("color", _color.hex());
    out.member("active", active);
    writeWisherMember(out, _wisher);
    writeImportMembers(out, _imported, _additional, _importParameters);
    out.member("alias", _alias);
    out.member("type", type);
    out.endObject();
}

// The order of reading matters. The id comes first because later warnings print it, and the
// session count precedes the split, which is checked against it. The name is not read here.
void CourseLecture::restoreBaseFieldsFromJson(const nlohmann::ordered_json& map) {
    id = readInt(map, "id", 0);
    // No course yet, so only the lecture's own alias changes.
    setAlias(readOptionalText(map, "alias"));
    timeCollectionID = readOptionalText(map, "timeCollectionID");
    relationIDs = readTextList(map, "relationIDs");
    const auto role = readOptionalText(map, "diverRole");
    diverRole = role ? diverRoleFromName(*role) : DiverRole::common;
    diverTopicId = readOptionalInt(map, "diverTopicId");
    // A common lecture has no topic, so a topic id stored beside that role is dropped.
    if (diverRole == DiverRole::common) diverTopicId.reset();
    lectureType = readText(map, "lectureType", "theory");
    // An absent count means 1, which together with an absent split gives {1}.
    _sessionsPerWeek = readInt(map, "sessionsPerWeek", 1);
    _restoreDistributionFromJson(map);
    optional = readBool(map, "optional", false);
    _seminar = readOptionalText(map, "seminar");
    _groupLectureIDs = readTextList(map, "groupLectureIDs");
    _roomIDs = readTextList(map, "roomIDs");
    _restoreColorFromJson(map);
    active = readBool(map, "active", true);
    const Json* wisher = findValue(map, "wisher");
    _wisher = wisher ? Wisher::fromJson(*wisher) : std::make_shared<Wisher>();
    readImportMembers(map);
}

// Accepts the stored split only if it adds up to the session count already read. With 4 sessions a
// week {2, 2} is kept, while {2, 1} sums to 3, is logged and becomes {1, 1, 1, 1}. An absent or
// unreadable split also becomes single sessions, so a bad value does not stop the load.
void CourseLecture::_restoreDistributionFromJson(const nlohmann::ordered_json& map) {
    const std::string self = "CourseLecture " + std::to_string(id);
    const auto ones = [this] {
        return std::vector<std::int64_t>(static_cast<std::size_t>(std::max<std::int64_t>(0, _sessionsPerWeek)), 1);
    };
    std::vector<std::int64_t> chosen;
    if (!findValue(map, "distribution")) {
        chosen = ones();
    } else {
        // The distributor is also built inside this block, so a list that adds up but makes its
        // constructor throw ends in the default as well.
        try {
            std::vector<std::int64_t> stored = readIntList(map, "distribution");
            const std::int64_t sum = std::accumulate(stored.begin(), stored.end(), std::int64_t{0});
            if (sum == _sessionsPerWeek) {
                // A lecture of no sessions a week is written with an empty list; the holder would
                // refuse it, but it is the lecture's proper state and must load again.
                if (stored.empty()) {
                    _distributor.distribution.clear();
                } else {
                    _distributor = SessionDistributor(std::move(stored));
                }
                return;
            }
            LoggingSystem::logWarning(self + ": Distribution sum (" + std::to_string(sum) +
                                      ") does not match sessions per week (" + std::to_string(_sessionsPerWeek) +
                                      "). Resetting to default.");
            chosen = ones();
        } catch (const std::exception& error) {
            LoggingSystem::logError(self + ": Failed to parse distribution: " + error.what() + ". Using default.");
            chosen = ones();
        }
    }
    // With 0 sessions a week the default list is empty too and, like the stored one above, must
    // not go through the constructor.
    if (chosen.empty()) {
        _distributor.distribution.clear();
    } else {
        _distributor = SessionDistributor(std::move(chosen));
    }
}

// Reads the colour and falls back to one fixed value when it is absent or invalid. The fallback
// replaces the random colour from the constructor, so such a lecture looks the same after every
// load.
void CourseLecture::_restoreColorFromJson(const nlohmann::ordered_json& map) {
    static constexpr const char* fallback = "#3F51B5";
    // Declared outside the try block so that the warning in the handler can still print the
    // offending value.
    const Json* stored = nullptr;
    try {
        stored = findValue(map, "color");
        if (!stored) {
            _color = MVColor::fromHex(fallback);
        } else if (!stored->is_string()) {
            // The exception thrown for a value that is not text is caught just below, so it ends
            // in the fallback colour and a warning, not in a failed load.
            throwTypeError("color", *stored, "String");
        } else {
            _color = MVColor::fromHex(stored->get<std::string>());
        }
    } catch (const std::exception&) {
        LoggingSystem::logWarning("CourseLecture " + std::to_string(id) + ": Invalid color in JSON: " +
                                  (stored ? jsonValueText(*stored) : std::string("null")) + ", using default");
        _color = MVColor::fromHex(fallback);
    }
}

}  // namespace morvalen
