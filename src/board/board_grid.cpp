// What the board does with the pointer: the source list and the unplaced box, drops on the
// grid, presses and drags of boxes, the context menu's status commands, and the boxes' layout
// and stacking. Every change of a session goes out through sendRecord.
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "board/board_boxes.h"
#include "board/board_conflicts.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "board/board_records.h"
#include "environment/virtual_session_store.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/mv_object.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// A position counts only when both parts are non-negative; the commands here that take a session
// off the grid set day and hour to -1 together.
bool isPlaced(const Session& session) {
    return session.day >= 0 && session.hour >= 0;
}

// Ranges are half-open, so boxes that merely touch don't overlap: hour 2 with length 2 ends at 4,
// and a session starting at 4 fails the second test.
bool slotRangesOverlap(const Session& a, const Session& b) {
    return a.day == b.day && a.hour < b.hour + b.length() && b.hour < a.hour + a.length();
}

}  // namespace

// ---- Source list and unplaced box ----

std::string BoardModel::sourceRowLabel(const std::shared_ptr<MVObject>& source, const S& texts) const {
    // Doubles as the mark for "nothing found yet": each fallback below runs only while the label
    // still equals it. It is swapped for the localized text at the return, so a source really
    // named "Unknown" shows the localized word too.
    static const std::string unknown = "Unknown";
    if (!source) return texts.specializedPanelsUnknown();
    std::string label = unknown;
    // On a student group's board the course comes first, then the source's own name, then its
    // stored name. One try covers the whole chain, so a throw ends the search and keeps whatever
    // label was found until then.
    if (dynamic_cast<const StudentGroup*>(_entity.get())) {
        try {
            if (const auto course = courseLectureOf(*source)) {
                if (!course->getName().empty()) {
                    label = course->getName();
                } else if (!course->MVObject::getName().empty()) {
                    // The qualified call bypasses any override of getName and reads the base
                    // class's name, the fallback when the overriding getName is empty.
                    label = course->MVObject::getName();
                }
            }
            if (label == unknown) {
                // A name equal to the description is passed over here, which leaves the stored
                // name as the last chance.
                const std::string name = source->getName();
                if (!name.empty() && name != source->getDescription()) label = name;
            }
            if (label == unknown && !source->MVObject::getName().empty()) label = source->MVObject::getName();
        } catch (const std::exception&) {
        }
    } else {
        // Each read is guarded on its own, so a throw counts as an empty text and the next
        // fallback still gets its turn, unlike in the branch above.
        const auto guarded = [](auto read) {
            try {
                return read();
            } catch (const std::exception&) {
                return std::string();
            }
        };
        const std::string description = guarded([&] { return source->getDescription(); });
        if (!description.empty()) label = description;
        if (label == unknown) {
            const std::string name = guarded([&] { return source->getName(); });
            if (!name.empty()) label = name;
        }
        if (label == unknown) {
            const std::string stored = guarded([&] { return source->MVObject::getName(); });
            if (!stored.empty()) label = stored;
        }
    }
    // The id of the course behind the source decides about break and lunch; the source's own id is
    // used only if there is no course or asking for it throws.
    std::optional<std::int64_t> id;
    try {
        if (const auto course = courseLectureOf(*source)) id = course->id;
    } catch (const std::exception&) {
    }
    if (!id) id = source->id;
    // These two ids override any label found above, so break and lunch rows read the same on every
    // board.
    if (*id == School::breakLectureId) label = texts.sessionBreak();
    if (*id == School::lunchLectureId) label = texts.sessionLunch();
    return label == unknown ? texts.specializedPanelsUnknown() : label;
}

// Counts the sessions of a source that have no position, leaving out the pending one. If anything
// throws, the answer is 0, even when some sessions were already counted.
int BoardModel::unplacedCountFor(const std::shared_ptr<MVObject>& source) const {
    try {
        int count = 0;
        for (const auto& session : getSessionsForSource(source)) {
            if (!session || isPlaced(*session)) continue;
            if (pendingSession && *session == *pendingSession) continue;
            ++count;
        }
        return count;
    } catch (const std::exception&) {
        return 0;
    }
}

void BoardModel::selectSource(const std::shared_ptr<MVObject>& source) {
    _selectedSource = source;
    if (isNarrow) showCompactDetail = true;
    // Choosing a source gives up a pending placement. The reset has to precede refreshSessions,
    // which leaves a pending session out of the unplaced list.
    if (pendingSession) {
        pendingSession->setStatus(SessionStatus::free);
        pendingSession->day = -1;
        pendingSession->hour = -1;
        pendingSession.reset();
    }
    refreshSessions();
    notifyListeners();
}

void BoardModel::onSessionDroppedOnUnplaced(const std::shared_ptr<Session>& session) {
    if (!session) return;
    session->day = -1;
    session->hour = -1;
    session->setStatus(SessionStatus::free);
    pendingSession.reset();
    // The stored entry has to go before the refresh, because refreshSessions copies stored
    // positions back onto the sessions.
    store().remove(session->id);
    refreshSessions();
    notifyListeners();
    sendRecord(board_records::unplaced(*session));
}

// ---- Drops on the grid ----

bool BoardModel::dropOnGrid(const std::shared_ptr<Session>& session, int day, int slot, const DropVerdicts& verdicts) {
    if (!session) return false;
    // The verdicts handed in are used only if they were worked out for this very session.
    // Otherwise a fresh set is built, so a drop is never judged by the answers for another
    // session. A refused drop changes nothing.
    const bool accepted = verdicts.candidate() && *verdicts.candidate() == *session
                              ? verdicts.accepts(day, slot)
                              : DropVerdicts(*this, session).accepts(day, slot);
    if (!accepted) return false;
    onSessionDropped(session, day, slot);
    return true;
}

// Places the session without checking the target; dropOnGrid does that first. The session becomes
// the pending one, which keeps it out of the unplaced list and makes its time collection the first
// choice in getTimeCollection.
void BoardModel::onSessionDropped(const std::shared_ptr<Session>& session, int day, int slot) {
    if (!session) return;
    session->day = day;
    session->hour = slot;
    pendingSession = session;
    try {
        // The old location is removed by session id alone, then the new one is stored under the
        // selected source's key, the key by which refreshSessions finds it again. A throw from the
        // store is swallowed: the session keeps its new position and the record still goes out.
        store().removeLocation(session->id);
        if (_selectedSource) store().setLocation(getSourceKey(*_selectedSource), session->id, {day, slot});
    } catch (const std::exception&) {
    }
    refreshSessions();
    notifyListeners();
    sendRecord(board_records::moved(*session));
}

// ---- Pointer on boxes ----

void BoardModel::pressSession(const std::shared_ptr<Session>& session) {
    // The pointer is captured by value because safeSetState may hold the change back until
    // endFrame, when the caller's reference could be gone.
    safeSetState([this, session] {
        pressedSession = session;
        refreshSessions();
    });
}

void BoardModel::releaseSession() {
    safeSetState([this] {
        pressedSession.reset();
        refreshSessions();
    });
}

void BoardModel::tapBackground() {
    // Without a pressed session there is nothing to undo, so a tap on empty ground causes neither
    // a refresh nor a notification.
    if (!pressedSession) return;
    pressedSession.reset();
    refreshSessions();
    notifyListeners();
}

// Only marks the session, so that layoutBoxes can flag its boxes as dragged. Its position stays
// untouched until a drop is accepted.
void BoardModel::startDrag(const std::shared_ptr<Session>& session) {
    draggedSession = session;
    notifyListeners();
}

void BoardModel::endDrag() {
    // Makes a second call harmless: listeners hear of the end of a drag once.
    if (!draggedSession) return;
    draggedSession.reset();
    notifyListeners();
}

// ---- Context menu and status commands ----

bool BoardModel::fixWithheldBySibling(const Session& session) const {
    try {
        const auto lecture = session.getLecture();
        if (!lecture) return false;
        for (const auto& other : _placedSessions) {
            // Slots are not compared, only days: a sibling in slot 0 withholds the command from a
            // session in slot 6 of the same day. The session itself is recognized by id, and
            // siblings whose status takes no slot don't count.
            if (!other || other->id == session.id || !takesItsSlot(other->getStatus()) || other->day != session.day) {
                continue;
            }
            const auto otherLecture = other->getLecture();
            if (!otherLecture) continue;
            // Two lecture objects count as the same if they are one object, or if both id and
            // dynamic type agree. The id alone would not do, since lectures of different types may
            // carry the same number.
            if (otherLecture == lecture ||
                (otherLecture->id == lecture->id && typeid(*otherLecture) == typeid(*lecture))) {
                return true;
            }
        }
    } catch (const std::exception& error) {
        // A failure is logged and answered with false, which leaves the decision to the conflict
        // scan in contextMenuEntries.
        LogSink::write(std::string("Error checking same-lecture conflict: ") + error.what());
    }
    return false;
}

// The entries follow from status and position. A fixed session gets unfix, freeRemove, divider and
// properties; a locked one only the last two. An unplaced session that is neither gets no fix
// entry. A null session yields an empty menu.
std::vector<BoardMenuEntry> BoardModel::contextMenuEntries(const std::shared_ptr<Session>& session) {
    std::vector<BoardMenuEntry> entries;
    if (!session) return entries;
    const bool fixed = session->getStatus() == SessionStatus::fixed;
    const bool locked = session->getStatus() == SessionStatus::locked;
    if (!fixed && !locked && isPlaced(*session)) {
        bool withheld = fixWithheldBySibling(*session);
        // The scan is built only when no sibling already withholds the command; either reason is
        // enough to leave fix out.
        if (!withheld) {
            BoardConflictScan scan(*this);
            withheld = scan.hasVisualConflict(session);
        }
        if (!withheld) entries.push_back(BoardMenuEntry::fix);
    }
    if (fixed) entries.push_back(BoardMenuEntry::unfix);
    if (!locked) entries.push_back(BoardMenuEntry::freeRemove);
    entries.push_back(BoardMenuEntry::divider);
    entries.push_back(BoardMenuEntry::properties);
    return entries;
}

void BoardModel::fixSession(const std::shared_ptr<Session>& session) {
    if (!session) return;
    session->setStatus(SessionStatus::fixed);
    pendingSession.reset();
    try {
        store().removeStatus(session->id);
        // The status is stored under the selected source's key, where refreshSessions looks it up.
        // With no source selected, the old entry is removed and none is written.
        if (_selectedSource) store().setStatus(getSourceKey(*_selectedSource), session->id, 0);
    } catch (const std::exception&) {
    }
    refreshSessions();
    notifyListeners();
    sendRecord(board_records::fixed(*session));
}

// Gives up the status but keeps day and hour, so the box stays where it is. Only the stored status
// is removed for the same reason; freeSession is the command that also takes the session off the
// grid.
void BoardModel::unfixSession(const std::shared_ptr<Session>& session) {
    if (!session) return;
    session->setStatus(SessionStatus::free);
    try {
        store().removeStatus(session->id);
    } catch (const std::exception&) {
    }
    refreshSessions();
    notifyListeners();
    sendRecord(board_records::unfixed(*session));
}

void BoardModel::freeSession(const std::shared_ptr<Session>& session) {
    if (!session) return;
    session->setStatus(SessionStatus::free);
    session->day = -1;
    session->hour = -1;
    pendingSession.reset();
    try {
        // Has to happen before the refresh, or refreshSessions would put the stored position back
        // on the session just freed.
        store().remove(session->id);
    } catch (const std::exception&) {
    }
    refreshSessions();
    notifyListeners();
    sendRecord(board_records::freedFromMenu(*session));
}

// ---- Boxes on the grid ----

std::vector<std::shared_ptr<Session>> BoardModel::displayedSessions() const {
    auto displayed = _placedSessions;
    // The pending session goes last, and so starts out on top of the others, because boxAt
    // searches from the back.
    if (pendingSession && isPlaced(*pendingSession)) displayed.push_back(pendingSession);
    return displayed;
}

// Names an overlap by day and earliest start: day 2 with starts 3 and 1 gives "2_1". Null sessions
// are skipped, and a group without sessions gives slot 0.
std::string BoardModel::overlapKey(std::int64_t day, const std::vector<std::shared_ptr<Session>>& sessions) {
    std::int64_t smallest = 0;
    bool first = true;
    for (const auto& session : sessions) {
        if (!session) continue;
        // The flag lets the first session set the minimum; otherwise the initial 0 would win over
        // every later start.
        if (first || session->hour < smallest) smallest = session->hour;
        first = false;
    }
    return std::to_string(day) + "_" + std::to_string(smallest);
}

// Orders the displayed sessions from bottom to top. Each pair is looked at once and exchanged in
// place if it overlaps in the wrong order; sessions that don't overlap are never exchanged with
// each other directly.
std::vector<std::shared_ptr<Session>> BoardModel::stackingOrder() const {
    auto order = displayedSessions();
    const auto position = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
        return std::find(ids.begin(), ids.end(), id);
    };
    for (std::size_t j = 0; j < order.size(); ++j) {
        for (std::size_t k = j + 1; k < order.size(); ++k) {
            const auto& a = order[j];
            const auto& b = order[k];
            if (!slotRangesOverlap(*a, *b)) continue;
            // Must have the same form as overlapKey, under which cycleSessionZOrder stores its
            // order.
            const auto key = std::to_string(a->day) + "_" + std::to_string(std::min(a->hour, b->hour));
            const auto kept = _zOrderByOverlapKey.find(key);
            bool exchange = false;
            if (kept != _zOrderByOverlapKey.end() && position(kept->second, a->id) != kept->second.end() &&
                position(kept->second, b->id) != kept->second.end()) {
                // A kept order applies only if it names both sessions, and its first id lies
                // lowest: with ids 9, 7 kept, the pair 7, 9 is exchanged to 9, 7.
                exchange = position(kept->second, b->id) < position(kept->second, a->id);
            } else {
                const auto held = [](const Session& s) {
                    return s.getStatus() == SessionStatus::fixed || s.getStatus() == SessionStatus::locked;
                };
                // Without a kept order, fixed and locked sessions sink below the others, so a box
                // that can still be moved stays reachable. Two of the same kind keep their order.
                exchange = !held(*a) && held(*b);
            }
            if (exchange) std::swap(order[j], order[k]);
        }
    }
    return order;
}

// Turns the stacking order into boxes, lowest first. A session split by break slots gives one box
// per run, and these boxes share record, verdict, drag flag and tooltip.
std::vector<BoardBox> BoardModel::layoutBoxes(const TimeCollection& grid, const GridScale& scale,
                                              BoardConflictScan& scan) {
    const auto order = stackingOrder();
    std::vector<BoardBox> boxes;
    for (const auto& session : order) {
        if (!isPlaced(*session)) continue;
        BoxVerdict verdict;
        try {
            // If the scan throws, the session still gets its boxes, with the default verdict.
            verdict = scan.verdictOf(session);
        } catch (const std::exception&) {
        }
        const bool dragged = draggedSession && *draggedSession == *session;
        std::optional<std::string> tooltip;
        if (verdict.conflict || verdict.overlap) {
            try {
                tooltip = scan.collisionTooltip(session, order, verdict.conflict);
            } catch (const std::exception&) {
            }
        }
        // The record spans the whole session, not the single run, and its end is exclusive: hour 2
        // with length 3 gives 2 and 5.
        const BoxRecord record{static_cast<int>(session->day), static_cast<int>(session->hour),
                               static_cast<int>(session->hour + session->length()), verdict.conflict};
        for (const auto& run : sessionRuns(*session, &grid)) {
            boxes.push_back({session, runRect(*session, run, grid, scale), record, verdict, dragged, tooltip});
        }
    }
    // Once a box is turned, the boxes whose records overlap a turned one move above all the rest.
    // Within both parts the stacking order is kept.
    const bool anyTurned = std::any_of(boxes.begin(), boxes.end(), [](const auto& box) { return box.record.rotate; });
    if (!anyTurned) return boxes;
    std::vector<BoardBox> lower, raised;
    for (auto& box : boxes) {
        const bool nearConflict = std::any_of(boxes.begin(), boxes.end(), [&](const auto& other) {
            // This also reads the records of boxes that earlier passes have moved out, so a record
            // must keep its values when it is moved from.
            return other.record.rotate && box.record.overlaps(other.record);
        });
        (nearConflict ? raised : lower).push_back(std::move(box));
    }
    for (auto& box : raised) lower.push_back(std::move(box));
    return lower;
}

void BoardModel::cycleSessionZOrder(const std::shared_ptr<Session>& session,
                                    const std::vector<std::shared_ptr<Session>>& group) {
    if (!session || group.size() < 2) return;
    const std::string key = overlapKey(session->day, group);
    // Session, group and key are copied into the change because it may run only at endFrame.
    safeSetState([this, session, group, key] {
        const auto inGroup = [&](std::int64_t id) {
            return std::any_of(group.begin(), group.end(), [&](const auto& member) { return member->id == id; });
        };
        std::vector<std::int64_t> ids;
        if (const auto stored = _zOrderByOverlapKey.find(key); stored != _zOrderByOverlapKey.end()) {
            // Ids that have left the group are dropped, while the rest keep their stored order.
            // Members not yet listed are then added behind, in the order of the group.
            for (const auto id : stored->second) {
                if (inGroup(id)) ids.push_back(id);
            }
        }
        for (const auto& member : group) {
            if (std::find(ids.begin(), ids.end(), member->id) == ids.end()) ids.push_back(member->id);
        }
        ids.erase(std::remove(ids.begin(), ids.end(), session->id), ids.end());
        // The front is the bottom, so the pressed box goes beneath the others. With 7, 9 stored, a
        // group of 7, 9, 12 and a press on 9, the result is 9, 7, 12.
        ids.insert(ids.begin(), session->id);
        _zOrderByOverlapKey[key] = std::move(ids);
    });
}

bool BoardModel::onOverlapPress(const std::shared_ptr<Session>& session, std::chrono::system_clock::time_point now) {
    if (!session) return false;
    // The second press must hit the same session in under 400 ms; at exactly 400 it counts as a
    // new first press.
    if (lastTappedSessionId == session->id && now - lastTapTime < std::chrono::milliseconds(400)) {
        std::vector<std::shared_ptr<Session>> group;
        // The group comes in stacking order, bottom first, so ids new to the kept order enter it
        // as they lie now.
        for (const auto& other : stackingOrder()) {
            if (slotRangesOverlap(*other, *session)) group.push_back(other);
        }
        const bool cycles = group.size() >= 2;
        if (cycles) cycleSessionZOrder(session, group);
        // Forgetting the pair makes a third quick press start anew. The time is cleared as well,
        // so a session whose id is -1 cannot match by accident.
        lastTappedSessionId = -1;
        lastTapTime = {};
        return cycles;
    }
    lastTappedSessionId = session->id;
    lastTapTime = now;
    return false;
}

// Runs a change and notifies. During a frame the change is queued for endFrame instead, and on a
// board that isn't mounted it is dropped.
void BoardModel::safeSetState(std::function<void()> change) {
    if (!_mounted) return;
    if (_inFrame) {
        _afterFrame.push_back(std::move(change));
        return;
    }
    change();
    notifyListeners();
}

void BoardModel::endFrame() {
    // Cleared first, so that a safeSetState call made by a queued change runs at once rather than
    // joining the queue again. Listeners get one notification for the whole batch, on top of those
    // the changes send themselves.
    _inFrame = false;
    auto queued = std::move(_afterFrame);
    _afterFrame.clear();
    if (queued.empty() || !_mounted) return;
    for (auto& change : queued) change();
    notifyListeners();
}

// ---- Runs and rectangles ----

std::vector<std::vector<int>> sessionRuns(const Session& session, const TimeCollection* grid) {
    const int start = static_cast<int>(session.hour);
    const int length = static_cast<int>(std::max<std::int64_t>(0, session.length()));
    // A break or lunch session may lie on break slots, which the loop below would skip, so it
    // stays in one piece. With length 0 this returns one empty run, whereas other sessions return
    // no run at all.
    if (isBreakOrLunchSession(session)) {
        std::vector<int> run;
        for (int slot = start; slot < start + length; ++slot) run.push_back(slot);
        return {run};
    }
    const auto own = timeCollectionOf(session);
    // The session's own collection decides which slots are breaks, then the grid's. With neither,
    // nothing is split.
    const TimeCollection* collection = own ? own.get() : grid;
    const int day = static_cast<int>(session.day);
    std::vector<std::vector<int>> runs;
    std::vector<int> current;
    int taken = 0;
    // Break slots don't use up length: start 2, length 3 and a break in slot 4 give the runs 2, 3
    // and 5. The limit of 20 examined slots ends the search when breaks go on and on, so a run
    // list can hold fewer slots than the length.
    for (int slot = start, examined = 0; taken < length && examined < 20; ++slot, ++examined) {
        if (collection && collection->isBreakSlotAt(day, slot)) {
            if (!current.empty()) runs.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(slot);
        ++taken;
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

CellRect runRect(const Session& session, const std::vector<int>& run, const TimeCollection& grid,
                 const GridScale& scale) {
    CellRect rect;
    rect.x = static_cast<double>(session.day) * scale.columnWidth;
    rect.width = scale.columnWidth;
    // Position and width across are already set, so an empty run gives a column-wide rectangle
    // without height.
    if (run.empty()) return rect;
    const int day = static_cast<int>(session.day);
    const int first = run.front();
    const int count = static_cast<int>(run.size());
    const auto own = timeCollectionOf(session);
    const TimeCollection& collection = own ? *own : grid;
    const int slots = collection.getNumSlots(day);
    // Real clock times are used only if the whole run fits into that day's slots; otherwise the
    // grid's slots are added up below.
    if (first >= 0 && first + count <= slots) {
        const auto& intervals = collection.getTimeSlotsForDay(day);
        double sum = 0;
        for (int slot = first; slot < first + count; ++slot) {
            // Pauses between slots don't add height: two 45-minute slots with 10 minutes between
            // them make 90 minutes, or 135 px at 1.5 px per minute.
            if (intervals[slot]) sum += static_cast<double>(intervals[slot]->getDurationMinutes());
        }
        if (sum > 0 && intervals[first]) {
            rect.y = scale.yOfMinute(static_cast<double>(intervals[first]->getStartMinutes()));
            rect.height = sum * scale.pixelsPerMinute;
            return rect;
        }
    }
    // Stacks the grid's slots from the top, without pauses or start time. With 45-minute slots,
    // first slot 2 lies at 90 minutes, or 135 px at 1.5. Slots past the end of the day add
    // nothing, so such a run can end up with no height.
    const auto& intervals = grid.getTimeSlotsForDay(day);
    double before = 0, inside = 0;
    for (int slot = 0; slot < static_cast<int>(intervals.size()); ++slot) {
        const double duration = intervals[slot] ? static_cast<double>(intervals[slot]->getDurationMinutes()) : 0;
        if (slot < first) before += duration;
        if (slot >= first && slot < first + count) inside += duration;
    }
    rect.y = before * scale.pixelsPerMinute;
    rect.height = inside * scale.pixelsPerMinute;
    return rect;
}

bool boxContains(const BoardBox& box, double x, double y) {
    const double cx = box.rect.x + box.rect.width / 2;
    const double cy = box.rect.y + box.rect.height / 2;
    double dx = x - cx, dy = y - cy;
    if (const double angle = box.rotation(); angle != 0) {
        // Undo the box's turn so the point can be tested against the upright rectangle.
        const double c = std::cos(-angle), s = std::sin(-angle);
        const double rx = dx * c - dy * s;
        const double ry = dx * s + dy * c;
        dx = rx;
        dy = ry;
    }
    // Edges count as inside, so a point on a shared edge belongs to both boxes and boxAt picks the
    // upper one.
    return std::abs(dx) <= box.rect.width / 2 && std::abs(dy) <= box.rect.height / 2;
}

// Searches from the top of the stack down. The pointer refers into the given vector and holds only
// as long as that vector is unchanged; null means no box was hit.
const BoardBox* boxAt(const std::vector<BoardBox>& boxes, double x, double y) {
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (boxContains(*it, x, y)) return &*it;
    }
    return nullptr;
}

}  // namespace morvalen
