#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_conflicts.h"
#include "board/board_geometry.h"
#include "objects/model_fwd.h"

namespace morvalen {

// What the raising of boxes in conflict compares: the day and slot range of a session, and
// whether it is shown in conflict (turned).
struct BoxRecord {
    int day = 0;
    int start = 0;
    int end = 0;
    bool rotate = false;
    bool overlaps(const BoxRecord& other) const { return day == other.day && start < other.end && other.start < end; }
};

// One rectangle of a placed session on the grid body, in body coordinates.
struct BoardBox {
    std::shared_ptr<Session> session;
    CellRect rect;
    BoxRecord record;
    BoxVerdict verdict;
    bool dragged = false;
    // The collision tooltip of a marked box.
    std::optional<std::string> tooltip;
    double rotation() const { return record.rotate ? conflictRotation : 0.0; }

    static constexpr double conflictRotation = -0.16;
};

// Runs of consecutive slots one rectangle covers: break slots of the session's collection
// (else of the grid's) split the session, except a Break or Lunch session, which stays whole.
// At most 20 slots are examined.
std::vector<std::vector<int>> sessionRuns(const Session& session, const TimeCollection* grid);

// The rectangle of a run on the session's collection, else on the grid's slots of that day.
CellRect runRect(const Session& session, const std::vector<int>& run, const TimeCollection& grid,
                 const GridScale& scale);

// Whether the point (body coordinates) lies inside the box's drawn shape, turned boxes through
// the inverse of their rotation about their centre.
bool boxContains(const BoardBox& box, double x, double y);
// The topmost box under the point (the last drawn), or none.
const BoardBox* boxAt(const std::vector<BoardBox>& boxes, double x, double y);

}  // namespace morvalen
