#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/wisher.h"

namespace morvalen {

class MVInterval;
class ResourceUsage;

// How acceptable each cell of a week grid is for one session, once everything the session
// involves is weighed: the wishes of its teachers, rooms, groups, lecture (and course lecture) or
// meeting, the matrices of the teachers' and the lecture's profiles, and whether another placed
// session already holds one of its resources (4). Callers treat 2 and 4 as forbidden, 1 as
// discouraged. It never observes the school: make a new one after the school changed.
class CombinedWisher : public Wisher {
public:
    // A cell whose resource is held by another fixed, locked or autolocated session.
    static constexpr std::int64_t taken = 4;

    // The session and the collection are kept for the wisher's life; the school may be none.
    CombinedWisher(std::shared_ptr<Session> session, std::shared_ptr<TimeCollection> timeCollection,
                   const std::shared_ptr<School>& school);
    // Its matrices are read in place through pointers into itself: never copied.
    CombinedWisher(const CombinedWisher&) = delete;
    CombinedWisher& operator=(const CombinedWisher&) = delete;

    // The combined value of a cell; 0 outside the grid.
    std::int64_t getWish(int day, int slot) const override;
    // The same without any profile matrix; the computed matrices are kept for later getWish calls.
    std::int64_t getResourceWish(int day, int slot) const;

    // Answers "is this resource held by another session" from prepared lists instead of asking
    // the resource each time; none (the default) asks the resource. Must outlive the wisher.
    void setResourceUsage(ResourceUsage* usage) { _usage = usage; }

private:
    using Matrix = std::vector<std::vector<std::int64_t>>;

    // What every cell asks, gathered at the first cell: the school does not change meanwhile.
    // A getter that threw is kept as its exception and thrown again where it was met.
    struct Part {
        std::shared_ptr<Wisher> wisher;
        // Asked whether another session holds it; none for a wish alone.
        std::shared_ptr<MVObject> resource;
        std::exception_ptr failure;
    };
    struct Parts {
        std::shared_ptr<SessionResources> resources;
        std::shared_ptr<MVObject> lecture;
        // Teachers, rooms when rooms are in play, groups, in that order.
        std::vector<Part> resourceParts;
        // The lecture's and its course lecture's wishers; a failure ends the lecture's share.
        std::vector<std::shared_ptr<Wisher>> lectureWishers;
        std::optional<Part> meeting;
    };
    // Null when the session has no resources.
    const Parts* _gathered() const;

    bool _roomsInPlay() const;
    // Whether another placed session holds the resource during the interval; failures count as no.
    bool _hasConflict(MVObject* resource, const MVInterval& interval) const;
    void _computeProfileMatrices(SessionResources& resources, const std::shared_ptr<MVObject>& lecture) const;
    void _addProfessorMatrix(Professor& teacher) const;
    void _addLectureMatrix(GroupLecture& lecture) const;
    Matrix _zeroMatrix() const;

    std::shared_ptr<Session> _session;
    std::shared_ptr<TimeCollection> _timeCollection;
    std::weak_ptr<School> _school;
    bool _hasSchool = false;
    // Profile matrices by teacher id, and by -(lecture id) - 100000 for the lecture's: those
    // this wisher made, or the run's prepared ones, read in place.
    mutable std::map<std::int64_t, const Matrix*> _profileMatrices;
    // Each matrix on its own, so the pointers above stay valid; an empty list allocates nothing, as
    // a wisher made for one cell makes none.
    mutable std::vector<std::unique_ptr<Matrix>> _ownedMatrices;
    mutable bool _profileMatricesComputed = false;
    mutable std::optional<bool> _roomsFlag;
    mutable std::optional<Parts> _parts;
    ResourceUsage* _usage = nullptr;
};

}  // namespace morvalen
