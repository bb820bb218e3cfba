/*
 * Keeps a course's lectures and student groups in step: where a lecture belongs in a group, the
 * group holds a group lecture whose courseLectureID names it, and the course lecture lists that
 * group lecture's id. Adding or deleting on either side, or changing a diversification role,
 * creates or removes these pairs and their sessions through the school, so adding needs a school.
 * The course also supplies the Lunch and Break pseudo-lectures, whose ids are below zero. Loading
 * works differently: fromJson fills the members directly, and restoreChildReferences then sets the
 * parent links and repairs old references.
 */
#include "objects/course.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/object_writing.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The child lists sort by the trimmed, lower-cased name, compared by UTF-16 code unit.
template <typename T>
void sortByTrimmedLowerName(std::vector<std::shared_ptr<T>>& list) {
    const auto key = [](const std::shared_ptr<T>& element) {
        return text::toUtf16(text::toLower(text::trim(element->getName())));
    };
    // The sort is stable, so entries whose keys are equal, such as "Maths" and " maths ", keep
    // their relative order from one sort to the next.
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

}  // namespace

Course::Course(std::string name) : SummarizableMixin(std::move(name)) {}

Course::~Course() = default;

void Course::setColor(std::string color) {
    colorText = std::move(color);
    notifyListeners();
}

void Course::setCycle(std::optional<std::string> cycleName) {
    cycle = std::move(cycleName);
    // While loading, the value is stored without telling anyone. Otherwise the change event goes
    // out before the listeners are notified.
    if (isLoading()) return;
    processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, this});
    notifyListeners();
}

// With normalGroups this splits the course's groups in two without overlap, both halves keeping
// the order of _studentGroups.
std::vector<std::shared_ptr<StudentGroup>> Course::diversificationGroups() const {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& group : _studentGroups) {
        if (group->isDiversification()) groups.push_back(group);
    }
    return groups;
}

std::vector<std::shared_ptr<StudentGroup>> Course::normalGroups() const {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& group : _studentGroups) {
        if (!group->isDiversification()) groups.push_back(group);
    }
    return groups;
}

// Linear search by id that returns the first match. The pseudo-lectures are found too, under their
// School constants, and null means the course has no such lecture.
std::shared_ptr<CourseLecture> Course::getLecture(std::int64_t lectureId) const {
    for (const auto& lecture : _courseLectures) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

// ---- School and time ----

MVObject* Course::getParentMVObject() const {
    return getSchool().get();
}

void Course::setSchool(const std::shared_ptr<School>& school) {
    DeveloperLog::trace("Course.setSchool: course " + getName() + " (ID: " + std::to_string(id) + ") -> school " +
                        (school ? school->getName() : std::string("null")));
    // The reference is stored before the collection is chosen, because setTimeCollection resolves
    // ids through getSchool. A course that already names a collection keeps its own, and passing
    // null clears schoolID but leaves timeCollectionID.
    _school = school;
    schoolID = school ? std::optional<std::string>(std::to_string(school->id)) : std::nullopt;
    if (!timeCollectionID && school) {
        if (auto main = school->getTimeCollection()) setTimeCollection(main);
    }
    _createLunchBreak();
    notifyListeners();
}

std::shared_ptr<TimeCollection> Course::getTimeCollection() const {
    if (!timeCollectionID) return nullptr;
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Course " + std::to_string(id) +
                                  ": Cannot access time collection - school reference is null");
        return nullptr;
    }
    // Looked up by id on each call, so the course holds no pointer that could go stale. An id text
    // that is not a decimal number is looked up as 0.
    return school->findTimeCollectionById(text::parseDecimal(*timeCollectionID).value_or(0));
}

void Course::setTimeCollection(std::shared_ptr<TimeCollection> collection) {
    // The id is stored first, since timeChanged and _createLunchBreak read the collection back
    // through it. A null collection is handed on to the lectures as well, and the later steps then
    // find none to work with.
    timeCollectionID = collection ? std::optional<std::string>(std::to_string(collection->id)) : std::nullopt;
    for (const auto& lecture : courseLectures()) {
        lecture->setTimeCollection(collection);
        try {
            lecture->notifyListeners();
        } catch (const std::exception&) {
            // A failing listener of one lecture does not stop the binding of the others.
        }
    }
    auto school = getSchool();
    // schoolTime records whether the course runs on the school's main collection; without a school
    // or a collection the earlier value stands.
    if (school && collection) schoolTime = collection->equals(school->getTimeCollection().get());
    timeChanged();
    _createLunchBreak();
    notifyListeners();
}

void Course::setLoading(bool loading) {
    MVObject::setLoading(loading);
    for (const auto& lecture : courseLectures()) lecture->setLoading(loading);
    for (const auto& group : studentGroups()) {
        // The qualified call runs the base version and skips any override in StudentGroup; the
        // group's lectures get the flag from the loop that follows instead.
        group->MVObject::setLoading(loading);
        for (const auto& lecture : group->getLectures()) lecture->setLoading(loading);
    }
    notifyListeners();
}

void Course::processMVObjectEvent(const MVObjectEvent& event) {
    MVObject::processMVObjectEvent(event);
    // A removal cannot disturb the order of the remaining entries; a create or change event may
    // bring a new name, so the list the source belongs to is sorted again. An event from the
    // course itself matches neither cast.
    if (event.type == MVObjectEventType::delete_) return;
    if (dynamic_cast<CourseLecture*>(event.source)) {
        _sortLectures();
    } else if (dynamic_cast<StudentGroup*>(event.source)) {
        _sortGroups();
    }
}

void Course::_sortLectures() {
    sortByTrimmedLowerName(_courseLectures);
}

void Course::_sortGroups() {
    sortByTrimmedLowerName(_studentGroups);
}

// Outside loading the session counts of Lunch and Break are recalculated from the slot types.
// During loading the stored counts are kept and the two pseudo-lectures are just bound to the
// collection.
void Course::timeChanged() {
    if (!isLoading()) {
        _updateLunchBreakSessions();
        notifyListeners();
        return;
    }
    if (auto collection = getTimeCollection()) {
        if (auto breakLecture = getLecture(School::breakLectureId)) breakLecture->setTimeCollection(collection);
        if (auto lunchLecture = getLecture(School::lunchLectureId)) lunchLecture->setTimeCollection(collection);
    }
}

void Course::_updateLunchBreakSessions() {
    auto collection = getTimeCollection();
    if (!collection) return;
    if (auto lunch = getLecture(School::lunchLectureId)) {
        const std::int64_t count = _countSlotsOfType(*collection, slotTypeLunch);
        // A grid without lunch slots leaves the earlier count alone, so the fallback given at
        // creation is not overwritten with 0. The same goes for breaks below.
        if (count >= 1) {
            lunch->setSessionsPerWeek(count);
            lunch->numSessions = count;
        }
    }
    if (auto breakLecture = getLecture(School::breakLectureId)) {
        const std::int64_t count = _countSlotsOfType(*collection, slotTypeBreak);
        if (count >= 1) {
            breakLecture->setSessionsPerWeek(count);
            breakLecture->numSessions = count;
        }
    }
}

std::int64_t Course::_countSlotsOfType(const TimeCollection& collection, std::int64_t type) {
    std::int64_t count = 0;
    const auto& types = collection.slotTypes();
    for (int day = 0; day < collection.getDays(); ++day) {
        for (int slot = 0; slot < collection.getNumSlots(day); ++slot) {
            // The type table may have fewer days or slots than the grid; cells it does not cover
            // are not counted. Five days with one matching slot each give 5.
            if (static_cast<std::size_t>(day) < types.size() && static_cast<std::size_t>(slot) < types[day].size() &&
                types[day][slot] == type) {
                ++count;
            }
        }
    }
    return count;
}

std::shared_ptr<CourseSimpleLecture> Course::_createLunchLecture(const TimeCollection& collection) {
    auto lunch = std::make_shared<CourseSimpleLecture>("Lunch");
    lunch->id = School::lunchLectureId;
    lunch->setColor(MVColor::fromHex("#424242"));
    std::int64_t count = _countSlotsOfType(collection, slotTypeLunch);
    // With no lunch slot marked, one session a day is assumed: 5 for a five-day grid.
    if (count < 1) count = collection.getDays();
    lunch->setSessionsPerWeek(count);
    lunch->numSessions = count;
    return lunch;
}

std::shared_ptr<CourseSimpleLecture> Course::_createBreakLecture(const TimeCollection& collection) {
    auto breakLecture = std::make_shared<CourseSimpleLecture>("Break");
    breakLecture->id = School::breakLectureId;
    breakLecture->setColor(MVColor::fromHex("#BDBDBD"));
    std::int64_t count = _countSlotsOfType(collection, slotTypeBreak);
    // Breaks fall back to the week's total slots, not to the day count used for lunch: five days
    // of eight slots give 40, not 5.
    if (count == 0) count = collection.getWeekTotalSlots();
    breakLecture->setSessionsPerWeek(count);
    breakLecture->numSessions = count;
    return breakLecture;
}

void Course::_createLunchBreak() {
    auto school = getSchool();
    auto collection = getTimeCollection();
    if (!school || !collection) return;
    // shared_from_this needs the course to be owned by a shared_ptr already, so this cannot run
    // from a constructor.
    auto self = std::static_pointer_cast<Course>(shared_from_this());
    // The hasLecture test lets this run repeatedly without a second Lunch; setSchool reaches it
    // twice when it also sets the collection. The lecture is appended directly, not through
    // addLecture, so groups already present get no group lecture for it here.
    if (school->generateLunchSessions && !hasLecture(School::lunchLectureId)) {
        auto lunch = _createLunchLecture(*collection);
        _courseLectures.push_back(lunch);
        lunch->setCourse(self);
        lunch->setTimeCollection(collection);
    }
    if (school->generateBreakSessions && !hasLecture(School::breakLectureId)) {
        auto breakLecture = _createBreakLecture(*collection);
        _courseLectures.push_back(breakLecture);
        breakLecture->setCourse(self);
        breakLecture->setTimeCollection(collection);
    }
    notifyListeners();
}

void Course::setLocalizedBreakLunchNames(const std::string& breakName, const std::string& lunchName) {
    // Stored directly: a language switch renames without telling anyone.
    if (auto breakLecture = getLecture(School::breakLectureId)) breakLecture->renameDirectly(breakName);
    if (auto lunch = getLecture(School::lunchLectureId)) lunch->renameDirectly(lunchName);
    const std::string breakId = std::to_string(School::breakLectureId);
    const std::string lunchId = std::to_string(School::lunchLectureId);
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            // courseLectureID is optional text, and an empty optional compares unequal to both
            // ids, so such a lecture keeps its name.
            if (lecture->courseLectureID() == breakId) {
                lecture->renameDirectly(breakName);
            } else if (lecture->courseLectureID() == lunchId) {
                lecture->renameDirectly(lunchName);
            }
        }
    }
}

std::vector<std::shared_ptr<Session>> Course::getSessions() {
    try {
        // Groups that share a multi-session list it each; the course lists it once.
        std::vector<std::shared_ptr<Session>> found;
        std::set<std::string> seen;
        for (const auto& group : studentGroups()) {
            for (const auto& session : group->getSessions()) {
                // insert reports whether the id was new, so the first group that lists a session
                // decides its place.
                if (session && seen.insert(std::to_string(session->id)).second) found.push_back(session);
            }
        }
        return found;
    } catch (const std::exception& error) {
        // A failure part way discards what was found: callers get an empty list, not a partial
        // one.
        LogSink::write(std::string("Error getting sessions: ") + error.what());
        return {};
    }
}

// ---- Structure ----

template <typename T>
std::shared_ptr<T> Course::_checkDuplicateName(std::string_view name, const std::vector<std::shared_ptr<T>>& list) {
    // Names match without regard to case and outer spaces: " Group A" equals "group a". The first
    // match is returned, null if there is none.
    const std::string wanted = text::toLower(text::trim(name));
    for (const auto& element : list) {
        if (text::toLower(text::trim(element->getName())) == wanted) return element;
    }
    return nullptr;
}

void Course::_makeGroupLecture(const std::shared_ptr<CourseLecture>& lecture,
                               const std::shared_ptr<StudentGroup>& group, School& school) {
    // Keeps to one group lecture per course lecture and group: a second call finds the first by
    // its courseLectureID and returns without making another.
    const std::string lectureId = std::to_string(lecture->id);
    for (const auto& present : group->getLectures()) {
        if (present->courseLectureID() == lectureId) {
            DeveloperLog::trace("Course " + getName() + ": group " + group->getName() +
                                " already has a GroupLecture for " + lecture->getName());
            return;
        }
    }
    const auto made = lecture->getNewGroupLecture(group);
    if (!made || made->studentGroup() != group) {
        // The group refused it: no placeholder may stay behind in the lecture's list.
        lecture->removeGroupLectureID("0");
        throw StateError("the group did not take the new GroupLecture");
    }
    // The order matters. Until the school has taken the group lecture, the course lecture lists it
    // under the placeholder "0"; its id is read only afterwards and then replaces the placeholder.
    // Sessions come last, once both sides know each other.
    school.addGroupLecture(*made);
    lecture->removeGroupLectureID("0");
    lecture->addGroupLectureID(std::to_string(made->id));
    school.generateSessionsForGroupLecture(made);
}

// The result has three forms: false when the school or group is missing or the addition failed,
// the existing group when the name is taken, and true when the group was added. A caller that gets
// a group back must go on with that one, since the argument was not added.
Course::AddGroupResult Course::addGroup(const std::shared_ptr<StudentGroup>& group) {
    const auto school = getSchool();
    if (!school || !group) return false;
    if (auto existing = _checkDuplicateName(group->getName(), _studentGroups)) {
        LoggingSystem::logInfo("Course " + getName() + ": Group \"" + group->getName() +
                               "\" already exists, returning existing");
        return existing;
    }
    const std::string self = "Course " + getName();
    try {
        DeveloperLog::trace("=== Course.addGroup() " + group->getName() + " into " + getName() + ": " +
                            std::to_string(_studentGroups.size()) + " groups before ===");
        // Appended before the school hears of the group: the nested call described below would
        // otherwise not find the name and would add the group again.
        _studentGroups.push_back(group);
        group->setSchool(school);
        group->setCourse(std::static_pointer_cast<Course>(shared_from_this()));
        group->setImported(imported());
        _sortGroups();
        // Gives the group its id; its nested call to addGroup finds the group by name and stops.
        school->addStudentGroup(group);
        for (const auto& lecture : courseLectures()) {
            if (!lectureBelongsInGroup(*lecture, *group)) continue;
            try {
                _makeGroupLecture(lecture, group, *school);
            } catch (const std::exception& error) {
                LogSink::write("error: " + self + ": Failed to create GroupLecture for " + lecture->getName() + ": " +
                               error.what());
            }
        }
        try {
            school->applyLunchBreakConstraintsForGroup(group);
        } catch (const std::exception& error) {
            LoggingSystem::logError(self + ": Error applying constraints to group " + group->getName() + ": " +
                                    error.what());
        }
        // While loading, the event, the listeners and the window refresh are skipped; the event
        // would also sort the groups again.
        if (!isLoading()) {
            try {
                processMVObjectEvent(MVObjectEvent{MVObjectEventType::create, group.get()});
            } catch (const std::exception& error) {
                LoggingSystem::logWarning(self + ": Error processing event for group " + group->getName() + ": " +
                                          error.what());
            }
            notifyListeners();
            school->notifyListeners();
            shell::refreshAllWindows();
        }
        school->applyLunchBreakConstraintsForGroup(group);
        DeveloperLog::trace("=== Course.addGroup() done: " + std::to_string(_studentGroups.size()) + " groups ===");
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding group: ") + error.what());
        return false;
    }
}

bool Course::addLecture(const std::shared_ptr<CourseLecture>& lecture) {
    const auto school = getSchool();
    if (!school || !lecture) return false;
    // Lunch and Break skip the name check, so an ordinary lecture that happens to be called
    // "Lunch" does not keep the pseudo-lecture out.
    const bool pseudo = lecture->id == School::lunchLectureId || lecture->id == School::breakLectureId;
    if (!pseudo) {
        if (auto existing = _checkDuplicateName(lecture->getName(), _courseLectures)) {
            LoggingSystem::logInfo("Course " + getName() + ": Lecture \"" + lecture->getName() +
                                   "\" already exists, returning existing");
            // The argument was dropped, unless it is the very lecture the course holds.
            return existing == lecture;
        }
    }
    const std::string self = "Course " + getName();
    try {
        DeveloperLog::trace("=== Course.addLecture() " + lecture->getName() + " into " + getName() + ": " +
                            std::to_string(_courseLectures.size()) + " lectures before ===");
        // Drawn when 0; any other id is kept and raises the counter past it.
        school->idGenerator().assign(IdKind::lecture, *lecture);
        // The id has to be settled by now, as _makeGroupLecture looks for existing group lectures
        // by that id.
        _courseLectures.push_back(lecture);
        lecture->setCourse(std::static_pointer_cast<Course>(shared_from_this()));
        lecture->setTimeCollection(getTimeCollection());
        _sortLectures();
        lecture->setImported(imported());
        for (const auto& group : studentGroups()) {
            if (!lectureBelongsInGroup(*lecture, *group)) continue;
            try {
                _makeGroupLecture(lecture, group, *school);
            } catch (const std::exception& error) {
                LogSink::write("error: " + self + ": Failed to create GroupLecture for " + lecture->getName() +
                               " in group " + group->getName() + ": " + error.what());
            }
        }
        if (!isLoading()) {
            try {
                processMVObjectEvent(MVObjectEvent{MVObjectEventType::create, lecture.get()});
            } catch (const std::exception& error) {
                LoggingSystem::logWarning(self + ": Error processing event for lecture " + lecture->getName() + ": " +
                                          error.what());
            }
            notifyListeners();
            school->notifyListeners();
        }
        DeveloperLog::trace("=== Course.addLecture() done: " + std::to_string(_courseLectures.size()) +
                            " lectures ===");
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding lecture: ") + error.what());
        return false;
    }
    return true;
}

void Course::deleteLecture(const std::shared_ptr<CourseLecture>& lecture) {
    if (!lecture) return;
    // Ids below zero mark the pseudo-lectures, which cannot be deleted this way.
    if (lecture->id < 0) {
        LoggingSystem::logWarning("Cannot delete special lecture: " + lecture->getName());
        return;
    }
    const std::string self = "Course " + getName();
    try {
        LoggingSystem::logInfo(self + ": Deleting lecture " + lecture->getName() +
                               " (ID: " + std::to_string(lecture->id) + ")");
        // A copy taken up front: the steps below may shorten the lecture's own list, while the
        // later passes still need the ids.
        const auto groupLectureIds = lecture->groupLectureIDs();
        lecture->setDeleted();
        for (const auto& relation : lecture->getRelations()) {
            // Just the deleted lecture's side of the relation is cleared here; the relation object
            // itself is not changed.
            std::erase(lecture->relationIDs, std::to_string(relation->id));
            lecture->notifyListeners();
        }
        const auto school = getSchool();
        const std::string lectureId = std::to_string(lecture->id);
        if (school) {
            // The group lectures go below; their sessions would otherwise stay in the school,
            // placed and owned by no one.
            std::vector<std::shared_ptr<GroupLecture>> doomed;
            for (const auto& group : studentGroups()) {
                for (const auto& groupLecture : group->getLectures()) {
                    if (groupLecture->courseLectureID() == lectureId) doomed.push_back(groupLecture);
                }
            }
            // The ids stored on the lecture can name group lectures the walk over the groups did
            // not reach; these join the list once each, provided they still have a group.
            for (const auto& groupLectureId : groupLectureIds) {
                const auto found = school->findGroupLectureById(groupLectureId);
                if (found && found->studentGroup() && std::find(doomed.begin(), doomed.end(), found) == doomed.end()) {
                    doomed.push_back(found);
                }
            }
            school->removeGroupLectureSessions(doomed);
        }
        std::int64_t removed = 0;
        const auto groups = studentGroups();
        for (const auto& group : groups) {
            const auto before = group->getLectures().size();
            group->deleteLectureFromCourseLecture(*lecture);
            // The loss is measured by list size before and after: 4 lectures and then 3 count as
            // 1.
            const auto lost = static_cast<std::int64_t>(before - group->getLectures().size());
            if (lost > 0) {
                LogSink::write("INFO: " + self + ": Deleted " + std::to_string(lost) + " GroupLecture(s) from group " +
                               group->getName());
            }
            removed += lost;
        }
        if (school) {
            for (const auto& groupLectureId : groupLectureIds) {
                // Second pass, by stored id, for group lectures the school still knows after the
                // groups dropped theirs. Not finding one is logged and does not stop the deletion.
                const auto found = school->findGroupLectureById(groupLectureId);
                if (!found) {
                    LogSink::write("WARNING: " + self + ": GroupLecture " + groupLectureId +
                                   " not found in School (already deleted or orphaned)");
                    continue;
                }
                const auto owner = found->studentGroup();
                if (!owner) {
                    LogSink::write("Warning: GroupLecture has no parent StudentGroup");
                    LogSink::write("WARNING: " + self + ": Failed to remove GroupLecture " + groupLectureId +
                                   " from School (not found in collection)");
                    continue;
                }
                owner->deleteLecture(found);
                school->notifyListeners();
                LogSink::write("INFO: " + self + ": Removed GroupLecture " + found->getName() +
                               " (ID: " + groupLectureId + ") from School");
                try {
                    found->free();
                } catch (const std::exception& error) {
                    LogSink::write("WARNING: " + self + ": Error freeing GroupLecture " + found->getName() + ": " +
                                   error.what());
                }
            }
            LoggingSystem::logInfo(self + ": Deleted lecture " + lecture->getName() + " - removed " +
                                   std::to_string(removed) + " GroupLecture(s) from " + std::to_string(groups.size()) +
                                   " group(s)");
        }
        lecture->releaseResources();
        // Taken off the list after its resources are released and before the delete event, so
        // whoever reacts to the event no longer finds the lecture in the course.
        std::erase_if(_courseLectures, [&](const auto& present) { return present == lecture; });
        if (!isLoading()) {
            try {
                processMVObjectEvent(MVObjectEvent{MVObjectEventType::delete_, lecture.get()});
            } catch (const std::exception& error) {
                LoggingSystem::logWarning(self + ": Error processing delete event for lecture " + lecture->getName() +
                                          ": " + error.what());
            }
            notifyListeners();
            if (school) school->notifyListeners();
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(self + ": Error deleting lecture " + lecture->getName() + ": " + error.what());
    }
}

void Course::deleteGroup(const std::shared_ptr<StudentGroup>& group) {
    if (!group) return;
    try {
        group->setDeleted();
        // The group's sessions have no owner once it is gone; freeing alone would leave them in
        // the school for ever.
        if (const auto school = getSchool()) school->removeGroupLectureSessions(group->getLectures());
        // The group's lectures have to be intact up to here, because the session removal above is
        // driven by them; releasing comes after.
        group->releaseResources();
        std::erase_if(_studentGroups, [&](const auto& present) { return present == group; });
        for (const auto& other : _studentGroups) {
            // The deleted group's id leaves the feeder lists of the other groups, keeping the rule
            // that a feeder id names a group of the course.
            const auto it = std::find(other->feederGroupIds.begin(), other->feederGroupIds.end(), group->id);
            if (it != other->feederGroupIds.end()) other->feederGroupIds.erase(it);
        }
        if (!isLoading()) {
            try {
                processMVObjectEvent(MVObjectEvent{MVObjectEventType::delete_, group.get()});
            } catch (const std::exception& error) {
                LoggingSystem::logWarning("Course " + getName() + ": Error processing delete event for group " +
                                          group->getName() + ": " + error.what());
            }
            notifyListeners();
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting group: ") + error.what());
    }
}

bool Course::removeStudentGroup(const std::shared_ptr<StudentGroup>& group) {
    if (!group) return false;
    // Membership is tested with equals. deleteGroup reports no result, so true means that the
    // group was held and the deletion was asked for.
    const bool held = std::any_of(_studentGroups.begin(), _studentGroups.end(),
                                  [&](const auto& present) { return present->equals(group.get()); });
    if (!held) return false;
    deleteGroup(group);
    return true;
}

// ---- Diversification ----

DiversificationTopic Course::addDiversificationTopic(std::string name) {
    // The new id is one above the highest in use: topics 1, 2 and 5 give 6, an empty list gives 1.
    // Gaps are not filled, but the number of a deleted highest topic is used again.
    std::int64_t highest = 0;
    for (const auto& topic : _diversificationTopics) highest = std::max(highest, topic.id);
    DiversificationTopic topic{highest + 1, std::move(name)};
    _diversificationTopics.push_back(topic);
    notifyListeners();
    return topic;
}

bool Course::renameDiversificationTopic(std::int64_t topicId, std::string name) {
    for (auto& topic : _diversificationTopics) {
        if (topic.id == topicId) {
            topic.name = std::move(name);
            notifyListeners();
            return true;
        }
    }
    return false;
}

bool Course::deleteDiversificationTopic(std::int64_t topicId) {
    const bool known = std::any_of(_diversificationTopics.begin(), _diversificationTopics.end(),
                                   [&](const DiversificationTopic& topic) { return topic.id == topicId; });
    if (!known) return false;
    // Lectures of the topic go back to common first, so none is left naming a topic that is gone.
    // For a main lecture this also moves its group lectures from diversification groups to normal
    // ones.
    for (const auto& lecture : courseLectures()) {
        if (lecture->diverTopicId == topicId) setLectureDiverRole(lecture, DiverRole::common);
    }
    std::erase_if(_diversificationTopics, [&](const DiversificationTopic& topic) { return topic.id == topicId; });
    notifyListeners();
    return true;
}

std::vector<std::shared_ptr<CourseLecture>> Course::lecturesOfTopic(std::int64_t topicId,
                                                                    std::optional<DiverRole> role) const {
    std::vector<std::shared_ptr<CourseLecture>> found;
    for (const auto& lecture : _courseLectures) {
        // Common lectures are left out even if they still carry the topic's id. Without a role
        // filter, the lectures in the other roles are returned together.
        if (lecture->diverTopicId != topicId || lecture->diverRole == DiverRole::common) continue;
        if (role && lecture->diverRole != *role) continue;
        found.push_back(lecture);
    }
    return found;
}

// Refuses pseudo-lectures and, for a role other than common, a missing or unknown topic; nothing
// is changed then. A common lecture loses its topic, whatever topicId was passed.
bool Course::setLectureDiverRole(const std::shared_ptr<CourseLecture>& lecture, DiverRole role,
                                 std::optional<std::int64_t> topicId) {
    if (!lecture || lecture->id < 0) return false;
    if (role == DiverRole::common) {
        topicId.reset();
    } else {
        const bool known =
            topicId && std::any_of(_diversificationTopics.begin(), _diversificationTopics.end(),
                                   [&](const DiversificationTopic& topic) { return topic.id == *topicId; });
        if (!known) return false;
    }
    const bool wasMain = lecture->diverRole == DiverRole::main;
    lecture->diverRole = role;
    lecture->diverTopicId = topicId;
    // Which groups hold the lecture depends on whether it is main, so other role changes leave the
    // group lectures alone. The role is stored beforehand because the migration reads it.
    if (wasMain != (role == DiverRole::main)) _migrateLectureGroupSide(lecture);
    notifyListeners();
    return true;
}

void Course::_migrateLectureGroupSide(const std::shared_ptr<CourseLecture>& lecture) {
    const auto school = getSchool();
    if (!school) return;
    const std::string lectureId = std::to_string(lecture->id);
    for (const auto& group : studentGroups()) {
        std::vector<std::shared_ptr<GroupLecture>> held;
        for (const auto& groupLecture : group->getLectures()) {
            if (groupLecture->courseLectureID() == lectureId) held.push_back(groupLecture);
        }
        // Three outcomes per group: a lecture that no longer belongs loses its group lectures
        // here, one that belongs and has none gets a new one, and one already held stays as it is
        // with its sessions. Turning a common lecture into a main one thus empties the normal
        // groups of it and fills the diversification groups.
        if (!lectureBelongsInGroup(*lecture, *group)) {
            // Synchronised sessions leave their multi-sessions first, so the other groups keep theirs.
            school->removeGroupLectureSessions(held);
            for (const auto& groupLecture : held) {
                // The id comes off the course lecture as well, so that it does not go on naming a
                // group lecture its group has dropped.
                lecture->removeGroupLectureID(std::to_string(groupLecture->id));
                group->deleteLecture(groupLecture);
            }
        } else if (held.empty()) {
            const auto made = lecture->getNewGroupLecture(group);
            school->addGroupLecture(*made);
            // The same exchange of the placeholder "0" for the real id as in _makeGroupLecture.
            lecture->removeGroupLectureID("0");
            lecture->addGroupLectureID(std::to_string(made->id));
            school->generateSessionsForGroupLecture(made);
        }
    }
}

// Pseudo-lectures belong in every group. Beyond them the two kinds of group are complementary:
// diversification groups take main lectures and nothing else, normal groups take the rest, so an
// ordinary lecture belongs to one kind or the other.
bool Course::lectureBelongsInGroup(const CourseLecture& lecture, const StudentGroup& group) {
    if (lecture.id < 0) return true;
    if (group.isDiversification()) return lecture.diverRole == DiverRole::main;
    return lecture.diverRole != DiverRole::main;
}

// ---- Counts and statistics ----

std::int64_t Course::getNumLectures() const {
    // Pseudo-lectures are not counted, though getNumSessions below does include their sessions.
    return std::count_if(_courseLectures.begin(), _courseLectures.end(),
                         [](const auto& lecture) { return lecture->id >= 0; });
}

std::int64_t Course::getNumSessions() const {
    std::int64_t total = 0;
    for (const auto& lecture : _courseLectures) total += lecture->getSessionsPerWeek();
    return total;
}

std::int64_t Course::getNumNonLectiveSessions() const {
    std::int64_t total = 0;
    for (const auto& lecture : _courseLectures) {
        if (lecture->id < 0) total += lecture->getSessionsPerWeek();
    }
    return total;
}

std::int64_t Course::getMinutesAssigned() const {
    const auto collection = getTimeCollection();
    // Total sessions, pseudo-lectures included, times the average slot: 30 sessions of 50 minutes
    // give 1500. Without a collection the result is 0.
    return collection ? getNumSessions() * collection->getAverageSlotDuration() : 0;
}

std::int64_t Course::getNumNonLectiveMinutesAssigned() const {
    std::int64_t total = 0;
    for (const auto& lecture : _courseLectures) {
        if (lecture->id >= 0) continue;
        // Here the average comes from the lecture's own collection, not the course's; a
        // pseudo-lecture without one adds nothing.
        if (const auto collection = lecture->getTimeCollection()) {
            total += lecture->getSessionsPerWeek() * collection->getAverageSlotDuration();
        }
    }
    return total;
}

std::vector<SummaryRow> Course::getSummaryContent() {
    std::vector<SummaryRow> rows;
    for (const auto& lecture : _courseLectures) {
        if (lecture->id == School::lunchLectureId || lecture->id == School::breakLectureId) continue;
        const bool multiple = dynamic_cast<const CourseMultiLecture*>(lecture.get()) != nullptr;
        rows.push_back(SummaryRow{lecture->getName(), lecture->color().displayColor(), lecture->getSessionsPerWeek(),
                                  lecture->optional, std::string(multiple ? "Multiple" : "Simple")});
    }
    return rows;
}

std::optional<SummaryData> Course::getSummaryData() {
    // Lective figures are what remains after subtracting the pseudo-lectures' share: 30 sessions
    // with 5 of Lunch make 25, and 1500 minutes less 250 make 1250.
    const std::int64_t nonLectiveSessions = getNumNonLectiveSessions();
    const std::int64_t nonLectiveMinutes = getNumNonLectiveMinutesAssigned();
    return SummaryData{
        {"Lective sessions", getNumSessions() - nonLectiveSessions},
        {"Lective minutes", formatMinutes(getMinutesAssigned() - nonLectiveMinutes)},
        {"Non-lective sessions", nonLectiveSessions},
        {"Non-lective minutes", formatMinutes(nonLectiveMinutes)},
    };
}

// ---- Life cycle ----

void Course::releaseResources() {
    MVObject::releaseResources();
    // The Lunch and Break pseudo-lectures are left as they are.
    for (const auto& lecture : courseLectures()) {
        if (lecture->id >= 0) lecture->releaseResources();
    }
    for (const auto& group : studentGroups()) group->releaseResources();
}

// Builds the record as a tree; writeJson streams the same members in the same order, so a member
// added to one has to be added to the other, and fromJson must read it.
nlohmann::ordered_json Course::toJson() const {
    Json lectures = Json::array();
    for (const auto& lecture : _courseLectures) lectures.push_back(lecture->toJson());
    Json groups = Json::array();
    for (const auto& group : _studentGroups) groups.push_back(group->toJson());

    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["cycle"] = jsonOrNull(cycle);
    out["tutorTime"] = tutorTime;
    out["color"] = colorText;
    out["courseLectures"] = std::move(lectures);
    out["studentGroups"] = std::move(groups);
    // Written only when there are topics; fromJson reads a missing list as none.
    if (!_diversificationTopics.empty()) {
        Json topics = Json::array();
        for (const auto& topic : _diversificationTopics) topics.push_back(topic.toJson());
        out["diversificationTopics"] = std::move(topics);
    }
    out["comments"] = commentsToJson(comments);
    out["schoolID"] = jsonOrNull(schoolID);
    out["loading"] = isLoading();
    out["schoolTime"] = schoolTime;
    out["timeCollectionID"] = jsonOrNull(timeCollectionID);
    out["description"] = descriptionText;
    out["courseCode"] = courseCode;
    out["active"] = active;
    writeImportMembersJson(out);
    return out;
}

void Course::writeJson(JsonTextWriter& out) const {
    out.beginObject();
    out.member("id", id);
    out.member("name", _name);
    out.member("cycle", cycle);
    out.member("tutorTime", tutorTime);
    out.member("color", colorText);
    out.key("courseLectures");
    out.beginArray();
    for (const auto& lecture : _courseLectures) lecture->writeJson(out);
    out.endArray();
    out.key("studentGroups");
    out.beginArray();
    for (const auto& group : _studentGroups) group->writeJson(out);
    out.endArray();
    if (!_diversificationTopics.empty()) {
        out.key("diversificationTopics");
        out.beginArray();
        for (const auto& topic : _diversificationTopics) out.json(topic.toJson());
        out.endArray();
    }
    writeCommentsMember(out, comments);
    out.member("schoolID", schoolID);
    out.member("loading", isLoading());
    out.member("schoolTime", schoolTime);
    out.member("timeCollectionID", timeCollectionID);
    out.member("description", descriptionText);
    out.member("courseCode", courseCode);
    out.member("active", active);
    writeImportMembers(out, _imported, _additional, _importParameters);
    out.endObject();
}

std::shared_ptr<CourseLecture> Course::_deserializeCourseLecture(const nlohmann::ordered_json& map) {
    // A missing type counts as simple, and an unknown one is read the same way, since "multi"
    // alone leads to another class.
    const std::string type = readOptionalText(map, "type").value_or("simple");
    if (type == "multi") return CourseMultiLecture::fromJson(map);
    // A branch does not belong in the course's own list; it is kept as a simple lecture rather
    // than dropped, so the group lectures that name it still find their course lecture.
    if (type == "sub") LoggingSystem::logWarning("Unexpected CourseSubLecture at top level, skipping");
    return CourseSimpleLecture::fromJson(map);
}

std::shared_ptr<Course> Course::fromJson(const nlohmann::ordered_json& map) {
    // Members are filled directly, not through setCycle, addLecture or addGroup: no create or
    // change event is raised, no id is drawn and no group lecture is made, because the document
    // already holds them. The children's links to the course are set later, by
    // restoreChildReferences.
    auto course = std::make_shared<Course>(readText(map, "name", ""));
    course->id = readInt(map, "id", 0);
    course->cycle = readOptionalText(map, "cycle");
    course->tutorTime = readInt(map, "tutorTime", 0);
    course->colorText = readText(map, "color", "#0000FF");
    if (const Json* list = readList(map, "courseLectures")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("courseLectures", element, "Map");
            course->_courseLectures.push_back(_deserializeCourseLecture(element));
        }
    }
    if (const Json* list = readList(map, "studentGroups")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("studentGroups", element, "Map");
            course->_studentGroups.push_back(StudentGroup::fromJson(element));
        }
    }
    if (const Json* list = readList(map, "diversificationTopics")) {
        for (const auto& element : *list)
            course->_diversificationTopics.push_back(DiversificationTopic::fromJson(element));
    }
    // Waits until the last group is read, since a feeder may stand later in the list than the
    // group that names it.
    course->_repairFeederGroupIds();
    course->comments = commentsFromJson(map);
    course->schoolID = readOptionalText(map, "schoolID");
    // Comes after the children are read, because setLoading passes the flag on to the lectures and
    // groups present at that moment.
    course->setLoading(readBool(map, "loading", false));
    course->schoolTime = readBool(map, "schoolTime", true);
    course->timeCollectionID = readOptionalText(map, "timeCollectionID");
    course->descriptionText = readText(map, "description", "");
    course->courseCode = readText(map, "courseCode", "");
    course->active = readBool(map, "active", true);
    course->readImportMembers(map);
    return course;
}

void Course::_repairFeederGroupIds() {
    // A feeder id always names a normal group of the same course.
    std::set<std::int64_t> normalIds;
    // Collected in a first pass so that the second can judge a feeder id whatever the order of the
    // groups. With normal groups 1 and 2 and diversification group 7, the list 1, 7, 9 shrinks to
    // 1.
    for (const auto& group : _studentGroups) {
        if (!group->isDiversification()) normalIds.insert(group->id);
    }
    for (const auto& group : _studentGroups) {
        std::erase_if(group->feederGroupIds, [&](std::int64_t feederId) { return !normalIds.contains(feederId); });
    }
}

void Course::restoreChildReferences(const nlohmann::ordered_json& map) {
    // Runs after fromJson, on a course already owned by a shared_ptr, with the same record. The
    // parent links come first, as the sub-lecture step asks group lectures for their course
    // lecture.
    auto self = std::static_pointer_cast<Course>(shared_from_this());
    for (const auto& lecture : courseLectures()) lecture->setCourse(self);
    for (const auto& group : studentGroups()) group->setCourse(self);
    _restoreLegacyLectureTeachers(map);
    _restoreSubLectureLinks();
}

void Course::_restoreLegacyLectureTeachers(const nlohmann::ordered_json& map) {
    // Older documents kept the teachers on the course lecture; they go to the group lectures of
    // that lecture that have none of their own.
    std::map<std::string, std::vector<std::string>> teachersByLecture;
    if (const Json* list = readList(map, "courseLectures")) {
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            auto teachers = readTextList(element, "professorIDs");
            // Keyed by the id as text, the form in which group lectures store courseLectureID.
            if (!teachers.empty()) teachersByLecture[std::to_string(readInt(element, "id", 0))] = std::move(teachers);
        }
    }
    if (teachersByLecture.empty()) return;
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            const auto& courseLectureId = lecture->courseLectureID();
            if (!courseLectureId) continue;
            const auto found = teachersByLecture.find(*courseLectureId);
            // Teachers a group lecture already has win over the old ones. If course lecture 12
            // listed 3 and 4, a group lecture of 12 without teachers gets both, while one that has
            // 5 keeps just 5.
            if (found == teachersByLecture.end() || !lecture->professorIdTexts().empty()) continue;
            for (const auto& professorId : found->second) lecture->addProfessorID(professorId);
        }
    }
}

// Reconnects the branches of the groups' multi-lectures to the course's branches, by stored id
// first and by name second; a branch that matches neither is logged with the candidates and left
// unlinked.
void Course::_restoreSubLectureLinks() {
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
            if (!multi) continue;
            const auto courseMulti = std::dynamic_pointer_cast<CourseMultiLecture>(multi->courseLecture());
            if (!courseMulti) continue;
            const auto courseSubs = courseMulti->subLectures();
            // Sets the pointer, the stored id and the name together, so the three agree
            // afterwards. The qualified setName runs the base version and skips any override in
            // the branch's class.
            const auto link = [](GroupSubLecture& branch, const std::shared_ptr<CourseSubLecture>& courseSub) {
                branch.setCourseSubLecture(courseSub);
                branch.courseSubLectureID = std::to_string(courseSub->id);
                branch.MVObject::setName(courseSub->getName());
            };
            for (const auto& branch : multi->subLectures()) {
                // Taken before link can overwrite the id, so the messages below show what the
                // document held.
                const std::string storedId = branch->courseSubLectureID.value_or("null");
                if (branch->courseSubLectureID) {
                    for (const auto& courseSub : courseSubs) {
                        if (std::to_string(courseSub->id) == *branch->courseSubLectureID) {
                            link(*branch, courseSub);
                            break;
                        }
                    }
                }
                // A branch that has its course branch by now, from the id match or from before,
                // needs no name search.
                if (branch->getCourseSubLecture()) continue;
                for (const auto& courseSub : courseSubs) {
                    // Exact comparison: unlike in the duplicate check, case and outer spaces count
                    // here.
                    if (courseSub->getName() == branch->getName()) {
                        link(*branch, courseSub);
                        LoggingSystem::logWarning("GroupSubLecture " + quoted(branch->getName()) +
                                                  " matched by name (ID mismatch) - courseSubLectureID: " + storedId +
                                                  ", CourseSubLecture ID: " + std::to_string(courseSub->id));
                        break;
                    }
                }
                if (branch->getCourseSubLecture()) continue;
                std::vector<std::string> available;
                for (const auto& courseSub : courseSubs) {
                    available.push_back(courseSub->getName() + ":" + std::to_string(courseSub->id));
                }
                LoggingSystem::logError(
                    "GroupSubLecture " + quoted(branch->getName()) + " (courseSubLectureID: " + storedId +
                    ") could not be matched to any CourseSubLecture in CourseMultiLecture " +
                    quoted(courseMulti->getName()) + " (available: " + text::join(available, ", ") + ")");
            }
        }
    }
}

}  // namespace morvalen
