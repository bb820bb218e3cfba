#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/school_lookups.h"

namespace morvalen {

class BoardModel;

// How a placed box stands on the grid: it overlaps another placed session of the board in
// wall-clock time, and it is shown in conflict.
struct BoxVerdict {
    bool overlap = false;
    bool conflict = false;
    friend bool operator==(const BoxVerdict&, const BoxVerdict&) = default;
};

// What the wishes and bookings of a session's resources say of one slot, as the board's
// conflict tests and the check read them: 2 or 4 forbid, 1 discourages.
enum class SlotWish { none, discouraged, forbidden };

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
// While a scan lives the school's look-ups answer from maps built once (nothing edits the
// school during a build), so keep it no longer than the build.
class BoardConflictScan {
public:
    explicit BoardConflictScan(const BoardModel& board);
    ~BoardConflictScan();

    // A wish or a booking forbids the session at that slot.
    bool hasMultiLectureConflict(const std::shared_ptr<Session>& session, int day, int slot) const;
    // The same test, telling a discouraged slot from one nothing speaks against.
    SlotWish slotWish(const std::shared_ptr<Session>& session, int day, int slot) const;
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
    // Where a session lies in wall-clock time, read once: what sessionsOverlapWallClock compares.
    struct WallClock {
        std::int64_t hour = 0;
        std::int64_t length = 0;
        std::int64_t start = 0;
        std::int64_t duration = 0;
    };
    static WallClock _wallClockOf(const Session& session);
    // sessionsOverlapWallClock of two sessions of one day.
    static bool _overlap(const WallClock& a, const WallClock& b);
    // Its place in time is read the first time a session of its day asks, its teachers and real
    // rooms the first time an overlapping session asks.
    struct Occupant {
        std::shared_ptr<Session> session;
        std::optional<WallClock> clock;
        bool read = false;
        bool readable = true;
        // Its teacher ids, then its real room ids, in the scan's id pool.
        std::uint32_t firstId = 0;
        std::uint32_t teacherCount = 0;
        std::uint32_t roomCount = 0;
    };
    class Usage;
    struct Resources {
        std::vector<std::int64_t> teacherIds;
        std::vector<std::int64_t> realRoomIds;
    };
    // The placed group-lecture sessions of the school on that day, in the school's order.
    std::vector<Occupant>& _occupantsOn(std::int64_t day);
    static bool _overlapsOccupant(Occupant& occupant, const WallClock& own);
    // Whether the occupant shares a teacher or a real room with the resources; false when its
    // resources cannot be read.
    bool _shares(Occupant& occupant, const std::vector<std::int64_t>& teacherIds,
                 const std::vector<std::int64_t>& roomIds);
    Resources _resourcesOf(Session& session) const;
    // Whether the session counts as the Break lecture's (a failure reads as not).
    static bool _isBreakSession(const Session& session);
    // Walks the session's slots from its start, passing over break slots, and tests each.
    bool _slotWalkConflicts(const std::shared_ptr<Session>& session, const TimeCollection* collection) const;

    // Reads the school's placed group-lecture sessions, then opens the look-up scope for the
    // tests that follow (the walk is quicker without the scope keeping what it reads).
    void _prepare() const;

    const BoardModel& _board;
    mutable std::optional<SchoolLookupScope> _lookups;
    mutable bool _scanned = false;
    mutable bool _scanFailed = false;
    mutable std::map<std::int64_t, std::vector<Occupant>> _byDay;
    std::vector<std::int64_t> _idPool;
    // Each teacher's, room's and group's slot-holding sessions, read once for the wish tests.
    mutable std::unique_ptr<Usage> _usage;
};

}  // namespace morvalen
