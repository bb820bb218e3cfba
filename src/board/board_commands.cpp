// The commands of the board's source list header that change many sessions at once: free or
// remove every session of the entity, and copy a student group's timetable from another group.
#include <algorithm>
#include <exception>
#include <set>

#include "board/board_dialogs.h"
#include "board/board_model.h"
#include "board/board_records.h"
#include "environment/data_environment.h"
#include "environment/virtual_session_store.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/copy/copy_timetable_service.h"
#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

// Appends the sessions that bulk commands may touch, leaving out null and locked ones. With
// `seen`, a session id already met is skipped, and the set carries over between calls, so a
// session shared by two lectures is added once.
void keepUnlocked(const std::vector<std::shared_ptr<Session>>& sessions, std::vector<std::shared_ptr<Session>>& into,
                  std::set<std::int64_t>* seen = nullptr) {
    for (const auto& session : sessions) {
        if (!session || session->getStatus() == SessionStatus::locked) continue;
        if (seen && !seen->insert(session->id).second) continue;
        into.push_back(session);
    }
}

// The lectures of a professor, student group or room; any other kind of object gives an empty
// list.
std::vector<std::shared_ptr<MVObject>> lecturesOf(MVObject& entity) {
    std::vector<std::shared_ptr<MVObject>> lectures;
    if (auto* professor = dynamic_cast<Professor*>(&entity)) {
        for (const auto& lecture : professor->lectures()) lectures.push_back(lecture);
    } else if (auto* group = dynamic_cast<StudentGroup*>(&entity)) {
        for (const auto& lecture : group->getLectures()) lectures.push_back(lecture);
    } else if (auto* room = dynamic_cast<Room*>(&entity)) {
        lectures = room->getLectures();
    }
    return lectures;
}

}  // namespace

// Asks the entity for its own sessions first and goes through its lectures only if that throws. An
// entity that is no SessionOwner gives an empty list at once, without the second attempt.
std::vector<std::shared_ptr<Session>> BoardModel::entitySessions(MVObject& entity) {
    std::vector<std::shared_ptr<Session>> sessions;
    try {
        auto* owner = dynamic_cast<SessionOwner*>(&entity);
        if (!owner) return sessions;
        keepUnlocked(owner->getSessions(), sessions);
        return sessions;
    } catch (const std::exception&) {
        // Drops what was collected before the failure, since the ids gathered below would not know
        // about it.
        sessions.clear();
    }
    try {
        std::set<std::int64_t> seen;
        for (const auto& lecture : lecturesOf(entity)) {
            if (auto* owner = dynamic_cast<SessionOwner*>(lecture.get()))
                keepUnlocked(owner->getSessions(), sessions, &seen);
        }
        return sessions;
    } catch (const std::exception&) {
        // A failure here returns nothing instead of a partial list, so a bulk command never works
        // on half of the sessions.
        return {};
    }
}

// A group is labelled with its course in front: group "10A" of course "Science" becomes "Science -
// 10A", and plain "10A" without a course name. Empty names and failures end in "?", so the picker
// has text for each row.
std::string BoardModel::entityLabel(const MVObject& object) {
    try {
        if (const auto* group = dynamic_cast<const StudentGroup*>(&object); group && !group->getName().empty()) {
            const auto course = group->getCourse();
            const std::string courseName = course ? course->getName() : std::string();
            return courseName.empty() ? group->getName() : courseName + " - " + group->getName();
        }
        if (std::string name = object.getName(); !name.empty()) return name;
    } catch (const std::exception&) {
    }
    return "?";
}

Task<void> BoardModel::onFreeRemoveSessions(std::shared_ptr<BoardDialogs> dialogs) {
    // Keeps the model alive while the coroutine is suspended in a dialog.
    const auto self = shared_from_this();
    const S texts = appStrings();
    auto asking = dialogs->showFreeRemoveDialog(texts.cancel(), texts.freeRemoveFree(), texts.freeRemoveMessage(),
                                                texts.freeRemoveRemove(), texts.freeRemoveTitle());
    const auto choice = co_await std::move(asking);
    // The board may have been closed or emptied while the dialog was open, so both are tested
    // after the wait and before anything is changed.
    if (!choice || !_mounted || !_entity) co_return;
    const bool removing = *choice == FreeRemoveChoice::remove;

    // Collected after the answer, so changes made while the dialog was open are included.
    const auto sessions = entitySessions(*_entity);
    for (const auto& session : sessions) {
        // The room is cleared by the record, so every listener of the document sees it go.
        if (removing) session->setLocation(-1, -1);
        session->setStatus(SessionStatus::free);
    }
    // Done after every session has its new state and before the refresh, so the refreshed board no
    // longer finds these ids in the store.
    for (const auto& session : sessions) store().remove(session->id);
    refreshSessions();
    notifyListeners();

    // Sent last, because each record is built from the session as it stands after the change.
    for (const auto& session : sessions) sendRecord(board_records::freedOrRemoved(*session, removing));

    if (!_mounted) co_return;
    auto telling = dialogs->showCopyResultDialog(texts.copyClose(),
                                                 texts.freeRemoveResult(static_cast<long long>(sessions.size())),
                                                 texts.freeRemoveResultTitle());
    co_await std::move(telling);
}

Task<void> BoardModel::onCopyTimetableFrom(std::shared_ptr<BoardDialogs> dialogs) {
    const auto self = shared_from_this();
    // Held from before the dialog: the copy goes to the group the command was started on, even if
    // the board shows another entity by the time the user answers.
    const auto target = std::dynamic_pointer_cast<StudentGroup>(_entity);
    if (!target) co_return;
    const S texts = appStrings();

    std::vector<std::shared_ptr<MVObject>> candidates;
    for (const auto& group : _environment.school()->studentGroups()) {
        // The group itself is no source for its own copy, and diversification groups are not
        // offered either.
        if (!group || *group == *target || group->isDiversification()) continue;
        candidates.push_back(group);
    }
    if (candidates.empty()) {
        auto telling =
            dialogs->showCopyResultDialog(texts.copyClose(), texts.copyNoOtherEntities(), texts.copyResultTitle());
        co_await std::move(telling);
        co_return;
    }

    auto picking = dialogs->showCopySourcePicker(texts.cancel(), std::move(candidates), texts.copyTimetableHint(),
                                                 &BoardModel::entityLabel, texts.copyTimetablePickerTitle());
    const auto chosen = co_await std::move(picking);
    // Nothing has been changed up to here, so cancelling leaves no trace.
    if (!chosen || !_mounted) co_return;

    const CopyTimetableResult result = CopyTimetableService::copy(chosen, target);
    // Only sessions the copy placed are dropped from the store and sent out; skipped ones appear
    // just in the closing count.
    for (const auto& session : result.placedSessions) store().remove(session->id);
    refreshSessions();
    notifyListeners();

    for (const auto& session : result.placedSessions) sendRecord(board_records::placedByCopy(*session));

    if (!_mounted) co_return;
    auto telling = dialogs->showCopyResultDialog(
        texts.copyClose(),
        texts.copyTimetableResult(static_cast<long long>(result.placed), static_cast<long long>(result.skipped)),
        texts.copyResultTitle());
    co_await std::move(telling);
}

}  // namespace morvalen
