/*
 * Keeps several sessions bound together as one unit and makes them answer as one for school,
 * groups, resources and the stored document. Children live in two lists: addSession fills both
 * through _addLectureSession, _deleteSessionInstance empties them through _releaseChild, and both
 * paths also swap ids and the synchronisation count in the child's lecture. Loading takes two
 * steps: fromJson only keeps the child ids, and resolveChildSessions must run afterwards, once the
 * school can find the sessions. Readers go through getChildSessions, which decides from evenOdd
 * whether the second list counts. Resources are gathered recursively, with a depth limit and a set
 * of visited ids against cycles.
 */
#include "objects/sessions/multi_session.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "objects/group_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"

namespace morvalen {

// The own parent lecture is asked first; the children's lectures are tried in order only when it
// is absent or yields no school. Null when none of them leads to one.
std::shared_ptr<School> MultiSession::documentSchool() const {
    if (const auto parent = getParentLecture()) {
        if (auto school = parent->documentSchool()) return school;
    }
    // Not through the children's own answer: a child without a lecture would ask this one again.
    for (const auto& child : getChildSessions(2)) {
        if (!child) continue;
        if (const auto lecture = child->getParentLecture()) {
            if (auto school = lecture->documentSchool()) return school;
        }
    }
    return nullptr;
}

// Without evenOdd, or without a second list, the selector is ignored and the first list is
// returned. Otherwise 1 picks the first list, 0 the second and 2 both without repeats; any other
// value gives an empty result. With lists {A, B} and {B, C}: 1 gives A, B; 0 gives B, C; 2 gives
// A, B, C.
std::vector<std::shared_ptr<Session>> MultiSession::getChildSessions(int which) const {
    if (!evenOdd || !_childSessions2) return _childSessions;
    std::vector<std::shared_ptr<Session>> result;
    if (which == 1 || which == 2) result = _childSessions;
    if (which == 0 || which == 2) {
        for (const auto& session : *_childSessions2) {
            const bool present = std::any_of(result.begin(), result.end(),
                                             [&](const auto& other) { return other->equals(session.get()); });
            if (!present) result.push_back(session);
        }
    }
    return result;
}

// The result is never empty: when the selected list has no children, the multi-session stands in
// for them. It must be owned by a shared_ptr for that, as shared_from_this is used.
std::vector<std::shared_ptr<Session>> MultiSession::getSessions(int which) {
    auto children = getChildSessions(which);
    if (!children.empty()) return children;
    return {std::static_pointer_cast<Session>(shared_from_this())};
}

std::shared_ptr<MultiSession> MultiSession::getSession(const std::shared_ptr<RoomInstance>&) {
    return std::static_pointer_cast<MultiSession>(shared_from_this());
}

// roomID is text, so the numeric room id is compared in its decimal form. A null room or an unset
// roomID gives false.
bool MultiSession::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return room && roomID && *roomID == std::to_string(room->id);
}

std::string MultiSession::getDescription() const {
    switch (weekPattern) {
        case 0:
            return getName() + " (Even weeks)";
        case 1:
            return getName() + " (Odd weeks)";
        case 2:
            return getName() + " (Every week)";
        // A pattern outside 0 to 2 gets the bare name.
        default:
            return getName();
    }
}

// Groups are compared with equals, so two objects for the same group count once, in the order
// first met. The base class's groups are used only when the children supply none.
std::vector<std::shared_ptr<StudentGroup>> MultiSession::getGroups() {
    if (_collectingGroups) return {};
    _collectingGroups = true;
    // The destructor clears the flag on every way out, including an exception from a child; a flag
    // left set would make all later calls return nothing.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_collectingGroups};
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& child : getChildSessions(2)) {
        for (const auto& group : child->getGroups()) {
            const bool present = std::any_of(groups.begin(), groups.end(),
                                             [&](const auto& other) { return other->equals(group.get()); });
            if (!present) groups.push_back(group);
        }
    }
    if (groups.empty()) return Session::getGroups();
    return groups;
}

namespace {

// Two missing collections count as the same; one missing and one present do not.
bool sameCollection(const std::shared_ptr<TimeCollection>& a, const std::shared_ptr<TimeCollection>& b) {
    if (!a || !b) return a == b;
    return a->equals(b.get());
}

// Compares pointers, unlike getChildSessions, which merges the lists with equals.
bool holds(const std::vector<std::shared_ptr<Session>>& list, const std::shared_ptr<Session>& session) {
    return std::find(list.begin(), list.end(), session) != list.end();
}

bool removeFrom(std::vector<std::shared_ptr<Session>>& list, const std::shared_ptr<Session>& session) {
    const auto it = std::find(list.begin(), list.end(), session);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

std::int64_t MultiSession::weekCode(std::int64_t pattern) {
    switch (pattern) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

// The first child sets the time collection and length; later ones must match both. A refused
// session changes nothing here, because the checks come before any assignment.
bool MultiSession::addSession(const std::shared_ptr<Session>& session) {
    if (!session) return false;
    const std::string self = "MultiSession " + std::to_string(id);
    // Looks at both lists directly, whatever evenOdd says, so a child held only in the second list
    // still makes the checks apply.
    const bool hasChildren = !_childSessions.empty() || (_childSessions2 && !_childSessions2->empty());
    if (hasChildren) {
        if (!sameCollection(session->getTimeCollection(), getTimeCollection())) {
            LoggingSystem::logWarning(self + ": Cannot add session " + std::to_string(session->id) +
                                      " - TimeCollection mismatch");
            return false;
        }
        if (session->getLength() != getLength()) {
            LoggingSystem::logWarning(self + ": Cannot add session " + std::to_string(session->id) +
                                      " - length mismatch (" + std::to_string(session->getLength()) + " vs " +
                                      std::to_string(getLength()) + ")");
            return false;
        }
    } else {
        // A child without a collection, or with a length of 0 or less, leaves the multi-session's
        // own value in place.
        if (auto collection = session->getTimeCollection()) setTimeCollection(collection);
        if (session->getLength() > 0) setLength(session->getLength());
    }
    if (status != SessionStatus::free) setStatus(SessionStatus::free);
    if (auto other = std::dynamic_pointer_cast<MultiSession>(session)) {
        // The other multi-session keeps its lists; only its children move over.
        for (const auto& child : other->getChildSessions(2)) _addLectureSession(child);
    } else {
        _addLectureSession(session);
    }
    return true;
}

// Can be repeated for the same child: the lists take no duplicates, and the lecture is left alone
// when the child already points here.
void MultiSession::_addLectureSession(const std::shared_ptr<Session>& child) {
    const auto self = std::static_pointer_cast<MultiSession>(shared_from_this());
    // Read before setMultiSession overwrites it, since the lecture's entry to replace depends on
    // the previous holder.
    auto previousMulti = child->getMultiSession();
    if (!_childSessions2) _childSessions2.emplace();
    if (!holds(*_childSessions2, child)) _childSessions2->push_back(child);
    if (!holds(_childSessions, child)) _childSessions.push_back(child);
    if (previousMulti.get() == this) return;
    child->setMultiSession(self);
    if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(child->getParentLecture())) {
        // The lecture lists a bound child under its multi-session, so that is the entry to
        // replace. Session 7 joining multi-session 40 swaps 7 for 40 and raises the count by one;
        // moving on to 41 swaps 40 for 41 and leaves the count, as the child was already
        // synchronised.
        const Session& previous = previousMulti ? static_cast<const Session&>(*previousMulti) : *child;
        lecture->replaceSession(previous, *this);
        if (!previousMulti) ++lecture->numSynchronisations;
    }
}

// Undoes what _addLectureSession did to the lecture and the child, but does not touch the child
// lists; callers remove the child themselves.
void MultiSession::_releaseChild(const std::shared_ptr<Session>& child) {
    if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(child->getParentLecture())) {
        lecture->replaceSession(*this, *child);
        // A count read from a damaged document may already be 0; it never goes below.
        if (lecture->numSynchronisations > 0) --lecture->numSynchronisations;
    }
    child->setMultiSession(nullptr);
    child->setStatus(SessionStatus::free);
    child->setLocation(-1, -1);
}

// A child normally sits in both lists but must be released once, or its lecture's count would drop
// twice. With children A and B, deleting A releases A, then B as the last one left, and empties
// both lists; with A, B and C, the other two stay bound.
bool MultiSession::_deleteSessionInstance(const std::shared_ptr<Session>& session) {
    const bool fromFirst = removeFrom(_childSessions, session);
    if (fromFirst) _releaseChild(session);
    bool fromSecond = false;
    if (_childSessions2) {
        fromSecond = removeFrom(*_childSessions2, session);
        if (fromSecond && !fromFirst) _releaseChild(session);
    }
    // Returns before the size check below, so a session that is no child cannot dissolve the
    // group.
    if (!fromFirst && !fromSecond) return false;

    // A separate union of both lists, independent of evenOdd, so each remaining child is counted
    // and released once.
    std::vector<std::shared_ptr<Session>> remaining = _childSessions;
    if (_childSessions2) {
        for (const auto& child : *_childSessions2) {
            if (!holds(remaining, child)) remaining.push_back(child);
        }
    }
    if (remaining.size() <= 1) {
        // A single child is no synchronisation: it goes back to its lecture.
        for (const auto& child : remaining) _releaseChild(child);
        _childSessions.clear();
        if (_childSessions2) _childSessions2->clear();
    }
    return true;
}

// Restores only the links from a document. Unlike _addLectureSession it leaves the lectures'
// entries and counts alone, since those are stored with the lectures. Ids that are not found are
// logged and dropped, and the pending lists are reset, so a second call does nothing.
void MultiSession::resolveChildSessions(School& school) {
    const std::string self = "MultiSession " + std::to_string(id);
    const auto resolve = [&](const std::vector<std::string>& ids, std::vector<std::shared_ptr<Session>>& into,
                             const std::string& label) {
        const auto me = std::static_pointer_cast<MultiSession>(shared_from_this());
        for (const auto& childId : ids) {
            auto child = school.findSessionById(childId);
            if (!child) {
                LoggingSystem::logWarning(self + ": " + label + " " + childId + " not found during resolution");
                continue;
            }
            into.push_back(child);
            child->setMultiSession(me);
            _restoreParentLecture(school, *child);
        }
    };
    if (_childSessionIDs) {
        const auto ids = *_childSessionIDs;
        resolve(ids, _childSessions, "Child session");
        _childSessionIDs.reset();
    }
    if (_childSession2IDs) {
        if (!_childSessions2) _childSessions2.emplace();
        const auto ids = *_childSession2IDs;
        resolve(ids, *_childSessions2, "Child session2");
        _childSession2IDs.reset();
    }
}

// Acts only on a child that has no parent lecture but does have a non-empty lectureID. An
// exception becomes a warning, so one bad child does not stop the others from being resolved.
void MultiSession::_restoreParentLecture(School& school, Session& child) {
    try {
        if (child.getParentLecture() || !child.lectureID || child.lectureID->empty()) return;
        if (auto lecture = school.findGroupLectureById(*child.lectureID)) child.setParentLecture(lecture);
    } catch (const std::exception& error) {
        LoggingSystem::logWarning("MultiSession " + std::to_string(id) +
                                  ": Failed to restore parent lecture for child " + std::to_string(child.id) + ": " +
                                  error.what());
    }
}

// Depth 10 is still processed and 11 is refused. Both refusals return an empty object instead of
// null, so the merging caller can use the result without a check.
std::shared_ptr<SessionResources> MultiSession::generateResources(int depth, std::set<std::string>* visited) {
    const std::string idText = std::to_string(id);
    if (depth > maxResourceDepth) {
        LoggingSystem::logError("Max depth exceeded in resource aggregation for MultiSession " + idText);
        return std::make_shared<SessionResources>();
    }
    std::set<std::string> fresh;
    // The outermost call passes no set and uses a local one, which lives as long as the recursion
    // below it.
    if (!visited) visited = &fresh;
    if (visited->contains(idText)) {
        LoggingSystem::logError("Circular reference detected in MultiSession " + idText);
        return std::make_shared<SessionResources>();
    }
    visited->insert(idText);

    const auto children = getChildSessions(2);
    // Without children the base class supplies the resources, and only the week code is set from
    // the pattern.
    if (children.empty()) {
        auto own = Session::generateResources(depth, visited);
        own->week = weekCode(weekPattern);
        return own;
    }
    return _mergeChildResources(children, depth, *visited);
}

// Works in two stages: children that agree on lecture, week, professors and rooms are folded into
// one entry, then all entries are flattened into a single result.
std::shared_ptr<SessionResources> MultiSession::_mergeChildResources(
    const std::vector<std::shared_ptr<Session>>& children, int depth, const std::set<std::string>& visited) {
    const auto matches = [](const SessionResources& entry, const SessionResources& added) {
        const auto entryLecture = entry.getLecture();
        const auto addedLecture = added.getLecture();
        if (!entryLecture || !addedLecture || entry.week != added.week) return false;
        if (entryLecture->id != addedLecture->id) return false;
        // Equal sizes plus containment stand for equal sets, whatever the order; the rooms are
        // compared the same way.
        const auto professors = entry.professors();
        if (professors.size() != added.professors().size()) return false;
        for (const auto& professor : professors) {
            if (!added.hasProfessor(professor)) return false;
        }
        const auto rooms = entry.rooms();
        if (rooms.size() != added.rooms().size()) return false;
        for (const auto& room : rooms) {
            if (!added.hasRoom(room)) return false;
        }
        return true;
    };

    std::vector<std::shared_ptr<SessionResources>> entries;
    // Only entries of the same lecture can match: a multi-session of thousands of classes, each
    // with its own lecture, is not searched through for each child.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> entriesOfLecture;
    for (const auto& child : children) {
        // Each child gets its own copy of the path, so siblings do not see each other's ids.
        std::set<std::string> path = visited;
        auto added = child->generateResources(depth + 1, &path);
        const auto addedLecture = added->getLecture();
        // Points into entries, which would dangle if the vector grew; the push_back below happens
        // only when no entry was found. The map keeps indexes for the same reason.
        std::shared_ptr<SessionResources>* entry = nullptr;
        if (addedLecture) {
            if (const auto same = entriesOfLecture.find(addedLecture->id); same != entriesOfLecture.end()) {
                for (const std::size_t at : same->second) {
                    if (matches(*entries[at], *added)) {
                        entry = &entries[at];
                        break;
                    }
                }
            }
        }
        if (!entry) {
            // The entry takes this multi-session's week code in place of the child's, so a later
            // child folds into it only if its own week equals that code.
            added->week = weekCode(weekPattern);
            if (addedLecture) entriesOfLecture[addedLecture->id].push_back(entries.size());
            entries.push_back(added);
            continue;
        }
        for (const auto& group : added->groups()) (*entry)->addGroup(group);
        for (const auto& room : added->rooms()) (*entry)->addRoom(room);
        if ((*entry)->professors().empty()) {
            for (const auto& professor : added->professors()) (*entry)->addProfessor(professor);
        }
    }

    auto merged = std::make_shared<SessionResources>();
    merged->week = weekCode(weekPattern);
    for (const auto& entry : entries) {
        for (const auto& professor : entry->professors()) merged->addProfessor(professor);
        for (const auto& group : entry->groups()) merged->addGroup(group);
        for (const auto& room : entry->rooms()) merged->addRoom(room);
        // The result has room for one lecture, so the first entry that has one wins. Children of
        // lectures 5 and 9, in that order, give lecture 5 with the groups, professors and rooms of
        // both.
        if (!merged->getLecture() && entry->getLecture()) merged->setLecture(entry->getLecture());
    }
    return merged;
}

// Children are written as id text only, taken from the resolved lists and not from pending ids, so
// resolveChildSessions has to come before saving a loaded document. The second list is left out
// when empty.
nlohmann::ordered_json MultiSession::toJson() const {
    Json out = Session::toJson();
    out["type"] = "MultiSession";
    out["weekPattern"] = weekPattern;
    out["evenOdd"] = evenOdd;
    Json first = Json::array();
    for (const auto& child : _childSessions) first.push_back(std::to_string(child->id));
    out["childSessionIDs"] = std::move(first);
    if (_childSessions2 && !_childSessions2->empty()) {
        Json second = Json::array();
        for (const auto& child : *_childSessions2) second.push_back(std::to_string(child->id));
        out["childSession2IDs"] = std::move(second);
    }
    return out;
}

// Fills the pending id lists only; the child lists stay as they are until resolveChildSessions.
void MultiSession::fromJson(const nlohmann::ordered_json& map) {
    Session::fromJson(map);
    weekPattern = readInt(map, "weekPattern", 2);
    evenOdd = readBool(map, "evenOdd", false);
    const auto pendingIds = [&map](std::string_view key) -> std::optional<std::vector<std::string>> {
        const Json* list = readList(map, key);
        // An absent or empty list becomes nullopt, which resolveChildSessions skips, so no empty
        // second list is created.
        if (!list || list->empty()) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto& element : *list) ids.push_back(jsonValueText(element));
        return ids;
    };
    _childSessionIDs = pendingIds("childSessionIDs");
    _childSession2IDs = pendingIds("childSession2IDs");
}

}  // namespace morvalen
