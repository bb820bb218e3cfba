#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class Session;

// The sessions a solver run may place, by id text, in the order the run found them.
class SolvableSessions {
public:
    using Entry = std::pair<std::string, std::shared_ptr<Session>>;

    // False (and nothing stored) when the id is already there.
    bool add(const std::string& id, std::shared_ptr<Session> session);
    bool contains(const std::string& id) const { return _index.count(id) != 0; }
    std::shared_ptr<Session> find(const std::string& id) const;
    const std::vector<Entry>& entries() const noexcept { return _entries; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

private:
    std::vector<Entry> _entries;
    std::unordered_map<std::string, std::size_t> _index;
};

// Where a movable session stood when a run started.
struct SnapshotEntry {
    std::string id;
    std::int64_t day = -1;
    std::int64_t hour = -1;
};
using SoftSnapshot = std::vector<SnapshotEntry>;

// The counts the solver dialog shows after a run.
struct SolveStats {
    int collisions = 0;  // board collision pairs after the run
    int placed = 0;      // sessions the run placed
    int total = 0;       // sessions the run had to place

    friend bool operator==(const SolveStats&, const SolveStats&) = default;
};

// A placement that was on the board before the run and is elsewhere (or gone, -1/-1) after it.
struct MovedPlacement {
    std::string desc;
    int fromDay = -1;
    int fromHour = -1;
    int toDay = -1;
    int toHour = -1;

    friend bool operator==(const MovedPlacement&, const MovedPlacement&) = default;
};

// What the CP-SAT path adds to the summary.
struct CpSatSummaryInfo {
    bool relaxed = false;
    std::string status;
};

struct SolveSummary {
    std::string text;
    SolveStats stats;
    std::vector<MovedPlacement> moved;
};

using SessionFinder = std::function<std::shared_ptr<Session>(const std::string& id)>;

// The session's status is fixed or locked; false when reading it fails.
bool isSolverImmovable(const Session& session);
// A real lecture, not the Lunch or Break pseudo-lecture; false when asking fails.
bool isLectiveGroupLecture(GroupLecture& lecture);
// The lecture's sessions (a sub-lecture's are its multi-lecture's) without the immovable ones;
// empty when they cannot be read.
std::vector<std::shared_ptr<Session>> solvableSessionsOf(GroupLecture& lecture);
// Whether a solver's room choice may be written: the lecture leaves its room open.
bool roomIsChosenNotListed(const Session& session);

// The note after a relaxed CP-SAT solve that left sessions unplaced; nothing otherwise.
std::optional<std::string> infeasibilityNote(int unplaced, bool relaxed, const std::string& status);

// The description of the first unplaced session of the map that has no fitting position at all
// (every run of its length crosses a break or lunch slot, an impossible wish or a taken slot).
std::optional<std::string> firstTrulyStuckSession(const std::shared_ptr<School>& school,
                                                  const SolvableSessions& sessions);

// Pairs of placed group-lecture sessions that overlap in time and share a teacher or a real room;
// each pair counts once. 0 when the walk fails.
int countBoardCollisionPairs(const School& school);

// The status text, counts and moved list after a run placed `placed` of `total` sessions.
// `snapshot` is where the movable sessions stood before the run; `find` resolves its ids.
SolveSummary composeSolveSummary(int placed, int total, const std::shared_ptr<School>& school,
                                 const SolvableSessions& sessions, const SoftSnapshot& snapshot,
                                 const SessionFinder& find, const std::optional<CpSatSummaryInfo>& cpSat);

}  // namespace morvalen
