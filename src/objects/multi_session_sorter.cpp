/*
 * Sums up one teacher's multi-lecture sessions as rows, one per pair of course branch and set of
 * groups. The constructor drops null and repeated sessions; getSessionsSorted then finds the
 * teacher's branch in each session and adds its minutes to the matching row or starts a new one.
 * Rows come out in the order their first session was met, with no further sorting.
 */
#include "objects/multi_session_sorter.h"

#include <exception>
#include <optional>
#include <set>
#include <string>

#include "objects/course_sub_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/logging_system.h"

namespace morvalen {

MultiSessionSorter::MultiSessionSorter(const std::vector<std::shared_ptr<Session>>& sessions,
                                       std::shared_ptr<Professor> professor)
    : _professor(std::move(professor)) {
    // Sessions are told apart by id, not by pointer, so one passed in twice does not count its
    // minutes twice. The first one met keeps its place.
    std::set<std::int64_t> seen;
    for (const auto& session : sessions) {
        if (session && seen.insert(session->id).second) _sessions.push_back(session);
    }
}

std::vector<MultiSessionSummaryRow> MultiSessionSorter::getSessionsSorted() const {
    std::vector<MultiSessionSummaryRow> rows;
    try {
        for (const auto& session : _sessions) {
            const auto multi = std::dynamic_pointer_cast<MultiSession>(session);
            if (!multi) continue;

            std::vector<std::shared_ptr<StudentGroup>> groups;
            try {
                // A session whose groups or branch cannot be read is logged and skipped, so it
                // does not cost the other rows.
                groups = multi->getGroups();
            } catch (const std::exception& error) {
                LoggingSystem::logWarning("MultiSessionSorter: Error getting groups for session " +
                                          std::to_string(session->id) + ": " + error.what());
                continue;
            }

            // Only a multi-lecture session maps a branch (and its rooms) to the teacher.
            const auto lectureSession = std::dynamic_pointer_cast<MultiLectureSession>(session);
            if (!lectureSession) continue;
            std::shared_ptr<CourseSubLecture> key;
            std::shared_ptr<RoomInstance> room;
            try {
                const auto subLecture = lectureSession->getSubLectureForProfessor(_professor);
                // The teacher has no branch in this session, so it adds nothing to the summary.
                if (!subLecture) continue;
                key = subLecture->getCourseSubLecture();
                if (!key) continue;
                const auto rooms = lectureSession->getRooms(subLecture);
                if (!rooms.empty()) room = rooms.front();
            } catch (const std::exception& error) {
                LoggingSystem::logWarning("MultiSessionSorter: Error getting lecture/room for session " +
                                          std::to_string(session->id) + ": " + error.what());
                continue;
            }

            const std::int64_t duration = session->getDuration(session->day, session->hour);
            const std::optional<MVInterval> interval = session->getInterval();
            // A day of -1 means the session is not placed; it still counts in the duration but
            // adds 0 placed minutes.
            const std::int64_t placed = interval && interval->getDay() != -1 ? interval->getDurationMinutes() : 0;

            MultiSessionSummaryRow* match = nullptr;
            for (auto& row : rows) {
                // Both branch and groups must match, so one branch taught to different groups gets
                // separate rows. Two sessions of 45 minutes with only one placed give a row with
                // duration 90 and, if its interval is also 45 minutes, 45 placed.
                if (row.key->equals(key.get()) && _isSameGroups(groups, row.groups)) {
                    match = &row;
                    break;
                }
            }
            if (match) {
                // The last session that has a room decides the row's room; one without a room
                // leaves the earlier room standing.
                if (room) match->room = room;
                match->duration += duration;
                match->placedMinutes += placed;
            } else {
                rows.push_back(MultiSessionSummaryRow{key, room, groups, duration, placed});
            }
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("MultiSessionSorter: Error sorting sessions: ") + error.what());
    }
    // After a failure caught above, this answers the rows gathered up to then.
    return rows;
}

// Compares by id regardless of order: groups 3, 5 match 5, 3. Two empty lists match, while a null
// group in the first list matches nothing and makes the answer false.
bool MultiSessionSorter::_isSameGroups(const std::vector<std::shared_ptr<StudentGroup>>& a,
                                       const std::vector<std::shared_ptr<StudentGroup>>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& group : a) {
        bool found = false;
        for (const auto& other : b) {
            if (group && other && other->id == group->id) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace morvalen
