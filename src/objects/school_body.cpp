// The school body: the map a document stores under "school", its writer, its reader and the
// repairs the reader makes on older or damaged documents.
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/always_after_relation.h"
#include "objects/relations/always_before_relation.h"
#include "objects/relations/always_same_day_relation.h"
#include "objects/relations/lecture_relation.h"
#include "objects/relations/never_after_relation.h"
#include "objects/relations/never_before_relation.h"
#include "objects/relations/never_same_day_relation.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "time/time_monitor.h"
#include "utils/developer_log.h"
#include "utils/iso_time.h"
#include "utils/iso_time_parse.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Items must not be null, as each is dereferenced without a check. The JSON array keeps the order
// of the vector, and the load-time repairs count on that order when they pair objects with stored
// maps by position.
template <typename T>
Json listJson(const std::vector<std::shared_ptr<T>>& items) {
    // Starting from an explicit array makes an empty list come out as []. A default-constructed
    // value would stay null until the first push_back.
    Json out = Json::array();
    for (const auto& item : items) out.push_back(item->toJson());
    return out;
}

// Each element of an entity list must be a map.
const Json& mapElement(std::string_view key, const Json& element) {
    // The key goes into the error so that it names the list at fault. A null, number or text
    // element therefore ends the load instead of being skipped.
    if (!element.is_object()) throwTypeError(key, element, "Map");
    return element;
}

// Runs the reader once per element, in stored order, and does nothing when readList gives no list.
// The element passed on is a reference into the map, so a reader that empties the same element
// must do so after its last use of it.
template <typename Reader>
void readEach(const Json& map, std::string_view key, Reader reader) {
    if (const Json* list = readList(map, key)) {
        for (const auto& element : *list) reader(mapElement(key, element));
    }
}

// Ids in reference lists are text. Text that is no decimal number becomes 0 instead of stopping
// the load, and in a search for the largest id that starts at 0 it changes nothing.
std::int64_t integerOrZero(const std::string& text) {
    return text::parseDecimal(text).value_or(0);
}

// For trace lines only: the items "3" and "8" give "[3, 8]", and no items give "[]".
std::string joined(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

}  // namespace

// ---- Writer ----

nlohmann::ordered_json School::_sessionToJson(const Session& session) {
    // The list of sessions mixes several classes, so the concrete class name is stored beside the
    // session's own fields.
    Json out = session.toJson();
    out["type"] = session.className();
    return out;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of keys in
// the document. A field added here needs its counterpart in _fromJson, or it is lost at the next
// load and save.
nlohmann::ordered_json School::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = getName();
    out["createdDate"] = toLocalIsoString(createdDate);
    out["lastModified"] = toLocalIsoString(lastModified());
    out["isUseRooms"] = isUseRooms;
    out["backupFrequency"] = backupFrequency;
    out["maxSolutionCount"] = maxSolutionCount;
    out["satisfactionLevel"] = satisfactionLevel;
    out["difficultyDistribution"] = difficultyDistribution;
    out["ludicDistribution"] = ludicDistribution;
    out["workingDays"] = workingDays;
    out["sessionsPerDay"] = sessionsPerDay;
    out["morningAfternoonBoundary"] = morningAfternoonBoundary;
    out["timeLabels"] = timeLabels;
    out["logable"] = logable;
    out["extended"] = extended;
    out["morning"] = morning;
    out["afternoon"] = afternoon;
    out["lunchPause"] = lunchPause;
    out["cycles"] = _cycles;
    out["seminars"] = _seminars;
    out["generateBreakSessions"] = generateBreakSessions;
    out["generateLunchSessions"] = generateLunchSessions;
    out["timeCollections"] = listJson(_timeCollections);
    out["professorProfiles"] = listJson(_professorProfiles);
    out["lectureProfiles"] = listJson(_lectureProfiles);
    out["professors"] = listJson(_professors);
    out["rooms"] = listJson(_rooms);
    out["roomCategories"] = listJson(_roomCategories);
    out["meetings"] = listJson(_meetings);
    out["courses"] = listJson(_courses);
    out["standBys"] = listJson(_standBys);
    out["lectureRelations"] = listJson(_lectureRelations);
    // An unset logo path or comment is written as an explicit null, so the key is present in the
    // document either way.
    out["logoPath"] = _logoPath ? Json(*_logoPath) : Json(nullptr);
    out["comments"] = _comments ? Json(*_comments) : Json(nullptr);
    // The id counters are spread over the top level of the document, not nested under a key of
    // their own. That is why _fromJson hands the whole map to loadFromJson, and why
    // raiseMissingCounter looks for a counter's key directly in the map. A counter key equal to a
    // field name above would overwrite that field.
    const Json counters = _idGenerator.toJson();
    for (const auto& [key, value] : counters.items()) out[key] = value;
    Json sessions = Json::array();
    for (const auto& session : _sessions) sessions.push_back(_sessionToJson(*session));
    out["sessions"] = std::move(sessions);
    return out;
}

// ---- Reader ----

std::shared_ptr<Session> School::_sessionFromJson(const nlohmann::ordered_json& map) {
    auto session = Session::createFromJson(map);
    // A fixed session needs a place; without one it cannot stay fixed.
    if (session->status == SessionStatus::fixed && (session->day < 0 || session->hour < 0)) {
        // Both day and hour must be 0 or more for a place. A fixed session with day 2 and hour -1
        // becomes free, while its day and hour stay as they were read.
        session->status = SessionStatus::free;
    }
    return session;
}

// Returns nullptr when the type is absent or not one of the six names below. The caller then skips
// the relation, so the load goes on without it and the next save no longer contains it.
std::shared_ptr<LectureRelation> School::_lectureRelationFromJson(const nlohmann::ordered_json& map) {
    const auto type = readOptionalText(map, "relationType");
    if (!type) return nullptr;
    std::shared_ptr<LectureRelation> relation;
    if (*type == "AlwaysBefore")
        relation = std::make_shared<AlwaysBeforeRelation>();
    else if (*type == "AlwaysAfter")
        relation = std::make_shared<AlwaysAfterRelation>();
    else if (*type == "AlwaysSameDay")
        relation = std::make_shared<AlwaysSameDayRelation>();
    else if (*type == "NeverBefore")
        relation = std::make_shared<NeverBeforeRelation>();
    else if (*type == "NeverAfter")
        relation = std::make_shared<NeverAfterRelation>();
    else if (*type == "NeverSameDay")
        relation = std::make_shared<NeverSameDayRelation>();
    else
        return nullptr;
    // The stored type only chooses the class; the relation's own fields are filled from the same
    // map once the object exists.
    relation->fromJson(map);
    return relation;
}

namespace {

// A group read from a document adds its missing Lunch and Break lectures while it does not know
// the school yet, so they carry "0" or a temporary negative id (and an older save may have kept
// such an id). Restoring the courses' child references has made them all; each now takes the next
// id of the school's counter, and its course lecture and its stored sessions follow.
void givePseudoLecturesTheirIds(School& school) {
    std::int64_t given = 0;
    for (const auto& lecture : school.getGroupLectures()) {
        // Positive ids are real and stay. Zero and negative ones are placeholders that several
        // lectures may share.
        if (lecture->id > 0) continue;
        // The old id is kept as text before it is overwritten, because the course lecture and the
        // sessions refer to the lecture by that text. With -3 replaced by 41, "-3" (or else "0")
        // leaves the course lecture's list, "41" joins it, and sessions naming "-3" then name
        // "41".
        const std::string before = std::to_string(lecture->id);
        lecture->id = school.idGenerator().next(IdKind::groupLecture);
        const std::string after = std::to_string(lecture->id);
        if (const auto courseLecture = lecture->courseLecture()) {
            // The course lecture listed the lecture as "0" until now (or under its stored id).
            if (!courseLecture->removeGroupLectureID(before)) courseLecture->removeGroupLectureID("0");
            courseLecture->addGroupLectureID(after);
        }
        // Only sessions this lecture lists itself are looked at. Two lectures that both carried
        // "0" would otherwise take each other's sessions, as the old text alone does not tell them
        // apart. A session that names another lecture is left alone.
        for (const auto& sessionId : lecture->sessionIDs()) {
            const auto session = school.findSessionById(sessionId);
            if (session && session->lectureID == before) session->lectureID = after;
        }
        ++given;
    }
    if (given > 0) {
        DeveloperLog::trace("  Gave " + std::to_string(given) +
                            " Lunch/Break group lecture(s) their ids (nextGroupLectureId=" +
                            std::to_string(school.idGenerator().counter(IdKind::groupLecture)) + ")");
    }
}

}  // namespace

// Leaves the map untouched. The whole JSON tree stays in memory beside the school being built,
// which fromJsonConsuming avoids for the two largest parts.
std::shared_ptr<School> School::fromJson(const nlohmann::ordered_json& map) {
    return _fromJson(map, nullptr);
}

// Reads the same document but frees parts of it on the way: elements of "sessions" and the
// "studentGroups" of courses become null once read. The caller must not load or save from this map
// again, not even after an exception, since it may by then be partly emptied.
std::shared_ptr<School> School::fromJsonConsuming(nlohmann::ordered_json& map) {
    return _fromJson(map, &map);
}

namespace {

// The list under key of a map being consumed, to free its elements once read; nullptr when the
// map is kept or has no such list.
Json* consumableList(Json* consumed, std::string_view key) {
    // A null pointer here means the caller keeps its map, and the nullptr result switches off the
    // freeing in _readSessions and in the course loop.
    if (consumed == nullptr || !consumed->is_object()) return nullptr;
    const auto it = consumed->find(key);
    return it != consumed->end() && it->is_array() ? &*it : nullptr;
}

// Below this many sessions a worker costs about what it saves.
constexpr std::size_t sessionsReadAside = 1000;

}  // namespace

// May run on a worker thread, so it is limited to the "sessions" part of the map and builds its
// own vector; it does not touch the school. When owned is given, it points at the very list that
// is read through map.
std::vector<std::shared_ptr<Session>> School::_readSessions(const nlohmann::ordered_json& map,
                                                            nlohmann::ordered_json* owned) {
    std::vector<std::shared_ptr<Session>> sessions;
    if (owned) sessions.reserve(owned->size());
    std::size_t position = 0;
    readEach(map, "sessions", [&](const Json& e) {
        sessions.push_back(_sessionFromJson(e));
        // The element e refers to is this same one, so it can be cleared only after
        // _sessionFromJson has finished with it. Setting it to null frees its contents but keeps
        // the array's length, which the running loop depends on; erasing it would shift the
        // elements under the loop.
        if (owned) (*owned)[position] = nullptr;
        ++position;
    });
    return sessions;
}

std::shared_ptr<School> School::_fromJson(const nlohmann::ordered_json& map, nlohmann::ordered_json* consumed) {
    DeveloperLog::trace("=== School.fromJson() START ===");
    // Everything built and marked here carries the time of loading, read once.
    const auto loadedAt = MVObject::Clock::now();
    const ModificationMoment moment(loadedAt);
    // A session is read from its own map alone: for a large school a worker reads them while this
    // thread reads the rest. A part read before them that fails still fails first (the worker's
    // result is dropped when its future goes), and a session that fails fails where the sessions
    // are taken.
    Json* ownedSessions = consumableList(consumed, "sessions");
    // The lambda refers to the caller's map by reference and sets a modification moment of its own
    // with the shared loadedAt, so sessions built by the worker carry the same time as the objects
    // built on this thread.
    const auto readSessions = [&map, ownedSessions, loadedAt] {
        const ModificationMoment sessionsMoment(loadedAt);
        return _readSessions(map, ownedSessions);
    };
    const auto stored = map.find("sessions");
    // With 999 stored sessions the read is deferred, with 1000 it gets a thread. A missing or
    // non-array "sessions" also takes the deferred path, so readList judges it only when the
    // result is asked for.
    const bool large = stored != map.end() && stored->is_array() && stored->size() >= sessionsReadAside;
    std::future<std::vector<std::shared_ptr<Session>>> sessionsRead;
    try {
        // A deferred read runs on this thread inside get(), and not at all if loading fails
        // earlier. For a launched one, the future's destructor waits for the worker, so an
        // exception below cannot leave a thread reading a map its caller has already destroyed.
        sessionsRead = std::async(large ? std::launch::async : std::launch::deferred, readSessions);
    } catch (const std::system_error&) {
        // No thread to be had: they are read here, in their turn.
        sessionsRead = std::async(std::launch::deferred, readSessions);
    }

    auto school = School::create("", true);
    // Stays on until the repairs are done. Code that reacts to the loading state must see the
    // half-linked school as still loading.
    school->setLoading(true);

    school->id = readInt(map, "id");
    school->setName(readText(map, "name"));
    // Without a stored creation date the one set by School::create stays.
    if (auto created = readOptionalText(map, "createdDate")) school->createdDate = parseIsoDateTime(*created);
    // Checked for its form only: ending the load marks the school modified at the time of reading.
    if (auto modified = readOptionalText(map, "lastModified")) parseIsoDateTime(*modified);
    // The third argument stands in for a key the document lacks: a document without "workingDays"
    // and "sessionsPerDay" loads with 5 days of 8 sessions. Changing one of these values changes
    // how such documents load.
    school->isUseRooms = readBool(map, "isUseRooms", true);
    school->backupFrequency = readInt(map, "backupFrequency", 60);
    school->maxSolutionCount = readInt(map, "maxSolutionCount", 10);
    school->satisfactionLevel = readDouble(map, "satisfactionLevel", 0.8);
    school->difficultyDistribution = readText(map, "difficultyDistribution", "balanced");
    school->ludicDistribution = readText(map, "ludicDistribution", "even");
    school->workingDays = readInt(map, "workingDays", 5);
    school->sessionsPerDay = readInt(map, "sessionsPerDay", 8);
    school->morningAfternoonBoundary = readText(map, "morningAfternoonBoundary", "13:00");
    school->timeLabels = readTextList(map, "timeLabels");
    school->logable = readBool(map, "logable", true);
    school->extended = readBool(map, "extended", false);
    school->morning = readInt(map, "morning", 0);
    school->afternoon = readInt(map, "afternoon", 7);
    school->lunchPause = readInt(map, "lunchPause", 45);
    school->_cycles = readTextList(map, "cycles");
    school->_seminars = readTextList(map, "seminars");
    school->generateBreakSessions = readBool(map, "generateBreakSessions", true);
    school->generateLunchSessions = readBool(map, "generateLunchSessions", true);
    school->_logoPath = readOptionalText(map, "logoPath");
    school->_comments = readOptionalText(map, "comments");

    // Done before objects are read, so that the id repairs below work on top of the stored
    // counters.
    school->_idGenerator.loadFromJson(map);

    // The school holds the collections and their connections, and the listener is held in turn by
    // the collection. A shared pointer in the listener would close a cycle and keep the school
    // alive for good; the weak one lets it go, and lock() covers a call that comes after that.
    std::weak_ptr<School> weakSchool = school;
    readEach(map, "timeCollections", [&](const Json& element) {
        auto collection = TimeCollection::fromJson(element);
        school->_timeCollections.push_back(collection);
        school->_timeConnections.emplace_back(collection, collection->addListener([weakSchool] {
            if (auto owner = weakSchool.lock()) owner->timeChanged();
        }));
        collection->setSchool(school);
    });
    // Collections the monitor held from the school's creation are taken out before those of the
    // document go in, so replaced ones no longer take part in its checks.
    for (const auto& held : school->_timeMonitor->collections()) school->_timeMonitor->removeCollection(held);
    for (const auto& collection : school->_timeCollections) school->_timeMonitor->addCollection(collection);

    readEach(map, "roomCategories",
             [&](const Json& e) { school->_roomCategories.push_back(RoomCategory::fromJson(e)); });
    readEach(map, "professorProfiles",
             [&](const Json& e) { school->_professorProfiles.push_back(ProfessorProfile::fromJson(e)); });
    readEach(map, "lectureProfiles",
             [&](const Json& e) { school->_lectureProfiles.push_back(LectureProfile::fromJson(e)); });
    readEach(map, "professors", [&](const Json& e) { school->_professors.push_back(Professor::fromJson(e)); });
    readEach(map, "rooms", [&](const Json& e) { school->_rooms.push_back(RoomInstance::fromJson(e)); });
    DeveloperLog::trace("  Loading courses...");
    {
        // A course's groups hold most of its map and are read only here; its course lectures are
        // read again by the repairs.
        Json* owned = consumableList(consumed, "courses");
        std::size_t position = 0;
        readEach(map, "courses", [&](const Json& e) {
            school->_courses.push_back(Course::fromJson(e));
            // Position runs in step with the loop, so this is the element just read. Only the
            // groups are set to null, because _repairAfterLoading later passes the same course map
            // to restoreChildReferences and pairs it by index, which needs the list at its full
            // length.
            if (owned) {
                if (const auto groups = (*owned)[position].find("studentGroups"); groups != (*owned)[position].end()) {
                    *groups = nullptr;
                }
            }
            ++position;
        });
    }

    // Must follow the courses, whose groups bring the group lectures, and precede the repairs,
    // which look lectures up by id and would find the wrong one among duplicates.
    school->_repairGroupLectureIds();

    // Waits for the worker or runs the deferred read now, and rethrows what the reading threw. A
    // damaged session is thus reported after a damaged course but before a damaged meeting.
    school->_sessions = sessionsRead.get();
    // The list is replaced as a whole without going through the school's own methods, so lookups
    // by id must rebuild their index.
    school->_invalidateSessionIndex();
    DeveloperLog::trace("DEBUG: Initial sessions parsed count: " + std::to_string(school->_sessions.size()));

    readEach(map, "meetings", [&](const Json& e) { school->_meetings.push_back(Meeting::fromJson(e)); });
    readEach(map, "standBys", [&](const Json& e) {
        school->_standBys.push_back(StandBy::fromJson(e));
        school->_standBys.back()->setSchool(school);
    });
    readEach(map, "lectureRelations", [&](const Json& e) {
        if (auto relation = _lectureRelationFromJson(e)) {
            relation->setSchool(school);
            school->_lectureRelations.push_back(relation);
        }
    });

    // A document without a kind's counter (hand-made or from another program) must not hand out
    // the ids its objects already hold: that counter starts above the highest one in use.
    const auto raiseMissingCounter = [&](IdKind kind, const auto& objects) {
        // The document is asked, not the generator, which holds some value for the kind either
        // way. A null counts as missing. With professors 3 and 9 and no stored counter, both ids
        // are registered and the next professor gets an id above 9; a stored counter is left as
        // read.
        const auto storedCounter = map.find(std::string(IDGenerator::keyOf(kind)));
        if (storedCounter != map.end() && !storedCounter->is_null()) return;
        for (const auto& object : objects) {
            if (object) school->_idGenerator.registerId(kind, object->id);
        }
    };
    // Group lectures and sessions are absent from this list because they have checks of their own,
    // in _repairGroupLectureIds and near the end of _repairAfterLoading, which run even when the
    // counter was stored.
    raiseMissingCounter(IdKind::professor, school->_professors);
    raiseMissingCounter(IdKind::room, school->_rooms);
    raiseMissingCounter(IdKind::course, school->_courses);
    raiseMissingCounter(IdKind::studentGroup, school->studentGroups());
    raiseMissingCounter(IdKind::meeting, school->_meetings);
    raiseMissingCounter(IdKind::timeCollection, school->_timeCollections);
    raiseMissingCounter(IdKind::roomCategory, school->_roomCategories);
    raiseMissingCounter(IdKind::standBy, school->_standBys);
    // Both kinds of profile draw from one counter. Since the test looks at the document, the first
    // call does not stop the second, and the counter ends above the highest id of the two lists
    // together.
    raiseMissingCounter(IdKind::profile, school->_professorProfiles);
    raiseMissingCounter(IdKind::profile, school->_lectureProfiles);

    // Needs the map once more, for the child references of courses and professors, so these
    // entries may not be freed while reading.
    school->_repairAfterLoading(map);

    school->setLoading(false);
    DeveloperLog::trace("=== School.fromJson() END ===");
    return school;
}

// ---- Load-time repairs ----

void School::_repairGroupLectureIds() {
    // The counter is first raised to the largest id, then repeated ids are replaced. With lectures
    // 4, 4 and 7, registering 7 first ensures that the second 4 does not become another 7. Largest
    // starts at 0, so placeholder ids of 0 or below do not affect it.
    const auto lectures = getGroupLectures();
    std::int64_t largest = 0;
    for (const auto& lecture : lectures) largest = std::max(largest, lecture->id);
    _idGenerator.registerId(IdKind::groupLecture, largest);

    std::set<std::int64_t> seen;
    std::int64_t renumbered = 0;
    for (const auto& lecture : lectures) {
        // The first lecture with an id keeps it, so references by that id still lead to an
        // existing lecture. Later holders get new ids, which also go into the set.
        if (seen.contains(lecture->id)) {
            lecture->id = _idGenerator.next(IdKind::groupLecture);
            ++renumbered;
        }
        seen.insert(lecture->id);
    }
    const std::string counter = std::to_string(_idGenerator.counter(IdKind::groupLecture));
    if (renumbered == 0) {
        DeveloperLog::trace("  Adjusted nextGroupLectureId to " + counter + " based on existing lectures");
        return;
    }
    DeveloperLog::trace("  Deduplicated " + std::to_string(renumbered) +
                        " GroupLecture IDs (nextGroupLectureId=" + counter + ")");

    // The course lectures' lists named the old, shared ids; rebuild them from the lectures.
    std::vector<std::pair<std::string, std::vector<std::string>>> byCourseLecture;
    // Grouped in a vector, so the rebuilt lists follow the order of the lectures. Lectures without
    // a course lecture have no list to appear in and are passed over.
    for (const auto& lecture : lectures) {
        const auto& courseLectureId = lecture->courseLectureID();
        if (!courseLectureId) continue;
        auto it = std::find_if(byCourseLecture.begin(), byCourseLecture.end(),
                               [&](const auto& entry) { return entry.first == *courseLectureId; });
        if (it == byCourseLecture.end()) {
            byCourseLecture.emplace_back(*courseLectureId, std::vector<std::string>{});
            it = std::prev(byCourseLecture.end());
        }
        it->second.push_back(std::to_string(lecture->id));
    }
    for (const auto& courseLecture : courseLectures()) {
        const std::string key = std::to_string(courseLecture->id);
        auto it = std::find_if(byCourseLecture.begin(), byCourseLecture.end(),
                               [&](const auto& entry) { return entry.first == key; });
        // A course lecture that no group lecture names keeps the list it was read with.
        if (it == byCourseLecture.end()) continue;
        // Clearing comes first, as adding alone would leave the old shared ids in the list beside
        // the new ones.
        courseLecture->clearGroupLectureIDs();
        for (const auto& groupLectureId : it->second) courseLecture->addGroupLectureID(groupLectureId);
    }
    DeveloperLog::trace("  Rebuilt CourseLecture groupLectureIDs for " + std::to_string(byCourseLecture.size()) +
                        " course lectures");
}

// The order of steps matters: school references first, then children of courses, then final
// lecture ids, then session classes, and only then the links of professors, rooms, meetings and
// sessions that depend on those ids and objects.
void School::_repairAfterLoading(const nlohmann::ordered_json& map) {
    auto self = _self();

    DeveloperLog::trace("  Setting school references on entities...");
    for (const auto& professor : professors()) professor->setSchool(self);
    for (const auto& course : courses()) course->setSchool(self);
    for (const auto& room : rooms()) room->setSchool(self);
    for (const auto& meeting : meetings()) meeting->setSchool(self);
    for (const auto& profile : professorProfiles()) profile->setSchool(self);

    DeveloperLog::trace("  Restoring child references in courses...");
    // Objects and stored maps are paired by position. This holds because reading appended one
    // course per element, in order, and a malformed element stopped the load; the second bound
    // keeps the index inside the stored list.
    if (const Json* stored = readList(map, "courses")) {
        const auto held = courses();
        for (std::size_t i = 0; i < held.size() && i < stored->size(); ++i) {
            held[i]->restoreChildReferences((*stored)[i]);
        }
    }

    // Runs after the courses have created their missing Lunch and Break lectures, and before the
    // steps below, which compare lectures by the text of their ids.
    givePseudoLecturesTheirIds(*this);
    // Replaces session objects, so it must come before sessions are tied to their lectures and
    // meetings. Links set earlier would sit on objects that are no longer in the school.
    _repairMultiLectureSessions();

    DeveloperLog::trace("  Restoring child references in professors...");
    if (const Json* stored = readList(map, "professors")) {
        // Each teacher finds its lectures by id: through the maps, not a walk of every group's
        // lectures per id. Only the teachers' own lists change here.
        const SchoolLookupScope lookups(*this);
        const auto held = professors();
        for (std::size_t i = 0; i < held.size() && i < stored->size(); ++i) {
            held[i]->restoreChildReferences((*stored)[i], *this);
        }
    }

    _restoreRoomUsers();

    DeveloperLog::trace("  Restoring parent references for meetings...");
    for (const auto& meeting : meetings()) {
        // The links are stored on one side only and are completed here for the other: sessions
        // learn their meeting, professors and rooms learn the meeting they take part in. A meeting
        // without sessions gets one made, and a professor id that finds no one is skipped.
        auto sessions = meeting->getSessions();
        for (const auto& session : sessions) session->setLecture(meeting);
        if (sessions.empty()) _createSessionForMeeting(meeting);
        const std::string meetingId = std::to_string(meeting->id);
        for (const auto& professorId : meeting->professorIDs()) {
            if (auto professor = findProfessorById(integerOrZero(professorId))) {
                professor->addMeetingIDDirectly(meetingId);
            }
        }
        for (const auto& room : meeting->getAssignedRooms()) room->addMeeting(*meeting);
    }

    DeveloperLog::trace("  Restoring parent references for sessions...");
    for (const auto& lecture : getGroupLectures()) {
        try {
            std::vector<std::shared_ptr<Session>> sessions;
            // A sub-lecture takes its sessions from its parent multi-lecture. Without a parent the
            // list stays empty, and no session is linked to it.
            if (auto sub = std::dynamic_pointer_cast<GroupSubLecture>(lecture)) {
                if (auto parent = sub->getGroupMultiLecture()) sessions = parent->sessions();
            } else {
                sessions = lecture->sessions();
            }
            // Checked first because building this line calls toString for each lecture, work that
            // is wasted when nobody reads the trace.
            if (DeveloperLog::enabled()) {
                DeveloperLog::trace("    GroupLecture " + std::to_string(lecture->id) + " (" + lecture->toString() +
                                    ") has " + std::to_string(sessions.size()) + " sessions");
            }
            for (const auto& session : sessions) session->setParentLecture(lecture);
        } catch (const std::exception&) {
            // One damaged lecture must not keep the others from their sessions.
        }
    }

    DeveloperLog::trace("  Resolving MultiSession child sessions...");
    {
        // Each child finds its lecture by id: through the maps, not a walk of every group lecture
        // per child (a large school has hundreds of thousands of pairs). Only links change here.
        const SchoolLookupScope lookups(*this);
        for (const auto& session : sessions()) {
            if (auto multi = std::dynamic_pointer_cast<MultiSession>(session)) multi->resolveChildSessions(*this);
        }
    }

    if (!_sessions.empty()) {
        // Ids that lectures merely list count as well, even if no such session exists, so a new
        // session cannot slip into a stale reference. With sessions up to 12, a lecture listing
        // "20" and a counter at 15, 20 is registered; with a counter at 21 nothing changes.
        std::int64_t largest = 0;
        for (const auto& session : _sessions) largest = std::max(largest, session->id);
        for (const auto& lecture : getGroupLectures()) {
            for (const auto& sessionId : lecture->sessionIDs()) largest = std::max(largest, integerOrZero(sessionId));
        }
        if (largest >= _idGenerator.counter(IdKind::session)) {
            _idGenerator.registerId(IdKind::session, largest);
            DeveloperLog::trace("  Adjusted nextSessionId to " + std::to_string(_idGenerator.counter(IdKind::session)) +
                                " based on existing sessions");
        }
    }

    // Lunch and Break belong to student groups: a school without groups has nothing to lay.
    if ((generateBreakSessions || generateLunchSessions) && !studentGroups().empty()) {
        _applyLunchBreakConstraints();
    }

    // Comes last, when lecture ids and session classes are settled and the ids still listed can be
    // compared with the sessions the school really holds.
    const auto removed = reconcileSessionReferences();
    if (removed > 0) {
        DeveloperLog::trace("  Reconciled session references: removed " + std::to_string(removed) + " orphan ID(s)");
    }
}

void School::_repairMultiLectureSessions() {
    const auto lectures = getGroupLectures();
    std::set<std::string> multiIds;
    // Ids are gathered as text because sessions and lectures refer to each other by text. If no
    // multi-lecture exists, the set stays empty and both passes over the sessions are skipped.
    for (const auto& lecture : lectures) {
        if (std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) multiIds.insert(std::to_string(lecture->id));
    }
    std::int64_t repaired = 0;
    auto convert = [&](std::size_t position) {
        auto replacement = std::make_shared<MultiLectureSession>();
        // The fields are carried over through JSON, so the new object has the same id and takes
        // the same slot. The index is dropped because it may still point to the replaced object.
        replacement->fromJson(_sessions[position]->toJson());
        _sessions[position] = replacement;
        _invalidateSessionIndex();
        ++repaired;
    };
    auto isPlainSimple = [](const std::shared_ptr<Session>& session) {
        // Compares the exact class. A cast would also accept classes derived from
        // SimpleLectureSession, while here only the plain class is to be converted, which also
        // keeps a converted session from being converted twice.
        return typeid(*session) == typeid(SimpleLectureSession);
    };
    // The first session of each id text; converting keeps ids and positions.
    std::unordered_map<std::string, std::size_t> positionOf;
    if (!multiIds.empty()) {
        // With two sessions of the same id, try_emplace keeps the position of the first. The later
        // one can still be reached by the second pass, through its lectureID.
        for (std::size_t i = 0; i < _sessions.size(); ++i) positionOf.try_emplace(std::to_string(_sessions[i]->id), i);
    }
    for (const auto& lecture : lectures) {
        if (!std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) continue;
        // First pass: sessions that a multi-lecture lists itself, whatever lecture the session
        // names.
        for (const auto& sessionId : lecture->sessionIDs()) {
            const auto found = positionOf.find(sessionId);
            if (found != positionOf.end() && isPlainSimple(_sessions[found->second])) convert(found->second);
        }
    }
    // Second pass: sessions that name a multi-lecture but are missing from its list. Those
    // converted above no longer count as plain and are passed by.
    if (!multiIds.empty()) {
        for (std::size_t i = 0; i < _sessions.size(); ++i) {
            const auto& session = _sessions[i];
            if (isPlainSimple(session) && session->lectureID && multiIds.contains(*session->lectureID)) convert(i);
        }
    }
    if (repaired > 0) {
        DeveloperLog::trace("  Repaired " + std::to_string(repaired) +
                            " sessions: SimpleLectureSession -> MultiLectureSession");
    }
}

void School::_restoreRoomUsers() {
    DeveloperLog::trace("  Restoring room-lecture relationships...");
    std::int64_t restored = 0;
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    for (const auto& lecture : getGroupLectures()) {
        lectures.push_back(lecture);
        // Sub-lectures have rooms of their own, so they are added beside their multi-lecture and
        // handled like the others.
        if (auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) {
            for (const auto& sub : multi->subLectures()) lectures.push_back(sub);
        }
    }
    // The first room of each id.
    std::unordered_map<std::int64_t, std::shared_ptr<RoomInstance>> roomOf;
    // The map replaces a search through the rooms for each id of each lecture, and try_emplace
    // lets the first of two rooms with one id win, as a search from the front would.
    for (const auto& candidate : _rooms) roomOf.try_emplace(candidate->id, candidate);
    for (const auto& lecture : lectures) {
        const auto roomIds = lecture->roomIDs();
        if (roomIds.empty()) continue;
        // The trace lines are built only when someone reads them: this runs for every lecture.
        const bool tracing = DeveloperLog::enabled();
        const std::string lectureId = tracing ? std::to_string(lecture->id) : std::string();
        if (tracing) {
            DeveloperLog::trace("    GroupLecture " + lectureId + " has " + std::to_string(roomIds.size()) +
                                " room(s): " + joined(roomIds));
        }
        for (const auto& roomText : roomIds) {
            const std::int64_t roomId = integerOrZero(roomText);
            std::shared_ptr<RoomInstance> room;
            // The "any room" id stands for a shared object from Room::any(), not for an entry of
            // the school's list, so it is tested before the lookup.
            if (roomId == anyRoomId) {
                room = Room::any();
            } else if (const auto found = roomOf.find(roomId); found != roomOf.end()) {
                room = found->second;
            }
            // An id without a room is only traced: the lecture keeps it in its list and the load
            // goes on. The count is of links, so a lecture with two known rooms adds 2.
            if (room) {
                room->use(*lecture);
                ++restored;
                if (tracing) {
                    DeveloperLog::trace("      Restored: Room " + std::to_string(roomId) + " -> Lecture " + lectureId);
                }
            } else if (tracing) {
                DeveloperLog::trace("      WARNING: Room " + std::to_string(roomId) + " not found for Lecture " +
                                    lectureId);
            }
        }
    }
    DeveloperLog::trace("  Restored " + std::to_string(restored) + " room-lecture relationships");
}

}  // namespace morvalen
