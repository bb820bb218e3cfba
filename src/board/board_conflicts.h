#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class BoardModel;

// How a placed box stands on the grid: it overlaps another placed session of the board in
// wall-clock time, and it is shown in conflict.
struct BoxVerdict {
    bool overlap = false;
    bool conflict = false;
    friend bool operator==(const BoxVerdict&, const BoxVerdict&) = default;
};

// The session's own time collection, else that of its lecture; none when neither gives one.
std::shared_ptr<TimeCollection> timeCollectionOf(const Session& session);
// Same day, and the two occupy overlapping minutes (slot ranges when neither has times).
bool sessionsOverlapWallClock(const Session& a, const Session& b);
// The rooms whose id is 0 or more, in order.
std::vector<std::shared_ptr<RoomInstance>> realRoomsOnly(const std::vector<std::shared_ptr<RoomInstance>>& rooms);
// "Maths – 1A – T1, T2 – [R12]"; the session label when nothing can be said.
std::string describeSession(Session& session);

// The board's own conflict tests over one build of its grid. The board judges conflicts itself,
// calling neither the solver nor the validation. A scan reads the school's group-lecture
// sessions by day, with their teachers and real rooms, once, the first time a test needs them:
// make a new scan for every build (the verdicts are those of reading the school each time).
class BoardConflictScan {
public:
    explicit BoardConflictScan(const BoardModel& board);
    ~BoardConflictScan();

    // A wish or a booking forbids the session at that slot.
    bool hasMultiLectureConflict(const std::shared_ptr<Session>& session, int day, int slot) const;
    // A teacher or real room of the session is used by an overlapping session anywhere in the school.
    bool hasGlobalResourceConflict(const std::shared_ptr<Session>& session);
    // The test behind the context menu's Fix entry.
    bool hasVisualConflict(const std::shared_ptr<Session>& session);
    // The verdict of a placed box.
    BoxVerdict verdictOf(const std::shared_ptr<Session>& session);
    // The tooltip of a marked box, or none.
    std::optional<std::string> collisionTooltip(const std::shared_ptr<Session>& session,
                                                const std::vector<std::shared_ptr<Session>>& displayed, bool conflict);

private:
    // Its teachers and real rooms are read the first time an overlapping session asks.
    struct Occupant {
        std::shared_ptr<Session> session;
        bool read = false;
        bool readable = true;
        std::vector<std::int64_t> teacherIds;
        std::vector<std::int64_t> roomIds;
    };
    struct Resources {
        std::vector<std::int64_t> teacherIds;
        std::vector<std::int64_t> realRoomIds;
    };
    // The placed group-lecture sessions of the school on that day, in the school's order.
    std::vector<Occupant>& _occupantsOn(std::int64_t day);
    // Whether the occupant shares a teacher or a real room with the resources; false when its
    // resources cannot be read.
    static bool _shares(Occupant& occupant, const std::vector<std::int64_t>& teacherIds,
                        const std::vector<std::int64_t>& roomIds);
    Resources _resourcesOf(Session& session) const;
    // Whether the session counts as the Break lecture's (a failure reads as not).
    static bool _isBreakSession(const Session& session);
    // Walks the session's slots from its start, passing over break slots, and tests each.
    bool _slotWalkConflicts(const std::shared_ptr<Session>& session, const TimeCollection* collection) const;

    const BoardModel& _board;
    bool _scanned = false;
    bool _scanFailed = false;
    std::map<std::int64_t, std::vector<Occupant>> _byDay;
};

}  // namespace morvalen
