// The school keeps every group's Lunch and Break sessions in step with the grid: one locked session
// of the pseudo-lecture on each unbroken run of lunch (break) slots, and none anywhere else.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The course-lecture id a group lecture stands for: the resolved course lecture's, else its
// stored text; 0 when neither gives one.
std::int64_t courseLectureIdOf(const GroupLecture& lecture) {
    const auto& stored = lecture.courseLectureID();
    if (!stored) return 0;
    // A course lecture resolves only by the exact text of its id, so such a text is the answer
    // without the walk through the course's lectures: every session of every group asks, once for
    // each lunch and break slot of the week.
    if (const auto id = text::parseDecimal(*stored); id && std::to_string(*id) == *stored) return *id;
    if (const auto courseLecture = lecture.courseLecture()) return courseLecture->id;
    return text::parseDecimal(*stored).value_or(0);
}

// The pseudo-lecture id of a lecture session (-10 Lunch, -11 Break, anything else otherwise);
// none for sessions of other kinds or without a lecture.
std::optional<std::int64_t> specialIdOf(const Session& session) {
    if (session.className().find("LectureSession") == std::string::npos) return std::nullopt;
    const auto lecture = session.getLecture();
    if (!lecture) return std::nullopt;
    if (const auto groupLecture = std::dynamic_pointer_cast<GroupLecture>(lecture)) {
        return courseLectureIdOf(*groupLecture);
    }
    return 0;
}

bool isLunchOrBreak(const Session& session) {
    const auto special = specialIdOf(session);
    return special && (*special == School::lunchLectureId || *special == School::breakLectureId);
}

std::vector<std::shared_ptr<Session>> sessionsStartingAt(StudentGroup& group, int day, int slot) {
    std::vector<std::shared_ptr<Session>> found;
    for (const auto& session : group.getSessions()) {
        if (session->day == day && session->hour == slot) found.push_back(session);
    }
    return found;
}

// Freed and moved off the grid to slot 0 (not -1), notified once, before the move.
void freeAndUnplace(Session& session) {
    session.status = SessionStatus::free;
    session.notifyListeners();
    session.day = -1;
    session.hour = 0;
}

}  // namespace

void School::applyLunchBreakConstraintsForGroup(const std::shared_ptr<StudentGroup>& group) {
    if (!group) return;
    auto collection = group->getTimeCollection();
    if (!collection) collection = getTimeCollection();
    if (!collection) return;
    // Sessions may have joined the group's lectures since its list was cached; the enforcement
    // has to see them all, or a misplaced Lunch or Break session would survive it.
    group->invalidateSessionCache();
    bool changed = false;
    for (int day = 0; day < collection->getDays(); ++day) {
        const int slots = collection->getNumSlots(day);
        int slot = 0;
        while (slot < slots) {
            const SlotType type = collection->getSlotType(day, slot);
            if (type != slotTypeBreak && type != slotTypeLunch) {
                changed = _clearSpecialSessions(group, day, slot) || changed;
                ++slot;
                continue;
            }
            int run = 1;
            while (slot + run < slots && collection->getSlotType(day, slot + run) == type) ++run;
            changed = _enforceSpecialSession(group, day, slot, type, run) || changed;
            for (int inside = 1; inside < run; ++inside) {
                changed = _clearSpecialSessions(group, day, slot + inside) || changed;
            }
            slot += run;
        }
    }
    if (changed) group->refreshSessions();
}

void School::_applyLunchBreakConstraints() {
    for (const auto& group : studentGroups()) applyLunchBreakConstraintsForGroup(group);
}

bool School::_clearSpecialSessions(const std::shared_ptr<StudentGroup>& group, int day, int slot) {
    bool changed = false;
    for (const auto& session : sessionsStartingAt(*group, day, slot)) {
        if (!isLunchOrBreak(*session)) continue;
        freeAndUnplace(*session);
        changed = true;
    }
    return changed;
}

bool School::_enforceSpecialSession(const std::shared_ptr<StudentGroup>& group, int day, int slot, SlotType type,
                                    int runLength) {
    const std::int64_t wanted = type == slotTypeLunch ? lunchLectureId : breakLectureId;
    bool changed = false;
    bool found = false;
    for (const auto& session : sessionsStartingAt(*group, day, slot)) {
        const auto special = specialIdOf(*session);
        if (special && *special == wanted) {
            if (session->status != SessionStatus::locked) {
                session->status = SessionStatus::locked;
                session->notifyListeners();
                changed = true;
            }
            if (session->length() != runLength) {
                session->setLength(runLength);
                changed = true;
            }
            found = true;
        } else if (session->status != SessionStatus::free) {
            // Whatever else starts here gives way, unless the solver may still move it anyway.
            freeAndUnplace(*session);
            changed = true;
        }
    }
    if (found) return changed;

    std::shared_ptr<GroupLecture> lecture;
    for (const auto& present : group->getLectures()) {
        if (courseLectureIdOf(*present) == wanted) {
            lecture = present;
            break;
        }
    }
    if (!lecture) {
        const auto course = group->getCourse();
        const auto courseLecture = course ? course->getLecture(wanted) : nullptr;
        if (!courseLecture) return changed;
        auto made = std::make_shared<GroupSimpleLecture>(courseLecture->getName());
        made->setCourseLectureID(std::to_string(courseLecture->id));
        group->addLecture(made);
        made->setStudentGroup(group);
        // An id of its own, like every group lecture the course makes, so it can be found again.
        addGroupLecture(*made);
        courseLecture->addGroupLectureID(std::to_string(made->id));
        lecture = made;
    }

    std::shared_ptr<Session> session;
    for (const auto& candidate : lecture->sessions()) {
        if (candidate->status == SessionStatus::free && candidate->day == -1) {
            session = candidate;
            break;
        }
    }
    if (!session) {
        session = createSimpleLectureSession();
        session->setLecture(lecture);
        addSession(session);
        lecture->addSession(session);
    }
    session->day = day;
    session->hour = slot;
    session->setBaseLength(runLength);
    session->setStatus(SessionStatus::locked);
    return true;
}

}  // namespace morvalen
