/*
 * Turns a school, the window's selection and the problem list into a flat frame of tree rows.
 * Inputs, edits and taps change the state and ask for a redraw; the redraw takes pending inputs,
 * brings the badge maps up to date and builds the rows from the sections down. Between redraws it
 * keeps look-ups, lecture facts, sorted rows, badge lists and pending counts, many keyed by object
 * address. Each edit therefore has to drop whatever it can reach before the next redraw reads it.
 * Pending counts are made later still, when a row's count is first asked for.
 */
#include "ui/widgets/school_tree_model.h"

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <utility>

#include "environment/document_window.h"
#include "environment/selection_entity_resolver.h"
#include "interfaces/executor.h"
#include "messaging/message_bus.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Row keys, opening keys and look-up maps are all built from this decimal text, so an id must be
// written the same way wherever it is stored or searched.
std::string idText(const MVObject& object) {
    return std::to_string(object.id);
}

// A missing type counts as not selectable together, so a selection without a type can gather
// nothing.
bool isMultiSelectable(const std::optional<std::string>& type) {
    return type && DocumentWindow::canMultiSelect(*type);
}

// No class derives from GroupMultiLecture or CourseMultiLecture: the exact type says what a cast
// would, at a fraction of a cast's walk through the lectures' bases (which a redraw of a large
// tree made thousands of times).
bool isGroupMultiLecture(const GroupLecture& lecture) {
    return typeid(lecture) == typeid(GroupMultiLecture);
}

bool isCourseMultiLecture(const CourseLecture& lecture) {
    return typeid(lecture) == typeid(CourseMultiLecture);
}

// The static cast is valid because the exact type was tested the line before. A lecture of another
// type gives an empty list, which callers read as "does not open".
std::vector<std::shared_ptr<GroupSubLecture>> subLecturesOf(const GroupLecture& lecture) {
    if (!isGroupMultiLecture(lecture)) return {};
    return static_cast<const GroupMultiLecture&>(lecture).subLectures();
}

// A guarded read of the optional-lecture flag: an unreadable one counts as shown.
bool showsAllPanels(const GroupLecture& lecture) {
    try {
        return lecture.shouldShowAllPanels();
    } catch (const std::exception&) {
        return true;
    }
}

// Problems name their objects in the tree's words or, from validation, by class name; the
// class names are read as the tree's words so that their badges show.
std::string treeEntityType(const std::string& type) {
    // Built at the first call and shared after that. A word outside the table comes back
    // unchanged, so the tree's own words pass through: "RoomInstance" gives "room", and "room"
    // gives "room".
    static const std::unordered_map<std::string, std::string> classNames = {
        {"StudentGroup", "group"},
        {"Course", "course"},
        {"Professor", "professor"},
        {"Room", "room"},
        {"RoomInstance", "room"},
        {"RoomCategory", "roomCategory"},
        {"Meeting", "meeting"},
        {"StandBy", "standby"},
        {"CourseLecture", "course_lecture"},
        {"CourseSimpleLecture", "course_lecture"},
        {"GroupLecture", "group_lecture"},
        {"GroupSimpleLecture", "group_lecture"},
        {"CourseMultiLecture", "course_multi_lecture"},
        {"GroupMultiLecture", "group_multi_lecture"},
        {"CourseSubLecture", "course_sub_lecture"},
        {"GroupSubLecture", "group_sub_lecture"},
    };
    const auto found = classNames.find(type);
    return found == classNames.end() ? type : found->second;
}

// Raises a first letter from a to z and nothing else: an empty text, or one that starts with an
// accented letter, comes back as it was.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The folded form of a name, kept by name text: folding reads every character, and the names
// of a large school stay the same from one redraw to the next.
const std::string& foldedName(std::unordered_map<std::string, std::string>& folded, const std::string& name) {
    // The returned reference outlives later insertions, because an unordered_map keeps its
    // elements in place when it grows. sortByTreeName depends on this: it holds pointers to
    // earlier keys while it adds new ones. Clearing the map during a sort would leave those
    // pointers dangling.
    if (const auto found = folded.find(name); found != folded.end()) return found->second;
    return folded.emplace(name, MVObject::replaceCharsAndCapitalize(name)).first->second;
}

// Sorts by the folded tree name, stable; names, when given, receives each item's tree name in
// the new order. The order is found on (key, place) pairs and the items moved once: a list in
// order already (the usual case from one redraw to the next) is only checked.
template <typename T, typename Name>
void sortByTreeName(std::vector<std::shared_ptr<T>>& list, const Name& name,
                    std::unordered_map<std::string, std::string>& folded, std::vector<std::string>* names = nullptr) {
    // The names stay in the list's first order, and each pair remembers its item's place there.
    // With two items whose keys are the wrong way round, the pairs (key, 0), (key, 1) become
    // places 1, 0, and both items and names are then read by place. The list may hold no null
    // item.
    std::vector<std::string> texts;
    texts.reserve(list.size());
    std::vector<std::pair<const std::string*, std::size_t>> order;
    order.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        texts.push_back(name(*list[i]));
        order.emplace_back(&foldedName(folded, texts.back()), i);
    }
    const auto before = [](const auto& a, const auto& b) { return *a.first < *b.first; };
    // Neighbours with equal keys pass this check, and a stable sort would not have swapped them,
    // so skipping the work gives the same order.
    if (!std::is_sorted(order.begin(), order.end(), before)) {
        std::stable_sort(order.begin(), order.end(), before);
        std::vector<std::shared_ptr<T>> sorted;
        sorted.reserve(list.size());
        for (const auto& entry : order) sorted.push_back(std::move(list[entry.second]));
        list = std::move(sorted);
    }
    if (!names) return;
    names->clear();
    names->reserve(order.size());
    // The second half of a pair is the place before sorting, so this picks the right name whether
    // or not the items were moved.
    for (const auto& entry : order) names->push_back(std::move(texts[entry.second]));
}

// MVObject::sortByName (the same keys, the same stable order), with each name's key kept by name
// text between redraws: a large school's teachers and rooms were folded again at every frame.
template <typename T>
void sortByKeptName(std::vector<std::shared_ptr<T>>& list, std::unordered_map<std::string, std::u16string>& keys) {
    // The pointers lead into the keys map, which keeps its elements in place as it grows. The
    // items themselves are moved out of the list here and moved back in key order at the end, so
    // nothing in between may leave early or read the list. No item may be null.
    std::vector<std::pair<const std::u16string*, std::shared_ptr<T>>> keyed;
    keyed.reserve(list.size());
    for (auto& item : list) {
        std::string name = item->getName();
        auto found = keys.find(name);
        // The key is worked out in a statement of its own because the next one moves the name
        // away; in a single call the order of the two would not be fixed.
        if (found == keys.end()) {
            auto key = text::toUtf16(MVObject::replaceCharsAndCapitalize(name));
            found = keys.emplace(std::move(name), std::move(key)).first;
        }
        keyed.emplace_back(&found->second, std::move(item));
    }
    const auto before = [](const auto& a, const auto& b) { return *a.first < *b.first; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before)) std::stable_sort(keyed.begin(), keyed.end(), before);
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

std::string nameOr(const MVObject& object, const std::string& fallback) {
    // An object whose name cannot be read is treated like one with an empty name: both give the
    // fallback.
    std::string name;
    try {
        name = object.getName();
    } catch (const std::exception&) {
        name.clear();
    }
    // Not a conditional expression: its one type would copy the name instead of moving it.
    if (name.empty()) return fallback;
    return name;
}

// The same record: what the badges count, show and choose is read from nothing else.
bool sameProblem(const TimetableProblem& a, const TimetableProblem& b) {
    // A field that the badges come to depend on must be compared here too. Otherwise _takeProblems
    // would take a changed problem for the old one and keep its old record and place.
    return a.id() == b.id() && a.severity() == b.severity() && a.title() == b.title() &&
           a.description() == b.description() && a.problemType() == b.problemType() && a.source() == b.source() &&
           a.timestamp() == b.timestamp() && a.entityId() == b.entityId() && a.entityType() == b.entityType() &&
           a.metadata() == b.metadata();
}

// Written for the log: two keys give "{a, b}", an empty set gives "{}".
std::string joined(const std::set<std::string>& keys) {
    std::string text = "{";
    bool first = true;
    for (const auto& key : keys) {
        text += (first ? "" : ", ") + key;
        first = false;
    }
    return text + "}";
}

}  // namespace

// ---- Frame ----

const SchoolTreeRow* SchoolTreeFrame::row(const std::string& key) const {
    // The pointer leads into the frame's own rows and ends with them. An unknown key gives null.
    const int index = indexOf(key);
    return index < 0 ? nullptr : &rows[static_cast<std::size_t>(index)];
}

// Walks the rows from the top, so the first of two rows with one key is found; -1 means there is
// none.
int SchoolTreeFrame::indexOf(const std::string& key) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

// -1 also when the header took the anchor: redraw offers it to the header first, and no row is
// marked after that.
int SchoolTreeFrame::anchorIndex() const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].anchor) return static_cast<int>(i);
    }
    return -1;
}

// ---- Life ----

SchoolTreeModel::SchoolTreeModel(Executor& executor) : _executor(executor), _popoverTimer(executor) {}

// Work already handed to the executor or the scheduler holds a weak reference to the alive flag
// and tests it, so it does nothing once the model is gone. The listeners capture this object
// without such a test and therefore have to be disconnected here.
SchoolTreeModel::~SchoolTreeModel() {
    *_alive = false;
    _schoolConnection.disconnect();
    _editsConnection.disconnect();
}

// Several requests before a redraw reach the view as one. The flag goes down in redraw, so a view
// that answers a request without calling redraw would hear no further ones.
void SchoolTreeModel::_requestRedraw() {
    if (_redrawDue) return;
    _redrawDue = true;
    if (_redrawRequest) _redrawRequest();
}

// Sorts an edit by how far it reaches. A session's edit touches the pending counts alone, an edit
// of bounded reach drops the rows and readings it can change, and an unknown or wider one drops
// everything read from the school.
void SchoolTreeModel::_onObjectEdited() {
    // A session's own edit (placed, fixed, given a room) changes no row, look-up or badge: only
    // the pending counts of its groups and teachers, counted again when next drawn.
    const MVObject* edited = _inputs.school ? _inputs.school->editedObject() : nullptr;
    // A cast of null gives null, so an edit with no known object falls through to the full reset
    // below.
    if (const auto* session = dynamic_cast<const Session*>(edited)) {
        // Without counts there is nothing to correct: the next full count reads the sessions as
        // they stand then.
        if (_pendingCounted) {
            _editedSessions.push_back(session);
            _placementsToCheck = true;
        }
        _requestRedraw();
        return;
    }
    // Any other edit may change what the look-ups list (a lecture's teachers, a group's lectures).
    _countLookups.reset();
    if (!edited || !_editOfBoundedReach(*edited)) {
        _onSchoolChanged();
        return;
    }
    _forgetRowsReachedBy(*edited);
    _requestRedraw();
}

// True means that what the edit can change has been marked or queued for reading again. False
// makes the caller forget all readings, which also clears the marks set here before giving up.
bool SchoolTreeModel::_editOfBoundedReach(const MVObject& edited) {
    // Rows are made afresh at every redraw: a rename re-sorts and relabels by itself. What is
    // kept is the look-ups, lecture facts, badge maps and pending counts; each is kept or read
    // again below by what the edited object can reach.
    auto* object = const_cast<MVObject*>(&edited);
    // The session readers take a mutable object, hence the cast above; this function itself
    // changes only the model's own state.
    auto* owner = dynamic_cast<SessionOwner*>(object);
    if (!owner) return false;
    // An edit that took sessions away or made new ones is seen there: the counts are made again.
    if (_pendingCounted) _placementsToCheck = true;
    // A room or a category counts no pill and files no problem through the look-ups.
    if (dynamic_cast<Room*>(object) || dynamic_cast<RoomCategory*>(object)) return true;
    const bool teacher = dynamic_cast<Professor*>(object) != nullptr;
    const bool meeting = dynamic_cast<Meeting*>(object) != nullptr;
    // Groups, lectures and courses make the look-ups and say which lectures are shown: the look-ups
    // are checked against the school's shape at the next redraw, the facts read again.
    if (!teacher && !meeting && !dynamic_cast<StandBy*>(object)) {
        _structureToCheck = true;
        _forgetFactsReachedBy(*object);
    }
    if (!_pendingCounted) return true;
    // The counts that can change: the edited group or teacher, and every group and teacher that
    // counted one of its sessions before or counts one now.
    // A teacher's edit changes what that teacher teaches, never what a group has.
    if (teacher) {
        _ownersToRecount.push_back(&edited);
        return true;
    }
    // Collects the owners whose count may differ. Those from the session lists are the owners of
    // now; those from the index are the owners at the last count. If a lecture passes from teacher
    // P to teacher Q, Q comes from the sessions and P from the index, and both are counted again.
    std::vector<const MVObject*> owners;
    if (dynamic_cast<StudentGroup*>(object)) owners.push_back(&edited);
    std::vector<const void*> sessions;
    try {
        for (const auto& session : owner->getSessions()) {
            if (!session) continue;
            sessions.push_back(session.get());
            for (const auto& group : session->getGroups()) {
                if (group) owners.push_back(group.get());
            }
            for (const auto& professor : session->getProfessors()) {
                if (professor) owners.push_back(professor.get());
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    // _ownersOf searches by halves, so the index must be in order before it is asked.
    _sortOwnersOfSession();
    for (const auto* session : sessions) _ownersOf(session, owners);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    // Past a few dozen owners one pass over the school is quicker.
    if (owners.size() + _ownersToRecount.size() > 48) {
        // The sum includes owners queued by earlier edits, repeats among them counted too: 30
        // queued and 18 new make 48 and are recounted singly, while 30 and 19 lead to a full pass.
        // The queue left behind does no harm, since pendingFor empties it before it counts.
        _pendingCounted = false;
        return true;
    }
    _ownersToRecount.insert(_ownersToRecount.end(), owners.begin(), owners.end());
    return true;
}

void SchoolTreeModel::_onSchoolChanged() {
    _forgetSchoolReadings();
    _requestRedraw();
}

// Drops what was derived from the school's objects. Several of these maps are keyed by object
// address, which means nothing once the object is gone, so a new cache of that kind has to be
// emptied here as well. The folded names and sort keys stay: they depend on the name's text and
// not on an object.
void SchoolTreeModel::_forgetSchoolReadings() {
    _countLookups.reset();
    _keptRows.clear();
    _keptCourses.clear();
    _lookupCache = Lookups{};
    _lectureFacts.clear();
    _errorMapsDue = true;
    _pendingCounts.clear();
    _pendingCounted = false;
    _placementsToCheck = false;
    _ownersOfSession.clear();
    _sessionsReadBy.clear();
    _ownersOfSessionSorted = false;
    _ownersCountedAlone.clear();
    _editedSessions.clear();
    _ownersToRecount.clear();
    _structureToCheck = false;
    _lookupsShape.clear();
}

// Compares the school's sessions, place by place, with the snapshot of the last call and brings
// the snapshot up to date. A session that goes from day -1, hour -1 to day 1, hour 2 is reported
// as moved and added to the list. A list of another length, or another session in a place, is
// reported as a change of sessions. No school reads as an empty list.
SchoolTreeModel::PlacementChange SchoolTreeModel::_readPlacements(std::vector<const void*>& moved) const {
    static const std::vector<std::shared_ptr<Session>> none;
    const auto& sessions = _inputs.school ? _inputs.school->sessionsInPlace() : none;
    PlacementChange change = sessions.size() == _placements.size() ? PlacementChange::none : PlacementChange::sessions;
    _placements.resize(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const auto& session = sessions[i];
        const Placement now{session.get(), session ? session->day : -1, session ? session->hour : -1};
        Placement& kept = _placements[i];
        if (kept == now) continue;
        // Another session in the same place means the list itself changed, and that verdict
        // stands: moves found after it are no longer collected, so the list of moved sessions is
        // incomplete and must not be used with it. The snapshot is still completed for the next
        // comparison.
        if (kept.session != now.session) {
            change = PlacementChange::sessions;
        } else if (change == PlacementChange::none || change == PlacementChange::moved) {
            change = PlacementChange::moved;
            moved.push_back(now.session);
        }
        kept = now;
    }
    return change;
}

void SchoolTreeModel::_sortOwnersOfSession() const {
    // The index is put in order at the first use after the pass, not by the pass itself.
    if (_ownersOfSessionSorted) return;
    // Duplicates are normal here: the full count takes a teacher's meetings twice and so writes
    // their lines twice. Later recounts insert their lines in order, so the flag can stay up until
    // the index is emptied.
    std::sort(_ownersOfSession.begin(), _ownersOfSession.end());
    _ownersOfSession.erase(std::unique(_ownersOfSession.begin(), _ownersOfSession.end()), _ownersOfSession.end());
    _ownersOfSessionSorted = true;
}

// Needs the index in order. The search aims at the pair of the session and a null owner, the start
// of that session's run. With lines (s1, g1), (s1, p1), (s2, g2), asking for s1 adds g1 and p1. It
// appends without clearing, so callers can gather several sessions and remove the repeats
// themselves.
void SchoolTreeModel::_ownersOf(const void* session, std::vector<const MVObject*>& owners) const {
    const auto first = std::lower_bound(_ownersOfSession.begin(), _ownersOfSession.end(),
                                        std::pair<const void*, const MVObject*>(session, nullptr));
    for (auto it = first; it != _ownersOfSession.end() && it->first == session; ++it) owners.push_back(it->second);
}

// Finds through the index who counted the moved sessions and counts those owners again. A move
// leaves an owner's list of sessions as it was, so the index itself is kept and no reindexing is
// asked for.
void SchoolTreeModel::_recountOwnersOf(const std::vector<const void*>& moved) const {
    // Owners counted alone are not in the index: they count again when asked.
    for (const auto* owner : _ownersCountedAlone) _pendingCounts.erase(owner);
    _ownersCountedAlone.clear();
    _sortOwnersOfSession();
    std::vector<const MVObject*> owners;
    for (const auto* session : moved) _ownersOf(session, owners);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    // Past a few dozen owners (a solver run) one pass over the school is quicker.
    if (owners.size() > 48) {
        _pendingCounted = false;
        return;
    }
    _recountOwners(owners, false);
}

// The owners must come sorted and without repeats: those whose sessions changed are noted in the
// same order, and that list is searched by halves further down. Reindexing is meant for edits that
// may have changed an owner's list of sessions; for plain moves it is left out.
void SchoolTreeModel::_recountOwners(const std::vector<const MVObject*>& owners, bool reindex) const {
    std::optional<SchoolLookupScope> scope;
    // The look-ups left by the last count are handed to the scope here and taken back from close()
    // after the loop, so they pass from one recount to the next.
    if (_inputs.school) scope.emplace(*_inputs.school, std::move(_countLookups));
    // An edit may have given an owner other sessions: the lines of the owners whose sessions
    // differ from what their count read last are made again, the others kept.
    std::vector<std::pair<const void*, const MVObject*>> lines;
    std::vector<const MVObject*> reindexed;
    std::vector<const void*> read;
    for (const auto* owner : owners) {
        auto* object = const_cast<MVObject*>(owner);
        read.clear();
        if (auto* group = dynamic_cast<StudentGroup*>(object)) {
            _pendingCounts[owner] = _pendingSessionsForGroup(*group, nullptr, reindex ? &read : nullptr);
        } else if (auto* professor = dynamic_cast<Professor*>(object)) {
            // What pendingSessionsForProfessor counts, from the one reading the index also takes.
            std::vector<std::shared_ptr<Session>> sessions;
            try {
                sessions = professor->getSessions();
            } catch (const std::exception&) {
                sessions.clear();
            }
            // Unplaced means that the day or the hour is negative. The same rule stands in
            // pendingSessionsForProfessor and in _countPending, and the three must agree or a
            // badge would change with the route its count took.
            int count = 0;
            for (const auto& session : sessions) {
                if (!session) continue;
                if (session->day < 0 || session->hour < 0) ++count;
                if (reindex) read.push_back(session.get());
            }
            _pendingCounts[owner] = count;
        }
        if (!reindex) continue;
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        // An owner not read before gets an empty list here, so its first sessions count as a
        // difference and are indexed. An owner whose sorted list is unchanged keeps its lines.
        auto& before = _sessionsReadBy[owner];
        if (before == read) continue;
        reindexed.push_back(owner);
        for (const auto* session : read) lines.emplace_back(session, owner);
        before = read;
    }
    if (scope) _countLookups = scope->close();
    if (reindexed.empty()) return;
    _sortOwnersOfSession();
    // Takes out the lines of the owners read anew and leaves the rest in order. The search by
    // halves works because the owners arrived sorted.
    std::erase_if(_ownersOfSession, [&](const auto& line) {
        return std::binary_search(reindexed.begin(), reindexed.end(), line.second);
    });
    // The owners read anew have no sessions left, so removing their old lines was the whole task.
    if (lines.empty()) return;
    std::sort(lines.begin(), lines.end());
    // Both parts are in order by now, so a merge is enough. If g1 read s1 and now reads s2, the
    // index (s1, g1), (s3, g2) shrinks to (s3, g2), takes (s2, g1) at its end and, with s2 before
    // s3, merges to (s2, g1), (s3, g2). The index stays in order, and its flag stays true.
    const auto middle = static_cast<std::ptrdiff_t>(_ownersOfSession.size());
    _ownersOfSession.insert(_ownersOfSession.end(), lines.begin(), lines.end());
    std::inplace_merge(_ownersOfSession.begin(), _ownersOfSession.begin() + middle, _ownersOfSession.end());
    _ownersOfSession.erase(std::unique(_ownersOfSession.begin(), _ownersOfSession.end()), _ownersOfSession.end());
}

// Listens to the school of the current inputs and to that one alone. The old connections go before
// the new ones come, and the readings of the former school are dropped, since their addresses and
// ids say nothing about the new one. The same school again changes nothing.
void SchoolTreeModel::_followSchool() {
    if (_inputs.school.get() == _followedSchool) return;
    _schoolConnection.disconnect();
    _editsConnection.disconnect();
    _followedSchool = _inputs.school.get();
    _forgetSchoolReadings();
    if (_inputs.school) {
        _schoolConnection = _inputs.school->addListener([this] { _onSchoolChanged(); });
        _editsConnection = _inputs.school->objectEdits().addListener([this] { _onObjectEdited(); });
    }
}

// The choice is put off and looks at the inputs when it runs, not when it was planned. A selection
// that arrives in the meantime therefore wins, and the school root is chosen only if there is
// still none.
void SchoolTreeModel::_scheduleFirstSelection() {
    const std::weak_ptr<bool> alive = _alive;
    auto select = [this, alive] {
        // The lock fails when the flag is gone, and the value is false once the destructor has
        // started; either way the model must not be touched.
        const auto a = alive.lock();
        if (!a || !*a) return;
        if (!_inputs.selectedEntityType && _inputs.selectedEntityIds.empty()) {
            LogSink::write("SchoolTreeView: Auto-selecting school root");
            if (_inputs.onSelectionChanged)
                _inputs.onSelectionChanged(std::string("school"), std::nullopt, 1, std::nullopt);
        } else {
            LogSink::write("SchoolTreeView: Skipping auto-selection, already have selection: " +
                           _inputs.selectedEntityType.value_or("null"));
        }
    };
    if (_firstSelectionScheduler) {
        _firstSelectionScheduler(std::move(select));
    } else {
        _executor.post(std::move(select));
    }
}

// Stores the maker without calling it. The next redraw calls it once, so of several requests
// before that redraw only the last one's inputs are made.
void SchoolTreeModel::requestInputs(std::function<SchoolTreeInputs()> make) {
    _inputsSource = std::move(make);
    _requestRedraw();
}

// Takes new inputs in a fixed order: compare with the old ones, replace them, sort out the
// problems, follow the school, then open and publish the selection. The comparisons have to come
// first, because the move below overwrites what they read. A maker still waiting is dropped, as
// these inputs are newer.
void SchoolTreeModel::setInputs(SchoolTreeInputs inputs) {
    _inputsSource = nullptr;
    const bool first = !_started;
    _started = true;
    // Two entities match when they are the same object, both null, or equal by their own test. The
    // sizes are compared before std::equal, which is given no end for the second list and would
    // otherwise read past it.
    const bool sameSelection =
        !first && inputs.selectedEntityType == _inputs.selectedEntityType &&
        inputs.selectedEntityIds == _inputs.selectedEntityIds &&
        inputs.selectedEntities.size() == _inputs.selectedEntities.size() &&
        std::equal(inputs.selectedEntities.begin(), inputs.selectedEntities.end(), _inputs.selectedEntities.begin(),
                   [](const auto& a, const auto& b) { return a == b || (a && b && a->equals(b.get())); });
    // A view that starts with a selection treats it as new: it starts with none of its own.
    const bool startsEmpty =
        first && !inputs.selectedEntityType && inputs.selectedEntityIds.empty() && inputs.selectedEntities.empty();
    const bool sameSchool = !first && inputs.school == _inputs.school;
    // The old problems are moved out before the inputs are replaced, so that _takeProblems can see
    // what has changed.
    std::vector<TimetableProblem> previous = std::move(_inputs.problems);
    _inputs = std::move(inputs);
    _selectionGathers = isMultiSelectable(_inputs.selectedEntityType);
    // Kept records and keys name nodes of the former school. With both lists emptied, the problems
    // of the new school come in as wholly new and the maps are filed afresh.
    if (!sameSchool) {
        previous.clear();
        _problems.clear();
        _problemKeys.clear();
        _problemSplice.reset();
        _errorMapsDue = true;
    }
    _takeProblems(previous);
    // Counts made before are checked against where the sessions stand now.
    if (_pendingCounted) _placementsToCheck = true;
    _followSchool();
    _requestRedraw();
    if (first) _scheduleFirstSelection();
    if (sameSelection || startsEmpty) return;

    // The window's selection replaces the one gathered by taps, and a later tap with ctrl held
    // builds on it. Without a type the entities are dropped as well.
    _multiSelectionType = _inputs.selectedEntityType;
    _multiSelection = _inputs.selectedEntityType ? _inputs.selectedEntities : TreeEntities{};
    _expandPathToSelection();
    // A tap publishes its own selection: the window's answer to it is not published again (the
    // tabs would be built twice) and needs no scrolling. A selection made elsewhere (a problem,
    // the tour) is published here, once, and scrolled to.
    if (_selectionFromTree) {
        _selectionFromTree = false;
        return;
    }
    const std::weak_ptr<bool> alive = _alive;
    auto publish = [this, alive] {
        const auto a = alive.lock();
        if (!a || !*a) return;
        if (_inputs.selectedEntityType) _publishSelectionMessage(*_inputs.selectedEntityType);
        if (_scrollRequest) _scrollRequest();
    };
    // A view that starts with a selection of its window's brings its tabs after its first frame,
    // as the school's first selection does.
    if (first && _firstSelectionScheduler) {
        _firstSelectionScheduler(std::move(publish));
    } else {
        _executor.post(std::move(publish));
    }
}

// Compares the old and new problem lists and replaces just the stretch that differs. From A, B, C
// to A, D, C the common start is 1 and the common end is 1, so B leaves and D comes at place 1. If
// the badge maps are current, this is noted as a splice for the next redraw; otherwise they are
// marked for a full filing.
void SchoolTreeModel::_takeProblems(std::vector<TimetableProblem>& previous) {
    const auto& now = _inputs.problems;
    // The run that differs: what comes before and after it is the same record as before.
    std::size_t head = 0;
    const std::size_t shorter = std::min(previous.size(), now.size());
    while (head < shorter && sameProblem(previous[head], now[head])) ++head;
    // The end may not reach into the start already matched. From A, A to A the start is 1 and the
    // shorter list has 1, so the end stays 0: one record leaves and none comes. Without the bound
    // the single A would be matched twice and the count of removed records would wrap below zero.
    std::size_t tail = 0;
    while (tail < shorter - head && sameProblem(previous[previous.size() - 1 - tail], now[now.size() - 1 - tail])) {
        ++tail;
    }
    // The lists are equal and the kept records pair with them, so records, keys and badge lists
    // stand as they are.
    if (head == previous.size() && previous.size() == now.size() && _problems.size() == now.size()) return;
    const std::size_t removedCount = previous.size() - head - tail;
    const std::size_t addedCount = now.size() - head - tail;
    // Badge maps already due, a second change before they were read, or kept problems that no
    // longer match the last inputs: everything is filed again.
    const bool splice = !_errorMapsDue && !_problemSplice && _problems.size() == previous.size() &&
                        _problemKeys.size() == previous.size();
    // The leaving records and their keys are moved into the note, since the keys say which badges
    // must be refiled. The emptied places are erased further down: a splice requires as many kept
    // records as previous problems, so the early return in between is not taken.
    if (splice) {
        ProblemSplice change;
        change.first = head;
        change.count = addedCount;
        change.removed.reserve(removedCount);
        for (std::size_t i = head; i < head + removedCount; ++i) {
            change.removed.emplace_back(std::move(_problems[i]), std::move(_problemKeys[i]));
        }
        _problemSplice = std::move(change);
    } else {
        _problemSplice.reset();
        _errorMapsDue = true;
    }
    // The records kept before and after the run stay shared with the badges that count them.
    const auto at = static_cast<std::ptrdiff_t>(head);
    const auto removedEnd = at + static_cast<std::ptrdiff_t>(removedCount);
    // Kept records that do not pair one to one with the previous list cannot be patched by place,
    // so the whole list is made again with empty keys.
    if (_problems.size() != previous.size()) {
        _problems.clear();
        for (const auto& problem : now) _problems.push_back(std::make_shared<const TimetableProblem>(problem));
        _problemKeys.assign(now.size(), {});
        return;
    }
    std::vector<std::shared_ptr<const TimetableProblem>> added;
    added.reserve(addedCount);
    for (std::size_t i = head; i < head + addedCount; ++i)
        added.push_back(std::make_shared<const TimetableProblem>(now[i]));
    // Positions are counted from begin() again for each call, because erasing and inserting make
    // earlier iterators invalid. Records and keys are changed in the same way, as place i of one
    // belongs to place i of the other. The new keys stay empty until the problems are filed.
    _problems.erase(_problems.begin() + at, _problems.begin() + removedEnd);
    _problems.insert(_problems.begin() + at, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    _problemKeys.erase(_problemKeys.begin() + at, _problemKeys.begin() + removedEnd);
    _problemKeys.insert(_problemKeys.begin() + at, addedCount, std::vector<std::string>{});
}

// ---- Rules ----

std::string SchoolTreeModel::singularType(const std::string& sectionKind) {
    // Turns a section's word into the type of its rows. A word not listed comes back unchanged, so
    // a singular passes through as it is.
    if (sectionKind == "professors") return "professor";
    if (sectionKind == "rooms") return "room";
    if (sectionKind == "meetings") return "meeting";
    if (sectionKind == "standbys") return "standby";
    if (sectionKind == "roomCategories") return "roomCategory";
    return sectionKind;
}

std::optional<TreeNodeType> SchoolTreeModel::stringToTreeNodeType(const std::optional<std::string>& type) {
    // Both room words and both category words end at the room types, as the table shows. An
    // unknown word is logged and gives nothing, and _publishSelectionMessage then sends no
    // message; a new selectable type therefore needs a line here.
    if (!type) return std::nullopt;
    using T = TreeNodeType;
    static const std::unordered_map<std::string, TreeNodeType> table = {
        {"school", T::school},
        {"course", T::course},
        {"professor", T::professor},
        {"group", T::group},
        {"course_lecture", T::courseLecture},
        {"group_lecture", T::groupLecture},
        {"course_multi_lecture", T::courseMultiLecture},
        {"group_multi_lecture", T::groupMultiLecture},
        {"course_sub_lecture", T::courseSubLecture},
        {"group_sub_lecture", T::groupSubLecture},
        {"courses", T::courses},
        {"groups", T::groups},
        {"lectures", T::lectures},
        {"professors", T::professors},
        {"rooms", T::rooms},
        {"meetings", T::meetings},
        {"standbys", T::standbys},
        {"meeting", T::meeting},
        {"room", T::room},
        {"standby", T::standby},
        {"roomCategory", T::room},
        {"roomCategories", T::rooms},
        {"many_lectures", T::manyLectures},
    };
    const auto found = table.find(*type);
    if (found == table.end()) {
        LogSink::write("Unknown entity type: " + *type);
        return std::nullopt;
    }
    return found->second;
}

std::string SchoolTreeModel::effectiveMultiType(const std::string& type) {
    return DocumentWindow::canMultiSelect(type) ? "many_lectures" : type;
}

// A type not listed counts as hidden by the collapse: "group" gives true, "rooms" gives false.
bool SchoolTreeModel::shouldClearSelectionOnCollapse(const std::string& type) {
    static const std::set<std::string> kept = {"school",   "courses",  "professors",    "rooms",
                                               "meetings", "standbys", "roomCategories"};
    return kept.count(type) == 0;
}

// The entity's own id is asked first; for a group lecture, the id of its course lecture after
// that. Break and lunch get the localised words whatever name they carry. If reading the course
// lecture throws, the entity's name is used, and the fallback if that is empty.
std::string SchoolTreeModel::localizedTreeName(const S& texts, const MVObject& entity, const std::string& fallback) {
    std::optional<std::int64_t> special;
    try {
        if (entity.id == School::breakLectureId || entity.id == School::lunchLectureId) {
            special = entity.id;
        } else if (const auto* groupLecture = dynamic_cast<const GroupLecture*>(&entity)) {
            if (const auto lecture = groupLecture->courseLecture()) {
                if (lecture->id == School::breakLectureId || lecture->id == School::lunchLectureId)
                    special = lecture->id;
            }
        }
    } catch (const std::exception&) {
        special.reset();
    }
    if (special == School::breakLectureId) return texts.sessionBreak();
    if (special == School::lunchLectureId) return texts.sessionLunch();
    return nameOr(entity, fallback);
}

int SchoolTreeModel::pendingSessionsForGroup(StudentGroup& group) {
    return _pendingSessionsForGroup(group, nullptr, nullptr);
}

// Counts the group's unplaced sessions, leaving out breaks and lunches. The breaks map, when
// given, remembers that test per lecture, so a pass over many groups asks it once for a shared
// lecture. The read list, when given, receives the sessions looked at. If the sessions cannot be
// read the count is 0 and nothing is added.
int SchoolTreeModel::_pendingSessionsForGroup(StudentGroup& group, std::unordered_map<const MVObject*, bool>* breaks,
                                              std::vector<const void*>* read) {
    std::vector<std::shared_ptr<Session>> sessions;
    try {
        sessions = group.getSessions();
    } catch (const std::exception&) {
        return 0;
    }
    // Placed sessions and breaks go in as well. A session placed today may be taken off later, and
    // the index must then lead from it back to this group.
    if (read) {
        for (const auto& session : sessions) {
            if (session) read->push_back(session.get());
        }
    }
    // Whether the lecture is the Lunch or Break pseudo-lecture's.
    const auto isBreak = [](const MVObject& lecture) {
        if (const auto* groupLecture = dynamic_cast<const GroupLecture*>(&lecture)) {
            if (const auto courseLecture = groupLecture->courseLecture()) {
                return courseLecture->id == School::lunchLectureId || courseLecture->id == School::breakLectureId;
            }
        }
        return false;
    };
    // One negative value is enough: day 2 with hour -1 is still pending. A session without a
    // lecture is not counted, and one that throws is skipped while the others still count.
    int count = 0;
    for (const auto& session : sessions) {
        try {
            if (!session || (session->day >= 0 && session->hour >= 0)) continue;
            const auto lecture = session->getLecture();
            if (!lecture) continue;
            bool excluded = false;
            if (!breaks) {
                excluded = isBreak(*lecture);
            } else if (const auto known = breaks->find(lecture.get()); known != breaks->end()) {
                excluded = known->second;
            } else {
                excluded = isBreak(*lecture);
                breaks->emplace(lecture.get(), excluded);
            }
            if (excluded) continue;
            ++count;
        } catch (const std::exception&) {
            continue;
        }
    }
    return count;
}

// Unlike a group's count this one leaves no breaks out: an unplaced session counts whatever its
// lecture is. Sessions that cannot be read give 0.
int SchoolTreeModel::pendingSessionsForProfessor(Professor& professor) {
    std::vector<std::shared_ptr<Session>> sessions;
    try {
        sessions = professor.getSessions();
    } catch (const std::exception&) {
        return 0;
    }
    int count = 0;
    for (const auto& session : sessions) {
        if (session && (session->day < 0 || session->hour < 0)) ++count;
    }
    return count;
}

// Read once per lecture and kept until an edit that reaches it drops the entry. A course lecture
// that could not be read is kept as none, so it is not tried again at the next row. The reference
// holds while the entry stays, since the map does not move its elements.
const SchoolTreeModel::LectureFacts& SchoolTreeModel::_facts(const GroupLecture& lecture) {
    if (const auto found = _lectureFacts.find(&lecture); found != _lectureFacts.end()) return found->second;
    LectureFacts facts;
    try {
        facts.courseLecture = lecture.courseLecture();
    } catch (const std::exception&) {
        facts.courseLecture.reset();
    }
    facts.showsAllPanels = showsAllPanels(lecture);
    return _lectureFacts.emplace(&lecture, std::move(facts)).first->second;
}

// localizedTreeName, reading a group lecture's course lecture once per redraw.
std::string SchoolTreeModel::_treeName(const S& texts, const GroupLecture& entity, const std::string& fallback) {
    std::int64_t special = 0;
    if (entity.id == School::breakLectureId || entity.id == School::lunchLectureId) {
        special = entity.id;
    } else {
        // Asked for only when the lecture's own id has not settled the matter.
        const auto& lecture = _facts(entity).courseLecture;
        if (lecture && (lecture->id == School::breakLectureId || lecture->id == School::lunchLectureId)) {
            special = lecture->id;
        }
    }
    if (special == School::breakLectureId) return texts.sessionBreak();
    if (special == School::lunchLectureId) return texts.sessionLunch();
    return nameOr(entity, fallback);
}

// localizedTreeName of an object the caller knows is no group lecture (a course, a group, a
// course lecture).
std::string SchoolTreeModel::_treeName(const S& texts, const MVObject& entity, const std::string& fallback) {
    // Which overload runs is settled by the static type at the call. A group lecture handed over
    // as a plain MVObject would end up here and lose the test of its course lecture, so a break
    // held that way would show its plain name.
    if (entity.id == School::breakLectureId) return texts.sessionBreak();
    if (entity.id == School::lunchLectureId) return texts.sessionLunch();
    return nameOr(entity, fallback);
}

// One pass over the school makes the count of each listed group and teacher, the index from
// session to owners and the record of what each count read. The flag goes up even without a
// school, so an empty state is not counted again at each row.
void SchoolTreeModel::_countPending() const {
    _pendingCounted = true;
    _pendingCounts.clear();
    _ownersOfSession.clear();
    _sessionsReadBy.clear();
    _ownersOfSessionSorted = false;
    _ownersCountedAlone.clear();
    _placementsToCheck = false;
    std::vector<const void*> moved;
    // Called for its side effect: the snapshot now matches what is about to be counted, and later
    // checks compare against it. The result does not matter here.
    _readPlacements(moved);
    if (!_inputs.school) return;
    School& school = *_inputs.school;
    // The sessions of each lecture and meeting, and the ids of those unplaced, read once.
    struct OwnerSessions {
        std::vector<std::int64_t> unplacedIds;
        std::vector<const void*> sessions;
    };
    std::unordered_map<const SessionOwner*, OwnerSessions> sessionsOf;
    // Reads an owner's sessions the first time it is asked and answers from the map afterwards. A
    // failed read is kept as an empty one. The reference stays good while other owners are added,
    // because the map does not move its elements.
    const auto unplaced = [&](SessionOwner& owner) -> const OwnerSessions& {
        const auto found = sessionsOf.find(&owner);
        if (found != sessionsOf.end()) return found->second;
        OwnerSessions read;
        try {
            for (const auto& session : owner.getSessions()) {
                if (!session) continue;
                read.sessions.push_back(session.get());
                if (session->day < 0 || session->hour < 0) read.unplacedIds.push_back(session->id);
            }
        } catch (const std::exception&) {
            read = OwnerSessions{};
        }
        return sessionsOf.emplace(&owner, std::move(read)).first->second;
    };
    // Which groups and teachers count each session, for a session moved later.
    _ownersOfSession.reserve(2 * _placements.size());
    const auto index = [&](const void* session, const MVObject* owner) {
        _ownersOfSession.emplace_back(session, owner);
    };
    // The school's lectures and meetings first, without the look-up scope keeping what they read.
    try {
        for (const auto& lecture : school.getGroupLectures()) {
            if (lecture) unplaced(*lecture);
        }
        for (const auto& meeting : school.meetings()) {
            if (meeting) unplaced(*meeting);
        }
    } catch (const std::exception&) {
        // What was not read here is read when a teacher asks.
    }
    SchoolLookupScope scope(school);
    std::unordered_map<const MVObject*, bool> breaks;
    std::vector<const void*> read;
    // What each owner's count read, in order and once each, for a later recount to compare with.
    const auto keepRead = [&](const MVObject* owner, std::vector<const void*> sessions) {
        std::sort(sessions.begin(), sessions.end());
        sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
        _sessionsReadBy[owner] = std::move(sessions);
    };
    for (const auto& group : school.studentGroups()) {
        if (!group) continue;
        // The same list is reused for each owner and has to be emptied first, or one group's
        // sessions would be indexed under the next.
        read.clear();
        _pendingCounts.emplace(group.get(), _pendingSessionsForGroup(*group, &breaks, &read));
        for (const auto* session : read) index(session, group.get());
        keepRead(group.get(), read);
    }
    // Professor::getSessions takes, once per session id, the sessions of the teacher's own lecture
    // list and meetings, then of the group lectures naming the teacher and the meetings again.
    std::vector<std::int64_t> ids;
    for (const auto& professor : school.professors()) {
        // A teacher without a school gets no entry; if a row asks for one, pendingFor counts that
        // teacher alone.
        if (!professor || !professor->getSchool()) continue;
        ids.clear();
        read.clear();
        // Adds one source's unplaced ids to the count and indexes all its sessions under the
        // teacher. The same meeting may come through twice; the ids are made distinct below, and
        // the index loses its repeats when it is put in order.
        const auto take = [&](const auto& owners) {
            for (const auto& owner : owners) {
                if (!owner) continue;
                const auto& own = unplaced(*owner);
                ids.insert(ids.end(), own.unplacedIds.begin(), own.unplacedIds.end());
                for (const auto* session : own.sessions) index(session, professor.get());
                read.insert(read.end(), own.sessions.begin(), own.sessions.end());
            }
        };
        // The two sources are guarded apart, so a failure in one keeps what it gave so far and
        // still lets the other be read.
        try {
            take(professor->lectures());
            take(professor->meetings());
        } catch (const std::exception&) {
        }
        try {
            take(professor->groupLectures());
            take(professor->meetings());
        } catch (const std::exception&) {
        }
        // Counts by id, once each: 5 and 7 from the lecture list with 7 and 9 from the group
        // lectures sort to 5, 7, 7, 9 and give 3. unique works only on neighbours, hence the sort
        // before it.
        std::sort(ids.begin(), ids.end());
        const auto distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
        _pendingCounts.emplace(professor.get(), static_cast<int>(distinct));
        keepRead(professor.get(), read);
    }
    // Kept for the recounts that follow a few edits, which hand them to their own scope.
    _countLookups = scope.close();
}

// Gives a row's pending count and first settles the changes noted since the last call. A changed
// session list drops all counts; otherwise the owners of moved sessions are counted again, then
// the edited owners with their index lines. A row without an owner shows 0.
int SchoolTreeModel::pendingFor(const SchoolTreeRow& row) const {
    if (!row.pendingOwner) return 0;
    if (_placementsToCheck && _pendingCounted) {
        _placementsToCheck = false;
        // Edited sessions are put in beforehand, since an edit can change a count without moving
        // the session, and the comparison of places would not show it. Both queues are emptied
        // before the work, so an edit is handled once.
        std::vector<const void*> changed(_editedSessions.begin(), _editedSessions.end());
        _editedSessions.clear();
        std::vector<const MVObject*> edited;
        edited.swap(_ownersToRecount);
        if (_readPlacements(changed) == PlacementChange::sessions) {
            _pendingCounted = false;
        } else {
            if (!changed.empty()) _recountOwnersOf(changed);
            // Recounting the moved sessions may have given up in favour of a full pass; recounting
            // single owners would then be wasted, so the flag is tested again.
            if (_pendingCounted && !edited.empty()) {
                std::sort(edited.begin(), edited.end());
                edited.erase(std::unique(edited.begin(), edited.end()), edited.end());
                _recountOwners(edited, true);
            }
        }
    }
    if (!_pendingCounted) _countPending();
    const MVObject* owner = row.pendingOwner.get();
    if (const auto found = _pendingCounts.find(owner); found != _pendingCounts.end()) return found->second;
    // An owner the school does not list is counted alone.
    int count = 0;
    if (auto* group = dynamic_cast<StudentGroup*>(row.pendingOwner.get())) {
        count = pendingSessionsForGroup(*group);
    } else if (auto* professor = dynamic_cast<Professor*>(row.pendingOwner.get())) {
        std::optional<SchoolLookupScope> scope;
        if (_inputs.school) scope.emplace(*_inputs.school);
        count = pendingSessionsForProfessor(*professor);
    }
    // Kept like the others but noted apart, because its sessions are not in the index:
    // _recountOwnersOf drops it at the next moved session, as it cannot tell whether that one
    // belongs to it.
    _pendingCounts.emplace(owner, count);
    _ownersCountedAlone.push_back(owner);
    return count;
}

// ---- Look-ups ----

SchoolTreeModel::SchoolShape SchoolTreeModel::_shape() const {
    // Lists what the look-ups are made of, address and id, in a fixed walk through courses, their
    // lectures, groups, group lectures and sub-lectures. If two such lists are equal, the look-ups
    // would come out the same and can be kept. A mere change of order counts as a difference.
    SchoolShape shape;
    if (!_inputs.school) return shape;
    try {
        for (const auto& course : _inputs.school->courses()) {
            shape.emplace_back(course.get(), course->id);
            for (const auto& lecture : course->courseLectures()) shape.emplace_back(lecture.get(), lecture->id);
            for (const auto& group : course->studentGroups()) {
                shape.emplace_back(group.get(), group->id);
                // The group's own link to its course is listed as well, since _courseIdOfGroup
                // prefers it to the map. The 0 just fills the pair.
                shape.emplace_back(group->getCourse().get(), 0);
                for (const auto& lecture : group->getLectures()) {
                    shape.emplace_back(lecture.get(), lecture->id);
                    for (const auto& sub : subLecturesOf(*lecture)) shape.emplace_back(sub.get(), sub->id);
                }
            }
        }
    } catch (const std::exception&) {
        // An unreadable school matches no shape kept.
        shape.emplace_back(nullptr, -1);
    }
    return shape;
}

void SchoolTreeModel::_checkStructure() {
    // Runs at most once after an edit that may have changed the structure. Both redraw and
    // _lookups call this, so a selection handled between two redraws does not read ids from an
    // outdated map either.
    if (!_structureToCheck) return;
    _structureToCheck = false;
    // Without look-ups no shape was kept: the lecture facts (kept by object) are read again, and
    // the badge maps, made without look-ups, read no shape.
    if (!_lookupCache.built) {
        _lectureFacts.clear();
        return;
    }
    // The edit left the structure alone, a rename for example: look-ups, rows and badge maps all
    // still hold.
    if (_shape() == _lookupsShape) return;
    _keptRows.clear();
    _keptCourses.clear();
    _lookupCache = Lookups{};
    _lookupsShape.clear();
    _lectureFacts.clear();
    _errorMapsDue = true;
}

void SchoolTreeModel::_forgetFactsReachedBy(MVObject& edited) {
    // A lecture's facts read its course lecture (found through its group and course) and its own
    // optional choice; a change of the school's shape forgets them all (_checkStructure).
    if (auto* lecture = dynamic_cast<GroupLecture*>(&edited)) {
        _lectureFacts.erase(lecture);
    } else if (auto* group = dynamic_cast<StudentGroup*>(&edited)) {
        try {
            for (const auto& own : group->getLectures()) _lectureFacts.erase(own.get());
        } catch (const std::exception&) {
            _lectureFacts.clear();
        }
    } else if (auto* courseLecture = dynamic_cast<CourseLecture*>(&edited)) {
        // Those that found it, and those that found none (it may answer to their id now).
        std::erase_if(_lectureFacts, [&](const auto& entry) {
            return !entry.second.courseLecture || entry.second.courseLecture.get() == courseLecture;
        });
    } else {
        _lectureFacts.clear();
    }
}

// Built at the first question and kept until the structure changes. It is marked as built before
// the reading, so a school that throws midway is not read again at each question and the entries
// found so far still serve. Without a school the empty maps are returned unmarked.
SchoolTreeModel::Lookups& SchoolTreeModel::_lookups() {
    _checkStructure();
    Lookups& l = _lookupCache;
    if (l.built || !_inputs.school) return l;
    l.built = true;
    // Taken directly before the maps are filled, so that it describes the very objects they hold;
    // _checkStructure compares against it.
    _lookupsShape = _shape();
    try {
        // emplace leaves an entry that is already there: if two courses list a group of id 7, the
        // course read first answers for it.
        for (const auto& course : _inputs.school->courses()) {
            const std::string courseId = idText(*course);
            for (const auto& lecture : course->courseLectures())
                l.courseIdByLectureId.emplace(idText(*lecture), courseId);
            for (const auto& group : course->studentGroups()) {
                l.courseIdByGroupId.emplace(idText(*group), courseId);
                for (const auto& lecture : group->getLectures()) {
                    l.groupByGroupLectureId.emplace(idText(*lecture), group);
                    for (const auto& sub : subLecturesOf(*lecture)) {
                        l.groupLectureBySubLectureId.emplace(idText(*sub), lecture);
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("SchoolTreeView: look-up failed: ") + error.what());
    }
    return l;
}

std::optional<std::string> SchoolTreeModel::_findCourseIdByGroupId(const std::string& id) {
    const auto& map = _lookups().courseIdByGroupId;
    const auto found = map.find(id);
    return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> SchoolTreeModel::_findCourseIdByLectureId(const std::string& id) {
    const auto& map = _lookups().courseIdByLectureId;
    const auto found = map.find(id);
    return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::shared_ptr<StudentGroup> SchoolTreeModel::_findGroupByGroupLectureId(const std::string& id) {
    const auto& map = _lookups().groupByGroupLectureId;
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

std::shared_ptr<GroupLecture> SchoolTreeModel::_findGroupLectureBySubLectureId(const std::string& id) {
    const auto& map = _lookups().groupLectureBySubLectureId;
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

std::optional<std::string> SchoolTreeModel::_courseIdOfGroup(const StudentGroup& group) {
    // The group's own link comes first; the map is the way out for a group that names no course.
    if (const auto course = group.getCourse()) return idText(*course);
    return _findCourseIdByGroupId(idText(group));
}

// ---- Selection ----

bool SchoolTreeModel::_isSelectedType(std::string_view type) const {
    // Group lectures and group multi-lectures gathered together are one selection, whichever type
    // the window took from the last one added. The row's own type is asked last: most rows differ
    // from a selection that gathers nothing.
    if (_inputs.selectedEntityType && *_inputs.selectedEntityType == type) return true;
    return _selectionGathers && DocumentWindow::canMultiSelect(std::string(type));
}

// For the header and the section rows, which have no id: one is selected when the type matches and
// the window names no single object.
bool SchoolTreeModel::_isSelected(std::string_view type) const {
    return _isSelectedType(type) && _inputs.selectedEntityIds.empty();
}

// When both the row and the window have objects, identity decides, so another object that shares
// the id is not lit. The ids are compared when the row passes no object or the window sent none.
bool SchoolTreeModel::_isSelected(std::string_view type, const std::string& id, const MVObject* entity) const {
    if (!_isSelectedType(type)) return false;
    if (entity && !_inputs.selectedEntities.empty()) {
        return std::any_of(_inputs.selectedEntities.begin(), _inputs.selectedEntities.end(),
                           [&](const auto& selected) { return selected.get() == entity; });
    }
    return std::find(_inputs.selectedEntityIds.begin(), _inputs.selectedEntityIds.end(), id) !=
           _inputs.selectedEntityIds.end();
}

// At most one place in a frame gets the anchor: the first selected one asked. Redraw lowers the
// flag, asks the header and then the rows from top to bottom.
bool SchoolTreeModel::_takeAnchor(bool selected) {
    if (!selected || _anchorTaken) return false;
    _anchorTaken = true;
    return true;
}

// Updates the gathered selection, tells the window, then publishes. A given multi overrides the
// ctrl key. The flag raised first lets setInputs, when called from within the window's answer,
// know the selection as the tree's own and not publish it a second time.
void SchoolTreeModel::_handleSelection(const std::optional<std::string>& type, const std::optional<std::string>& id,
                                       std::optional<bool> multi, std::shared_ptr<MVObject> entity, bool ctrlHeld) {
    _selectionFromTree = true;
    const bool add = isMultiSelectable(type) && multi.value_or(ctrlHeld);
    LogSink::write("SchoolTreeView: Handling selection - Type: " + type.value_or("null") +
                   ", ID: " + id.value_or("null") + ", ctrl: " + (add ? "true" : "false"));
    // Rows of teachers, rooms and meetings, and chosen problems, bring no object along, so it is
    // looked up by type and id. If none is found, the gathered selection becomes empty below.
    if (!entity && type && id && _inputs.school) entity = resolveSelectionEntity(*_inputs.school, *type, id);
    // A plain tap replaces what was held. With ctrl held, A followed by B gives A, B, and A once
    // more leaves B. Taking away the last one also clears the type, so the next choice starts
    // anew.
    if (!add || !entity) {
        _multiSelectionType = type;
        _multiSelection = entity ? TreeEntities{entity} : TreeEntities{};
    } else if (const auto held = std::find(_multiSelection.begin(), _multiSelection.end(), entity);
               held != _multiSelection.end()) {
        _multiSelection.erase(held);
        if (_multiSelection.empty()) _multiSelectionType.reset();
    } else if (isMultiSelectable(_multiSelectionType) && isMultiSelectable(type)) {
        TreeEntities grown = _multiSelection;
        grown.push_back(entity);
        _multiSelection = std::move(grown);
    } else {
        // What is held cannot be gathered with the new object, so the selection starts again from
        // that one.
        _multiSelectionType = type;
        _multiSelection = {entity};
    }
    if (_inputs.onSelectionChanged) _inputs.onSelectionChanged(type, id, add ? 2 : 1, _multiSelection);
    // The window may have kept its selection and sent no new inputs.
    _selectionFromTree = false;
    if (type) _publishSelectionMessage(*type);
}

void SchoolTreeModel::_publishSelectionMessage(std::string type) {
    // Two or more objects are sent under the common type for many, one as a single selection, none
    // as a collection. Without a known node type or a bus nothing is sent.
    if (_multiSelection.size() >= 2) type = effectiveMultiType(type);
    const auto nodeType = stringToTreeNodeType(type);
    if (!nodeType || !_inputs.messageBus) return;
    TreeSelectionMessage message =
        _multiSelection.empty() ? TreeSelectionMessage::collection(*nodeType)
        : _multiSelection.size() == 1
            ? TreeSelectionMessage::single(_multiSelection.front(), *nodeType)
            : TreeSelectionMessage::multi(std::make_shared<SelectedEntities>(_multiSelection), *nodeType);
    _inputs.messageBus->send(treeSelectionTopic, message.toMap());
}

void SchoolTreeModel::tapHeader(bool ctrlHeld) {
    _handleSelection(std::string("school"), std::nullopt, std::nullopt, nullptr, ctrlHeld);
}

// Topic rows just open and close; a row without a selection type ignores the tap. For the others
// the tap selects, and opening them is left to toggleRow.
void SchoolTreeModel::tapRow(const SchoolTreeRow& row, bool ctrlHeld) {
    if (row.tapToggles) {
        if (row.expansionKey) _toggle(*row.expansionKey);
        return;
    }
    if (!row.selectionType) return;
    // Copies: the selection reaches the window, whose answer may bring a new frame.
    const std::optional<std::string> type = row.selectionType;
    const std::optional<std::string> id = row.selectionId;
    _handleSelection(type, id, std::nullopt, row.entity, ctrlHeld);
}

void SchoolTreeModel::chooseProblem(const TimetableProblem& chosen) {
    // A copy: closing drops the popover's list, which may hold the chosen problem.
    const TimetableProblem problem = chosen;
    popoverClosed();
    std::optional<std::string> type;
    // A problem without a type leaves the type empty. The selection then goes to the window
    // without one, and no message is published.
    if (problem.entityType()) type = treeEntityType(*problem.entityType());
    const std::optional<std::string> id = problem.entityId();
    _handleSelection(type, id, false, nullptr, false);
}

// ---- Opening and closing ----

void SchoolTreeModel::_toggle(const std::string& key) {
    // erase returns how many keys it removed: 0 means the node was closed, so it is opened.
    if (!_expandedNodes.erase(key)) _expandedNodes.insert(key);
    _requestRedraw();
}

void SchoolTreeModel::toggleRow(const SchoolTreeRow& row) {
    if (row.expansionKey) _toggle(*row.expansionKey);
}

void SchoolTreeModel::toggleOptionalLectures() {
    // The kept lecture rows include the optional ones and _buildGroup filters them at drawing, so
    // no cache has to be dropped.
    _showOptionalLectures = !_showOptionalLectures;
    _requestRedraw();
}

void SchoolTreeModel::_expandCourse(const std::string& courseId) {
    _expandedNodes.insert("courses");
    _expandedNodes.insert("course_" + courseId);
}

// Ids and objects are paired by place. Where fewer objects than ids came, the rest are found by id
// alone.
void SchoolTreeModel::_expandPathToSelection() {
    if (!_inputs.selectedEntityType || _inputs.selectedEntityIds.empty()) return;
    for (std::size_t i = 0; i < _inputs.selectedEntityIds.size(); ++i) {
        const auto entity = i < _inputs.selectedEntities.size() ? _inputs.selectedEntities[i] : nullptr;
        _expandPathForEntity(*_inputs.selectedEntityType, _inputs.selectedEntityIds[i], entity);
    }
    _requestRedraw();
}

// Opens the ancestors of an object and closes nothing. A group lecture in group 12 of course 3
// opens courses, course_3, groups_3 and group_12. These texts must match the opening keys the row
// builders use, or the node stays shut without any sign of it.
void SchoolTreeModel::_expandPathForEntity(const std::string& type, const std::string& id,
                                           const std::shared_ptr<MVObject>& entity) {
    LogSink::write("SchoolTreeView: Expanding path for " + type + " ID: " + id);
    // Reports whether the path was found, because a sub-lecture opens its lecture only beneath an
    // open group.
    const auto openGroupPath = [&](const std::shared_ptr<StudentGroup>& group) -> bool {
        if (!group) return false;
        const auto courseId = _courseIdOfGroup(*group);
        if (!courseId) return false;
        _expandCourse(*courseId);
        _expandedNodes.insert("groups_" + *courseId);
        _expandedNodes.insert("group_" + idText(*group));
        return true;
    };
    if (type == "course") {
        _expandedNodes.insert("courses");
    } else if (type == "groups" || type == "lectures") {
        // For these two sections the selected id is the course's own, as set in _buildGroups and
        // _buildLectures.
        _expandCourse(id);
    } else if (type == "group") {
        const auto courseId = _findCourseIdByGroupId(id);
        LogSink::write("SchoolTreeView: Found course " + courseId.value_or("null") + " for group " + id);
        if (courseId) {
            _expandCourse(*courseId);
            _expandedNodes.insert("groups_" + *courseId);
        }
    } else if (type == "course_lecture") {
        if (const auto courseId = _findCourseIdByLectureId(id)) {
            _expandCourse(*courseId);
            _expandedNodes.insert("lectures_" + *courseId);
        }
    } else if (type == "group_lecture") {
        std::shared_ptr<StudentGroup> group;
        // The object's own link is tried first. Without an object the cast gives null, and the
        // look-up by id answers instead.
        if (const auto* lecture = dynamic_cast<const GroupLecture*>(entity.get())) group = lecture->studentGroup();
        if (!group) group = _findGroupByGroupLectureId(id);
        openGroupPath(group);
    } else if (type == "group_sub_lecture") {
        std::shared_ptr<GroupLecture> lecture;
        if (const auto* sub = dynamic_cast<const GroupSubLecture*>(entity.get())) lecture = sub->groupMultiLecture();
        if (!lecture) lecture = _findGroupLectureBySubLectureId(id);
        if (lecture) {
            auto group = lecture->studentGroup();
            if (!group) group = _findGroupByGroupLectureId(idText(*lecture));
            if (openGroupPath(group)) _expandedNodes.insert("group_lecture_" + idText(*lecture));
        }
    } else if (type == "professor") {
        _expandedNodes.insert("professors");
    } else if (type == "room" || type == "roomCategory") {
        _expandedNodes.insert("rooms");
        if (type == "roomCategory") _expandedNodes.insert("roomCategories");
    } else if (type == "meeting") {
        _expandedNodes.insert("meetings");
    } else if (type == "standby") {
        _expandedNodes.insert("standbys");
    }
    LogSink::write("SchoolTreeView: Expanded nodes after update: " + joined(_expandedNodes));
}

void SchoolTreeModel::collapseAll() {
    _expandedNodes.clear();
    _requestRedraw();
    // A selection inside a closed section would no longer be visible, so the school root takes its
    // place. The sections themselves can stay selected.
    if (_inputs.selectedEntityType && shouldClearSelectionOnCollapse(*_inputs.selectedEntityType) &&
        _inputs.onSelectionChanged) {
        _inputs.onSelectionChanged(std::string("school"), std::nullopt, 1, std::nullopt);
    }
}

// A key is listed where there is something to show beneath: a group without lectures, a course
// without groups and a lecture without sub-lectures add none of their own.
std::set<std::string> SchoolTreeModel::_allExpandableNodes() const {
    std::set<std::string> keys = {"courses", "professors", "rooms", "meetings", "standbys"};
    if (!_inputs.school) return keys;
    if (!_inputs.school->roomCategories().empty()) keys.insert("roomCategories");
    for (const auto& course : _inputs.school->courses()) {
        const std::string id = idText(*course);
        keys.insert("course_" + id);
        const auto groups = course->studentGroups();
        if (!groups.empty()) {
            keys.insert("groups_" + id);
            for (const auto& group : groups) {
                const auto lectures = group->getLectures();
                if (lectures.empty()) continue;
                keys.insert("group_" + idText(*group));
                for (const auto& lecture : lectures) {
                    if (!subLecturesOf(*lecture).empty()) keys.insert("group_lecture_" + idText(*lecture));
                }
            }
        }
        if (!course->courseLectures().empty()) keys.insert("lectures_" + id);
    }
    return keys;
}

void SchoolTreeModel::expandAll() {
    const auto keys = _allExpandableNodes();
    // Added to what is open already, so nodes opened by hand stay open.
    _expandedNodes.insert(keys.begin(), keys.end());
    _requestRedraw();
}

// Opens the courses that have a group with pending sessions and closes the others, down to the
// list of groups, where the counts are shown. The walk through a course stops at the first such
// group. Other open nodes are left alone.
void SchoolTreeModel::revealPendingGroups() {
    _expandedNodes.insert("courses");
    if (_inputs.school) {
        const SchoolLookupScope scope(*_inputs.school);
        for (const auto& course : _inputs.school->courses()) {
            const std::string id = idText(*course);
            bool pending = false;
            for (const auto& group : course->studentGroups()) {
                if (pendingSessionsForGroup(*group) > 0) {
                    pending = true;
                    break;
                }
            }
            if (pending) {
                _expandedNodes.insert("course_" + id);
                _expandedNodes.insert("groups_" + id);
            } else {
                _expandedNodes.erase("course_" + id);
                _expandedNodes.erase("groups_" + id);
            }
        }
    }
    _requestRedraw();
}

// ---- Badges ----

std::vector<std::string> SchoolTreeModel::problemNodeKeys(const TimetableProblem& problem) {
    // The first key is the problem's own node, the rest are the nodes above it. For group 12 in
    // course 3 the list is group:12, branch:groups:3, course:3, branch:courses. A problem without
    // an id gives no key and so no badge; an unknown type gives just its own node. The filing
    // relies on the own node coming first.
    const auto& rawId = problem.entityId();
    if (!rawId || rawId->empty()) return {};
    const std::string& id = *rawId;
    const std::string type = treeEntityType(problem.entityType().value_or(""));
    if (type == "professor") return {"professor:" + id, "branch:professors"};
    if (type == "room") return {"room:" + id, "branch:rooms"};
    // A category's id is its own: it is counted in the rooms section, never on the room of that id.
    if (type == "roomCategory") return {"roomCategory:" + id, "branch:rooms"};
    if (type == "meeting") return {"meeting:" + id, "branch:meetings"};
    if (type == "standby") return {"standby:" + id, "branch:standbys"};
    if (type == "course") return {"course:" + id, "branch:courses"};
    if (type == "group") {
        std::vector<std::string> keys = {"group:" + id};
        if (const auto c = _findCourseIdByGroupId(id)) {
            keys.insert(keys.end(), {"branch:groups:" + *c, "course:" + *c, "branch:courses"});
        }
        return keys;
    }
    if (type == "course_lecture" || type == "course_multi_lecture" || type == "course_sub_lecture") {
        std::vector<std::string> keys = {"courselecture:" + id};
        if (const auto c = _findCourseIdByLectureId(id)) {
            keys.insert(keys.end(), {"branch:lectures:" + *c, "course:" + *c, "branch:courses"});
        }
        return keys;
    }
    if (type == "group_lecture" || type == "group_multi_lecture" || type == "group_sub_lecture") {
        std::vector<std::string> keys = {"grouplecture:" + id};
        try {
            if (const auto group = _findGroupByGroupLectureId(id)) {
                keys.push_back("group:" + idText(*group));
                if (const auto c = _courseIdOfGroup(*group)) {
                    keys.insert(keys.end(), {"branch:groups:" + *c, "course:" + *c, "branch:courses"});
                }
            }
        } catch (const std::exception&) {
            // The keys found so far stay.
        }
        return keys;
    }
    return {type + ":" + id};
}

// Files all error problems from the start, own node in one map and the whole path in the other.
// The maps get new lists instead of emptied ones, so a row or popover that still holds an old list
// keeps it unchanged.
void SchoolTreeModel::_recomputeErrorMaps() {
    _errorMapsDue = false;
    _problemSplice.reset();
    _errorsByNode.clear();
    _errorsBySubtree.clear();
    const auto file = [](TreeErrorMap& map, const std::string& key,
                         const std::shared_ptr<const TimetableProblem>& problem) {
        auto& list = map[key];
        if (!list) list = std::make_shared<TreeProblemList>();
        list->push_back(problem);
    };
    // One place per problem, in step with the problem list. Problems that are no errors, or name
    // no node, keep an empty entry, and the splice reads that as "was not filed".
    _problemKeys.assign(_problems.size(), {});
    for (std::size_t i = 0; i < _problems.size(); ++i) {
        const auto& problem = _problems[i];
        if (problem->severity() != ProblemSeverity::error) continue;
        auto keys = problemNodeKeys(*problem);
        if (keys.empty()) continue;
        file(_errorsByNode, keys.front(), problem);
        for (const auto& key : keys) file(_errorsBySubtree, key, problem);
        _problemKeys[i] = std::move(keys);
    }
}

// Refiles just the nodes named by the problems that left or came. If a problem of group 12 leaves
// and one of teacher 4 comes, the lists on those two paths are made anew and the others keep their
// identity. It must run with a splice noted, and gives the maps a full filing would give.
void SchoolTreeModel::_spliceErrorMaps() {
    ProblemSplice change = std::move(*_problemSplice);
    _problemSplice.reset();
    // The nodes the problems that left or came name; every other badge keeps its list (and so
    // draws as before).
    std::set<std::string> nodes;
    std::set<std::string> subtrees;
    // Leaving records are known by address. The note still holds them, so no record that came
    // later can have taken the same address.
    std::unordered_map<const TimetableProblem*, bool> leaving;
    for (const auto& [problem, keys] : change.removed) {
        if (keys.empty()) continue;
        leaving.emplace(problem.get(), true);
        nodes.insert(keys.front());
        subtrees.insert(keys.begin(), keys.end());
    }
    for (std::size_t i = change.first; i < change.first + change.count; ++i) {
        const auto& problem = _problems[i];
        if (problem->severity() != ProblemSeverity::error) continue;
        auto keys = problemNodeKeys(*problem);
        if (keys.empty()) continue;
        nodes.insert(keys.front());
        subtrees.insert(keys.begin(), keys.end());
        _problemKeys[i] = std::move(keys);
    }
    if (nodes.empty() && subtrees.empty()) return;
    // Each changed list is new (a drawn row or an open popover may hold the old one): its kept
    // problems, then those that came, in the order of the problem list as a full filing gives.
    std::unordered_map<const TimetableProblem*, std::size_t> place;
    // Each problem that stays in a list is still in the problem list, which at() below depends on:
    // it would throw for a missing one.
    place.reserve(_problems.size());
    for (std::size_t i = 0; i < _problems.size(); ++i) place.emplace(_problems[i].get(), i);
    const auto refile = [&](TreeErrorMap& map, const std::string& key, bool ownNodeOnly) {
        auto list = std::make_shared<TreeProblemList>();
        if (const auto found = map.find(key); found != map.end() && found->second) {
            for (const auto& problem : *found->second) {
                if (!leaving.count(problem.get())) list->push_back(problem);
            }
        }
        for (std::size_t i = change.first; i < change.first + change.count; ++i) {
            const auto& keys = _problemKeys[i];
            if (keys.empty()) continue;
            const bool files =
                ownNodeOnly ? keys.front() == key : std::find(keys.begin(), keys.end(), key) != keys.end();
            if (files) list->push_back(_problems[i]);
        }
        std::stable_sort(list->begin(), list->end(),
                         [&](const auto& a, const auto& b) { return place.at(a.get()) < place.at(b.get()); });
        // A node without errors has no entry, so its badge disappears.
        if (list->empty()) {
            map.erase(key);
        } else {
            map[key] = std::move(list);
        }
    };
    for (const auto& key : nodes) refile(_errorsByNode, key, true);
    for (const auto& key : subtrees) refile(_errorsBySubtree, key, false);
}

std::shared_ptr<const TreeProblemList> SchoolTreeModel::_errorBadge(const std::string& key, bool open) const {
    // An open row shows its own errors and leaves the others to the rows now visible beneath it; a
    // closed row shows the whole path's. An error of group 12 thus stands on course 3 while that
    // is closed and moves further down when it is opened. Null means no badge.
    const auto& map = open ? _errorsByNode : _errorsBySubtree;
    const auto found = map.find(key);
    if (found == map.end() || !found->second || found->second->empty()) return nullptr;
    return found->second;
}

std::shared_ptr<const TreeProblemList> SchoolTreeModel::_nodeBadge(const std::string& key) const {
    return _errorBadge(key, true);
}

void SchoolTreeModel::popoverOpened(std::shared_ptr<const TreeProblemList> problems) {
    _popoverOpen = true;
    // Sharing the list keeps it alive while the popover shows it, even if the badge gets a new one
    // in the meantime.
    _popoverProblems = std::move(problems);
    _popoverTimer.start(popoverLifetime, [this] {
        // The popover may have been closed before the time ran out. The view is asked to close
        // first, then the state is cleared, which also drops the list.
        if (!_popoverOpen) return;
        if (_popoverCloseRequest) _popoverCloseRequest();
        popoverClosed();
    });
}

void SchoolTreeModel::popoverClosed() {
    _popoverOpen = false;
    _popoverProblems.reset();
    _popoverTimer.stop();
}

// ---- Redraw ----

SchoolTreeRow SchoolTreeModel::_sectionRow(const std::string& kind, TreeIcon icon, std::string label) {
    // The kind serves three purposes: opening key, selection type and, after "branch:", row key.
    // Weight and anchor are left to redraw, which sets them for all rows at the end.
    SchoolTreeRow row;
    const bool open = isExpanded(kind);
    row.key = "branch:" + kind;
    row.icon = icon;
    row.iconSize = 16;
    row.label = std::move(label);
    row.selected = _isSelected(kind);
    row.chevron = open ? TreeChevron::open : TreeChevron::closed;
    row.expansionKey = kind;
    row.selectionType = kind;
    row.errors = _errorBadge("branch:" + kind, open);
    return row;
}

// Makes one complete frame. Inputs come first, then the check of the structure, then the badges,
// then the rows, because each step reads what the one before has settled.
SchoolTreeFrame SchoolTreeModel::redraw() {
    // The maker is taken out before it is called, so it runs once. setInputs asks for a redraw,
    // and this is that redraw; for that reason the flag is lowered after it and not before.
    if (_inputsSource) setInputs(std::exchange(_inputsSource, nullptr)());
    _redrawDue = false;
    // Nothing edits the school during a redraw: its look-ups (a teacher's lectures above all)
    // answer from maps built once.
    std::optional<SchoolLookupScope> scope;
    if (_inputs.school) scope.emplace(*_inputs.school);
    // Has to precede the badges: a changed structure marks their maps as due, since the keys name
    // the courses and groups of the old one.
    _checkStructure();
    if (_errorMapsDue) {
        _recomputeErrorMaps();
    } else if (_problemSplice) {
        _spliceErrorMaps();
    }
    _anchorTaken = false;
    // Fetched anew at each redraw, so a change of language shows at once. The kept rows compare
    // the locale and are then made again.
    const S texts = appStrings();
    SchoolTreeFrame frame;
    std::string name;
    if (_inputs.school) name = nameOr(*_inputs.school, "");
    frame.header.title = name.empty() ? texts.schoolTreeViewNewTimetable() : name;
    frame.header.selected = _isSelected("school");
    frame.header.weight = frame.header.selected ? 700 : 600;
    frame.header.anchor = _takeAnchor(frame.header.selected);
    frame.header.showOptionalLectures = _showOptionalLectures;
    auto& rows = frame.rows;
    rows.reserve(std::max<std::size_t>(64, _lastRowCount));

    _buildCourses(texts, rows);
    _buildEntitySection(texts, "professors", rows);
    _buildEntitySection(texts, "rooms", rows);
    _buildEntitySection(texts, "meetings", rows);

    // Done last and for all rows alike, so the builders need not think of it, and the anchor goes
    // to the topmost selected row unless the header has it.
    for (auto& row : rows) {
        row.weight = row.selected ? 700 : 400;
        row.anchor = _takeAnchor(row.selected);
    }
    _lastRowCount = rows.size();
    // Names renamed away stay behind; a bound keeps them from piling up.
    if (_foldedNames.size() > 4 * rows.size() + 1024) _foldedNames.clear();
    // With 500 rows the name maps are emptied above 3024 entries and the row maps above 1524. This
    // stands at the end of the redraw because sorting and building hold pointers into these maps,
    // and the frame holds copies.
    if (_sortKeys.size() > 4 * rows.size() + 1024) _sortKeys.clear();
    if (_keptRows.size() > rows.size() + 1024) _keptRows.clear();
    if (_keptCourses.size() > rows.size() + 1024) _keptCourses.clear();
    return frame;
}

void SchoolTreeModel::_buildCourses(const S& texts, std::vector<SchoolTreeRow>& rows) {
    rows.push_back(_sectionRow("courses", TreeIcon::book, texts.courses()));
    if (!isExpanded("courses") || !_inputs.school) return;
    // A copy, so sorting leaves the school's own order alone.
    auto courses = _inputs.school->courses();
    sortByTreeName(
        courses, [&](const auto& o) { return _treeName(texts, o, ""); }, _foldedNames);
    for (const auto& course : courses) _buildCourse(texts, course, rows);
}

void SchoolTreeModel::_buildCourse(const S& texts, const std::shared_ptr<Course>& course,
                                   std::vector<SchoolTreeRow>& rows) {
    const std::string id = idText(*course);
    const bool open = isExpanded("course_" + id);
    SchoolTreeRow row;
    // Two kinds of key run side by side: "course:3" names the row and its badge, "course_3" names
    // the open or closed state. Mixing them up would give a row without a badge or one that does
    // not open.
    row.key = "course:" + id;
    row.indent = 8;
    row.icon = TreeIcon::none;
    row.iconSize = 16;
    row.label = _treeName(texts, *course, texts.schoolTreeViewUnnamedCourse());
    row.selected = _isSelected("course", id, course.get());
    row.chevron = open ? TreeChevron::open : TreeChevron::closed;
    row.expansionKey = "course_" + id;
    row.selectionType = "course";
    row.selectionId = id;
    row.entity = course;
    row.errors = _errorBadge("course:" + id, open);
    rows.push_back(std::move(row));
    if (!open) return;
    _buildGroups(texts, course, rows);
    _buildLectures(texts, course, rows);
}

void SchoolTreeModel::_buildGroups(const S& texts, const std::shared_ptr<Course>& course,
                                   std::vector<SchoolTreeRow>& rows) {
    const std::string courseId = idText(*course);
    const std::string key = "groups_" + courseId;
    const bool open = isExpanded(key);
    SchoolTreeRow row;
    row.key = "branch:groups:" + courseId;
    row.indent = 16;
    row.icon = TreeIcon::group;
    row.iconSize = 18;
    row.label = texts.studentGroups();
    row.selected = _isSelected("groups", courseId, nullptr);
    row.chevron = open ? TreeChevron::open : TreeChevron::closed;
    row.expansionKey = key;
    row.selectionType = "groups";
    row.selectionId = courseId;
    row.errors = _errorBadge(row.key, open);
    rows.push_back(std::move(row));
    if (!open) return;
    auto groups = course->studentGroups();
    sortByTreeName(
        groups, [&](const auto& o) { return _treeName(texts, o, ""); }, _foldedNames);
    // Ordinary groups come first and diversification groups after them. The stable split keeps
    // both parts in the name order made just before.
    std::stable_partition(groups.begin(), groups.end(), [](const auto& group) { return !group->isDiversification(); });
    for (const auto& group : groups) _buildGroup(texts, group, rows);
}

const std::vector<SchoolTreeModel::KeptLectureRow>& SchoolTreeModel::_keptLectureRows(
    const S& texts, const std::shared_ptr<StudentGroup>& group, std::vector<std::shared_ptr<GroupLecture>> lectures) {
    // Rows are kept per group, without selection, badge, chevron state or the struck mark, which
    // change from frame to frame. Labels depend on the language, so another locale empties both
    // row caches.
    if (const auto locale = texts.localeName(); locale != _keptRowsLocale) {
        _keptRows.clear();
        _keptCourses.clear();
        _keptRowsLocale = locale;
    }
    auto& kept = _keptRows[group.get()];
    // The map is keyed by address, and a new group may get the address of one that is gone; the
    // weak reference shows whether it is still the same group. The lectures must be the same
    // objects in the same order as well. Renames do not show here: _forgetRowsReachedBy has to
    // drop the entry.
    if (kept.group.lock() == group && kept.lectures == lectures) return kept.rows;
    kept.group = group;
    // Stored before sorting, because the next call compares with the group's unsorted list. Stored
    // afterwards, it would differ whenever the group's order is not by name, and the rows would be
    // made again at each redraw.
    kept.lectures = lectures;
    kept.rows.clear();
    // Sorted before the optional lectures are left out: a stable order is the same either way.
    std::vector<std::string> names;
    sortByTreeName(
        lectures, [&](const auto& o) { return _treeName(texts, o, ""); }, _foldedNames, &names);
    kept.rows.reserve(lectures.size());
    for (std::size_t i = 0; i < lectures.size(); ++i)
        kept.rows.push_back(_groupLectureRow(texts, lectures[i], std::move(names[i])));
    return kept.rows;
}

void SchoolTreeModel::_forgetRowsReachedBy(const MVObject& edited) {
    // Teachers, rooms, categories, meetings and stand-bys name no lecture row.
    if (dynamic_cast<const Professor*>(&edited) || dynamic_cast<const Room*>(&edited) ||
        dynamic_cast<const RoomCategory*>(&edited) || dynamic_cast<const Meeting*>(&edited) ||
        dynamic_cast<const StandBy*>(&edited)) {
        return;
    }
    // A group's lecture rows read the group's name; a lecture's its own and its group's: neither
    // reaches a course's rows. Any other edit (a course, a course lecture, a sub-lecture) may
    // rename lectures of many groups and courses.
    if (const auto* group = dynamic_cast<const StudentGroup*>(&edited)) {
        _keptRows.erase(group);
        return;
    }
    if (const auto* lecture = dynamic_cast<const GroupLecture*>(&edited);
        lecture && typeid(*lecture) != typeid(GroupSubLecture)) {
        // A lecture that names no group gives no hint which rows show it, so all are dropped
        // below.
        if (const auto group = lecture->studentGroup()) {
            _keptRows.erase(group.get());
            return;
        }
    }
    _keptRows.clear();
    _keptCourses.clear();
}

void SchoolTreeModel::_buildGroup(const S& texts, const std::shared_ptr<StudentGroup>& group,
                                  std::vector<SchoolTreeRow>& rows) {
    std::string id = idText(*group);
    std::string key = "group_" + id;
    // Fetched even for a closed group, because whether the row gets a chevron depends on the
    // lectures that would be shown.
    const auto& kept = _keptLectureRows(texts, group, group->getLectures());
    std::vector<const KeptLectureRow*> lectures;
    lectures.reserve(kept.size());
    for (const auto& lecture : kept) {
        if (_showOptionalLectures || _facts(*lecture.lecture).showsAllPanels) lectures.push_back(&lecture);
    }
    const bool open = isExpanded(key);
    const bool diversification = group->isDiversification();
    SchoolTreeRow row;
    row.key = "group:" + id;
    row.indent = 28;
    row.icon = diversification ? TreeIcon::diversity : TreeIcon::groupOutline;
    row.iconSize = 16;
    row.label = nameOr(*group, texts.lectureMgmtPanelsUnnamedGroup());
    row.selected = _isSelected("group", id, group.get());
    // A group whose lectures are all hidden, or that has none, gets a blank space and no opening
    // key, so toggleRow does nothing on it.
    row.chevron = lectures.empty() ? TreeChevron::space : (open ? TreeChevron::open : TreeChevron::closed);
    if (!lectures.empty()) row.expansionKey = std::move(key);
    row.pendingOwner = group;
    row.selectionType = "group";
    row.selectionId = std::move(id);
    row.entity = group;
    row.errors = _errorBadge(row.key, open);
    rows.push_back(std::move(row));
    if (!open || lectures.empty()) return;
    for (const auto* lecture : lectures) _buildGroupLecture(*lecture, rows);
}

SchoolTreeModel::KeptLectureRow SchoolTreeModel::_groupLectureRow(const S& texts,
                                                                  const std::shared_ptr<GroupLecture>& lecture,
                                                                  std::string name) {
    // Prepares the parts of a lecture's row that last from frame to frame, with the rows of its
    // sub-lectures. An empty opening key marks a lecture that does not open, and
    // _buildGroupLecture goes by that.
    KeptLectureRow kept;
    kept.lecture = lecture;
    std::string id = idText(*lecture);
    // The type follows the class and not the number of sub-lectures: a multi-lecture without any
    // is still selected as one, though it is drawn like a plain lecture.
    const char* type = isGroupMultiLecture(*lecture) ? "group_multi_lecture" : "group_lecture";
    const auto subs = subLecturesOf(*lecture);
    // Only a multi-lecture opens.
    if (!subs.empty()) kept.expansionKey = "group_lecture_" + id;
    SchoolTreeRow& row = kept.row;
    row.key = "grouplecture:" + id;
    row.indent = 44;
    row.icon = subs.empty() ? TreeIcon::lecture : TreeIcon::libraryBooks;
    row.iconSize = 14;
    row.label = name.empty() ? texts.itineraryPanelUnnamedLecture() : std::move(name);
    row.selectionType = type;
    row.chevron = TreeChevron::space;
    if (!subs.empty()) row.expansionKey = kept.expansionKey;
    row.selectionId = std::move(id);
    row.entity = lecture;
    for (const auto& sub : subs) {
        std::string subId = idText(*sub);
        SchoolTreeRow child;
        child.key = "sublecture:" + subId;
        child.indent = 60;
        child.icon = TreeIcon::subLecture;
        child.iconSize = 14;
        child.label = nameOr(*sub, texts.schoolTreeViewUnnamedSublecture());
        child.selectionType = "group_sub_lecture";
        child.selectionId = std::move(subId);
        child.entity = sub;
        kept.subRows.push_back(std::move(child));
    }
    return kept;
}

void SchoolTreeModel::_buildGroupLecture(const KeptLectureRow& kept, std::vector<SchoolTreeRow>& rows) {
    const bool opens = !kept.expansionKey.empty();
    const bool open = opens && isExpanded(kept.expansionKey);
    rows.push_back(kept.row);
    // The reference is good until the next row is added, which may move the whole vector; so
    // everything is filled in before the sub-lectures follow.
    SchoolTreeRow& row = rows.back();
    row.struck = !_facts(*kept.lecture).showsAllPanels;
    row.selected = _isSelected(*row.selectionType, *row.selectionId, kept.lecture.get());
    row.chevron = opens ? (open ? TreeChevron::open : TreeChevron::closed) : TreeChevron::space;
    // A lecture that cannot open shows its own errors, as an open one does. A closed multi-lecture
    // shows what is filed on its path.
    row.errors = _errorBadge(row.key, opens ? open : true);
    if (!open) return;
    for (const auto& sub : kept.subRows) {
        rows.push_back(sub);
        SchoolTreeRow& child = rows.back();
        child.selected = _isSelected("group_sub_lecture", *child.selectionId, child.entity.get());
    }
}

void SchoolTreeModel::_buildLectures(const S& texts, const std::shared_ptr<Course>& course,
                                     std::vector<SchoolTreeRow>& rows) {
    const std::string courseId = idText(*course);
    const std::string key = "lectures_" + courseId;
    const bool open = isExpanded(key);
    SchoolTreeRow row;
    row.key = "branch:lectures:" + courseId;
    row.indent = 16;
    row.icon = TreeIcon::lecture;
    row.iconSize = 18;
    row.label = texts.localeName() == "es" ? capitalised(texts.problemsPanelFilterLectures()) : texts.lectures();
    row.selected = _isSelected("lectures", courseId, nullptr);
    row.chevron = open ? TreeChevron::open : TreeChevron::closed;
    row.expansionKey = key;
    row.selectionType = "lectures";
    row.selectionId = courseId;
    row.errors = _errorBadge(row.key, open);
    rows.push_back(std::move(row));
    if (!open) return;

    const auto& kept = _keptCourseRows(texts, course);
    // Copies a kept row into the frame and adds what belongs to this moment, selection and badge.
    // The kept row itself stays untouched for the next redraw.
    const auto place = [&](const SchoolTreeRow& tile) {
        rows.push_back(tile);
        SchoolTreeRow& drawn = rows.back();
        drawn.selected = _isSelected(*drawn.selectionType, *drawn.selectionId, drawn.entity.get());
        drawn.errors = _nodeBadge(drawn.key);
    };
    for (const auto& tile : kept.tiles) place(tile);
    for (const auto& [topic, mains] : kept.topics) {
        // The topic's key is row key and opening key in one. The kept node is stored closed, so
        // the chevron is set on the copy.
        const bool topicOpen = isExpanded(topic.key);
        rows.push_back(topic);
        rows.back().chevron = topicOpen ? TreeChevron::open : TreeChevron::closed;
        if (!topicOpen) continue;
        for (const auto& tile : mains) place(tile);
    }
}

const SchoolTreeModel::KeptCourseRows& SchoolTreeModel::_keptCourseRows(const S& texts,
                                                                        const std::shared_ptr<Course>& course) {
    if (const auto locale = texts.localeName(); locale != _keptRowsLocale) {
        _keptRows.clear();
        _keptCourses.clear();
        _keptRowsLocale = locale;
    }
    // The course as the school lists it, found by id; the topics are read from this one. If the
    // school does not list it, rows get no topic tags and no topic nodes are made.
    std::shared_ptr<Course> known;
    if (_inputs.school) {
        // By number: the same as by id text, without writing every course's text for every course.
        for (const auto& candidate : _inputs.school->courses()) {
            if (candidate->id == course->id) {
                known = candidate;
                break;
            }
        }
    }
    auto lectures = course->courseLectures();
    auto& kept = _keptCourses[course.get()];
    // Beyond the course and its lectures, the listed course has to be the same too, because the
    // topics come from it. As with the groups, the lectures are compared and stored in their
    // unsorted order.
    if (kept.course.lock() == course && kept.known.lock() == known && kept.lectures == lectures) return kept;
    kept.course = course;
    kept.known = known;
    kept.lectures = lectures;
    kept.tiles.clear();
    kept.topics.clear();
    const std::string courseId = idText(*course);
    sortByTreeName(
        lectures, [&](const auto& o) { return _treeName(texts, o, ""); }, _foldedNames);
    std::vector<std::shared_ptr<CourseLecture>> mains;
    // Takes the main lectures of diversification topics out of the plain list. They are shown
    // beneath their topic instead, and since the sorting is done already, both lists are in name
    // order.
    std::erase_if(lectures, [&](const auto& lecture) {
        const bool main = lecture->isDiverMain();
        if (main) mains.push_back(lecture);
        return main;
    });
    std::vector<DiversificationTopic> topics;
    if (known) topics = known->diversificationTopics();
    const std::string unnamed = texts.lectureMgmtPanelsUnnamed();
    const auto lectureRow = [&](const std::shared_ptr<CourseLecture>& lecture, int indent, const std::string& type) {
        std::string id = idText(*lecture);
        SchoolTreeRow tile;
        tile.key = "courselecture:" + id;
        tile.indent = indent;
        tile.icon = TreeIcon::lectureOutline;
        tile.iconSize = 16;
        tile.label = _treeName(texts, *lecture, unnamed);
        tile.selectionType = type;
        tile.selectionId = std::move(id);
        tile.entity = lecture;
        return tile;
    };
    for (const auto& lecture : lectures) {
        const std::string type = isCourseMultiLecture(*lecture) ? "course_multi_lecture" : "course_lecture";
        SchoolTreeRow tile = lectureRow(lecture, 28, type);
        // A substitute is tagged with its topic.
        try {
            // The first topic with the lecture's topic id is added to the label: a lecture "Art"
            // with the topic "Optional" reads "Art →Optional". Without a match the label stays
            // plain.
            if (known && lecture->isDiverSubstitute() && lecture->diverTopicId) {
                for (const auto& topic : topics) {
                    if (topic.id == *lecture->diverTopicId) {
                        tile.label += " \u2192" + topic.name;
                        break;
                    }
                }
            }
        } catch (const std::exception&) {
            // No tag.
        }
        kept.tiles.push_back(std::move(tile));
    }
    if (!known) return kept;
    for (const auto& topic : topics) {
        // The course id is part of the key, so topics with the same number in two courses open
        // separately: topic 5 of course 3 is divertopic_3_5.
        const std::string topicKey = "divertopic_" + courseId + "_" + std::to_string(topic.id);
        SchoolTreeRow node;
        node.key = topicKey;
        node.indent = 28;
        node.icon = TreeIcon::alternateRoute;
        node.iconSize = 16;
        node.label = topic.name;
        node.chevron = TreeChevron::closed;
        node.expansionKey = topicKey;
        node.tapToggles = true;
        std::vector<SchoolTreeRow> topicMains;
        for (const auto& lecture : mains) {
            // An empty topic id equals no topic's id, so such a lecture appears beneath none. A
            // topic without main lectures still gets its node.
            if (lecture->diverTopicId == topic.id) topicMains.push_back(lectureRow(lecture, 40, "course_lecture"));
        }
        kept.topics.emplace_back(std::move(node), std::move(topicMains));
    }
    return kept;
}

// Draws the section for teachers, rooms or meetings; a kind other than the first two is drawn as
// meetings. The section row comes even when the section is closed or there is no school, its
// contents only when it is open.
void SchoolTreeModel::_buildEntitySection(const S& texts, const std::string& kind, std::vector<SchoolTreeRow>& rows) {
    const bool professors = kind == "professors";
    const bool rooms = kind == "rooms";
    const TreeIcon icon = professors ? TreeIcon::person : rooms ? TreeIcon::meetingRoom : TreeIcon::eventNote;
    const std::string label = professors ? texts.professors() : rooms ? texts.rooms() : texts.meetings();
    rows.push_back(_sectionRow(kind, icon, label));
    if (!isExpanded(kind) || !_inputs.school) return;
    const std::string type = singularType(kind);
    // The row carries no object, though the highlight compares by it here: a tap passes type and
    // id, and _handleSelection finds the object again through them.
    const auto tile = [&](const std::shared_ptr<MVObject>& entity, TreeIcon tileIcon, const std::string& fallback) {
        const std::string id = idText(*entity);
        SchoolTreeRow row;
        row.key = type + ":" + id;
        row.indent = 12;
        row.icon = tileIcon;
        row.iconSize = 14;
        row.label = nameOr(*entity, fallback);
        row.selected = _isSelected(type, id, entity.get());
        row.selectionType = type;
        row.selectionId = id;
        row.errors = _nodeBadge(row.key);
        return row;
    };
    if (professors) {
        auto list = _inputs.school->professors();
        sortByKeptName(list, _sortKeys);
        for (const auto& professor : list) {
            SchoolTreeRow row = tile(professor, TreeIcon::personOutline, texts.specializedPanelsUnnamedProfessor());
            // Among these sections only teachers count pending sessions; the number is not worked
            // out here but when pendingFor is asked.
            row.pendingOwner = professor;
            rows.push_back(std::move(row));
        }
    } else if (rooms) {
        auto list = _inputs.school->rooms();
        sortByKeptName(list, _sortKeys);
        for (const auto& room : list) {
            rows.push_back(tile(room, TreeIcon::meetingRoomOutline, texts.specializedPanelsUnnamedRoom()));
        }
        auto categories = _inputs.school->roomCategories();
        // Without categories there is no branch at all, not an empty one.
        if (categories.empty()) return;
        const bool open = isExpanded("roomCategories");
        SchoolTreeRow branch;
        branch.key = "branch:roomCategories";
        branch.indent = 12;
        branch.icon = TreeIcon::folder;
        branch.iconSize = 18;
        branch.label = texts.schoolTreeViewRoomCategories();
        branch.selected = _isSelected("roomCategories");
        branch.chevron = open ? TreeChevron::open : TreeChevron::closed;
        branch.expansionKey = "roomCategories";
        branch.selectionType = "roomCategories";
        rows.push_back(std::move(branch));
        if (!open) return;
        sortByKeptName(categories, _sortKeys);
        for (const auto& category : categories) {
            const std::string id = idText(*category);
            SchoolTreeRow row;
            row.key = "roomCategory:" + id;
            row.indent = 24;
            row.icon = TreeIcon::folderOutline;
            row.iconSize = 16;
            row.label = nameOr(*category, texts.schoolTreeViewUnnamedCategory());
            // Compared by id alone, since no object is passed; this works whether or not the
            // window sent objects along.
            row.selected = _isSelected("roomCategory", id, nullptr);
            row.selectionType = "roomCategory";
            row.selectionId = id;
            rows.push_back(std::move(row));
        }
    } else {
        auto list = _inputs.school->meetings();
        sortByKeptName(list, _sortKeys);
        for (const auto& meeting : list) {
            rows.push_back(tile(meeting, TreeIcon::eventNoteOutline, texts.specializedPanelsUnnamedMeeting()));
        }
    }
}

}  // namespace morvalen
