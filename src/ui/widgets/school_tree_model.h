#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "feedback/timetable_problem.h"
#include "interfaces/timer.h"
#include "ui/panels/tree_selection_message.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Course;
class CourseLecture;
class Executor;
class GroupLecture;
class MessageBus;
class MVObject;
class Professor;
class S;
class School;
class SchoolLookups;
class StudentGroup;

using TreeEntities = std::vector<std::shared_ptr<MVObject>>;
// (selection type, id text, action 1 replace / 2 add, the tree's multi-selection or none).
using TreeSelectionCallback =
    std::function<void(const std::optional<std::string>& type, const std::optional<std::string>& id, int action,
                       const std::optional<TreeEntities>& multiSelectedEntities)>;

// What the document window hands the tree at every rebuild; the tree never changes it.
struct SchoolTreeInputs {
    std::shared_ptr<School> school;
    std::optional<std::string> selectedEntityType;
    // The selected entities' id texts, empty ids left out.
    std::vector<std::string> selectedEntityIds;
    TreeEntities selectedEntities;
    TreeSelectionCallback onSelectionChanged;
    std::shared_ptr<MessageBus> messageBus;
    std::vector<TimetableProblem> problems;
};

// The motif of a row's icon; the view picks the picture.
enum class TreeIcon {
    none,
    school,
    book,
    group,
    groupOutline,
    diversity,
    libraryBooks,
    lecture,
    subLecture,
    lectureOutline,
    alternateRoute,
    person,
    personOutline,
    meetingRoom,
    meetingRoomOutline,
    folder,
    folderOutline,
    eventNote,
    eventNoteOutline,
};

// The leading area of a row: nothing but the icon (leaf tiles), an empty 16-px space (a node
// that could open but has nothing to show), or a chevron.
enum class TreeChevron { none, space, closed, open };

// The problems of a badge, shared with the inputs.
using TreeProblemList = std::vector<std::shared_ptr<const TimetableProblem>>;
// Problem key to the error problems filed under it.
using TreeErrorMap = std::unordered_map<std::string, std::shared_ptr<TreeProblemList>>;

// One drawn row of the tree, and what a tap on it does.
struct SchoolTreeRow {
    std::string key;
    int indent = 0;
    TreeIcon icon = TreeIcon::none;
    int iconSize = 16;
    std::string label;
    // 700 when selected, else 400.
    int weight = 400;
    // An optional lecture the group does not take: struck through and greyed.
    bool struck = false;
    bool selected = false;
    // The first selected row of the frame: the scroll target.
    bool anchor = false;
    TreeChevron chevron = TreeChevron::none;
    // The group or teacher whose sessions still to place the row shows (pendingFor counts them
    // when the row is drawn); none for the other rows.
    std::shared_ptr<MVObject> pendingOwner;
    // The error badge's problems; null shows no badge.
    std::shared_ptr<const TreeProblemList> errors;

    // The key the chevron toggles, none for a leaf.
    std::optional<std::string> expansionKey;
    // A tap toggles instead of selecting (diversification topics).
    bool tapToggles = false;
    std::optional<std::string> selectionType;
    std::optional<std::string> selectionId;
    std::shared_ptr<MVObject> entity;

    int errorCount() const { return errors ? static_cast<int>(errors->size()) : 0; }

    bool operator==(const SchoolTreeRow&) const = default;
};

struct SchoolTreeHeader {
    std::string title;
    bool selected = false;
    bool anchor = false;
    // 700 when selected, else 600.
    int weight = 600;
    bool showOptionalLectures = true;

    bool operator==(const SchoolTreeHeader&) const = default;
};

// One redraw: the header above the divider and the rows of the scrolling area.
struct SchoolTreeFrame {
    SchoolTreeHeader header;
    std::vector<SchoolTreeRow> rows;

    const SchoolTreeRow* row(const std::string& key) const;
    int indexOf(const std::string& key) const;
    // The index of the first selected row (the anchor), or -1.
    int anchorIndex() const;
};

// The school tree without the toolkit: its view state (open nodes, optional lectures shown),
// the selection it proposes to the document window and publishes on the window's bus, the paths
// it opens to a selection made elsewhere, the error and pending badges, and at every redraw the
// rows to draw. The view draws the frame and forwards clicks; the popover's close timer and the
// steps "after the next frame" run on the executor. User-interface thread only.
class SchoolTreeModel {
public:
    static constexpr std::chrono::seconds popoverLifetime{3};

    explicit SchoolTreeModel(Executor& executor);
    ~SchoolTreeModel();
    SchoolTreeModel(const SchoolTreeModel&) = delete;
    SchoolTreeModel& operator=(const SchoolTreeModel&) = delete;

    // The first call starts the view (and, after it, the school's first selection); every later
    // call is a rebuild with new inputs: the open nodes stay, a changed selection opens its path
    // and is published once after the next frame, and scrolled to unless the tree made it.
    void setInputs(SchoolTreeInputs inputs);
    const SchoolTreeInputs& inputs() const noexcept { return _inputs; }
    // New inputs are due: make is called once, by the next redraw (the next frame), however many
    // requests come before it, and its inputs are taken as setInputs takes them. A document's
    // edit notifies in bursts that span turns of the main loop; the tree reads its inputs once a
    // frame. A later request replaces an earlier one; setInputs drops one still waiting.
    void requestInputs(std::function<SchoolTreeInputs()> make);

    // Called once when a redraw becomes due (a school notification, a new input, a state change)
    // until redraw() runs, so a burst of notifications makes one redraw.
    void setRedrawRequest(std::function<void()> request) { _redrawRequest = std::move(request); }
    // Called after the next frame of a selection made elsewhere: the view scrolls to the anchor.
    void setScrollRequest(std::function<void()> request) { _scrollRequest = std::move(request); }
    // Called when the popover's time is up: the view closes it.
    void setPopoverCloseRequest(std::function<void()> request) { _popoverCloseRequest = std::move(request); }
    // Given the school's first selection to run when the view has drawn its first frame, so that
    // the tabs it brings are built and drawn in a frame of their own. Without one the selection
    // is posted at once.
    void setFirstSelectionScheduler(std::function<void(std::function<void()>)> scheduler) {
        _firstSelectionScheduler = std::move(scheduler);
    }

    bool redrawDue() const noexcept { return _redrawDue; }
    // Gives the header and the rows, the inputs requested taken and the badge maps rebuilt first
    // after a change.
    SchoolTreeFrame redraw();

    // ---- Input ----

    void tapHeader(bool ctrlHeld);
    // The row's own action: select, or toggle for a topic.
    void tapRow(const SchoolTreeRow& row, bool ctrlHeld);
    // The chevron.
    void toggleRow(const SchoolTreeRow& row);
    void toggleOptionalLectures();
    void revealPendingGroups();
    void expandAll();
    void collapseAll();

    // The badge popover: opening starts its 3-s close, choosing selects the problem's object
    // (always replacing), closing (by a choice, outside, or the timer) cancels the timer.
    void popoverOpened(std::shared_ptr<const TreeProblemList> problems);
    void popoverClosed();
    void chooseProblem(const TimetableProblem& problem);
    bool popoverOpen() const noexcept { return _popoverOpen; }

    // ---- State, for the view and tests ----

    const std::set<std::string>& expandedNodes() const noexcept { return _expandedNodes; }
    bool isExpanded(const std::string& key) const { return _expandedNodes.count(key) != 0; }
    bool showOptionalLectures() const noexcept { return _showOptionalLectures; }
    const TreeEntities& multiSelection() const noexcept { return _multiSelection; }
    const std::optional<std::string>& multiSelectionType() const noexcept { return _multiSelectionType; }

    // Sessions still to place of a group or teacher row; 0 for other rows (no pill). The first
    // call after a change of the school counts them for every group and teacher in one pass; after
    // a session moved or an object edited, only the groups and teachers it reaches count again.
    int pendingFor(const SchoolTreeRow& row) const;

    // The node keys a problem is counted under, its own node first.
    std::vector<std::string> problemNodeKeys(const TimetableProblem& problem);

    // ---- Rules shared with the view and tests ----

    static std::string singularType(const std::string& sectionKind);
    static std::optional<TreeNodeType> stringToTreeNodeType(const std::optional<std::string>& type);
    static std::string effectiveMultiType(const std::string& type);
    static bool shouldClearSelectionOnCollapse(const std::string& type);
    // "Break" or "Lunch" for the school's pseudo-lectures and the group lectures made from them,
    // else the name, else the fallback.
    static std::string localizedTreeName(const S& texts, const MVObject& entity, const std::string& fallback);
    static int pendingSessionsForGroup(StudentGroup& group);
    static int pendingSessionsForProfessor(Professor& professor);

private:
    // Id look-ups: the first match of each walk of the school, built once per change.
    struct Lookups {
        bool built = false;
        std::unordered_map<std::string, std::string> courseIdByGroupId;
        std::unordered_map<std::string, std::string> courseIdByLectureId;
        std::unordered_map<std::string, std::shared_ptr<StudentGroup>> groupByGroupLectureId;
        std::unordered_map<std::string, std::shared_ptr<GroupLecture>> groupLectureBySubLectureId;
    };

    void _requestRedraw();
    void _onSchoolChanged();
    void _onObjectEdited();
    void _followSchool();
    void _scheduleFirstSelection();
    void _handleSelection(const std::optional<std::string>& type, const std::optional<std::string>& id,
                          std::optional<bool> multi, std::shared_ptr<MVObject> entity, bool ctrlHeld);
    void _publishSelectionMessage(std::string type);
    void _expandPathToSelection();
    void _expandPathForEntity(const std::string& type, const std::string& id, const std::shared_ptr<MVObject>& entity);
    void _expandCourse(const std::string& courseId);
    std::set<std::string> _allExpandableNodes() const;
    void _toggle(const std::string& key);

    Lookups& _lookups();
    std::optional<std::string> _findCourseIdByGroupId(const std::string& id);
    std::optional<std::string> _findCourseIdByLectureId(const std::string& id);
    std::shared_ptr<StudentGroup> _findGroupByGroupLectureId(const std::string& id);
    std::shared_ptr<GroupLecture> _findGroupLectureBySubLectureId(const std::string& id);
    std::optional<std::string> _courseIdOfGroup(const StudentGroup& group);

    void _recomputeErrorMaps();
    std::shared_ptr<const TreeProblemList> _errorBadge(const std::string& key, bool open) const;
    std::shared_ptr<const TreeProblemList> _nodeBadge(const std::string& key) const;
    // Whether the selection is of the type (or gathers lectures of it with others).
    bool _isSelectedType(std::string_view type) const;
    // A collection row (no id of its own): selected while the selection names no object.
    bool _isSelected(std::string_view type) const;
    bool _isSelected(std::string_view type, const std::string& id, const MVObject* entity) const;
    bool _takeAnchor(bool selected);

    void _buildCourses(const S& texts, std::vector<SchoolTreeRow>& rows);
    void _buildCourse(const S& texts, const std::shared_ptr<Course>& course, std::vector<SchoolTreeRow>& rows);
    void _buildGroups(const S& texts, const std::shared_ptr<Course>& course, std::vector<SchoolTreeRow>& rows);
    void _buildGroup(const S& texts, const std::shared_ptr<StudentGroup>& group, std::vector<SchoolTreeRow>& rows);
    void _buildLectures(const S& texts, const std::shared_ptr<Course>& course, std::vector<SchoolTreeRow>& rows);
    void _buildEntitySection(const S& texts, const std::string& kind, std::vector<SchoolTreeRow>& rows);
    SchoolTreeRow _sectionRow(const std::string& kind, TreeIcon icon, std::string label);

    Executor& _executor;
    SchoolTreeInputs _inputs;
    bool _started = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Connection _schoolConnection;
    // Every edit of one of the school's objects (a lecture, a group, a teacher): what the edited
    // object can reach is read again (see _editOfBoundedReach), else everything.
    Connection _editsConnection;
    const School* _followedSchool = nullptr;

    std::set<std::string> _expandedNodes;
    bool _showOptionalLectures = true;
    TreeErrorMap _errorsByNode;
    TreeErrorMap _errorsBySubtree;
    bool _anchorTaken = false;
    bool _selectionFromTree = false;
    TreeEntities _multiSelection;
    std::optional<std::string> _multiSelectionType;
    Lookups _lookupCache;
    // Whether the inputs' selection is of lectures that may be gathered with others.
    bool _selectionGathers = false;
    // What the tree reads of each group lecture: its course lecture and whether it is shown.
    struct LectureFacts {
        std::shared_ptr<CourseLecture> courseLecture;
        bool showsAllPanels = true;
    };
    const LectureFacts& _facts(const GroupLecture& lecture);
    std::string _treeName(const S& texts, const GroupLecture& entity, const std::string& fallback);
    std::string _treeName(const S& texts, const MVObject& entity, const std::string& fallback);
    std::unordered_map<const GroupLecture*, LectureFacts> _lectureFacts;
    // A group's lecture rows as its last redraw made them, in their order by name, each without
    // what a redraw decides (selection, open state, badge, struck through): the rows are copied
    // from here while the group lists the same lectures and nothing their texts are read from
    // was edited since. A lecture's name is read from its group, course lecture and course.
    struct KeptLectureRow {
        std::shared_ptr<GroupLecture> lecture;
        SchoolTreeRow row;
        // The key its chevron toggles; empty for a lecture without sub-lectures.
        std::string expansionKey;
        std::vector<SchoolTreeRow> subRows;
    };
    struct KeptGroupRows {
        std::weak_ptr<StudentGroup> group;
        // What the group listed, in its own order.
        std::vector<std::shared_ptr<GroupLecture>> lectures;
        std::vector<KeptLectureRow> rows;
    };
    KeptLectureRow _groupLectureRow(const S& texts, const std::shared_ptr<GroupLecture>& lecture, std::string name);
    void _buildGroupLecture(const KeptLectureRow& kept, std::vector<SchoolTreeRow>& rows);
    const std::vector<KeptLectureRow>& _keptLectureRows(const S& texts, const std::shared_ptr<StudentGroup>& group,
                                                        std::vector<std::shared_ptr<GroupLecture>> lectures);
    // Forgets the kept rows an edit of the object may have changed the texts of.
    void _forgetRowsReachedBy(const MVObject& edited);
    std::unordered_map<const StudentGroup*, KeptGroupRows> _keptRows;
    // A course's lecture rows kept the same way: its lectures by name (a substitute tagged with
    // its topic), then each topic's row and its main lectures. Read from the course lectures and
    // the course's topics.
    struct KeptCourseRows {
        std::weak_ptr<Course> course;
        std::vector<std::shared_ptr<CourseLecture>> lectures;
        // The school's course of that number, whose topics are read.
        std::weak_ptr<Course> known;
        std::vector<SchoolTreeRow> tiles;
        std::vector<std::pair<SchoolTreeRow, std::vector<SchoolTreeRow>>> topics;
    };
    const KeptCourseRows& _keptCourseRows(const S& texts, const std::shared_ptr<Course>& course);
    std::unordered_map<const Course*, KeptCourseRows> _keptCourses;
    std::string _keptRowsLocale;
    // Name text to its folded form, for sorting.
    std::unordered_map<std::string, std::string> _foldedNames;
    // Name text to its key for MVObject's order by name (teachers, rooms, categories, meetings).
    std::unordered_map<std::string, std::u16string> _sortKeys;
    std::size_t _lastRowCount = 0;
    // What pendingSessionsForGroup and pendingSessionsForProfessor give for each group and teacher
    // of the school, with each lecture's and meeting's sessions read once; the pass opens its own
    // look-up scope.
    void _countPending() const;
    // Another school, a notification of the school or an edit whose reach is not known: the
    // look-ups, lecture facts, badge maps and pending counts are made again at the next redraw. New inputs
    // of the same school keep them: the badge maps are made again only for other problems, and
    // the pending counts only when a session stands elsewhere (the board and the solver move
    // sessions without notifying any object).
    void _forgetSchoolReadings();
    bool _errorMapsDue = true;
    // Each of the school's sessions and where it stood when the pending counts were made.
    struct Placement {
        const void* session = nullptr;
        std::int64_t day = -1;
        std::int64_t hour = -1;
        bool operator==(const Placement&) const = default;
    };
    // What changed since the placements were last read: nothing, where some sessions stand
    // (listed in moved), or the school's sessions themselves.
    enum class PlacementChange { none, moved, sessions };
    PlacementChange _readPlacements(std::vector<const void*>& moved) const;
    // The groups and teachers of the moved sessions are counted again, each alone.
    void _recountOwnersOf(const std::vector<const void*>& moved) const;
    // Counts the owners (in order) again, each alone; reindex makes their lines of the
    // session-to-owner index again from the sessions they have now.
    void _recountOwners(const std::vector<const MVObject*>& owners, bool reindex) const;
    void _sortOwnersOfSession() const;
    // Adds the owners the index names for the session (the index in order).
    void _ownersOf(const void* session, std::vector<const MVObject*>& owners) const;
    // An edit of a group, lecture, course, teacher, meeting or room: marks what it may have
    // changed to be read again and gives true; false when its reach is not known (everything
    // is read again).
    bool _editOfBoundedReach(const MVObject& edited);
    // Groups and teachers an edit may have changed the counts of, counted again when next drawn.
    mutable std::vector<const MVObject*> _ownersToRecount;
    // What the look-ups are made from: each course, its groups (and the course each names), their
    // lectures and sub-lectures, and the course's lectures, by object and id. An edit of a group,
    // lecture or course keeps the look-ups and badge maps while the school keeps that shape.
    using SchoolShape = std::vector<std::pair<const void*, std::int64_t>>;
    SchoolShape _shape() const;
    void _checkStructure();
    // Forgets the lecture facts an edit of the object may have changed.
    void _forgetFactsReachedBy(MVObject& edited);
    SchoolShape _lookupsShape;
    bool _structureToCheck = false;
    mutable std::vector<Placement> _placements;
    mutable bool _placementsToCheck = false;
    // The look-ups the last count read the school through (a teacher's group lectures above all),
    // handed back by its scope. A session standing elsewhere changes none of them, so the counts
    // after a move read through them again; any other edit or notification drops them.
    mutable std::unique_ptr<SchoolLookups> _countLookups;
    // Session to the groups and teachers whose counts read it, made by the pass.
    mutable std::vector<std::pair<const void*, const MVObject*>> _ownersOfSession;
    mutable bool _ownersOfSessionSorted = false;
    // Each owner's sessions as its index lines list them (in address order): a recount after an
    // edit makes an owner's lines again only when it reads other sessions now.
    mutable std::unordered_map<const MVObject*, std::vector<const void*>> _sessionsReadBy;
    mutable std::vector<const MVObject*> _ownersCountedAlone;
    // Sessions edited since the counts were made.
    mutable std::vector<const void*> _editedSessions;
    // pendingSessionsForGroup, with each lecture's Lunch or Break verdict kept in `breaks` and the
    // group's sessions added to `read` when given.
    static int _pendingSessionsForGroup(StudentGroup& group, std::unordered_map<const MVObject*, bool>* breaks,
                                        std::vector<const void*>* read);
    mutable bool _pendingCounted = false;
    mutable std::unordered_map<const MVObject*, int> _pendingCounts;
    // The inputs' problems, each shared by the badges that count it, and beside each the node
    // keys it was filed under (none for a problem that shows no badge).
    std::vector<std::shared_ptr<const TimetableProblem>> _problems;
    std::vector<std::vector<std::string>> _problemKeys;
    // New problems that differ from the last ones only in a run of them (a check's results): the
    // problems that left, and where in _problems the new run stands, its keys not yet read. The
    // badges of the nodes they name are made again at the next redraw, the others kept.
    struct ProblemSplice {
        std::vector<std::pair<std::shared_ptr<const TimetableProblem>, std::vector<std::string>>> removed;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::optional<ProblemSplice> _problemSplice;
    void _takeProblems(std::vector<TimetableProblem>& previous);
    void _spliceErrorMaps();

    bool _redrawDue = false;
    std::function<SchoolTreeInputs()> _inputsSource;
    std::function<void()> _redrawRequest;
    std::function<void()> _scrollRequest;
    std::function<void()> _popoverCloseRequest;
    std::function<void(std::function<void()>)> _firstSelectionScheduler;

    bool _popoverOpen = false;
    std::shared_ptr<const TreeProblemList> _popoverProblems;
    Timer _popoverTimer;
};

}  // namespace morvalen
