/*
 * Decides whether a dragged session may be dropped on a cell of the week grid, and gives the
 * reason for a refusal. Break and Lunch are recognised by the course lecture id behind a session,
 * and the scan for reserved slots rests on that test. The DropVerdicts constructor takes a
 * snapshot of the school and the board: reserved slots, diversification matrices, Break slots,
 * held slots and lastly the wish marks. The cell queries then answer from that snapshot, and only
 * the diversification verdicts are computed on first demand and cached. Most failures while
 * reading school data are caught and turned into the answer that blocks nothing.
 */
#include "board/board_placement.h"

#include <charconv>
#include <exception>
#include <string>

#include "board/board_conflicts.h"
#include "board/board_model.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"

namespace morvalen {

namespace {

// The whole text must be a number: "-11" gives -11, while "", "12a" and a value too large for 64
// bits give none.
std::optional<std::int64_t> parsedId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The end is exclusive: hour 3 with length 2 holds slots 3 and 4, not 5.
bool holdsSlot(const Session& session, int slot) {
    return session.hour <= slot && slot < session.hour + session.length();
}

bool isHeld(const Session& session) {
    return takesItsSlot(session.getStatus());
}

}  // namespace

std::optional<std::int64_t> courseLectureIdOf(const Session& session) {
    try {
        const auto lecture = std::dynamic_pointer_cast<GroupLecture>(session.getLecture());
        if (!lecture) return std::nullopt;
        // The id text on the lecture wins over the course lecture object. If it is present but
        // does not parse, the result is none and the object is not asked.
        if (const auto& id = lecture->courseLectureID()) return parsedId(*id);
        if (const auto course = lecture->courseLecture()) return course->id;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool isBreakLectureSession(const Session& session) {
    // An unknown id compares unequal to the Break id, so it counts as no Break.
    return courseLectureIdOf(session) == School::breakLectureId;
}

bool isBreakOrLunchSession(const Session& session) {
    try {
        const auto parent = session.getParentLecture();
        if (!parent) return false;
        // A parent that is not a group lecture is judged by its own id. For a group lecture that
        // id is replaced by its course lecture's, since the two must not be mixed up.
        std::optional<std::int64_t> id = parent->id;
        if (const auto* lecture = dynamic_cast<const GroupLecture*>(parent.get())) {
            id = lecture->courseLectureID() ? parsedId(*lecture->courseLectureID()) : std::nullopt;
        }
        return id == School::breakLectureId || id == School::lunchLectureId;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Calls the visitor with every Break or Lunch session of the school's groups in the collection.
template <typename Visit>
void forEachReservingSession(const School& school, const TimeCollection* boardCollection, Visit&& visit) {
    // Exceptions pass through to the caller, possibly after some sessions have been visited, so
    // each caller must drop its partial result.
    for (const auto& course : school.courses()) {
        if (!course) continue;
        for (const auto& group : course->studentGroups()) {
            if (!group) continue;
            for (const auto& session : group->getSessions()) {
                if (!session || session->day < 0) continue;
                const auto id = courseLectureIdOf(*session);
                if (id != School::breakLectureId && id != School::lunchLectureId) continue;
                if (boardCollection) {
                    const auto own = timeCollectionOf(*session);
                    // A session is skipped only when its own collection is known and differs;
                    // without a board collection nothing is filtered.
                    if (own && own->id != boardCollection->id) continue;
                }
                visit(*session);
            }
        }
    }
}

}  // namespace

bool isReservedSlotInGrid(const School& school, const TimeCollection* boardCollection, int day, int slot) {
    try {
        bool reserved = false;
        forEachReservingSession(school, boardCollection, [&](const Session& session) {
            if (session.day == day && holdsSlot(session, slot)) reserved = true;
        });
        return reserved;
    } catch (const std::exception&) {
        return false;
    }
}

// Keeps a reference to the board and a plain pointer to the collection, so both must outlive this
// object. Placements changed afterwards are not seen.
DropVerdicts::DropVerdicts(const BoardModel& board, std::shared_ptr<Session> candidate)
    : _board(board), _candidate(std::move(candidate)) {
    _collection = board.timeCollection().get();
    const auto& school = board.environment().school();
    if (!_collection && school) _collection = school->getTimeCollection().get();
    if (!_candidate) return;
    if (school) {
        try {
            std::vector<std::pair<int, int>> found;
            // The board's own collection is passed, not the school's fallback held in _collection:
            // a board without one counts the reservations of every collection.
            forEachReservingSession(*school, board.timeCollection().get(), [&](const Session& session) {
                for (std::int64_t slot = session.hour; slot < session.hour + session.length(); ++slot) {
                    found.emplace_back(static_cast<int>(session.day), static_cast<int>(slot));
                }
            });
            _reserved.insert(found.begin(), found.end());
        } catch (const std::exception&) {
            _reserved.clear();
        }
        try {
            _matrices = ControlMatrix::forSchool(*school);
        } catch (const std::exception&) {
            // With this flag set diverAllows accepts every cell, so unreadable matrices never
            // block a drag.
            _matricesFailed = true;
        }
    }
    for (const auto& other : board.placedSessions()) {
        // The candidate is left out, or its present place would count as in the way of its own
        // move.
        if (!other || other->day < 0 || *other == *_candidate) continue;
        const int day = static_cast<int>(other->day);
        const bool isBreak = isBreakLectureSession(*other);
        if (!isBreak && !isHeld(*other)) continue;
        // A Break goes only into the Break slots, even when it is held: slotsToOccupy steps over
        // it, so it must not also count as a collision.
        auto& slots = isBreak ? _breakSlots[day] : _heldSlots[day];
        for (std::int64_t slot = other->hour; slot < other->hour + other->length(); ++slot) {
            slots.insert(static_cast<int>(slot));
        }
    }
    // Must come last, because reading the wishes calls slotsToOccupy, which needs the Break slots
    // filled above.
    if (school && _collection) _readWishes();
}

void DropVerdicts::_readWishes() {
    try {
        // One scan for the whole drag: the school does not change while the pointer moves.
        const BoardConflictScan scan(_board);
        // At least one slot is tested, even for a session of length 0.
        const int length = static_cast<int>(std::max<std::int64_t>(1, _candidate->length()));
        for (int day = 0; day < _collection->getDays(); ++day) {
            std::map<int, SlotWish> ofSlot;
            // Neighbouring starts share slots, so each slot's wish is asked once per day. With
            // length 3 and no Breaks, slot 5 is needed for starts 3, 4 and 5.
            const auto wishOf = [&](int slot) {
                const auto known = ofSlot.find(slot);
                if (known != ofSlot.end()) return known->second;
                return ofSlot.emplace(slot, scan.slotWish(_candidate, day, slot)).first->second;
            };
            for (int slot = 0; slot < daySlotCount(day); ++slot) {
                SlotWish worst = SlotWish::none;
                for (const int taken : slotsToOccupy(day, slot, length)) {
                    // The worst wish is picked by the order of the SlotWish enumerators, so
                    // reordering them would change the marks.
                    worst = std::max(worst, wishOf(taken));
                    if (worst == SlotWish::forbidden) break;
                }
                if (worst != SlotWish::none) _wishes.emplace(std::make_pair(day, slot), worst);
            }
        }
    } catch (const std::exception&) {
        // What cannot be read marks nothing.
    }
}

SlotWish DropVerdicts::wishAt(int day, int slot) const {
    const auto found = _wishes.find({day, slot});
    return found == _wishes.end() ? SlotWish::none : found->second;
}

int DropVerdicts::daySlotCount(int day) const {
    return _collection ? _collection->getNumSlots(day) : _fallbackSlots;
}

bool DropVerdicts::isReserved(int day, int slot) const {
    return _reserved.count({day, slot}) != 0;
}

bool DropVerdicts::diverAllows(int day, int slot) const {
    if (!_candidate || _matricesFailed) return true;
    const auto cached = _diverCache.find({day, slot});
    if (cached != _diverCache.end()) return cached->second;
    bool allowed = true;
    try {
        for (const auto& matrix : _matrices) {
            if (matrix.canPlace(*_candidate, day, slot) != DiverPlacementVerdict::allowed) {
                allowed = false;
                break;
            }
        }
    } catch (const std::exception&) {
        // A failure is cached as allowed too, so the cell is not tried again during this drag.
        allowed = true;
    }
    _diverCache.emplace(std::make_pair(day, slot), allowed);
    return allowed;
}

// Returns fewer than count slots when the day ends first, which callers read as "does not fit". In
// a day of 6 slots with a Break at 4, start 3 and count 2 give 3 and 5, while start 5 gives only
// 5.
std::vector<int> DropVerdicts::slotsToOccupy(int day, int start, int count) const {
    std::vector<int> taken;
    const int slots = daySlotCount(day);
    const auto breaks = _breakSlots.find(day);
    for (int slot = start; static_cast<int>(taken.size()) < count && slot < slots; ++slot) {
        if (breaks != _breakSlots.end() && breaks->second.count(slot)) continue;
        taken.push_back(slot);
    }
    return taken;
}

bool DropVerdicts::isMisfit(int day, int slot) const {
    if (!_candidate) return false;
    if (!diverAllows(day, slot)) return true;
    const int length = static_cast<int>(std::max<std::int64_t>(1, _candidate->length()));
    const auto taken = slotsToOccupy(day, slot, length);
    if (static_cast<int>(taken.size()) < length) return true;
    // Only a held candidate collides with held sessions; any other may be dropped over them.
    if (!isHeld(*_candidate)) return false;
    const auto held = _heldSlots.find(day);
    if (held == _heldSlots.end()) return false;
    for (const int occupied : taken) {
        if (held->second.count(occupied)) return true;
    }
    return false;
}

bool DropVerdicts::accepts(int day, int slot) const {
    if (!_candidate) return false;
    return !isReserved(day, slot) && !isMisfit(day, slot);
}

DropRefusal DropVerdicts::refusal(int day, int slot) const {
    // None also stands for "no candidate" here, although accepts is false then.
    if (!_candidate) return DropRefusal::none;
    if (isReserved(day, slot)) return DropRefusal::reserved;
    if (!diverAllows(day, slot)) return DropRefusal::diversification;
    const int length = static_cast<int>(std::max<std::int64_t>(1, _candidate->length()));
    if (static_cast<int>(slotsToOccupy(day, slot, length).size()) < length) return DropRefusal::tooLong;
    // Diversification and length have passed by now, so a misfit can only come from a held
    // session. A new rule in isMisfit needs its own test above this line, or it would be reported
    // as heldInTheWay.
    if (isMisfit(day, slot)) return DropRefusal::heldInTheWay;
    return DropRefusal::none;
}

bool isMovableSession(const Session& session) {
    return !isHeld(session);
}

std::string dropRefusalText(DropRefusal refusal, const S& texts) {
    switch (refusal) {
        case DropRefusal::none:
            return "";
        case DropRefusal::notMovable:
            return texts.fixSessionsPanelSessionNotMovable();
        case DropRefusal::reserved:
            return texts.fixSessionsPanelDropReserved();
        case DropRefusal::diversification:
            return texts.fixSessionsPanelDropDiversification();
        case DropRefusal::tooLong:
            return texts.fixSessionsPanelDropTooLong();
        case DropRefusal::heldInTheWay:
            return texts.fixSessionsPanelDropHeldInTheWay();
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new reason lacks its text.
    return "";
}

}  // namespace morvalen
