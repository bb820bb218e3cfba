// The pending solver solution of a document: the snapshot taken before each run, writing a solver
// schedule onto the sessions, and accepting or discarding what it placed.

#include "environment/pending_solution.h"

#include <exception>
#include <set>
#include <string>

#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_v2/core/schedule.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Ids are compared as text throughout, because schedule entries and snapshot entries carry them as
// strings.
std::string idText(const Session& session) {
    return std::to_string(session.id);
}

// The location (-1, -1) stands for unplaced. The status goes back to free as well, so accept and
// discard no longer take the session for a pending placement.
void takeOffGrid(Session& session) {
    session.setLocation(-1, -1);
    session.setStatus(SessionStatus::free);
}

// Builds text for the log, such as "A(3), B(7)". Null entries are skipped before the separator is
// added, so they leave no stray comma.
std::string namesAndIds(const std::vector<std::shared_ptr<Professor>>& professors) {
    std::string out;
    for (const auto& professor : professors) {
        if (!professor) continue;
        if (!out.empty()) out += ", ";
        out.append(professor->getName()).append("(").append(std::to_string(professor->id)).append(")");
    }
    return out;
}

std::string namesAndIds(const std::vector<std::shared_ptr<StudentGroup>>& groups) {
    std::string out;
    for (const auto& group : groups) {
        if (!group) continue;
        if (!out.empty()) out += ", ";
        out.append(group->getName()).append("(").append(std::to_string(group->id)).append(")");
    }
    return out;
}

// Whether a session belongs to the chosen groups or teachers of a scoped accept.
bool sessionInSelection(const Session& session, const std::set<std::string>& groupIds,
                        const std::set<std::string>& professorIds) {
    // A lecture matches through its group or, failing that, through one of its professors; a
    // meeting can match through its professors only.
    try {
        auto owner = session.getLecture();
        if (!owner) {
            // A session without a lecture of its own is judged by its parent lecture.
            owner = session.getParentLecture();
        }
        if (!owner) {
            return false;
        }
        std::vector<std::shared_ptr<Professor>> professors;
        if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(owner)) {
            if (const auto group = lecture->getGroup(); group && groupIds.count(std::to_string(group->id)) != 0) {
                return true;
            }
            professors = lecture->professors();
        } else if (const auto meeting = std::dynamic_pointer_cast<Meeting>(owner)) {
            // A meeting has no group: its participants choose it.
            professors = meeting->getProfessors();
        }
        for (const auto& professor : professors) {
            if (professor && professorIds.count(std::to_string(professor->id)) != 0) {
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        // A session that can't be read counts as outside the selection, so a scoped accept takes
        // it off the grid.
        return false;
    }
}

}  // namespace

// Answers the snapshot only for the school it was taken from. The null check on current matters:
// an expired _snapshotSchool locks to null and would otherwise equal a null current. The empty
// list is static so that the returned reference stays valid after the call.
const SoftSnapshot& PendingSolution::snapshot(const std::shared_ptr<School>& current) const {
    static const SoftSnapshot none;
    // A snapshot of a school that a load or restore has replaced describes nothing here.
    return current && _snapshotSchool.lock() == current ? _snapshot : none;
}

std::vector<MovedPlacement> PendingSolution::moved(const std::shared_ptr<School>& current) const {
    return current && _snapshotSchool.lock() == current ? _moved : std::vector<MovedPlacement>();
}

// _snapshotSchool keeps its value, which does no harm: with the lists empty, a matching school
// still yields nothing.
void PendingSolution::clear() {
    _ids.clear();
    _snapshot.clear();
    _moved.clear();
}

// Rebuilds the pending ids from the session statuses alone, for a solution that this object has no
// record of. Since the snapshot stays empty, a later discard can take these sessions off the grid
// but can't return them to earlier places.
void PendingSolution::adoptAutolocated(const School& school) {
    // A snapshot or moved list of an earlier run describes another solution than the adopted one.
    clear();
    try {
        for (const auto& session : school.sessions()) {
            try {
                if (session && session->status == SessionStatus::autolocated) {
                    _ids.push_back(idText(*session));
                }
            } catch (const std::exception&) {
                // The next session still counts.
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Warning: Could not adopt autolocated sessions: ") + error.what());
    }
}

// Reads the school once, so that applying, accepting or discarding many ids needs no walk for
// each. Lectures go in first and emplace keeps an existing entry, so an id found in both places
// resolves to the lecture session, as in findSolverSession.
SolverSessionIndex::SolverSessionIndex(const School& school) {
    // A walk that fails ends where it failed, as the look-up of one session does.
    try {
        for (const auto& lecture : school.getGroupLectures()) {
            for (const auto& session : lecture->getSessions()) {
                if (session) _sessions.emplace(idText(*session), session);
            }
        }
    } catch (const std::exception&) {
    }
    // This walk has its own try, so a failure among the lectures still lets the meetings be
    // indexed.
    try {
        for (const auto& meeting : school.meetings()) {
            for (const auto& session : meeting->getSessions()) {
                if (session) _sessions.emplace(idText(*session), session);
            }
        }
    } catch (const std::exception&) {
    }
}

std::shared_ptr<Session> SolverSessionIndex::find(const std::string& id) const {
    const auto it = _sessions.find(id);
    return it == _sessions.end() ? nullptr : it->second;
}

// Null means either that no lecture holds the id or that the walk failed; callers can't tell the
// two apart.
std::shared_ptr<Session> PendingSolution::findLectureSession(const School& school, const std::string& id) {
    try {
        for (const auto& lecture : school.getGroupLectures()) {
            for (const auto& session : lecture->getSessions()) {
                if (session && idText(*session) == id) {
                    return session;
                }
            }
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    return nullptr;
}

// Walks the school on each call, lectures before meetings, which suits a single look-up. Loops
// over many ids use SolverSessionIndex instead.
std::shared_ptr<Session> PendingSolution::findSolverSession(const School& school, const std::string& id) {
    if (auto session = findLectureSession(school, id)) {
        return session;
    }
    try {
        for (const auto& meeting : school.meetings()) {
            for (const auto& session : meeting->getSessions()) {
                if (session && idText(*session) == id) {
                    return session;
                }
            }
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    return nullptr;
}

// Turns a start minute into the slot index that setLocation takes. The match is exact: with slots
// starting at 480, 540 and 600, minute 540 gives 1 and minute 550 gives -1. A null collection or a
// failing read also gives -1.
int PendingSolution::findSlotIndex(const TimeCollection* collection, int day, int startMinute) {
    if (!collection) {
        return -1;
    }
    try {
        for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
            if (collection->getInterval(day, slot)->getStartMinutes() == startMinute) {
                return slot;
            }
        }
    } catch (const std::exception&) {
        return -1;
    }
    return -1;
}

// Must run before the solver's result is written, because discard restores the places recorded
// here. Remembering the school, even a null one, lets snapshot() refuse the entries for another
// school.
void PendingSolution::captureSnapshot(const std::shared_ptr<School>& school) {
    _snapshot.clear();
    _snapshotSchool = school;
    if (!school) {
        return;
    }
    // A session reached through more than one owner is recorded once.
    std::set<std::string> seen;
    const auto keep = [&](const std::shared_ptr<Session>& session) {
        // The insert into seen comes last in the condition, so an id is marked only when its
        // session is really kept. The stored hour is the slot index that discard hands back to
        // setLocation.
        if (session && session->isScheduled() && !isSolverImmovable(*session) && seen.insert(idText(*session)).second) {
            _snapshot.push_back(SnapshotEntry{idText(*session), session->day, session->hour});
        }
    };
    try {
        for (const auto& lecture : school->getGroupLectures()) {
            // Sessions held only by such a lecture stay out of the snapshot, so the clearing pass
            // of applySchedule, which walks the snapshot, doesn't reach them.
            if (!isLectiveGroupLecture(*lecture)) {
                continue;
            }
            for (const auto& session : lecture->getSessions()) {
                keep(session);
            }
        }
        // Movable meeting sessions too: a run may move them, and a discard must put them back.
        for (const auto& meeting : school->meetings()) {
            for (const auto& session : meeting->getSessions()) {
                keep(session);
            }
        }
    } catch (const std::exception& error) {
        // Entries gathered before the failure are kept, so a discard can still restore those
        // sessions.
        LogSink::write(std::string("[SOLVER] Snapshot incomplete: ") + error.what());
    }
}

// Works in two phases: resolve the assignments into placements, then write them and clear what the
// run left out. The school must not be null. With three assignments, of which one names a vanished
// session and one starts at a minute no slot has, one session is written and the answer is 1. When
// nothing resolves, the answer is nullopt and the earlier pending ids stay as they were.
std::optional<std::size_t> PendingSolution::applySchedule(const solver::Schedule& schedule,
                                                          const std::shared_ptr<School>& school,
                                                          const SolvableSessions& solvableSessions) {
    struct Placement {
        std::string id;
        std::shared_ptr<Session> session;
        int day;
        int startMinute;
        int slot;
        std::shared_ptr<RoomInstance> room;
    };
    // Everything is resolved before anything is written: a schedule that places nothing leaves
    // every session where it is, and sessions removed while the run went on are looked up afresh
    // instead of being written through a stale handle.
    std::vector<Placement> placements;
    const SolverSessionIndex sessions(*school);
    for (const auto& entry : schedule.assignments()) {
        if (!solvableSessions.contains(entry.id)) {
            continue;
        }
        const auto session = sessions.find(entry.id);
        if (!session) {
            LogSink::write("[SOLVER-APPLY] Session " + entry.id + " no longer exists — skipped");
            continue;
        }
        // Asked again here because the session may have become immovable after the run began, and
        // its place must then be kept.
        if (isSolverImmovable(*session)) {
            LogSink::write("[SOLVER-APPLY] Session " + entry.id + " was fixed meanwhile — skipped");
            continue;
        }
        std::shared_ptr<TimeCollection> collection;
        // A slot index has meaning only within one time collection, so the session's own is
        // preferred. The school's serves when the session has none or reading it fails.
        try {
            collection = session->getTimeCollection();
        } catch (const std::exception&) {
            collection = nullptr;
        }
        if (!collection) {
            collection = school->getTimeCollection();
        }
        const int slot = findSlotIndex(collection.get(), entry.slot.dayOfWeek(), entry.slot.startMinute());
        // The assignment is dropped, so its id doesn't reach appliedSet. If the session was in the
        // snapshot, the clearing pass below takes it off the grid.
        if (slot < 0) {
            continue;
        }
        placements.push_back(
            Placement{entry.id, session, entry.slot.dayOfWeek(), entry.slot.startMinute(), slot, entry.room});
    }
    if (placements.empty()) {
        LogSink::write("[SOLVER-APPLY] The schedule places no session — the timetable stays as it was");
        return std::nullopt;
    }

    // The vector keeps the order for _ids; the set answers the membership test of the clearing
    // pass.
    std::vector<std::string> applied;
    std::set<std::string> appliedSet;
    for (const auto& placement : placements) {
        Session& session = *placement.session;
        std::string lectureName;
        std::string groups;
        std::string professors;
        try {
            if (const auto lecture = session.getLecture()) lectureName = lecture->getName();
            const auto resources = session.getResources();
            groups = namesAndIds(resources->groups());
            professors = namesAndIds(resources->professors());
        } catch (const std::exception&) {
            // The line is for diagnosis only.
        }
        std::string line = "[SOLVER-APPLY] ";
        line.append(placement.id).append(" ").append(lectureName);
        line.append(" day=").append(std::to_string(placement.day));
        line.append(" start=").append(std::to_string(placement.startMinute));
        line.append(" slot=").append(std::to_string(placement.slot));
        line.append(" groups=[").append(groups).append("] professors=[").append(professors).append("]");
        LogSink::write(line);

        session.setLocation(placement.day, placement.slot);
        // This status marks the placement as pending: accept turns it into fixed, and both accept
        // and discard pass over pending ids whose session no longer has it.
        session.setStatus(SessionStatus::autolocated);
        // The solver's room is written only if it gave one and the session's room is of the chosen
        // kind; otherwise this step leaves the room alone.
        if (placement.room && roomIsChosenNotListed(session)) {
            session.setAssignedRoom(placement.room);
        }
        applied.push_back(placement.id);
        appliedSet.insert(placement.id);
    }

    // A movable session the run could have placed but did not is taken off the grid.
    for (const auto& entry : snapshot(school)) {
        // With A, B and C in the snapshot, A placed by the run and C not solvable, only B is taken
        // off the grid.
        if (appliedSet.count(entry.id) != 0 || !solvableSessions.contains(entry.id)) {
            continue;
        }
        try {
            if (const auto session = sessions.find(entry.id)) {
                takeOffGrid(*session);
            }
        } catch (const std::exception&) {
            // Left as it is.
        }
    }

    // Replaces the ids of an earlier run instead of adding to them. The snapshot stays, since
    // discard needs it to undo this write.
    _ids = applied;
    return applied.size();
}

// Settles the pending sessions and answers whether there were pending ids, not whether a session
// changed. Scope depends on groupIds: without it each session still pending becomes fixed, and
// with it those outside the chosen groups and professors go off the grid. An empty group set with
// no professors therefore selects nothing and clears them all.
bool PendingSolution::accept(const std::shared_ptr<School>& school,
                             const std::optional<std::set<std::string>>& groupIds,
                             const std::optional<std::set<std::string>>& professorIds) {
    if (_ids.empty()) {
        return false;
    }
    const bool scoped = groupIds.has_value();
    const std::set<std::string> noIds;
    const SolverSessionIndex sessions(*school);
    for (const auto& id : _ids) {
        try {
            // Meeting sessions a CP-SAT run placed are accepted like lecture sessions.
            const auto session = sessions.find(id);
            // A session that has vanished or lost its autolocated status since the run was settled
            // some other way and is left alone.
            if (!session || session->status != SessionStatus::autolocated) {
                continue;
            }
            if (scoped && !sessionInSelection(*session, *groupIds, professorIds ? *professorIds : noIds)) {
                takeOffGrid(*session);
            } else {
                // The session already stands at its day and slot, so only the status has to
                // change.
                session->status = SessionStatus::fixed;
            }
        } catch (const std::exception&) {
            // The next session still counts.
        }
    }
    // Dropping the snapshot makes the accept final: a later discard has no earlier places to go
    // back to.
    clear();
    return true;
}

// Undoes a pending solution in three passes: put snapshot sessions back, take other pending ids
// off the grid, then sweep up remaining autolocated sessions. The school must not be null.
bool PendingSolution::discard(const std::shared_ptr<School>& school) {
    // With no record of a run, autolocated sessions found in the school are taken as the pending
    // solution. The answer is false only when there are none of those either.
    if (_ids.empty() && snapshot(school).empty()) {
        adoptAutolocated(*school);
        if (_ids.empty()) {
            return false;
        }
    }
    const SoftSnapshot before = snapshot(school);
    std::set<std::string> inSnapshot;
    const SolverSessionIndex sessions(*school);
    for (const auto& entry : before) {
        // The id is noted before the restore is tried, so a session whose restore fails isn't
        // taken off the grid by the later passes.
        inSnapshot.insert(entry.id);
        try {
            if (const auto session = sessions.find(entry.id)) {
                // A session recorded at day 1, slot 2 that the run moved to day 3, slot 0 returns
                // to day 1, slot 2, and is free again.
                session->setLocation(entry.day, entry.hour);
                session->setStatus(SessionStatus::free);
            }
        } catch (const std::exception&) {
            // Left as it is.
        }
    }
    for (const auto& id : _ids) {
        // Snapshot sessions have had their turn above; the rest have no recorded place to return
        // to.
        if (inSnapshot.count(id) != 0) {
            continue;
        }
        try {
            const auto session = sessions.find(id);
            if (session && session->status == SessionStatus::autolocated) {
                takeOffGrid(*session);
            }
        } catch (const std::exception&) {
            // Left as it is.
        }
    }
    // _ids covers only the latest applied or adopted solution, so this pass looks through the
    // school for autolocated sessions that neither list names.
    try {
        for (const auto& session : school->sessions()) {
            try {
                if (session && session->status == SessionStatus::autolocated &&
                    inSnapshot.count(idText(*session)) == 0) {
                    takeOffGrid(*session);
                }
            } catch (const std::exception&) {
                // The next session still counts.
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER] Discard could not read the sessions: ") + error.what());
    }
    // Comes last because the passes above still read _ids.
    clear();
    return true;
}

}  // namespace morvalen
