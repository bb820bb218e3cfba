#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/change_stream.h"
#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "utils/change_notifier.h"

namespace morvalen {

class BoardConflictScan;
class BoardDialogs;
class DataChange;
class DropVerdicts;
class S;
struct BoardBox;
struct GridScale;
class DataEnvironment;
class VirtualSessionStore;

// How densely the week grid is drawn.
enum class GridDensity { comfortable, compact };

// The entries of a placed box's context menu, in their order.
enum class BoardMenuEntry { fix, unfix, freeRemove, divider, properties };

// Which texts a session's label shows, by the kind of the board's entity.
enum class BoardView { professor, room, group, other };

// A scrolling area as the model sees it: whether a view is attached, its offset and how far it
// can scroll.
struct ScrollPosition {
    bool attached = false;
    double offset = 0.0;
    double maxExtent = 0.0;
};

// The GTK-free state and rules of one mounted timetable board: the entity whose week it shows
// (a teacher, student group, room, group lecture or meeting), its sources (the lectures and
// meetings whose sessions it places), all, placed and unplaced sessions, the virtual sessions a
// lecture still lacks, the time collection of the grid, and the reloads that change records
// cause. The model never owns school objects; virtual sessions live only in its lists.
//
// Every change the view must redraw is announced through notifyListeners (a "state update").
// Held by std::shared_ptr: the commands keep the model alive while a dialog is open.
class BoardModel : public ChangeNotifier, public std::enable_shared_from_this<BoardModel> {
public:
    BoardModel(DataEnvironment& environment, std::shared_ptr<MVObject> entity);
    ~BoardModel() override;
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    // ---- Lifecycle ----

    // Put on the screen: follows the document's change records (unless a panel state hands them
    // over through onDataChanged), loads, follows the entity.
    void start(bool followChanges = true);
    // A new panel object takes over this state: reloads unless it shows the same entity.
    void update(std::shared_ptr<MVObject> entity);
    // Left the screen: stops every listener; records that still arrive are dropped.
    void dispose();
    bool mounted() const noexcept { return _mounted; }

    // ---- Data ----

    // A record of the document (delivered by the change stream while mounted).
    void onDataChanged(const DataChange& change);
    // Reloads everything, then announces one state update.
    void loadData();
    // Recomputes all, placed and unplaced sessions; announces nothing (callers do).
    void refreshSessions();
    // The collection the grid is built on, or none.
    std::shared_ptr<TimeCollection> getTimeCollection() const;
    std::shared_ptr<TimeCollection> firstUsedTimeCollection() const;
    // The name of a source within this board's entity in the virtual-session store.
    std::string getSourceKey(const MVObject& source) const;

    // ---- Sources and their sessions (board_sources.cpp) ----

    std::vector<std::shared_ptr<MVObject>> getSources() const;
    static std::string sourceSortName(const MVObject& source);
    // Fills the multi-lecture map as it goes.
    std::vector<std::shared_ptr<Session>> getAllSessionsForEntity();
    static bool isOwnedBy(const Session& session, std::int64_t groupLectureId);
    static bool belongsToGroupLecture(const Session& session, std::int64_t groupLectureId);
    std::vector<std::shared_ptr<Session>> getSessionsForSource(const std::shared_ptr<MVObject>& source,
                                                               bool pureVirtualOnly = false) const;
    std::vector<std::shared_ptr<Session>> generateVirtualSessions(
        const std::shared_ptr<MVObject>& source,
        const std::vector<std::shared_ptr<Session>>& existingRealSessions = {}) const;
    // Session lengths in slots; empty when neither the source nor its course lecture has a usable one.
    static std::vector<std::int64_t> distributionOf(const MVObject& source);
    static std::shared_ptr<CourseLecture> courseLectureOf(const MVObject& source);
    // A group's Lunch or Break lecture: the school lays its sessions with the grid, so the board
    // never offers them for placing.
    static bool isLunchOrBreakSource(const MVObject& source);

    // ---- Labels and colours (session_labels.cpp) ----

    BoardView view() const;
    // The lecture or meeting whose texts label the session, or none.
    std::shared_ptr<MVObject> sourceOfSession(const Session& session) const;
    // Lines separated by "\n".
    std::string getSessionLabel(const std::shared_ptr<Session>& session) const;
    // Opaque ARGB.
    std::uint32_t getSessionColor(const std::shared_ptr<Session>& session) const;

    // ---- Free, remove and copy timetable (board_commands.cpp) ----

    // Asks free or remove, changes every session of the entity but the locked ones, sends one
    // record each and reports the count.
    Task<void> onFreeRemoveSessions(std::shared_ptr<BoardDialogs> dialogs);
    // A student group's board only: copies the fixed placements of another group.
    Task<void> onCopyTimetableFrom(std::shared_ptr<BoardDialogs> dialogs);
    // The sessions free or remove acts on: the entity's, without the locked ones.
    static std::vector<std::shared_ptr<Session>> entitySessions(MVObject& entity);
    // "Course - Group", the group's name, or "?".
    static std::string entityLabel(const MVObject& object);

    // ---- Source list and unplaced box (board_grid.cpp) ----

    // The text of a source's row (Break and Lunch named by the texts).
    std::string sourceRowLabel(const std::shared_ptr<MVObject>& source, const S& texts) const;
    // Sessions of the source still to place (virtual ones included); 0 when it cannot be told.
    int unplacedCountFor(const std::shared_ptr<MVObject>& source) const;
    // A tap on a source row: selects it (opens the compact detail when narrow) and unplaces the
    // pending session in the model, without a record.
    void selectSource(const std::shared_ptr<MVObject>& source);
    // A session dropped on the unplaced box: unplaced, freed, forgotten in the store, recorded.
    void onSessionDroppedOnUnplaced(const std::shared_ptr<Session>& session);

    // ---- Drops on the grid (board_grid.cpp) ----

    // Tests the cell again and places the session there when it accepts; false when refused.
    bool dropOnGrid(const std::shared_ptr<Session>& session, int day, int slot, const DropVerdicts& verdicts);
    // Places the session (pending, position kept for virtual sessions) and sends its record.
    void onSessionDropped(const std::shared_ptr<Session>& session, int day, int slot);

    // ---- Pointer on boxes (board_grid.cpp) ----

    void pressSession(const std::shared_ptr<Session>& session);
    void releaseSession();
    // A tap on the grid's background or an empty cell.
    void tapBackground();
    void startDrag(const std::shared_ptr<Session>& session);
    void endDrag();

    // ---- Context menu and status commands (board_grid.cpp) ----

    std::vector<BoardMenuEntry> contextMenuEntries(const std::shared_ptr<Session>& session);
    // Another session of the same lecture is fixed, locked or autolocated on that day.
    bool fixWithheldBySibling(const Session& session) const;
    void fixSession(const std::shared_ptr<Session>& session);
    void unfixSession(const std::shared_ptr<Session>& session);
    void freeSession(const std::shared_ptr<Session>& session);

    // ---- Boxes on the grid (board_grid.cpp) ----

    // Placed sessions, then the pending one when it is placed.
    std::vector<std::shared_ptr<Session>> displayedSessions() const;
    // The displayed sessions in drawing order: kept z-order first, else fixed and locked ones below.
    std::vector<std::shared_ptr<Session>> stackingOrder() const;
    // Every rectangle of every displayed session in drawing order, conflicts raised to the top.
    std::vector<BoardBox> layoutBoxes(const TimeCollection& grid, const GridScale& scale, BoardConflictScan& scan);
    // "day_smallestStart".
    static std::string overlapKey(std::int64_t day, const std::vector<std::shared_ptr<Session>>& sessions);
    // Moves the session to the bottom of its stack (a group of 2 or more).
    void cycleSessionZOrder(const std::shared_ptr<Session>& session,
                            const std::vector<std::shared_ptr<Session>>& group);
    // A press on a box with the overlap flag: the second press on the same box within 400 ms
    // cycles its stack (true); any other press is remembered.
    bool onOverlapPress(const std::shared_ptr<Session>& session, std::chrono::system_clock::time_point now);

    // A change from pointer input: nothing once off screen, after the frame while one is being
    // laid out or painted (between beginFrame and endFrame), else at once; then a state update.
    void safeSetState(std::function<void()> change);
    void beginFrame() { _inFrame = true; }
    void endFrame();

    // ---- The one record path ----

    // Every session record the board sends goes here. A virtual session (negative id) is unknown
    // to the school: nothing is sent, so the document stays unchanged and its last check stays
    // valid; the statuses are kept as a returning record would keep them and every board of the
    // document reloads. Any other record goes to the data environment.
    void sendRecord(const DataChange& change);

    // ---- State ----

    DataEnvironment& environment() const { return _environment; }
    const std::shared_ptr<MVObject>& entity() const noexcept { return _entity; }
    VirtualSessionStore& store() const;

    const std::map<std::int64_t, std::shared_ptr<GroupMultiLecture>>& multiLectureBySessionId() const {
        return _multiLectureBySessionId;
    }
    const std::vector<std::shared_ptr<Session>>& allSessions() const noexcept { return _allSessions; }
    const std::vector<std::shared_ptr<Session>>& placedSessions() const noexcept { return _placedSessions; }
    const std::vector<std::shared_ptr<MVObject>>& sources() const noexcept { return _sources; }
    const std::shared_ptr<MVObject>& selectedSource() const noexcept { return _selectedSource; }
    void setSelectedSource(std::shared_ptr<MVObject> source) { _selectedSource = std::move(source); }
    const std::vector<std::shared_ptr<Session>>& unplacedSessions() const noexcept { return _unplacedSessions; }
    const std::shared_ptr<TimeCollection>& timeCollection() const noexcept { return _timeCollection; }

    std::map<std::string, std::vector<std::int64_t>>& zOrderByOverlapKey() { return _zOrderByOverlapKey; }
    std::chrono::system_clock::time_point lastTapTime = {};
    std::int64_t lastTappedSessionId = -1;

    ScrollPosition bodyHorizontalScroll;
    ScrollPosition bodyVerticalScroll;
    ScrollPosition headerHorizontalScroll;
    ScrollPosition rulerVerticalScroll;
    // The header and the ruler follow the body, never past their own extent.
    static void mirrorScroll(const ScrollPosition& source, ScrollPosition& target);
    void syncHeaderToBody() { mirrorScroll(bodyHorizontalScroll, headerHorizontalScroll); }
    void syncTimeRulerToBody() { mirrorScroll(bodyVerticalScroll, rulerVerticalScroll); }

    std::shared_ptr<Session> pendingSession;
    std::shared_ptr<Session> draggedSession;
    std::shared_ptr<Session> pressedSession;

    double minDayColumnWidth = 60;
    double narrowDayColumnWidth = 150;
    double headerHeight = 50;
    double timeRulerWidth = 72;
    double zoom = 1.0;
    GridDensity density = GridDensity::comfortable;
    bool showCompactDetail = false;
    bool isNarrow = false;

private:
    void _onSchedulableChanged();
    void _onTimeStructureChanged();
    void _listenToTimeCollection();
    // The sessions of the entity, for the time-collection choice.
    std::vector<std::shared_ptr<Session>> _entitySessionsOrThrow() const;

    DataEnvironment& _environment;
    std::shared_ptr<MVObject> _entity;
    bool _mounted = false;
    ChangeSubscription _changeSubscription;
    Connection _entityConnection;
    Connection _timeCollectionConnection;
    Connection _storeConnection;

    std::map<std::int64_t, std::shared_ptr<GroupMultiLecture>> _multiLectureBySessionId;
    std::vector<std::shared_ptr<Session>> _allSessions;
    std::vector<std::shared_ptr<Session>> _placedSessions;
    std::vector<std::shared_ptr<MVObject>> _sources;
    std::shared_ptr<MVObject> _selectedSource;
    std::vector<std::shared_ptr<Session>> _unplacedSessions;
    std::shared_ptr<TimeCollection> _timeCollection;
    std::map<std::string, std::vector<std::int64_t>> _zOrderByOverlapKey;
    bool _inFrame = false;
    std::vector<std::function<void()>> _afterFrame;
};

}  // namespace morvalen
