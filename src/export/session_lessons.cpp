/*
 * Collects the lecture, group, teachers and rooms behind a session and turns them into display
 * text. ownerLessons resolves a plain session to one lesson and a multi-session to the lessons of
 * its children, narrowed to one owner where possible; lessonParts then reduces a lesson to lines
 * that don't repeat the owner. Reads of the model mostly go through guarded, so a failing object
 * leaves a gap in the text rather than ending the export. sessionBelongsTo is a separate test that
 * looks at a session's resources instead of its lectures.
 */
#include "export/session_lessons.h"

#include <algorithm>
#include <set>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/text.h"

namespace morvalen {
namespace {

constexpr std::int64_t anyRoomId = -10;

// Runs one read of the model; a failure gives the fallback.
template <typename F, typename T>
auto guarded(F&& read, T fallback) -> decltype(read()) {
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

std::string trimmed(const std::string& text) {
    return text::trim(text);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::shared_ptr<StudentGroup> studentGroupOf(const MVObject& lecture) {
    if (const auto* group = dynamic_cast<const GroupLecture*>(&lecture)) return group->studentGroup();
    return nullptr;
}

std::string groupLabel(const std::shared_ptr<StudentGroup>& group) {
    if (!group) return "";
    return guarded(
        [&] {
            std::string label = group->getDescription();
            if (label.empty()) label = group->getName();
            return label;
        },
        std::string());
}

std::vector<std::shared_ptr<Professor>> professorsOf(const MVObject& lecture) {
    if (const auto* group = dynamic_cast<const GroupLecture*>(&lecture)) return group->getProfessors();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&lecture)) return meeting->getProfessors();
    return {};
}

// The lecture's own room list; none for kinds without one.
std::optional<std::vector<std::shared_ptr<RoomInstance>>> roomListOf(MVObject& lecture) {
    if (auto* group = dynamic_cast<GroupLecture*>(&lecture)) return group->getRooms();
    if (auto* course = dynamic_cast<CourseLecture*>(&lecture)) return course->getRooms();
    return std::nullopt;
}

bool hasId(const std::vector<std::shared_ptr<RoomInstance>>& rooms, std::int64_t id) {
    return std::any_of(rooms.begin(), rooms.end(), [&](const auto& room) { return room && room->id == id; });
}

std::vector<std::shared_ptr<Session>> childrenFor(const Session& session, const MVObject* owner);

// Decides by the owner's class name which relation to compare, and then matches by id. An owner of
// any other kind never matches, which makes childrenFor return all children.
bool belongsTo(Session& child, const MVObject& owner) {
    const auto lecture = lectureOf(child);
    if (!lecture) return false;
    const std::string kind = owner.className();
    const std::int64_t ownerId = owner.id;
    if (contains(kind, "StudentGroup")) {
        const auto group = guarded([&] { return studentGroupOf(*lecture); }, std::shared_ptr<StudentGroup>());
        return group && group->id == ownerId;
    }
    if (contains(kind, "Professor")) {
        return guarded(
            [&] {
                const auto teachers = professorsOf(*lecture);
                return std::any_of(teachers.begin(), teachers.end(),
                                   [&](const auto& teacher) { return teacher && teacher->id == ownerId; });
            },
            false);
    }
    // The lecture's own room list is checked first; the rooms assigned to the child session count
    // only when that list has no match or can't be read.
    if (contains(kind, "Room")) {
        const bool inLecture = guarded(
            [&] {
                const auto rooms = roomListOf(*lecture);
                return rooms && hasId(*rooms, ownerId);
            },
            false);
        if (inLecture) return true;
        return guarded([&] { return hasId(child.getAssignedRooms(), ownerId); }, false);
    }
    return false;
}

// Selects the children that concern the owner. A null owner means no filter, and a session of
// another type has no children.
std::vector<std::shared_ptr<Session>> childrenFor(const Session& session, const MVObject* owner) {
    const auto* multi = dynamic_cast<const MultiSession*>(&session);
    if (!multi) return {};
    const auto children = guarded([&] { return multi->getChildSessions(0); }, std::vector<std::shared_ptr<Session>>());
    if (!owner) return children;
    std::vector<std::shared_ptr<Session>> selected;
    for (const auto& child : children) {
        if (child && guarded([&] { return belongsTo(*child, *owner); }, false)) selected.push_back(child);
    }
    // When no child matches, all of them are returned, so the session still shows content. That
    // list is unfiltered and may hold null entries, which callers must check.
    return selected.empty() ? children : selected;
}

std::string groupOf(const MVObject& lecture) {
    return guarded(
        [&] {
            if (const auto group = studentGroupOf(lecture)) return groupLabel(group);
            // A sub-lecture names the group of its multi-lecture.
            if (const auto* sub = dynamic_cast<const GroupSubLecture*>(&lecture)) {
                if (const auto parent = sub->getGroupMultiLecture()) return groupLabel(parent->studentGroup());
            }
            return std::string();
        },
        std::string());
}

// Teachers without a name are left out, and one failing read empties the whole list.
std::string professorNames(const MVObject& lecture) {
    return guarded(
        [&] {
            std::vector<std::string> names;
            for (const auto& teacher : professorsOf(lecture)) {
                if (!teacher) continue;
                std::string name = teacher->getName();
                if (!name.empty()) names.push_back(std::move(name));
            }
            return joined(names, ", ");
        },
        std::string());
}

// Looks for rooms in three places and stops at the first that gives a name: a sub-lecture's own
// room, the lecture's room list, then the session's assigned rooms. If the first gives "A1", the
// other two aren't read.
std::string roomNames(MVObject& lecture, Session* session) {
    std::vector<std::string> names;
    const auto add = [&](const std::shared_ptr<RoomInstance>& room) {
        // Each room has its own guard, so one that fails doesn't lose the others. The 0 is only
        // there because guarded needs a value to return.
        guarded(
            [&] {
                if (!room || room->id == anyRoomId) return 0;
                std::string name = room->getName();
                if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
                    names.push_back(std::move(name));
                }
                return 0;
            },
            0);
    };
    if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) {
        add(guarded([&] { return sub->getRoom(); }, std::shared_ptr<RoomInstance>()));
    }
    if (names.empty()) {
        guarded(
            [&] {
                if (const auto rooms = roomListOf(lecture)) {
                    for (const auto& room : *rooms) add(room);
                }
                return 0;
            },
            0);
    }
    if (names.empty() && session) {
        guarded(
            [&] {
                for (const auto& room : session->getAssignedRooms()) add(room);
                return 0;
            },
            0);
    }
    return joined(names, ", ");
}

// A lesson needs a label, taken from the trimmed alias or else the trimmed name; without either
// there is none. Group, teachers and rooms may be empty.
std::optional<SessionLesson> lessonOf(const std::shared_ptr<MVObject>& lecture, Session* session) {
    if (!lecture) return std::nullopt;
    std::string label = guarded(
        [&] {
            const auto& alias = lecture->getAlias();
            return alias ? trimmed(*alias) : std::string();
        },
        std::string());
    if (label.empty()) label = guarded([&] { return trimmed(lecture->getName()); }, std::string());
    if (label.empty()) return std::nullopt;
    // The values are matched by position, so their order must follow the fields of SessionLesson:
    // group, lecture, professor, room.
    return SessionLesson{groupOf(*lecture), label, professorNames(*lecture), roomNames(*lecture, session)};
}

}  // namespace

// The parent lecture takes precedence over the session's direct one. The result is null when
// neither exists or a read fails.
std::shared_ptr<MVObject> lectureOf(const Session& session) {
    return guarded(
        [&] {
            if (auto parent = session.getParentLecture()) return parent;
            return session.getLecture();
        },
        std::shared_ptr<MVObject>());
}

// Requires at least one child, so an empty multi-session is handled like a plain session by
// ownerLessons.
bool isMultiSession(const Session& session) {
    const auto* multi = dynamic_cast<const MultiSession*>(&session);
    return multi && guarded([&] { return !multi->getChildSessions(0).empty(); }, false);
}

std::vector<SessionLesson> ownerLessons(Session& session, const MVObject* owner) {
    std::vector<SessionLesson> lessons;
    try {
        if (isMultiSession(session)) {
            std::set<std::string> seen;
            for (const auto& child : childrenFor(session, owner)) {
                if (!child) continue;
                auto lesson = lessonOf(lectureOf(*child), child.get());
                // Only the lecture label decides what is a repeat. Two children called "Math" with
                // different groups give one lesson, carrying the details of the first.
                if (lesson && seen.insert(lesson->lecture).second) lessons.push_back(std::move(*lesson));
            }
        } else if (auto lesson = lessonOf(lectureOf(session), &session)) {
            lessons.push_back(std::move(*lesson));
        }
    } catch (...) {
        // What was gathered stays.
    }
    return lessons;
}

// Returns the lesson's texts in display order without empty ones, repeats or the owner's own
// label.
std::vector<std::string> lessonParts(const SessionLesson& lesson, const std::string& ownerLabel) {
    std::string lecture = lesson.lecture;
    // Cuts a leading owner label followed by a hyphen: for owner "7a", "7a-Math" becomes "Math",
    // while "7ab-Math" stays as it is. The size comparison comes first because it keeps the index
    // of the hyphen within the string.
    if (!ownerLabel.empty() && lecture.size() > ownerLabel.size() &&
        lecture.compare(0, ownerLabel.size(), ownerLabel) == 0 && lecture[ownerLabel.size()] == '-') {
        lecture = trimmed(lecture.substr(ownerLabel.size() + 1));
    }
    std::vector<std::string> parts;
    for (const std::string* text :
         {static_cast<const std::string*>(&lecture), &lesson.group, &lesson.professor, &lesson.room}) {
        if (text->empty() || *text == ownerLabel) continue;
        if (std::find(parts.begin(), parts.end(), *text) != parts.end()) continue;
        parts.push_back(*text);
    }
    return parts;
}

// Without an owner every session belongs. With one, missing resources, an unknown kind of owner or
// a failed read all count as not belonging.
bool sessionBelongsTo(Session& session, const MVObject* owner) {
    if (!owner) return true;
    return guarded(
        [&] {
            const auto resources = session.getResources();
            if (!resources) return false;
            const std::string kind = owner->className();
            const std::int64_t ownerId = owner->id;
            // An entry matches as the same object or by equal id, so a separate copy of the owner
            // is recognised too. Ids are compared only within the list for the owner's kind.
            const auto matches = [&](const auto& list) {
                return std::any_of(list.begin(), list.end(), [&](const auto& entry) {
                    return entry && (static_cast<const MVObject*>(entry.get()) == owner || entry->id == ownerId);
                });
            };
            if (contains(kind, "Room")) return matches(resources->rooms());
            if (contains(kind, "Professor")) return matches(resources->professors());
            if (contains(kind, "StudentGroup")) return matches(resources->groups());
            return false;
        },
        false);
}

}  // namespace morvalen
