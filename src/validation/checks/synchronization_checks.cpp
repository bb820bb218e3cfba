/*
 * Finds teachers and rooms that synchronised teaching would occupy twice at one time. One path
 * starts at a multi-session: its children are read into ChildInfo records, indexed by the rooms
 * and teachers they hold, and compared where they share one. The other starts at a group lecture
 * and compares its teachers with those of the lectures synchronised with it. Both leave out joint
 * lessons, the first through JointKeys and the second through jointLesson, so a change to what
 * counts as joint has to be made in both.
 */
#include "validation/checks/synchronization_checks.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "services/localization/app_strings.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// A room with this id never counts as shared. The passes that fill and query the holders must skip
// it alike, because the query uses at(), which throws for an id that was not entered.
constexpr std::int64_t anyRoomId = -10;

// What is read from one child, gathered once so that the later passes need not ask the session
// again. A child's place in the infos vector is its identity in JointKeys and HolderList, so the
// vector must not be reordered once those are built.
struct ChildInfo {
    std::shared_ptr<Session> session;
    std::vector<std::shared_ptr<RoomInstance>> rooms;
    std::vector<std::shared_ptr<Professor>> teachers;
    // Stays empty when the lecture is not a GroupLecture.
    std::optional<std::string> courseLectureId;
    std::string label;
    std::shared_ptr<MVObject> lecture;
};

// Tries the lecture's description, then its name, then the session id, so a message has text to
// show even when the lecture is null or throws: session 12 becomes "Session 12".
std::string childLabel(const Session& session, const std::shared_ptr<MVObject>& lecture) {
    const std::string fallback = "Session " + std::to_string(session.id);
    if (!lecture) return fallback;
    try {
        const auto description = lecture->getDescription();
        if (!description.empty()) return description;
        const auto name = lecture->getName();
        return name.empty() ? fallback : name;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Falls back to kind and id, such as "Room 7", only when getName throws; an empty name is returned
// as it is.
template <typename Resource>
std::string nameOr(const Resource& resource, const std::string& kind) {
    try {
        return resource.getName();
    } catch (const std::exception&) {
        return kind + " " + std::to_string(resource.id);
    }
}

// Values are stored as strings, ids included, and ordered_json keeps the keys in the order they
// are listed.
std::shared_ptr<const Json> metadataOf(std::initializer_list<std::pair<const char*, std::string>> entries) {
    auto metadata = std::make_shared<Json>(Json::object());
    for (const auto& [key, value] : entries) (*metadata)[key] = value;
    return metadata;
}

// Two synchronised group lectures that are one lesson of several groups: the same course lecture,
// or the same subject with the same teachers. A joint lesson shares its teacher and room by
// nature; only different lectures at one time cannot.
bool jointLesson(const MVObject* first, const MVObject* second) {
    const auto* a = dynamic_cast<const GroupLecture*>(first);
    const auto* b = dynamic_cast<const GroupLecture*>(second);
    if (!a || !b) return false;
    // Testing a alone is enough, since an id equal to a present one is present too.
    if (a->courseLectureID() && a->courseLectureID() == b->courseLectureID()) return true;
    try {
        if (a->getName() != b->getName()) return false;
        auto teachersA = a->professorIDs();
        auto teachersB = b->professorIDs();
        // Sorted copies make the order of listing irrelevant: teachers 3, 8 match 8, 3.
        std::sort(teachersA.begin(), teachersA.end());
        std::sort(teachersB.begin(), teachersB.end());
        // Two empty lists are equal but show no common teacher, so lectures of one name without
        // teachers are not joint by subject.
        return !teachersA.empty() && teachersA == teachersB;
    } catch (const std::exception&) {
        return false;
    }
}

// What makes two children one lesson, as small numbers: the course lecture, and the subject with
// its teachers (jointLesson). -1 where a child has none; children of one key are joint.
struct JointKeys {
    // Both lists are indexed by the child's place in infos and are as long as it.
    std::vector<std::int64_t> courseLecture;
    std::vector<std::int64_t> subjectAndTeachers;

    bool joint(std::size_t a, std::size_t b) const {
        return (courseLecture[a] >= 0 && courseLecture[a] == courseLecture[b]) ||
               (subjectAndTeachers[a] >= 0 && subjectAndTeachers[a] == subjectAndTeachers[b]);
    }
};

// Turns strings and teacher lists into small numbers once, so that later comparisons are between
// integers.
JointKeys jointKeysOf(const std::vector<ChildInfo>& infos) {
    JointKeys keys;
    std::map<std::string, std::int64_t> courseLectures;
    std::map<std::pair<std::string, std::vector<std::string>>, std::int64_t> subjects;
    for (const auto& info : infos) {
        std::int64_t courseLecture = -1;
        std::int64_t subject = -1;
        if (const auto* group = dynamic_cast<const GroupLecture*>(info.lecture.get())) {
            if (info.courseLectureId) {
                // The size is taken before the insertion, so a new id gets the next free number
                // and a known one keeps its own: ids A, B, A give 0, 1, 0.
                courseLecture = courseLectures.emplace(*info.courseLectureId, courseLectures.size()).first->second;
            }
            try {
                auto teachers = group->professorIDs();
                std::sort(teachers.begin(), teachers.end());
                if (!teachers.empty()) {
                    auto key = std::pair{group->getName(), std::move(teachers)};
                    subject = subjects.emplace(std::move(key), subjects.size()).first->second;
                }
            } catch (const std::exception&) {
                // A lecture that cannot tell its name is joint with none by subject.
            }
        }
        // Runs for every child, also after a caught exception or with -1 in both, because a
        // skipped entry would shift the keys of all children after it.
        keys.courseLecture.push_back(courseLecture);
        keys.subjectAndTeachers.push_back(subject);
    }
    return keys;
}

// The children holding one room or teacher, in ascending order, and for each place the next one
// whose key differs: a run of children joint with the one asking is passed in one step.
struct HolderList {
    // Must be ascending and free of repeats: addOthers searches it with upper_bound.
    std::vector<std::size_t> children;
    // Holds places in children, not child numbers; a value equal to the size means that no later
    // key differs.
    std::vector<std::size_t> nextOtherCourseLecture;
    std::vector<std::size_t> nextOtherSubject;

    // Call once all children are in: the jump tables are sized here and do not grow with later
    // additions.
    void finish(const JointKeys& keys) {
        const std::size_t n = children.size();
        nextOtherCourseLecture.assign(n, n);
        nextOtherSubject.assign(n, n);
        // Walks from the back so that a place can take over its successor's answer. With keys 5,
        // 5, 7, place 1 gets 2 because 7 differs, place 0 copies that 2, and place 2 keeps the end
        // value 3. Runs of -1 are linked as well, but addOthers never jumps along them, as it asks
        // for a key of at least 0 first.
        for (std::size_t p = n; p-- > 1;) {
            const auto here = children[p - 1];
            const auto after = children[p];
            nextOtherCourseLecture[p - 1] =
                keys.courseLecture[here] == keys.courseLecture[after] ? nextOtherCourseLecture[p] : p;
            nextOtherSubject[p - 1] =
                keys.subjectAndTeachers[here] == keys.subjectAndTeachers[after] ? nextOtherSubject[p] : p;
        }
    }

    // Adds the children after `child` that are not joint with it.
    void addOthers(std::size_t child, const JointKeys& keys, std::set<std::size_t>& into) const {
        // Starting behind the child keeps it from meeting itself and leaves each pair to its lower
        // member: for holders 1, 4, 6 and child 4 the walk begins at 6.
        std::size_t p =
            static_cast<std::size_t>(std::upper_bound(children.begin(), children.end(), child) - children.begin());
        while (p < children.size()) {
            const auto other = children[p];
            if (keys.courseLecture[child] >= 0 && keys.courseLecture[child] == keys.courseLecture[other]) {
                // The whole run shares the child's key, so nothing that clashes is passed over.
                // The place landed on may still be joint by subject, which is why the loop tests
                // it afresh.
                p = nextOtherCourseLecture[p];
            } else if (keys.subjectAndTeachers[child] >= 0 &&
                       keys.subjectAndTeachers[child] == keys.subjectAndTeachers[other]) {
                p = nextOtherSubject[p];
            } else {
                // A set, because the same child can be met through a room and again through a
                // teacher.
                into.insert(other);
                ++p;
            }
        }
    }
};

}  // namespace

// Works in three passes: read the children, index them by room and teacher, then compare the pairs
// the index yields. Sessions that are not multi-sessions, or have fewer than two children, give no
// problems.
std::vector<TimetableProblem> SynchronizedRoomCheck::checkEntity(const std::shared_ptr<Session>& session,
                                                                 ValidationContext& context) {
    auto multi = knownCast<MultiSession>(session);
    if (!multi) return {};
    const auto children = multi->getChildSessions(2);
    if (children.size() < 2) return {};

    std::vector<ChildInfo> infos;
    for (const auto& child : children) {
        if (!child) continue;
        // The record is appended as the last step, so a throw halfway leaves no partly filled
        // entry and the remaining children are still compared.
        try {
            ChildInfo info;
            info.session = child;
            const auto resources = child->generateResources();
            // Without resources both lists stay empty, and such a child clashes with none.
            if (resources) {
                info.rooms = resources->rooms();
                info.teachers = resources->professors();
            }
            info.lecture = child->getParentLecture();
            if (const auto* group = dynamic_cast<const GroupLecture*>(info.lecture.get()))
                info.courseLectureId = group->courseLectureID();
            info.label = childLabel(*child, info.lecture);
            infos.push_back(std::move(info));
        } catch (const std::exception&) {
            // A child that cannot tell what it occupies is left out.
        }
    }

    const auto& school = context.school();
    // With rooms off the room index stays empty and every room step below is skipped, while
    // teachers are still compared.
    const bool roomsCount = !School::roomsOff(school.get());
    const S texts = appStrings();
    // Only children that share a room or a teacher and are not one lesson can clash: each child
    // finds those through the holders of its own rooms and teachers, in the order of the children,
    // so a multi-session of thousands of children of one lesson costs no pair of them.
    const JointKeys keys = jointKeysOf(infos);
    // Keyed by id, so two objects that carry the same id count as one room or one teacher.
    std::map<std::int64_t, HolderList> roomHolders;
    std::map<std::int64_t, HolderList> teacherHolders;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (roomsCount) {
            for (const auto& room : infos[i].rooms) {
                if (!room || room->id == anyRoomId) continue;
                auto& holders = roomHolders[room->id].children;
                // A child that lists a room twice enters once. Looking at the last entry suffices
                // because i only grows, which also keeps the holders ascending.
                if (holders.empty() || holders.back() != i) holders.push_back(i);
            }
        }
        for (const auto& teacher : infos[i].teachers) {
            if (!teacher) continue;
            auto& holders = teacherHolders[teacher->id].children;
            if (holders.empty() || holders.back() != i) holders.push_back(i);
        }
    }
    // Has to come after the filling loop and before the first addOthers, which reads the jump
    // tables.
    for (auto* holders : {&roomHolders, &teacherHolders}) {
        for (auto& [id, list] : *holders) list.finish(keys);
    }

    // Keys look like "room-12-15-3" for sessions 12 and 15 in room 3; the prefix keeps room 3
    // apart from teacher 3.
    std::set<std::string> reported;
    std::vector<TimetableProblem> problems;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        std::set<std::size_t> others;
        if (roomsCount) {
            for (const auto& room : infos[i].rooms) {
                if (!room || room->id == anyRoomId) continue;
                roomHolders.at(room->id).addOthers(i, keys, others);
            }
        }
        for (const auto& teacher : infos[i].teachers) {
            if (teacher) teacherHolders.at(teacher->id).addOthers(i, keys, others);
        }
        // The set holds only places above i, so a is the earlier child and no pair of places comes
        // up twice.
        for (const std::size_t j : others) {
            const auto& a = infos[i];
            const auto& b = infos[j];
            std::shared_ptr<MVObject> source = a.lecture ? a.lecture : b.lecture;
            // The multi-session itself stands in when neither child has a lecture to attach the
            // problem to.
            if (!source) source = multi;
            const std::string pairKey = std::to_string(a.session->id) + "-" + std::to_string(b.session->id) + "-";
            if (roomsCount) {
                for (const auto& roomA : a.rooms) {
                    for (const auto& roomB : b.rooms) {
                        // The rooms are matched again because the pair may have been found through
                        // a shared teacher alone.
                        if (!roomA || !roomB || roomA->id == anyRoomId || roomB->id == anyRoomId) continue;
                        if (roomA->id != roomB->id) continue;
                        if (!reported.insert("room-" + pairKey + std::to_string(roomA->id)).second) continue;
                        const std::string roomName = nameOr(*roomA, "Room");
                        problems.emplace_back(
                            texts.problemMultiSessionRoomSharedTitle(),
                            texts.problemMultiSessionRoomSharedDesc(roomName, a.label, b.label), source,
                            ProblemDetails{
                                .entityId = std::to_string(multi->id),
                                .entityType = "MultiSession",
                                .metadata = metadataOf({{"roomId", std::to_string(roomA->id)}, {"roomName", roomName}}),
                                .problemType = ProblemType::roomRepeatedInSynch,
                                .severity = ProblemSeverity::error});
                    }
                }
            }
            for (const auto& teacherA : a.teachers) {
                for (const auto& teacherB : b.teachers) {
                    if (!teacherA || !teacherB || teacherA->id != teacherB->id) continue;
                    if (!reported.insert("prof-" + pairKey + std::to_string(teacherA->id)).second) continue;
                    const std::string teacherName = nameOr(*teacherA, "Professor");
                    problems.emplace_back(
                        texts.problemMultiSessionProfessorSharedTitle(),
                        texts.problemMultiSessionProfessorSharedDesc(teacherName, a.label, b.label), source,
                        ProblemDetails{.entityId = std::to_string(multi->id),
                                       .entityType = "MultiSession",
                                       .metadata = metadataOf({{"professorId", std::to_string(teacherA->id)},
                                                               {"professorName", teacherName}}),
                                       .problemType = ProblemType::professorRepeatedInSynch,
                                       .severity = ProblemSeverity::error});
                }
            }
        }
    }
    return problems;
}

// Looks from one lecture at those synchronised with it and compares teachers only, not rooms. The
// lecture must not be null, as it is read at once.
std::vector<TimetableProblem> SynchronizedProfessorCheck::checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                                                      ValidationContext& /*context*/) {
    if (lecture->numSynchronisations <= 0) return {};
    const auto teachers = lecture->getProfessors();
    if (teachers.empty()) return {};
    const auto synched = lecture->getSynchLectures();
    if (synched.empty()) return {};
    const S texts = appStrings();
    // Lives for one call, so it removes repeats among this lecture's own findings.
    std::set<std::string> reported;
    std::vector<TimetableProblem> problems;
    for (const auto& other : synched) {
        if (!other || jointLesson(lecture.get(), other.get())) continue;
        // The smaller id goes first in the key: lectures 9 and 4 with teacher 7 give "4-9-7".
        const auto low = std::min(lecture->id, other->id);
        const auto high = std::max(lecture->id, other->id);
        for (const auto& a : teachers) {
            for (const auto& b : other->getProfessors()) {
                if (!a || !b || a->id != b->id) continue;
                const std::string key = std::to_string(low) + "-" + std::to_string(high) + "-" + std::to_string(a->id);
                if (!reported.insert(key).second) continue;
                const std::string otherDescription = other->getDescription();
                problems.emplace_back(
                    texts.problemMultiSessionProfessorSharedTitle(),
                    texts.problemMultiSessionProfessorSharedDesc("Professor \"" + a->getName() + "\"",
                                                                 lecture->getDescription(), otherDescription),
                    lecture,
                    ProblemDetails{.entityId = std::to_string(lecture->id),
                                   .entityType = "GroupLecture",
                                   .metadata = metadataOf({{"professorId", std::to_string(a->id)},
                                                           {"professorName", a->getName()},
                                                           {"synchedLectureId", std::to_string(other->id)},
                                                           {"synchedLectureName", otherDescription}}),
                                   .problemType = ProblemType::professorRepeatedInSynch,
                                   .severity = ProblemSeverity::error});
            }
        }
    }
    return problems;
}

}  // namespace morvalen
