#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/board_conflicts.h"
#include "objects/model_fwd.h"
#include "services/diversification/control_matrix.h"

namespace morvalen {

class BoardModel;
class S;

// Why a drop on the board changes nothing, or why a session cannot be picked up.
enum class DropRefusal { none, notMovable, reserved, diversification, tooLong, heldInTheWay };
// The sentence the status line shows for it ("" for none).
std::string dropRefusalText(DropRefusal refusal, const S& texts);
// Fixed, locked and autolocated sessions keep their place: they are not dragged.
bool isMovableSession(const Session& session);

// The id of the course lecture behind a session's lecture (-11 Break, -10 Lunch), or none.
std::optional<std::int64_t> courseLectureIdOf(const Session& session);
bool isBreakLectureSession(const Session& session);
// Break or Lunch, by the parent lecture (its course lecture for a group lecture).
bool isBreakOrLunchSession(const Session& session);

// A Break or Lunch session of any student group of the school covers the slot, in the board's
// collection (a session of another collection does not count; one of unknown collection does).
// Failures count as not reserved.
bool isReservedSlotInGrid(const School& school, const TimeCollection* boardCollection, int day, int slot);

// What the drop-target cells say about one dragged session. Built once when a drag starts: the
// school does not change while the pointer moves, so the diversification matrices, the reserved
// slots and each cell's verdict are computed once and give what a fresh computation would.
class DropVerdicts {
public:
    // Without a candidate every cell accepts nothing and shows nothing.
    DropVerdicts(const BoardModel& board, std::shared_ptr<Session> candidate);

    const std::shared_ptr<Session>& candidate() const noexcept { return _candidate; }
    // Slots of the day in the board's collection, else the school's; 20 without either.
    int daySlotCount(int day) const;
    bool isReserved(int day, int slot) const;
    // Every diversification matrix allows the session there; failures allow.
    bool diverAllows(int day, int slot) const;
    // The slots a session of count slots starting there takes, Break sessions of the board
    // passed over, never past the day's end.
    std::vector<int> slotsToOccupy(int day, int start, int count) const;
    // The cell shows the grey cross: the diversification forbids it, fewer slots than the
    // session's length remain, or (for a fixed, locked or autolocated session) another such
    // session of the board is in the way.
    bool isMisfit(int day, int slot) const;
    // A drop there is taken: not reserved and no cross.
    bool accepts(int day, int slot) const;
    // The first rule that refuses a drop there, in the order accepts asks them; none when taken.
    DropRefusal refusal(int day, int slot) const;
    // What the wishes and bookings of the session's resources say of a drop there, read as the
    // board's conflict tests and the check read them, over every slot the session would take:
    // forbidden when one of them is, else discouraged when one of them is. A mark only: the
    // drop is still taken.
    SlotWish wishAt(int day, int slot) const;

private:
    const BoardModel& _board;
    std::shared_ptr<Session> _candidate;
    std::vector<ControlMatrix> _matrices;
    bool _matricesFailed = false;
    std::set<std::pair<int, int>> _reserved;
    // Per day: slots covered by the board's Break sessions, and by its other fixed, locked or
    // autolocated sessions.
    std::map<int, std::set<int>> _breakSlots;
    std::map<int, std::set<int>> _heldSlots;
    int _fallbackSlots = 20;
    const TimeCollection* _collection = nullptr;
    mutable std::map<std::pair<int, int>, bool> _diverCache;
    // Each cell's wish mark, read once when the drag starts; cells without a mark are absent.
    std::map<std::pair<int, int>, SlotWish> _wishes;
    void _readWishes();
};

}  // namespace morvalen
