#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morvalen {

class MVInterval;
class MVObject;
class Professor;
class TimeCollection;

// Whether another placed session holds a teacher, room or student group during an interval, as
// the resource's own usage look-up would answer it, from lists prepared once. Validation keeps
// one per run so that asking for every session and slot does not re-read the school each time.
class ResourceUsage {
public:
    virtual ~ResourceUsage() = default;

    // True when a session other than `ownSessionId` that holds its resources (fixed, locked or
    // autolocated) uses `resource` during `interval` (every week pattern of a teacher; a room's
    // even/odd sessions of one week only in that week).
    virtual bool isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId) = 0;

    using WishMatrix = std::vector<std::vector<std::int64_t>>;
    // The teacher's profile matrix on the collection: made by `make` when first asked for, the
    // same afterwards (none when the teacher has no profile to weigh). A `make` that throws keeps
    // nothing, so the next call throws alike.
    virtual const std::optional<WishMatrix>& professorMatrix(
        const Professor& teacher, const TimeCollection& collection,
        const std::function<std::optional<WishMatrix>()>& make) = 0;
};

}  // namespace morvalen
