/*
 * Holds a lecture as one student group takes it. Sessions, teachers and rooms are kept as id texts
 * and turned into objects through the school, which is reached by way of the group and its course;
 * without that chain the lists come back empty. Sessions a week, wishes, colour and, when it has
 * none of its own, rooms come from the course lecture named by the stored id. Answers found once
 * are kept in the school's SchoolLookups when there is one. Switching an optional lecture off
 * releases its sessions, teachers and rooms, and switching it on makes sessions anew and brings
 * the teachers and rooms back.
 */
#include "objects/group_lecture.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/known_cast.h"
#include "objects/object_writing.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/lecture_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Ids are compared as text, so "7" and "07" would be two different entries.
bool listed(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

GroupLecture::GroupLecture(std::string name) : Lecture(std::move(name)) {}

GroupLecture::~GroupLecture() = default;

// ---- Plain data ----

void GroupLecture::setCourseLectureID(std::optional<std::string> courseLectureId) {
    _courseLectureID = std::move(courseLectureId);
    notifyListeners();
}

void GroupLecture::setLectureProfile(const std::shared_ptr<LectureProfile>& profile) {
    // A null profile clears the id. Only the id is stored; getLectureProfile() parses it and asks
    // the school for the object each time.
    _lectureProfileID = profile ? std::optional<std::string>(std::to_string(profile->id)) : std::nullopt;
    notifyListeners();
}

void GroupLecture::setNumStudents(std::int64_t count) {
    // Held within 0 to 1000: -5 is stored as 0 and 1200 as 1000. Reading from JSON comes through
    // here too, so stored counts are held to the same range.
    _numStudents = std::clamp<std::int64_t>(count, 0, 1000);
    notifyListeners();
}

void GroupLecture::setChecking(bool checking) {
    _checking = checking;
    notifyListeners();
}

void GroupLecture::setColorOverride(std::optional<std::string> color) {
    _colorOverride = std::move(color);
    notifyListeners();
}

void GroupLecture::setActive(bool active) {
    _active = active;
    notifyListeners();
}

void GroupLecture::setNotes(std::string notes) {
    _notes = std::move(notes);
    notifyListeners();
}

// ---- Links ----

MVObject* GroupLecture::getParentMVObject() const {
    // The pointer given out does not own the group: the caller must use it only while something
    // else keeps the group alive.
    return studentGroup().get();
}

void GroupLecture::setStudentGroup(const std::shared_ptr<StudentGroup>& group) {
    // Stored before the sessions are asked for, because getSessions() reaches the school through
    // the group. With a null group no session is found to notify, and the time collection is not
    // set here.
    _studentGroup = group;
    if (group) {
        if (auto collection = group->getTimeCollection()) setTimeCollection(collection);
    }
    for (const auto& session : getSessions()) session->notifyListeners();
    notifyListeners();
}

std::shared_ptr<School> GroupLecture::getSchool() const {
    auto group = studentGroup();
    if (!group) return nullptr;
    auto course = group->getCourse();
    return course ? course->getSchool() : nullptr;
}

// Searches in this order: the answer kept in an open look-up scope, the lectures held by the
// course, then the whole school. Null means that no id is set, that the group or course link is
// gone, or that nothing matches.
std::shared_ptr<CourseLecture> GroupLecture::courseLecture() const {
    if (!_courseLectureID) return nullptr;
    // Asked again within a look-up scope: the answer found first stands for the scope.
    if (const auto* kept = SchoolLookups::keptCourseLectureInOpenScope(*this)) return *kept;
    // Named only for a warning: most calls find the lecture.
    const auto self = [this] { return "GroupLecture " + std::to_string(id); };
    auto group = studentGroup();
    if (!group) {
        LoggingSystem::logWarning(self() + ": Cannot access course lecture - student group reference is null");
        return nullptr;
    }
    auto course = group->getCourse();
    if (!course) {
        LoggingSystem::logWarning(self() + ": Cannot access course lecture - student group.course reference is null");
        return nullptr;
    }
    // Within a look-up scope the answer found first stands for the scope.
    auto school = course->getSchool();
    // Null when there is no school or it has no look-ups; the search then runs anew at every call
    // and nothing is kept.
    auto* lookups = school ? SchoolLookups::of(*school) : nullptr;
    if (lookups) {
        if (const auto* kept = lookups->keptCourseLecture(*this)) return *kept;
    }
    std::shared_ptr<CourseLecture> found;
    // The text is read once: only the id it is written for can match it.
    if (const auto wanted = writtenId(*_courseLectureID)) {
        for (const auto& lecture : course->heldCourseLectures()) {
            if (lecture->id == *wanted) {
                found = lecture;
                break;
            }
        }
    }
    // A lecture the course does not hold itself may still be known to the school.
    if (!found && school) found = school->findCourseLectureById(*_courseLectureID);
    // A miss is handed over as well. That is why a kept answer is a pointer to a shared_ptr: a
    // null outer pointer means nothing was kept, while a null inner one means that the search was
    // made and found nothing.
    if (lookups) lookups->keepCourseLecture(*this, found);
    // With a school a miss returns null without the warning below; that warning is for a course
    // that has no school to ask.
    if (found || school) return found;
    LoggingSystem::logWarning(self() + ": CourseLecture with ID " + *_courseLectureID + " not found");
    return nullptr;
}

std::shared_ptr<TimeCollection> GroupLecture::getTimeCollection() const {
    // The group's present collection goes before the object's own, so a collection changed in the
    // group after setStudentGroup() is seen here at once.
    if (auto group = studentGroup()) {
        if (auto collection = group->getTimeCollection()) return collection;
    }
    return MVObject::getTimeCollection();
}

std::shared_ptr<Wisher> GroupLecture::getWisher() const {
    if (auto lecture = courseLecture()) {
        if (auto wisher = lecture->getWisher()) return wisher;
    }
    // Without a course lecture, or with one that has no wisher, each call makes a new wisher that
    // this lecture does not store. Two calls give two objects, and wishes entered in one are not
    // seen through the other.
    auto wisher = std::make_shared<Wisher>();
    if (auto collection = getTimeCollection()) wisher->setTimeCollection(collection);
    return wisher;
}

bool GroupLecture::isLective() const {
    // Only a text starting with a minus reads as a negative number: the rest need no parse.
    if (!_courseLectureID || !_courseLectureID->starts_with('-')) return true;
    const auto value = text::parseDecimal(*_courseLectureID);
    // The minus alone does not decide: the text must parse to a number below zero. "-10" gives
    // false, while a text that does not parse, or that parses to 0, gives true.
    return !(value && *value < 0);
}

std::int64_t GroupLecture::getSessionsPerWeek() const {
    auto lecture = courseLecture();
    return lecture ? lecture->sessionsPerWeek() : 1;
}

bool GroupLecture::shouldShowAllPanels() const {
    auto lecture = courseLecture();
    // Only an optional lecture that the group does not take hides its panels. For any other
    // lecture, or when the course lecture is not found, _doOptional has no say.
    if (lecture && lecture->optional) return _doOptional;
    return true;
}

std::shared_ptr<LectureProfile> GroupLecture::getLectureProfile() const {
    if (!_lectureProfileID) return nullptr;
    auto school = getSchool();
    if (!school) return nullptr;
    // An id text that is no number is looked up as -1.
    return school->findLectureProfileById(text::parseDecimal(*_lectureProfileID).value_or(-1));
}

// ---- Display ----

std::string GroupLecture::getName() const {
    auto group = studentGroup();
    // Only a diversification group changes the name. In a group "Div" a lecture "Art" reads
    // "Div-Art", and an empty own name is replaced by the course lecture's. In other groups the
    // own name stands alone, and an empty one gives the description.
    if (!group || !group->isDiversification()) return _name.empty() ? getDescription() : _name;
    std::string own = _name;
    if (own.empty()) {
        if (auto lecture = courseLecture()) own = lecture->getName();
    }
    return group->getName() + "-" + own;
}

std::string GroupLecture::getDescription() const {
    std::string base;
    if (auto lecture = courseLecture()) {
        auto course = lecture->getCourse();
        const std::string courseName = course ? course->getName() : "";
        auto group = studentGroup();
        const std::string groupName = group ? group->getName() : "";
        if (!courseName.empty()) base = groupName.empty() ? courseName : courseName + "-" + groupName;
    }
    // Uses _name and not getName(): for an empty name getName() calls this method, so the two
    // would call each other without end.
    if (base.empty()) return _name.empty() ? "Unnamed Lecture" : _name;
    // The two class names count as no name. Course "5A", group "B" and name "Maths" give "5A-B:
    // Maths", but the name "GroupLecture" gives just "5A-B". Without a course name the base is
    // empty, even if the group has a name, and the line above has already answered.
    if (_name.empty() || _name == "GroupLecture" || _name == "GroupSimpleLecture") return base;
    return base + ": " + _name;
}

std::string GroupLecture::getFormattedTitle() const {
    auto group = studentGroup();
    auto course = group ? group->getCourse() : nullptr;
    const std::string courseText = course && !course->getName().empty() ? course->getName() : "Unknown Course";
    const std::string groupText = group && !group->getName().empty() ? group->getName() : "Unknown Group";
    auto lecture = courseLecture();
    std::string lectureText = lecture ? lecture->getName() : _name;
    if (lectureText.empty()) lectureText = "Unnamed Lecture";
    return courseText + "-" + groupText + ": " + lectureText;
}

std::string GroupLecture::getColor() const {
    // The override is returned as the text it was given. color() below reads the course lecture's
    // colour and does not look at the override. Without a course lecture the two also differ: red
    // here, grey with a warning there.
    if (_colorOverride) return *_colorOverride;
    if (auto lecture = courseLecture()) return lecture->getColor();
    return "#FF0000";
}

MVColor GroupLecture::color() const {
    if (auto lecture = courseLecture()) return lecture->color();
    LoggingSystem::logWarning("GroupLecture " + std::to_string(id) +
                              " has no parent CourseLecture - using grey fallback color");
    return MVColor::fromHex("#9E9E9E");
}

// ---- Sessions ----

std::vector<std::shared_ptr<Session>> GroupLecture::sessions() {
    auto school = getSchool();
    if (!school) return {};
    // While the school's lists stay as they are, the first answer (its repairs done) stands.
    auto* lookups = SchoolLookups::of(*school);
    if (lookups) {
        if (const auto* kept = lookups->keptSessions(*this)) return *kept;
    }
    // Reading may also give lost sessions their parent back, so the list is kept only after the
    // repairs are done.
    auto found = _readSessions(*school);
    if (lookups) lookups->keepSessions(*this, found);
    return found;
}

// Gives the kept list itself where sessions() gives a copy. The answer is null when the look-ups
// are not those of this lecture's own school. The pointer leads into the look-ups, so it may be
// used only as long as they hold the entry.
const std::vector<std::shared_ptr<Session>>* GroupLecture::sessionsKeptIn(SchoolLookups& lookups) {
    auto school = getSchool();
    if (!school || SchoolLookups::of(*school) != &lookups) return nullptr;
    if (const auto* kept = lookups.keptSessions(*this)) return kept;
    lookups.keepSessions(*this, _readSessions(*school));
    // Asked again so that the pointer leads to the kept list and not to the temporary just handed
    // over.
    return lookups.keptSessions(*this);
}

std::vector<std::shared_ptr<Session>> GroupLecture::_readSessions(School& school) {
    std::vector<std::shared_ptr<Session>> found;
    found.reserve(_sessionIDs.size());
    // A session whose parent is this lecture, alive while read, has its lecture whatever its kind.
    const auto me = weak_from_this();
    for (const auto& sessionId : _sessionIDs) {
        auto session = school.findSessionById(sessionId);
        // An id the school does not know is passed over but stays in _sessionIDs. With the ids 4,
        // 9 and 12 and no session 9, the answer has two entries while the id list has three.
        if (!session) continue;
        // The parent test comes first and settles the usual case. Only when it fails is the
        // session asked for its lecture, a lecture session by getLecture() and the other kinds by
        // getParentLecture(). A session that still has another lecture is not taken over.
        const bool lost = !session->parentIs(me) &&
                          (knownCast<LectureSession>(session.get()) ? session->getLecture() == nullptr
                                                                    : session->getParentLecture() == nullptr);
        // Taken only for a lost session: nearly every session still has its lecture.
        if (lost) session->setParentLecture(std::static_pointer_cast<GroupLecture>(shared_from_this()));
        found.push_back(std::move(session));
    }
    return found;
}

std::vector<std::shared_ptr<Session>> GroupLecture::getSessions() {
    return sessions();
}

std::shared_ptr<Session> GroupLecture::getSessionInOrder(std::int64_t index) const {
    // The index counts in the id list, not in the answer of sessions(). With the ids 4, 9 and 12
    // and no session 9, index 2 still means 12, although sessions() has 12 at place 1.
    if (index < 0 || index >= static_cast<std::int64_t>(_sessionIDs.size())) return nullptr;
    auto school = getSchool();
    if (!school) return nullptr;
    return school->findSessionById(_sessionIDs[static_cast<std::size_t>(index)]);
}

bool GroupLecture::addSession(const std::shared_ptr<Session>& session) {
    // Needs a session that is not null and already has its final id, as the text of that id is all
    // that is stored.
    return addSessionID(std::to_string(session->id));
}

bool GroupLecture::addSessionID(const std::string& sessionId) {
    if (listed(_sessionIDs, sessionId)) return false;
    _sessionIDs.push_back(sessionId);
    notifyListeners();
    return true;
}

bool GroupLecture::replaceSession(const Session& oldSession, const Session& newSession) {
    // The new id takes the place of the old one, so the order read by getSessionInOrder() stays.
    // Only this list changes; the school is not asked to add or remove a session.
    const auto it = std::find(_sessionIDs.begin(), _sessionIDs.end(), std::to_string(oldSession.id));
    if (it == _sessionIDs.end()) return false;
    *it = std::to_string(newSession.id);
    notifyListeners();
    return true;
}

std::int64_t GroupLecture::retainSessionIDs(const LiveSessionIds& keep) {
    const auto before = _sessionIDs.size();
    // Sends no notification, so a caller whose listeners depend on the list has to tell them. The
    // answer is how many ids went: five listed with three of them kept gives 2.
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    return static_cast<std::int64_t>(before - _sessionIDs.size());
}

void GroupLecture::createAdditionalSessions(std::int64_t count) {
    if (count <= 0) return;
    const std::string self = "GroupLecture " + std::to_string(id);
    const auto school = getSchool();
    if (!school) {
        LoggingSystem::logError(self + ": Cannot create additional sessions - school is null");
        return;
    }
    const auto me = std::static_pointer_cast<GroupLecture>(shared_from_this());
    for (std::int64_t i = 0; i < count; ++i) {
        auto session = School::createSimpleLectureSession();
        // The lecture is set before the first notification and before the school takes the
        // session, so whoever is told finds the session with its owner.
        session->setLecture(me);
        session->status = SessionStatus::free;
        session->notifyListeners();
        // Day and hour -1 together with the status free are the unplaced state, the same one
        // freeAllSessions() puts sessions back into.
        session->day = -1;
        session->hour = -1;
        session->notifyListeners();
        school->addSession(session);
        // Listed after the school has taken the session, so the text stored is the id the session
        // has once the school holds it.
        addSessionID(std::to_string(session->id));
        LoggingSystem::logInfo(self + ": Created additional session " + std::to_string(session->id));
    }
    notifyListeners();
}

void GroupLecture::deleteLastSession() {
    const std::string self = "GroupLecture " + std::to_string(id);
    if (_sessionIDs.empty()) {
        LoggingSystem::logWarning(self + ": Cannot delete last session - no sessions exist");
        return;
    }
    // Copied, because the entry is popped from the list before the id is used for the last time.
    const std::string lastId = _sessionIDs.back();
    const auto school = getSchool();
    if (!school) {
        LoggingSystem::logError(self + ": Cannot delete session " + lastId + " - school reference is null");
        return;
    }
    const auto session = school->findSessionById(lastId);
    if (!session) {
        LoggingSystem::logWarning(self + ": Session " + lastId + " not found in school registry");
        // An entry without a session is dropped, so the next call gets to the one before it.
        // Without a school, in contrast, the entry stays.
        _sessionIDs.pop_back();
        notifyListeners();
        return;
    }
    LoggingSystem::logInfo(self + ": Deleting session " + std::to_string(session->id));
    for (const auto& room : session->getRooms()) {
        const std::string roomId = room ? std::to_string(room->id) : std::string("null");
        // Each room has its own try: one that cannot be removed is logged, and the other rooms and
        // the deletion of the session still go ahead.
        try {
            session->deleteRoom(room);
            LoggingSystem::logInfo("  Removed room assignment: " + roomId);
        } catch (const std::exception& error) {
            LoggingSystem::logError("  Failed to remove room " + roomId + ": " + error.what());
        }
    }
    if (session->className().find("MultiSession") != std::string::npos) {
        LoggingSystem::logInfo("  Cancelling MultiSession synchronization");
    }
    // Popped before the school removes the session, so the lecture no longer lists it while the
    // school works. If the removal throws, the error is logged and the id stays gone from this
    // list.
    _sessionIDs.pop_back();
    try {
        school->removeSession(lastId);
        LoggingSystem::logInfo("  Session deleted from school registry");
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("  Failed to delete session from school: ") + error.what());
    }
    notifyListeners();
}

void GroupLecture::freeAllSessions() {
    // Resets place and status alone: the session ids stay listed, and taking rooms off the
    // sessions is the work of freeAllRoomAssignments().
    for (const auto& session : sessions()) {
        session->day = -1;
        session->hour = -1;
        session->notifyListeners();
        session->status = SessionStatus::free;
        session->notifyListeners();
    }
    notifyListeners();
}

void GroupLecture::desyncAllSessions() {
    // Held by value, so the loop does not depend on the lecture's id list while multi-sessions are
    // taken apart.
    const auto copy = sessions();
    std::vector<std::string> dissolved;
    for (const auto& session : copy) {
        const auto multi = std::dynamic_pointer_cast<MultiSession>(session);
        if (!multi) continue;
        for (const auto& child : multi->getChildSessions(2)) {
            const auto owner = child->getLecture();
            if (owner && owner.get() == this) {
                multi->_deleteSessionInstance(child);
                // At most one child is taken out of each multi-session, the first that belongs to
                // this lecture. Leaving here also avoids walking on through the children after one
                // was deleted.
                break;
            }
        }
        // Noted by id now and removed from the school after the loop. A multi-session that had
        // three children and lost one still has two and stays.
        if (multi->getNumChildSessions() == 0) dissolved.push_back(std::to_string(multi->id));
    }
    // A multi-session left without children is listed by no lecture: kept in the school it would
    // still hold its place and its room for the check, unseen by the boards and the solver.
    if (!dissolved.empty()) {
        if (const auto school = getSchool()) {
            for (const auto& multiId : dissolved) school->removeSession(multiId);
        }
    }
    notifyListeners();
}

// Collects the lectures tied to this one by multi-sessions, directly or by way of others, without
// this one itself. If A shares a multi-session with B, and B another one with C, A gets B and then
// C. A set passed in is both read and added to: lectures already in it are left out, and calls
// that share one set do not report a lecture twice.
std::vector<std::shared_ptr<GroupLecture>> GroupLecture::getSynchLectures(std::set<const GroupLecture*>* visited) {
    std::set<const GroupLecture*> own;
    if (!visited) visited = &own;
    if (visited->contains(this)) return {};
    // Walked with a stack of our own, in the order a depth-first walk takes, so a long chain of
    // synchronised lectures neither runs the call stack out nor copies each tail up the chain.
    struct Step {
        GroupLecture* lecture;
        std::vector<std::shared_ptr<Session>> inspected;
        std::size_t session = 0;
        std::vector<std::shared_ptr<Session>> children;
        std::size_t child = 0;
    };
    const auto stepInto = [visited](GroupLecture* lecture) {
        // Marked on entry, before its sessions are looked at, so two lectures that lead to each
        // other do not send the walk round in circles.
        visited->insert(lecture);
        Step step{lecture, {}};
        if (const auto* sub = dynamic_cast<GroupSubLecture*>(lecture)) {
            // A branch looks through the sessions of its group multi-lecture instead of its own;
            // without that parent it has nothing to look through and the walk ends there.
            if (const auto parent = sub->getGroupMultiLecture()) step.inspected = parent->sessions();
        } else {
            step.inspected = lecture->sessions();
        }
        return step;
    };
    std::vector<std::shared_ptr<GroupLecture>> answer;
    std::vector<Step> steps;
    steps.push_back(stepInto(this));
    while (!steps.empty()) {
        Step& step = steps.back();
        if (step.child < step.children.size()) {
            // The position moves on before a new step is pushed, so the walk goes on with the next
            // child when it comes back to this step.
            const auto child = step.children[step.child++];
            auto other = std::dynamic_pointer_cast<GroupLecture>(child->getLecture());
            if (!other || other.get() == step.lecture || visited->contains(other.get())) continue;
            answer.push_back(other);
            // Pushing may move the steps in memory, so the reference taken at the top of the loop
            // must not be used after this line. The next round takes it anew.
            steps.push_back(stepInto(other.get()));
            continue;
        }
        if (step.session < step.inspected.size()) {
            const auto& session = step.inspected[step.session++];
            auto multi = std::dynamic_pointer_cast<MultiSession>(session);
            // A session that is no multi-session itself may be the child of one, which then gives
            // the children. With neither, the list is empty and the walk goes to the next session.
            if (!multi) multi = session->getMultiSession();
            step.children = multi ? multi->getChildSessions(2) : std::vector<std::shared_ptr<Session>>{};
            step.child = 0;
            continue;
        }
        steps.pop_back();
    }
    return answer;
}

void GroupLecture::setDoOptional(bool value) {
    // An unchanged value does nothing at all, so switching on twice does not ask for the sessions
    // twice.
    if (value == _doOptional) return;
    // Stored before the sessions are made or removed, so code reached from those steps already
    // reads the new value.
    _doOptional = value;
    if (value) {
        _createOptionalSessions();
    } else {
        _cleanupOptionalResources();
    }
    notifyListeners();
}

void GroupLecture::_cleanupOptionalResources() {
    const std::string self = "GroupLecture " + std::to_string(id);
    auto school = getSchool();
    // Without a school nothing is cleared: the session, teacher and room ids all stay listed
    // although the flag is already off.
    if (!school) {
        LoggingSystem::logWarning(self + ": Cannot cleanup resources - school reference is null");
        return;
    }
    LoggingSystem::logInfo(self + ": Cleaning up resources (" + std::to_string(_sessionIDs.size()) + " sessions, " +
                           std::to_string(_professorIDs.size()) + " professors, " + std::to_string(_roomIDs.size()) +
                           " rooms)");
    // A listed multi-session is shared with other groups: the removal leaves it first, so only
    // this lecture's own sessions go and the others keep theirs.
    school->removeGroupLectureSessions({std::static_pointer_cast<GroupLecture>(shared_from_this())});
    _sessionIDs.clear();
    // Kept aside, so that taking the lecture again gives it back its teachers and rooms.
    if (!_professorIDs.empty()) _setAsideProfessorIDs = _professorIDs;
    // Only a list with entries is set aside, so a clean-up that finds nothing listed does not wipe
    // out what an earlier one kept.
    if (!_roomIDs.empty()) _setAsideRoomIDs = _roomIDs;
    // The teachers and rooms forget the lecture too: their boards list only what they teach.
    for (const auto& professorId : _professorIDs) {
        if (auto professor = school->findProfessorById(idOf(professorId))) professor->removeLectureDirectly(*this);
    }
    for (const auto& roomId : _roomIDs) {
        if (const auto room = school->findRoomById(idOf(roomId))) room->liberate(*this);
    }
    // Cleared last, because the two loops above read these lists to find whom to tell.
    _professorIDs.clear();
    _roomIDs.clear();
    LoggingSystem::logInfo(self + ": Resource cleanup complete");
}

void GroupLecture::_createOptionalSessions() {
    const std::string self = "GroupLecture " + std::to_string(id);
    if (!courseLecture()) {
        LoggingSystem::logError(self + ": Cannot create sessions - CourseLecture not found");
        // Leaving here or for want of a school keeps the teachers and rooms set aside for a later
        // switch. When making the sessions throws, the error is only logged, and the teachers and
        // rooms come back all the same.
        return;
    }
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logError(self + ": Cannot create sessions - School not found");
        return;
    }
    LoggingSystem::logInfo(self + ": Creating sessions for optional lecture");
    try {
        const auto created =
            school->generateSessionsForGroupLecture(std::static_pointer_cast<GroupLecture>(shared_from_this()));
        LoggingSystem::logInfo(self + ": Created " + std::to_string(created) + " sessions");
    } catch (const std::exception& error) {
        LoggingSystem::logError(self + ": Failed to create sessions: " + error.what());
    }
    // The teachers and rooms the lecture had when the group stopped taking it.
    if (_professorIDs.empty()) {
        // Done only while no teacher is listed: teachers given in the meantime stand, and the ones
        // set aside are then dropped below.
        for (const auto& professorId : _setAsideProfessorIDs) addProfessorID(professorId);
    }
    if (_roomIDs.empty()) {
        for (const auto& roomId : _setAsideRoomIDs) {
            if (addRoomID(roomId)) {
                // addRoomID() changes this lecture alone, so the room has to be told separately.
                // For teachers addProfessorID() does both.
                if (const auto room = school->findRoomById(idOf(roomId))) room->use(*this);
            }
        }
    }
    _setAsideProfessorIDs.clear();
    _setAsideRoomIDs.clear();
}

// ---- Rooms ----

bool GroupLecture::addRoomID(const std::string& roomId) {
    if (listed(_roomIDs, roomId)) return false;
    _roomIDs.push_back(roomId);
    for (const auto& session : getSessions()) session->notifyListeners();
    notifyListeners();
    return true;
}

void GroupLecture::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    // Gives a first room only: once any room is listed the call changes nothing, and further rooms
    // go through addRoomID().
    if (!room || !_roomIDs.empty()) return;
    _roomIDs.push_back(std::to_string(room->id));
    notifyListeners();
}

void GroupLecture::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    const auto it = std::find(_roomIDs.begin(), _roomIDs.end(), std::to_string(room->id));
    if (it == _roomIDs.end()) return;
    _roomIDs.erase(it);
    notifyListeners();
}

bool GroupLecture::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return room && listed(_roomIDs, std::to_string(room->id));
}

std::vector<std::shared_ptr<RoomInstance>> GroupLecture::rooms() const {
    // Named only for a warning: most calls find the lists.
    const auto self = [this] { return "GroupLecture " + std::to_string(id); };
    auto group = studentGroup();
    if (!group) {
        LoggingSystem::logWarning(self() + ": Cannot access rooms - student group reference is null");
        return {};
    }
    auto course = group->getCourse();
    if (!course) {
        LoggingSystem::logWarning(self() + ": Cannot access rooms - student group.course reference is null");
        return {};
    }
    auto school = course->getSchool();
    if (!school) {
        LoggingSystem::logWarning(self() + ": Cannot access rooms - course.school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& roomId : _roomIDs) {
        // A room the school does not find is left out, so the answer can be shorter than the id
        // list; its order is that of the ids.
        if (auto room = school->findRoomById(idOf(roomId))) found.push_back(room);
    }
    return found;
}

std::vector<RoomAssignment> GroupLecture::getEnhancedRoomAssignments() {
    // The first source that yields a room decides: the lecture's own rooms, then the course
    // lecture's, then the group's. With own room 3 and course rooms 4 and 5 the answer is room 3
    // alone. Own rooms are marked false in the last argument and keep the order of their ids;
    // rooms taken over from elsewhere are marked true and sorted by priority.
    const auto build = [this] {
        std::vector<RoomAssignment> assignments;
        for (const auto& room : rooms()) assignments.emplace_back(room, RoomAssignmentSource::groupLecture, false);
        if (!assignments.empty()) return assignments;

        const auto alreadyListed = [&assignments](const MVObject& room) {
            // Compared by id, so a room that a source names twice is entered once.
            return std::any_of(assignments.begin(), assignments.end(),
                               [&](const RoomAssignment& present) { return present.room()->id == room.id; });
        };
        if (auto lecture = courseLecture()) {
            for (const auto& room : lecture->getAssignedRooms()) {
                if (!alreadyListed(*room)) assignments.emplace_back(room, RoomAssignmentSource::courseLecture, true);
            }
            if (!assignments.empty()) {
                sortByPriority(assignments);
                return assignments;
            }
        }
        // Lectures with these two course-lecture ids do not fall back to the group's rooms, so
        // without rooms of their own or of the course lecture their list is empty. The test is on
        // the exact text, so other negative ids still fall back.
        const bool pseudo = _courseLectureID && (*_courseLectureID == "-10" || *_courseLectureID == "-11");
        if (!pseudo) {
            if (auto group = studentGroup()) {
                for (const auto& room : group->getRooms()) {
                    if (!alreadyListed(*room)) assignments.emplace_back(room, RoomAssignmentSource::studentGroup, true);
                }
            }
        }
        sortByPriority(assignments);
        return assignments;
    };
    // Within a look-up scope the lists read here stay as they are: the first answer stands.
    const auto school = getSchool();
    auto* lookups = school ? SchoolLookups::of(*school) : nullptr;
    if (!lookups) return build();
    if (const auto* kept = lookups->keptRoomAssignments(*this)) return *kept;
    auto assignments = build();
    lookups->keepRoomAssignments(*this, assignments);
    return assignments;
}

bool GroupLecture::hasRoomAssignments() {
    return hasRoomAssignments(getSchool().get());
}

bool GroupLecture::hasRoomAssignments(const School* school) {
    // The other forms make their rooms in their own way.
    if (!knownCast<GroupSimpleLecture>(this)) return !getEnhancedRoomAssignments().empty();
    // The lecture's own rooms come first in the list, found as rooms() finds them.
    if (school) {
        for (const auto& roomId : _roomIDs)
            if (school->findRoomById(idOf(roomId))) return true;
    }
    // The loop above can only answer yes early. When none of the lecture's own rooms is found,
    // rooms of the course lecture or the group may still count, so the full list decides.
    return !getEnhancedRoomAssignments().empty();
}

std::vector<std::shared_ptr<RoomInstance>> GroupLecture::getAssignedRooms() {
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& assignment : getEnhancedRoomAssignments()) {
        // Assignments whose room is not a RoomInstance are left out, so this list can be shorter
        // than the one it is made from.
        if (auto room = std::dynamic_pointer_cast<RoomInstance>(assignment.room())) found.push_back(room);
    }
    return found;
}

void GroupLecture::freeAllRoomAssignments() {
    for (const auto& session : sessions()) {
        // Works on the sessions' rooms only: the lecture's own _roomIDs are not changed here.
        for (const auto& assignment : session->getEnhancedRoomAssignments()) {
            auto room = std::dynamic_pointer_cast<RoomInstance>(assignment.room());
            if (!room) continue;
            // A room that cannot be taken off is logged, and the remaining rooms and sessions are
            // still worked through.
            try {
                session->deleteRoom(room);
            } catch (const std::exception& error) {
                LoggingSystem::logError("GroupLecture " + std::to_string(id) + ": Failed to free room " +
                                        std::to_string(room->id) + " on session " + std::to_string(session->id) + ": " +
                                        error.what());
            }
        }
    }
    notifyListeners();
}

// ---- Teachers ----

bool GroupLecture::addProfessorID(const std::string& professorId) {
    if (listed(_professorIDs, professorId)) return false;
    // Listed before the teacher is told, so if that leads back to addProfessor() the id is already
    // there and the call ends at once.
    _professorIDs.push_back(professorId);
    // Without a school, as while the lecture is being read, or when the teacher is not found, the
    // id is still listed and only the teacher's side is left out.
    if (auto school = getSchool()) {
        if (auto professor = school->findProfessorById(idOf(professorId))) {
            professor->addLecture(std::static_pointer_cast<GroupLecture>(shared_from_this()));
        }
    }
    for (const auto& session : getSessions()) session->notifyListeners();
    notifyListeners();
    return true;
}

bool GroupLecture::removeProfessorID(const std::string& professorId) {
    if (!listed(_professorIDs, professorId)) return false;
    if (auto school = getSchool()) {
        if (auto professor = school->findProfessorById(idOf(professorId))) professor->removeLectureDirectly(*this);
    }
    // The id goes even when there is no school or no such teacher to tell.
    std::erase(_professorIDs, professorId);
    for (const auto& session : getSessions()) session->notifyListeners();
    notifyListeners();
    return true;
}

void GroupLecture::addProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return;
    const std::string text = std::to_string(professor->id);
    if (listed(_professorIDs, text)) return;
    // Works without a school, since the teacher is at hand. Unlike addProfessorID() this tells the
    // lecture's own listeners but not its sessions.
    _professorIDs.push_back(text);
    professor->addLecture(std::static_pointer_cast<GroupLecture>(shared_from_this()));
    notifyListeners();
}

void GroupLecture::removeProfessor(const std::shared_ptr<Professor>& professor) {
    if (professor) removeProfessorID(std::to_string(professor->id));
}

bool GroupLecture::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return professor && listed(_professorIDs, std::to_string(professor->id));
}

bool GroupLecture::hasProfessor(std::int64_t professorId) const {
    return listed(_professorIDs, std::to_string(professorId));
}

bool GroupLecture::hasProfessor(std::string_view professorId) const {
    return listed(_professorIDs, professorId);
}

std::vector<std::shared_ptr<Professor>> GroupLecture::professors() const {
    // Named only for a warning: most calls find the lists.
    const auto self = [this] { return "GroupLecture " + std::to_string(id); };
    auto group = studentGroup();
    if (!group) {
        LoggingSystem::logWarning(self() + ": Cannot access professors - student group reference is null");
        return {};
    }
    auto course = group->getCourse();
    if (!course) {
        LoggingSystem::logWarning(self() + ": Cannot access professors - student group.course reference is null");
        return {};
    }
    auto school = course->getSchool();
    if (!school) {
        LoggingSystem::logWarning(self() + ": Cannot access professors - course.school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<Professor>> found;
    for (const auto& professorId : _professorIDs) {
        // Teachers the school does not find are left out, so the count can be lower than that of
        // the ids.
        if (auto professor = school->findProfessorById(idOf(professorId))) found.push_back(professor);
    }
    return found;
}

// ---- Stored form ----

nlohmann::ordered_json GroupLecture::toJson() const {
    // The keys are stored in the order they are set here, and _writeJsonWithType() writes the same
    // members in the same order. A key added in one place must be added in the other at the same
    // position, or the two stored forms differ.
    Json out = Json::object();
    out["id"] = id;
    // The bare name and not getName(), which puts a diversification group's name in front:
    // "Div-Art" stored as the name would read "Div-Div-Art" after loading.
    out["name"] = _name;
    out["courseLectureID"] = jsonOrNull(_courseLectureID);
    out["lectureProfileID"] = jsonOrNull(_lectureProfileID);
    out["numStudents"] = _numStudents;
    out["doOptional"] = _doOptional;
    out["sessionIDs"] = _sessionIDs;
    out["professorIDs"] = _professorIDs;
    out["roomIDs"] = _roomIDs;
    out["checking"] = _checking;
    out["numSynchronisations"] = numSynchronisations;
    out["colorOverride"] = jsonOrNull(_colorOverride);
    out["active"] = _active;
    out["notes"] = _notes;
    writeImportMembersJson(out);
    return out;
}

void GroupLecture::writeJson(JsonTextWriter& out) const {
    out.json(toJson());
}

void GroupLecture::_writeJsonWithType(JsonTextWriter& out, std::string_view type) const {
    out.beginObject();
    out.member("id", id);
    out.member("name", _name);
    out.member("courseLectureID", _courseLectureID);
    out.member("lectureProfileID", _lectureProfileID);
    out.member("numStudents", _numStudents);
    out.member("doOptional", _doOptional);
    out.member("sessionIDs", _sessionIDs);
    out.member("professorIDs", _professorIDs);
    out.member("roomIDs", _roomIDs);
    out.member("checking", _checking);
    out.member("numSynchronisations", numSynchronisations);
    out.member("colorOverride", _colorOverride);
    out.member("active", _active);
    out.member("notes", _notes);
    writeImportMembers(out, _imported, _additional, _importParameters);
    // The form's tag comes last, after the import members.
    out.member("type", type);
    out.endObject();
}

void GroupLecture::_readGroupLectureKeys(const nlohmann::ordered_json& map, GroupLectureForm form) {
    const bool simple = form == GroupLectureForm::simple;
    // The name is not among the keys read here, so it is left to the form's own reader.
    id = readInt(map, "id", 0);
    setCourseLectureID(readOptionalText(map, "courseLectureID"));
    // Set directly, because setLectureProfile() wants the profile object, and none can be looked
    // up before the lecture has a school.
    _lectureProfileID = readOptionalText(map, "lectureProfileID");
    setNumStudents(readInt(map, "numStudents", 0));
    // Stored, not switched: a lecture being read has no school and no sessions yet, so there is
    // nothing to create or clean up (switching off here only logged a warning per lecture).
    _doOptional = readBool(map, "doOptional", true);
    // The simple form insists on texts; the multi form takes any element's text form.
    const auto idTexts = [&](std::string_view key) {
        std::vector<std::string> texts;
        if (simple) return readTextList(map, key);
        if (const Json* list = readList(map, key)) {
            for (const auto& element : *list) texts.push_back(jsonValueText(element));
        }
        return texts;
    };
    // Going through the add methods keeps a repeated id once: the stored list "4", "9", "4"
    // becomes 4 and 9.
    for (const auto& sessionId : idTexts("sessionIDs")) addSessionID(sessionId);
    for (const auto& professorId : idTexts("professorIDs")) addProfessorID(professorId);
    for (const auto& roomId : idTexts("roomIDs")) addRoomID(roomId);
    setChecking(readBool(map, "checking", false));
    setColorOverride(readOptionalText(map, "colorOverride"));
    setActive(readBool(map, "active", true));
    setNotes(readText(map, "notes", ""));
    setImported(readBool(map, "imported", false));
    setAdditional(readText(map, "additional", ""));
    numSynchronisations = readInt(map, "numSynchronisations", 0);
    readImportParameters(map);
}

}  // namespace morvalen
