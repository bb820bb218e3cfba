#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objects/dense_numbers.h"
#include "objects/model_fwd.h"
#include "objects/resource_usage.h"

namespace morvalen {

// What a check sees besides its entity: the school of the run and the run's indexes. Each index
// is built on first use and shared by every check of the run, so looking up a teacher's or a
// room's sessions costs the same for the first check as for the last. A context lives for one
// run; the school does not change while it lives.
class ValidationContext final : public ResourceUsage {
public:
    explicit ValidationContext(std::shared_ptr<School> school);
    ~ValidationContext() override;
    ValidationContext(const ValidationContext&) = delete;
    ValidationContext& operator=(const ValidationContext&) = delete;

    const std::shared_ptr<School>& school() const noexcept { return _school; }
    // The run's school's sessions: the school's own list, read in place until the walk first
    // gives way, then the copy keepSessionsApart made of it. The list does not change between
    // two pauses (checks do not change the school's lists), so a reader that may give way while
    // it reads asks for the list again after each pause and reads on at the same place. Empty
    // without a school.
    const std::vector<std::shared_ptr<Session>>& sessions();
    // Called before the walk gives way: the window may change the school's list meanwhile, so
    // once a reader has read the list the run reads a copy of it as it stands now from here on,
    // holding every session it has read; until then the list is read as it stands when first
    // asked for.
    void keepSessionsApart();
    // The same for any school: the run's copy for the run's school, else a copy made into `copy`.
    const std::vector<std::shared_ptr<Session>>& sessionsOf(const School& school,
                                                            std::vector<std::shared_ptr<Session>>& copy);

    // The teacher's sessions as Professor::getSessions lists them, read once per run and read
    // again once the document may have changed (countChange). Not held: the school holds them
    // while it does not change, so the list is valid until the next pause.
    const std::vector<Session*>& sessionsOf(Professor& teacher);
    // The lecture's getSessions: read in place while the school's look-up scope is open (as it is
    // during a walk, between its pauses), else copied into `copy`. Valid until the next pause.
    const std::vector<std::shared_ptr<Session>>& sessionsOf(GroupLecture& lecture,
                                                            std::vector<std::shared_ptr<Session>>& copy) const;

    bool isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId) override;
    // Where the run keeps the placed sessions holding one resource, by day: those of day d are
    // _spanPool[i] for i from _dayStarts[dayFrom + d] up to _dayStarts[dayFrom + d + 1], d below
    // `days`. Every resource's spans share the run's two lists, so a resource costs no lists of its
    // own; public only so that a caller may keep where a resource's stand.
    struct DaySpans {
        std::size_t dayFrom = 0;
        std::size_t days = 0;
        // countChange's count when they were gathered: read again once it has moved on.
        std::uint64_t changes = 0;
    };
    // The same, keeping in `kept` the resource's spans once they are gathered (null until then,
    // valid for the run, gathered again in place once the document may have changed), so that a
    // caller asking about one resource often skips looking them up.
    bool isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId,
                         const DaySpans*& kept);
    const std::optional<WishMatrix>& professorMatrix(const Professor& teacher, const TimeCollection& collection,
                                                     const std::function<std::optional<WishMatrix>()>& make) override;

    // Where a long check may give way inside itself, between two steps that hold nothing of the
    // school's look-up maps: the walk's own pause (once a frame has passed). Does nothing until the
    // walk sets it; it may throw OperationCancelled, which a check lets through.
    void setPause(std::function<void()> pause) { _pause = std::move(pause); }
    void pause() const {
        if (_pause) _pause();
    }
    // Whether pause() may give way at all.
    bool pauses() const noexcept { return static_cast<bool>(_pause); }
    // How often the walk has given way so far: what a check keeps of the school's objects between
    // two sessions (a wisher, a lecture's lists) is read again once this has changed, as the
    // window may have changed the school meanwhile. The walk counts each time it gave way.
    std::uint64_t timesGivenWay() const noexcept { return _timesGivenWay; }
    void countGivingWay() noexcept { ++_timesGivenWay; }
    // Called when the document may have changed while the walk gave way: what the run's one pass
    // over the sessions read before is read again where it is asked for next.
    void countChange() noexcept;
    // Reads where every session of the school holds its resources now, giving way meanwhile, so
    // that the first check asking does not read them all in one stretch. Called between checks;
    // does nothing for a walk that never gives way, whose first asking check reads them.
    void prepareHeldSpans();

    // What the one pass over the run's sessions that reads where each holds its resources also
    // counts for the school-wide checks, so that they do not read every session again.
    struct SessionCounts {
        // The sessions of a lective lecture (countsAsLective).
        long long lective = 0;
        // What reading a session's lecture threw, when it did: the count is unknown then.
        std::exception_ptr lectiveFailure;
        // The slots the sessions with a room ask for (roomSlotsAsked), saturating.
        long long roomDemand = 0;
    };
    // Read once per run, giving way meanwhile when the walk does; none when the document may
    // have changed since (the check then counts the sessions itself, as they stand now).
    const SessionCounts* sessionCounts();
    // The same pass's (session id, room id) of every session whose own room id books a room
    // (booked_rooms::isBooked), in the order of the run's sessions; none as above.
    const std::vector<std::pair<std::int64_t, std::string>>* ownBookedRooms();
    // Whether the session belongs to a lective group or course lecture; throws what reading the
    // lecture throws.
    static bool countsAsLective(const Session& session);
    // The slots a session with a room of its own asks for (at least one), none without a room.
    static std::optional<long long> roomSlotsAsked(const Session& session);

    // The run's numbers of teachers, rooms, groups and sessions: a check's own index may keep
    // what it learns per object in a DenseTable over them, read by number rather than by pointer.
    DenseNumbers& numbers() noexcept { return _numbers; }

    // A check's own index for this run: made by `build` on the first call with that type, the
    // same object afterwards.
    template <typename Index, typename Build>
    Index& shared(Build&& build) {
        // Each type of index has its own place in a list, numbered once per process: checks ask
        // per entity, and hashing the type's name each time cost more than the index saved.
        const std::size_t place = _sharedPlaceOf<Index>();
        if (_shared.size() <= place) _shared.resize(place + 1);
        auto& slot = _shared[place];
        if (!slot) slot = std::make_unique<Holder<Index>>(std::forward<Build>(build)());
        return static_cast<Holder<Index>*>(slot.get())->value;
    }

private:
    struct HeldSpan {
        std::int64_t sessionId;
        std::int64_t start;
        std::int64_t end;
    };
    // Where a session holds its resources, read once per run.
    struct SessionSpan {
        // Read already this run.
        bool read = false;
        bool holds = false;
        // Its place could not be read: the resource's walk ends there.
        bool unreadable = false;
        // An even/odd session of the other week: holds no room in week 0.
        bool otherWeekOnly = false;
        std::int64_t day = -1;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    struct AnyHolder {
        virtual ~AnyHolder() = default;
    };
    template <typename Value>
    struct Holder final : AnyHolder {
        explicit Holder(Value v) : value(std::move(v)) {}
        Value value;
    };

    // The placed sessions of the whole school that hold their resources, by day, in order of
    // start, each with the latest end among it and those before it.
    struct HeldByDay {
        std::vector<std::vector<HeldSpan>> spans;
        std::vector<std::vector<std::int64_t>> latestEnd;
        SessionCounts counts;
        std::vector<std::pair<std::int64_t, std::string>> ownBookedRooms;
        // countChange's count when the pass began.
        std::uint64_t changes = 0;
    };
    // The pass, when the document has not changed since it began.
    const HeldByDay* _currentPass();

    const SessionSpan& _spanOf(Session& session);
    // With `pausing`, offers the walk a pause now and then: only between checks.
    const HeldByDay& _heldByDay(bool pausing = false);
    bool _anyHeldOverlaps(std::size_t day, std::int64_t start, std::int64_t end, std::int64_t ownSessionId);
    template <typename Sessions>
    const DaySpans& _spansOf(MVObject& resource, bool room, const Sessions& sessions);
    const DaySpans& _groupSpansOf(StudentGroup& group);
    // Adds the spans of the sessions (pointers, held or not) to those being gathered for one
    // resource; false when a session whose place cannot be read ended the resource's walk.
    template <typename Sessions>
    bool _gatherSpans(const Sessions& sessions, bool room);
    // Files the spans gathered as the resource's.
    const DaySpans& _fileSpans(MVObject& resource);

    std::shared_ptr<School> _school;
    std::optional<std::vector<std::shared_ptr<Session>>> _sessions;
    // What the run keeps per teacher, room, group and session, by the number the run gives each:
    // every session asks at every slot it takes, and a map keyed by pointer cost more than it kept.
    DenseNumbers _numbers{DenseNumbers::User::validation};
    struct TeacherSessions {
        std::vector<Session*> sessions;
        // countChange's count when they were read.
        std::uint64_t changes = 0;
    };
    DenseTable<TeacherSessions> _teacherSessions{_numbers};
    DenseTable<DaySpans> _spans{_numbers};
    std::vector<HeldSpan> _spanPool;
    std::vector<std::size_t> _dayStarts;
    // The day of each span being gathered for one resource, kept from one resource to the next.
    std::vector<std::pair<std::size_t, HeldSpan>> _gathering;
    std::size_t _gatheringDays = 0;
    std::vector<std::size_t> _filling;
    // By the run's number of each session: every session is asked for, in a few passes. Read
    // again once the document may have changed.
    std::vector<SessionSpan> _sessionSpans;
    std::optional<HeldByDay> _held;
    std::map<std::pair<const Professor*, const TimeCollection*>, std::optional<WishMatrix>> _teacherMatrices;
    static std::size_t _newSharedPlace();
    template <typename Index>
    static std::size_t _sharedPlaceOf() {
        static const std::size_t place = _newSharedPlace();
        return place;
    }
    std::vector<std::unique_ptr<AnyHolder>> _shared;
    std::function<void()> _pause;
    std::uint64_t _timesGivenWay = 0;
    std::uint64_t _changes = 0;
    // Whether a reader has read the run's list of sessions yet.
    bool _sessionsRead = false;
};

}  // namespace morvalen
