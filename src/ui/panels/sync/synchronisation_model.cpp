/*
 * Gathers the group lectures to show, keeps the sessions picked in their rows, and joins those
 * picks into one multi-session or takes them out of one again. loadLectures fills the lecture list
 * that the other steps read. Picks are stored as pairs of lecture id and session id and are looked
 * up in that list each time they are needed. Joining runs all its tests first, then changes the
 * sessions, reloads the list and refreshes the student groups. The last part turns lectures and
 * sessions into rows, boxes and texts without changing them.
 */
#include "ui/panels/sync/synchronisation_model.h"

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_set>

#include "board/box_content.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_assignment.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// A missing or non-numeric course-lecture id counts as 0, so only Lunch and Break (-10, -11)
// and other pseudo-lectures read as negative.
std::int64_t syncCourseLectureNumber(const GroupLecture& lecture) {
    const auto& text = lecture.courseLectureID();
    if (!text) return 0;
    return text::parseDecimal(*text).value_or(0);
}

// Two missing collections count as the same and one missing collection differs from any present
// one; otherwise the collection's own equals decides.
bool syncSameCollection(const std::shared_ptr<TimeCollection>& a, const std::shared_ptr<TimeCollection>& b) {
    if (!a || !b) return a == b;
    return a->equals(b.get());
}

// Takes the text by value because the first '#' is cut out of it. Exactly six hex digits must
// remain, so a short form such as "#fff" gives nothing. Each digit shifts the value by four bits:
// "#1A2b3C" becomes 0x1A2B3C and, with full opacity added, 0xFF1A2B3C.
std::optional<std::uint32_t> syncArgbOfHex(std::string text) {
    const auto hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash, 1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return 0xFF000000u | value;
}

// The kind's own length: a multi-lecture session keeps one apart from the base length.
std::int64_t syncLengthOf(const Session& session) {
    return session.length();
}

// Null entries are left out, so a missing object does not leave a stray separator.
template <typename Named>
std::string syncJoinNames(const std::vector<std::shared_ptr<Named>>& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) {
        if (object) names.push_back(object->getName());
    }
    return text::join(names, ", ");
}

// A sub-lecture's rooms are its branch's; another lecture's are those assigned to it.
std::vector<std::shared_ptr<RoomInstance>> syncLectureRooms(GroupLecture& lecture) {
    if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) return sub->getRooms();
    return lecture.getAssignedRooms();
}

// The alias when it is not blank, else the display name. A lecture with neither a stored name
// nor a course lecture has only the model's placeholder, which names nothing.
std::string syncLectureName(const GroupLecture& lecture) {
    if (const auto& alias = lecture.getAlias(); alias && !text::trim(*alias).empty()) return *alias;
    try {
        // The qualified call bypasses the override and reads the stored name, which is how a
        // placeholder is told from a real name. If the override throws, the stored name is used
        // instead.
        if (lecture.MVObject::getName().empty() && !lecture.courseLecture()) return "";
        return lecture.getName();
    } catch (const std::exception&) {
        return lecture.MVObject::getName();
    }
}

// Empty when the group or its course is missing; syncFirstShared compares these optionals
// directly.
std::optional<std::int64_t> syncCourseIdOf(const GroupLecture& lecture) {
    const auto group = lecture.studentGroup();
    if (!group) return std::nullopt;
    const auto course = group->getCourse();
    if (!course) return std::nullopt;
    return course->id;
}

std::optional<std::int64_t> syncGroupIdOf(const GroupLecture& lecture) {
    const auto group = lecture.studentGroup();
    if (!group) return std::nullopt;
    return group->id;
}

// Whether the child session belongs to the row's lecture (a branch row stands for its multi-lecture).
bool syncChildOfLecture(const Session& child, const GroupLecture& lecture) {
    // A session without an owner belongs to no row. For a branch row the owner may be the branch
    // itself or its multi-lecture, and both are compared by address.
    const auto owner = child.getLecture();
    if (!owner) return false;
    if (owner.get() == &lecture) return true;
    if (const auto* sub = dynamic_cast<const GroupSubLecture*>(&lecture)) {
        const auto parent = sub->getGroupMultiLecture();
        return parent && owner.get() == parent.get();
    }
    return false;
}

}  // namespace

// A missing set is replaced by an empty one, because loadLectures dereferences it without a test.
SynchronisationModel::SynchronisationModel(std::shared_ptr<DataEnvironment> environment,
                                           std::shared_ptr<SelectedEntities> given)
    : _environment(std::move(environment)), _given(given ? std::move(given) : std::make_shared<SelectedEntities>()) {}

// Compares the class name because a cast to MultiSession would also accept the multi-lecture
// sessions, which derive from it but are treated here as ordinary sessions that can be joined.
bool SynchronisationModel::isPlainMultiSession(const Session& session) {
    return session.className() == "MultiSession";
}

// Rebuilds the lecture list from the given entities and resets everything that depended on the old
// one, including the picks. A caller that still needs the picks has to copy them first, as
// synchronize and desynchronize do.
void SynchronisationModel::loadLectures() {
    std::vector<std::shared_ptr<GroupLecture>> list;
    std::unordered_set<std::int64_t> entered;
    // The set of ids keeps each lecture once, at its first place. If A and B are both given and A
    // is synchronised with B, the list is A, B.
    const auto enter = [&](const std::shared_ptr<GroupLecture>& lecture) {
        if (lecture && entered.insert(lecture->id).second) list.push_back(lecture);
    };
    for (const auto& object : *_given) {
        const auto lecture = std::dynamic_pointer_cast<GroupLecture>(object);
        if (!lecture || !lecture->active() || syncCourseLectureNumber(*lecture) < 0) continue;
        enter(lecture);
        // Lectures reached through a synchronisation are shown whatever they are.
        for (const auto& joined : lecture->getSynchLectures()) enter(joined);
    }

    // Each lecture is compared with the first one only, and the first that differs is named in the
    // message. A list of one lecture or none has no mismatch.
    std::optional<std::string> mismatch;
    if (list.size() >= 2) {
        const auto reference = list.front()->getTimeCollection();
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (!syncSameCollection(list[i]->getTimeCollection(), reference)) {
                mismatch = S::of().synchronisationPanelDifferentTimeCollection(list[i]->getDescription());
                break;
            }
        }
    }

    // A new list makes earlier messages and a dismissed banner meaningless, so all of them start
    // over before the listener is told.
    _lectures = std::move(list);
    _mismatch = std::move(mismatch);
    _mismatchDismissed = false;
    _refusal.reset();
    _selection.clear();
    _changed();
}

// A refused action takes precedence over the mismatch, so the mismatch can reappear once the
// refusal is cleared by a reload.
std::optional<std::string> SynchronisationModel::bannerMessage() const {
    if (_refusal) return _refusal;
    if (_mismatch && !_mismatchDismissed) return _mismatch;
    return std::nullopt;
}

// Clears a refusal for good but only hides a mismatch. canSync still reads _mismatch, so closing
// the banner does not enable joining lectures of different week grids.
void SynchronisationModel::dismissBanner() {
    _refusal.reset();
    if (_mismatch) _mismatchDismissed = true;
    _changed();
}

// ---- Picks ----

void SynchronisationModel::_setPick(std::int64_t lectureId, std::int64_t sessionId) {
    // Keeps at most one pick per lecture. A new pick in the same row replaces the old one at its
    // place, so the order of the picks stays that in which the lectures were first picked.
    // synchronize uses the first of them as its reference.
    for (auto& entry : _selection) {
        if (entry.first == lectureId) {
            entry.second = sessionId;
            return;
        }
    }
    _selection.emplace_back(lectureId, sessionId);
}

void SynchronisationModel::_removePick(std::int64_t lectureId) {
    std::erase_if(_selection, [&](const auto& entry) { return entry.first == lectureId; });
}

// Tapping a picked session removes the pick, and tapping any other makes it the row's pick. A
// plain multi-session appears in the row of each lecture it joins, so it is switched in all of
// them: if rows A and B both hold session 7, a tap in A picks 7 in both.
void SynchronisationModel::onSessionTap(const GroupLecture& lecture, const Session& session) {
    const bool plain = isPlainMultiSession(session);
    if (isSessionSelected(lecture, session)) {
        _removePick(lecture.id);
        if (plain) toggleMultiSessionInAllRows(session.id, false);
    } else {
        _setPick(lecture.id, session.id);
        if (plain) toggleMultiSessionInAllRows(session.id, true);
    }
    _changed();
}

// Both ids must match, because a multi-session has the same id in several rows and each row has
// its own pick.
bool SynchronisationModel::isSessionSelected(const GroupLecture& lecture, const Session& session) const {
    return std::any_of(_selection.begin(), _selection.end(),
                       [&](const auto& entry) { return entry.first == lecture.id && entry.second == session.id; });
}

// Rows without that session keep their pick. This does not notify the listener; onSessionTap does
// so once after all rows are done.
void SynchronisationModel::toggleMultiSessionInAllRows(std::int64_t multiSessionId, bool on) {
    for (const auto& lecture : _lectures) {
        for (const auto& session : lecture->getSessions()) {
            if (!session || session->id != multiSessionId) continue;
            if (on) {
                _setPick(lecture->id, multiSessionId);
            } else {
                _removePick(lecture->id);
            }
        }
    }
}

std::shared_ptr<GroupLecture> SynchronisationModel::_findLecture(std::int64_t lectureId) const {
    for (const auto& lecture : _lectures) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

std::shared_ptr<Session> SynchronisationModel::_findSession(GroupLecture& lecture, std::int64_t sessionId) {
    for (const auto& session : lecture.getSessions()) {
        if (session && session->id == sessionId) return session;
    }
    return nullptr;
}

// Looks the stored ids up in the current lists. A pick whose lecture is gone is dropped, but one
// whose session is gone is returned with a null session, so every user of the result has to test
// for null.
std::vector<SynchronisationModel::Pick> SynchronisationModel::_picks() const {
    std::vector<Pick> picks;
    for (const auto& [lectureId, sessionId] : _selection) {
        auto lecture = _findLecture(lectureId);
        if (!lecture) continue;
        picks.push_back(Pick{lecture, _findSession(*lecture, sessionId)});
    }
    return picks;
}

// ---- Enabling ----

bool SynchronisationModel::canSync() const {
    // A mismatch blocks joining even after its banner was dismissed, and a refusal blocks it until
    // it is dismissed or the lectures are reloaded.
    if (_refusal || _mismatch) return false;
    if (_selection.size() < 2) return false;
    std::set<std::int64_t> counted;
    for (const auto& pick : _picks()) {
        // One unsuitable pick refuses the whole selection; it is not skipped in favour of the
        // others.
        if (syncCourseLectureNumber(*pick.lecture) < 0) return false;
        if (!pick.session) return false;
        if (isPlainMultiSession(*pick.session)) return false;
        // Joining frees a session and takes it off its place, which a locked session must not
        // undergo.
        if (pick.session->getStatus() == SessionStatus::locked) return false;
        counted.insert(pick.lecture->id);
    }
    // Counted again here because _picks may return fewer entries than _selection holds. Two stored
    // picks of which one lecture is gone are not enough.
    return counted.size() >= 2;
}

bool SynchronisationModel::canDesync() const {
    // One picked multi-session is enough; other picks beside it do not prevent the action and are
    // ignored by it.
    const auto picks = _picks();
    return std::any_of(picks.begin(), picks.end(),
                       [](const Pick& pick) { return pick.session && isPlainMultiSession(*pick.session); });
}

// Two picks of the same course or the same group (two missing values count as equal) that share
// a resource; the walk and the comparison by id are those of both tests.
namespace {

// One picked lecture as the sharing test sees it. The records are filled by position, so the order
// of the fields matters to findSharedProfessor and findSharedRoom.
template <typename Resource>
struct SyncResourceRecord {
    std::optional<std::int64_t> courseId;
    std::vector<std::shared_ptr<Resource>> resources;
    std::optional<std::int64_t> groupId;
};

template <typename Resource>
std::shared_ptr<Resource> syncFirstShared(const std::vector<SyncResourceRecord<Resource>>& records) {
    // Looks at each pair once and skips it only when course and group both differ. Course 4 with
    // groups 1 and 2 is compared, while course 4 in group 1 against course 5 in group 2 is not.
    // The first match in pick order is returned, and null resources never match.
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            const auto& a = records[i];
            const auto& b = records[j];
            if (a.courseId != b.courseId && a.groupId != b.groupId) continue;
            for (const auto& mine : a.resources) {
                for (const auto& theirs : b.resources) {
                    if (mine && theirs && mine->id == theirs->id) return mine;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

// Returns the name of the professor for the refusal message, or nothing when the picks may be
// joined in this respect.
std::optional<std::string> SynchronisationModel::findSharedProfessor() const {
    std::vector<SyncResourceRecord<Professor>> records;
    std::set<std::int64_t> seen;
    for (const auto& pick : _picks()) {
        if (!seen.insert(pick.lecture->id).second) continue;
        records.push_back({syncCourseIdOf(*pick.lecture), pick.lecture->getProfessors(), syncGroupIdOf(*pick.lecture)});
    }
    if (const auto shared = syncFirstShared(records)) return shared->getName();
    return std::nullopt;
}

std::optional<std::string> SynchronisationModel::findSharedRoom() const {
    std::vector<SyncResourceRecord<RoomInstance>> records;
    std::set<std::int64_t> seen;
    for (const auto& pick : _picks()) {
        if (!seen.insert(pick.lecture->id).second) continue;
        std::vector<std::shared_ptr<RoomInstance>> rooms;
        // Rooms that cannot be read leave the list empty. The lecture then takes part without
        // rooms and matches nothing, and the log notes the failure.
        try {
            rooms = syncLectureRooms(*pick.lecture);
        } catch (const std::exception& error) {
            LogSink::write(std::string("SynchronisationPanel: rooms of a lecture unreadable: ") + error.what());
        }
        records.push_back({syncCourseIdOf(*pick.lecture), std::move(rooms), syncGroupIdOf(*pick.lecture)});
    }
    if (const auto shared = syncFirstShared(records)) {
        const std::string name = shared->getName();
        // A room without a name is described by its id, so the refusal message still points to
        // something.
        return name.empty() ? S::of().synchronisationPanelRoomNumber(std::to_string(shared->id)) : name;
    }
    return std::nullopt;
}

// ---- Actions ----

void SynchronisationModel::synchronize() {
    // Runs in three stages: refusals, changes, refresh. Each refusal stores its message, notifies
    // the listener and returns with the document untouched.
    if (!canSync()) return;
    const S s = S::of();
    if (const auto teacher = findSharedProfessor()) {
        _refusal = s.synchronisationPanelSharedProfessor(*teacher);
        _changed();
        return;
    }
    if (const auto room = findSharedRoom()) {
        _refusal = s.synchronisationPanelSharedRoom(*room);
        _changed();
        return;
    }
    std::vector<Pick> pairs;
    for (auto& pick : _picks()) {
        if (pick.session && !isPlainMultiSession(*pick.session)) pairs.push_back(std::move(pick));
    }
    // The block below reads the first pair, so the list must not be empty, and a multi-session of
    // fewer than two sessions would join nothing.
    if (pairs.size() < 2) return;

    // Every pick is tested before anything changes: the multi-session would refuse a session of
    // another length or week grid only after it was freed and unplaced.
    const auto& first = *pairs.front().session;
    const std::int64_t length = syncLengthOf(first);
    for (const auto& pair : pairs) {
        // Lengths of 2, 2 and 3 are refused at the third pick. A length below 1 is refused at
        // once, even if all picks share it.
        if (length < 1 || syncLengthOf(*pair.session) != length) {
            _refusal = s.synchronisationPanelSameDurationRequired();
            _changed();
            return;
        }
    }
    // loadLectures compared the collections of the lectures; here those of the sessions themselves
    // are compared, since a session can answer with a different one.
    for (const auto& pair : pairs) {
        if (!syncSameCollection(pair.session->getTimeCollection(), first.getTimeCollection())) {
            _refusal = s.synchronisationPanelDifferentTimeCollection(pair.lecture->getDescription());
            _changed();
            return;
        }
    }

    // The document changes from here on and nothing below returns early or undoes a step, so any
    // new refusal belongs above this point.
    const auto school = _environment->school();
    auto multi = std::make_shared<MultiSession>();
    school->addSession(multi);
    for (const auto& pair : pairs) {
        auto& session = *pair.session;
        // A child has no place of its own inside the multi-session, so its status, day and hour
        // are reset before it joins.
        session.setStatus(SessionStatus::free);
        session.day = -1;
        session.hour = -1;
        if (dynamic_cast<MultiSession*>(&session)) {
            // A multi-lecture session is one session of its lecture: it joins whole (its own
            // children, if any, are its branches' business), as the first child would.
            if (multi->getChildSessions(2).empty()) {
                // Only the first child sets the week grid and length. Later children need no such
                // step, because the tests above found them equal to the first.
                if (auto collection = session.getTimeCollection()) multi->setTimeCollection(collection);
                multi->setLength(length);
            }
            if (multi->getStatus() != SessionStatus::free) multi->setStatus(SessionStatus::free);
            multi->_addLectureSession(pair.session);
        } else if (!multi->addSession(pair.session)) {
            // A refusal here is logged and the loop goes on, so the remaining sessions still join.
            LoggingSystem::logWarning("SynchronisationPanel: session " + std::to_string(session.id) +
                                      " was refused by multi-session " + std::to_string(multi->id));
        }
    }
    const std::string multiId = std::to_string(multi->id);
    // Runs after all sessions have joined. A lecture whose session ids already contain the
    // multi-session is left alone; in the others the picked session is replaced by it, so that
    // each picked lecture refers to the common session.
    for (const auto& pair : pairs) {
        const auto ids = pair.lecture->sessionIDs();
        const std::string name = "\"" + pair.lecture->getName() + "\" (id=" + std::to_string(pair.lecture->id) + ")";
        if (std::find(ids.begin(), ids.end(), multiId) != ids.end()) {
            LogSink::write("SYNC OK: lecture " + name + " already has MS id=" + multiId);
        } else {
            LogSink::write("SYNC FIX: lecture " + name + " missing MS id=" + multiId + " in sessionIDs=[" +
                           text::join(ids, ", ") + "]. Calling replaceSession(session.id=" +
                           std::to_string(pair.session->id) + ", ms.id=" + multiId + ")");
            pair.lecture->replaceSession(*pair.session, *multi);
        }
    }

    // The reload clears the picks, but the pairs hold their own shared pointers. The group refresh
    // comes after it because it walks the reloaded lecture list.
    loadLectures();
    _invalidateAffectedStudentGroups();
    _environment->markValidationStale(true);
    _selection.clear();
    _refusal.reset();
    // loadLectures already notified the listener, but before the student groups were refreshed.
    // This second notice lets it read the final state.
    _changed();
}

// Takes each picked lecture's child out of its multi-session and removes a multi-session that ends
// up empty. The pairs are collected first because the reload at the end clears the selection.
void SynchronisationModel::desynchronize() {
    std::vector<std::pair<std::shared_ptr<GroupLecture>, std::shared_ptr<MultiSession>>> pairs;
    for (const auto& pick : _picks()) {
        if (pick.session && isPlainMultiSession(*pick.session)) {
            // The class name was just tested, so the static cast is valid.
            pairs.emplace_back(pick.lecture, std::static_pointer_cast<MultiSession>(pick.session));
        }
    }
    std::vector<std::shared_ptr<MultiSession>> touched;
    for (const auto& [lecture, multi] : pairs) {
        // At most one child is removed for each pick. The loop stops right after the removal and
        // so does not walk on through children that have just changed.
        for (const auto& child : multi->getChildSessions(2)) {
            if (!child || !syncChildOfLecture(*child, *lecture)) continue;
            multi->_deleteSessionInstance(child);
            break;
        }
        // Several picks can name the same multi-session, which is listed once so that it is tested
        // and removed once. If it joins A, B and C but only A and B are picked, two children go,
        // C's remains and the multi-session stays.
        if (std::find(touched.begin(), touched.end(), multi) == touched.end()) touched.push_back(multi);
    }
    // A multi-session without children would stay in the document as an unplaced session of no lecture.
    const auto school = _environment->school();
    for (const auto& multi : touched) {
        if (multi->getChildSessions(2).empty()) school->removeSession(std::to_string(multi->id));
    }

    loadLectures();
    _invalidateAffectedStudentGroups();
    _environment->markValidationStale(true);
    _selection.clear();
    _changed();
}

// Collects the groups of the loaded lectures, each id once, and then refreshes them, so two
// lectures of one group cause one refresh. Lectures without a group are passed over.
void SynchronisationModel::_invalidateAffectedStudentGroups() {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    std::set<std::int64_t> seen;
    for (const auto& lecture : _lectures) {
        auto group = lecture->studentGroup();
        if (group && seen.insert(group->id).second) groups.push_back(std::move(group));
    }
    for (const auto& group : groups) group->refreshSessions();
}

void SynchronisationModel::_changed() {
    // The callback is optional, so the model can be used without a listener.
    if (_onChanged) _onChanged();
}

// ---- Presentation ----

std::string SynchronisationModel::headerText() const {
    return S::of().synchronisationPanelHeader(static_cast<long long>(_lectures.size()));
}

// Tries the colour object, then the colour text, then a fixed blue. Text that is not six hex
// digits leads on to the next source just as an exception does. The separate try blocks let the
// second source be used when the first one throws.
std::uint32_t SynchronisationModel::lectureColor(const GroupLecture& lecture) {
    try {
        if (const auto argb = syncArgbOfHex(lecture.color().hex())) return *argb;
    } catch (const std::exception&) {
        // Falls back to the colour text below.
    }
    try {
        if (const auto argb = syncArgbOfHex(lecture.getColor())) return *argb;
    } catch (const std::exception&) {
        // Falls back to blue.
    }
    return fallbackBlue;
}

// Up to four lines: lecture, group, professors and rooms. Each part is read in its own try block,
// so an unreadable one costs only its own line, and empty parts leave no blank line. Lecture
// "Algebra" in group "1A" without professors or rooms gives two lines.
std::string SynchronisationModel::sessionLabel(GroupLecture& lecture, Session& session) {
    std::vector<std::string> lines;
    const auto add = [&](std::string line) {
        if (!line.empty()) lines.push_back(std::move(line));
    };
    try {
        add(syncLectureName(lecture));
    } catch (const std::exception&) {
    }
    try {
        if (const auto group = lecture.studentGroup()) add(group->getName());
    } catch (const std::exception&) {
    }
    try {
        add(syncJoinNames(lecture.getProfessors()));
    } catch (const std::exception&) {
    }
    try {
        add(syncJoinNames(session.getAssignedRooms()));
    } catch (const std::exception&) {
        // The lecture's rooms are used only when reading the session's rooms throws. A session
        // that simply has none gets no room line.
        try {
            add(syncJoinNames(syncLectureRooms(lecture)));
        } catch (const std::exception&) {
        }
    }
    // With nothing readable, the session id keeps the label from being empty.
    if (lines.empty()) return S::of().fixSessionsPanelSessionLabel(session.id);
    return text::join(lines, "\n");
}

// Starts with the number of sessions and a blank line, followed by a block for each child: its
// name, then group, professors and rooms where they exist. Failures are caught part by part, so a
// tooltip is produced even from incomplete data.
std::string SynchronisationModel::multiSessionTooltip(const std::vector<std::shared_ptr<Session>>& children) {
    const S s = S::of();
    std::vector<std::string> lines{s.synchronisationPanelSynchronizedSessions(static_cast<long long>(children.size())),
                                   ""};
    for (std::size_t index = 0; index < children.size(); ++index) {
        const auto& child = children[index];
        if (!child) continue;
        std::shared_ptr<MVObject> owner;
        try {
            owner = child->getLecture();
        } catch (const std::exception&) {
        }
        std::string name;
        try {
            if (owner) {
                // A blank alias counts as none. After it come the displayed name, the stored name
                // and, when the pushed line is built, the session id.
                if (const auto& alias = owner->getAlias(); alias && !text::trim(*alias).empty()) {
                    name = *alias;
                } else {
                    name = owner->getName();
                    if (name.empty()) name = owner->MVObject::getName();
                }
            }
        } catch (const std::exception&) {
        }
        lines.push_back(name.empty() ? s.fixSessionsPanelSessionLabel(child->id) : name);
        // Only a group lecture has the group, professor and room lines; any other owner
        // contributes just its name.
        if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(owner)) {
            try {
                if (const auto group = lecture->studentGroup()) {
                    const auto course = group->getCourse();
                    const std::string courseName = course ? course->getName() : "No Course";
                    lines.push_back(s.synchronisationPanelTooltipGroup(courseName + ": " + group->getName()));
                }
            } catch (const std::exception&) {
            }
            try {
                const auto teachers = lecture->getProfessors();
                if (!teachers.empty()) lines.push_back(s.synchronisationPanelTooltipProf(syncJoinNames(teachers)));
            } catch (const std::exception&) {
            }
            try {
                std::vector<std::string> rooms;
                // These are the rooms of this child, not of its lecture. As in sessionLabel, the
                // lecture's rooms replace them only after an exception.
                for (const auto& assignment : child->getEnhancedRoomAssignments()) {
                    if (assignment.room()) rooms.push_back(assignment.room()->getName());
                }
                if (!rooms.empty()) lines.push_back(s.synchronisationPanelTooltipRoom(text::join(rooms, ", ")));
            } catch (const std::exception&) {
                try {
                    const std::string rooms = syncJoinNames(syncLectureRooms(*lecture));
                    if (!rooms.empty()) lines.push_back(s.synchronisationPanelTooltipRoom(rooms));
                } catch (const std::exception&) {
                }
            }
        }
        // Separates the blocks without ending on a blank line: with three children it follows the
        // first and the second.
        if (index + 1 < children.size()) lines.push_back("");
    }
    return text::join(lines, "\n");
}

// Needs a session that is not null, which rows ensures by skipping null entries. Kind, text and
// colours depend on whether the session is a plain multi-session; height, badge, status icon and
// pick are set alike for both.
SyncSessionBox SynchronisationModel::box(GroupLecture& lecture, const std::shared_ptr<Session>& session) const {
    SyncSessionBox box;
    box.session = session;
    const std::int64_t length = syncLengthOf(*session);
    // The height is limited to between 1 and 64 slots, while the badge shows the real length.
    // Length 0 is drawn one slot high without a badge, length 3 three slots high, and length 100
    // takes 64 slots with a badge of 100.
    box.height = slotHeight * static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(length, 64)));
    if (length > 1) box.badge = "\u00D7" + std::to_string(length);
    box.statusIcon = statusIconOf(*session, false);
    box.picked = isSessionSelected(lecture, *session);
    if (isPlainMultiSession(*session)) {
        const auto& multi = static_cast<const MultiSession&>(*session);
        const auto children = multi.getChildSessions(2);
        box.kind = SyncSessionBox::Kind::multi;
        box.text = text::join(synchronisedBoxLines(children, S::of()), "\n");
        box.background = multiBackground;
        box.foreground = 0xFF000000;
        box.accent = SessionTones::fromBase(fallbackBlue).accent;
        for (const auto& child : children) {
            // Further children get no stripe, but the box text and tooltip are still made from all
            // of them.
            if (box.stripes.size() == maxStripes) break;
            std::shared_ptr<MVObject> owner;
            try {
                // A child that is missing or has no readable group lecture still gets a stripe, in
                // the fallback blue, so the stripes stay in step with the children.
                owner = child ? child->getLecture() : nullptr;
            } catch (const std::exception&) {
            }
            const auto childLecture = std::dynamic_pointer_cast<GroupLecture>(owner);
            box.stripes.push_back(
                SessionTones::fromBase(childLecture ? lectureColor(*childLecture) : fallbackBlue).accent);
        }
        // Guarantees at least one stripe for a multi-session without children.
        if (children.empty()) box.stripes.push_back(emptyStripe);
        box.tooltip = multiSessionTooltip(children);
        return box;
    }
    // Multi-lecture sessions also come this way, since only the plain class was handled above, and
    // take the colour of their row's lecture.
    const auto tones = SessionTones::fromBase(lectureColor(lecture));
    box.background = tones.background;
    box.accent = tones.accent;
    box.foreground = tones.foreground;
    box.text = sessionLabel(lecture, *session);
    return box;
}

// Builds new rows on each call, in the order of the loaded lectures. They are snapshots: the
// picked marks and texts go out of date with the next change, so the rows have to be fetched again
// after each notice.
std::vector<SyncLectureRow> SynchronisationModel::rows() const {
    std::vector<SyncLectureRow> rows;
    rows.reserve(_lectures.size());
    const S s = S::of();
    for (const auto& lecture : _lectures) {
        SyncLectureRow row;
        row.lecture = lecture;
        row.description = lecture->getDescription();
        row.colour = lectureColor(*lecture);
        // Without synchronisations the chip stays unset, so the row does not carry a count of
        // zero.
        if (lecture->numSynchronisations > 0)
            row.syncedChip = s.synchronisationPanelSyncedCount(lecture->numSynchronisations);
        for (const auto& session : lecture->getSessions()) {
            if (session) row.boxes.push_back(box(*lecture, session));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace morvalen
