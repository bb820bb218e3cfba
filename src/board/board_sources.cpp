// The board's sources (the lectures and meetings it places), all sessions of its entity, the
// sessions of one source and the virtual sessions a lecture still lacks.
#include <algorithm>
#include <exception>
#include <map>
#include <string>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

void logError(const std::string& prefix, const std::exception& error) {
    LogSink::write(prefix + error.what());
}

// A null pointer gives false, because dynamic_cast passes null through, so callers need no test of
// their own.
bool isGroupLecture(const MVObject* object) {
    return dynamic_cast<const GroupLecture*>(object) != nullptr;
}

// An optional lecture its group does not take has no sessions to place, on any board. A lecture
// that cannot tell counts as taken.
bool isTakenByItsGroup(const MVObject& object) {
    const auto* lecture = dynamic_cast<const GroupLecture*>(&object);
    if (!lecture) return true;
    try {
        return lecture->shouldShowAllPanels();
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

// Collects candidates by the type of the entity, then drops nulls and duplicates and sorts by
// name. An entity of a type not listed here, or none at all, yields an empty list.
std::vector<std::shared_ptr<MVObject>> BoardModel::getSources() const {
    std::vector<std::shared_ptr<MVObject>> found;
    MVObject* entity = _entity.get();
    if (auto* professor = dynamic_cast<Professor*>(entity)) {
        found = professor->getAssignments();
        // Null entries pass this filter on purpose of the `source &&` test; the duplicate check
        // further down drops them.
        std::erase_if(found, [](const auto& source) { return source && !isTakenByItsGroup(*source); });
    } else if (isGroupLecture(entity) || dynamic_cast<Meeting*>(entity)) {
        // The board of a single lecture or meeting has that object as its one source. It is not
        // tested for being taken, so a lecture its group has dropped still appears on its own
        // board.
        found.push_back(_entity);
    } else if (auto* group = dynamic_cast<StudentGroup*>(entity)) {
        try {
            for (const auto& lecture : group->getLectures()) {
                bool shown = true;
                // The inner try covers one lecture, so a failing one is kept and the loop goes on.
                // Without it the outer handler would empty the whole list.
                try {
                    shown = lecture->shouldShowAllPanels();
                } catch (const std::exception&) {
                    // A lecture that cannot tell is kept.
                }
                if (shown) found.push_back(lecture);
            }
        } catch (const std::exception& error) {
            // A group whose lectures fail midway shows none of them, whereas a room below keeps
            // those gathered before the failure.
            found.clear();
            logError("[DEBUG 21.12] Error getting lectures: ", error);
        }
    } else if (auto* room = dynamic_cast<Room*>(entity)) {
        try {
            for (const auto& lecture : room->getLectures()) {
                if (lecture && isTakenByItsGroup(*lecture)) found.push_back(lecture);
            }
        } catch (const std::exception& error) {
            logError("[DEBUG 21.2.7.3] Error getting room lectures: ", error);
        }
        // Meetings have their own try, so a failure while reading the room's lectures does not
        // cost the board its meetings.
        try {
            for (const auto& meeting : room->getMeetings()) found.push_back(meeting);
        } catch (const std::exception& error) {
            logError("[DEBUG] Error getting room meetings: ", error);
        }
    }

    std::vector<std::shared_ptr<MVObject>> sources;
    for (const auto& source : found) {
        if (!source) continue;
        // Duplicates are found with the objects' own equality, not by pointer, and the first one
        // found stays. The search is quadratic in the number of sources.
        if (std::none_of(sources.begin(), sources.end(), [&](const auto& kept) { return *kept == *source; })) {
            sources.push_back(source);
        }
    }
    // Each name once, lower-cased, compared by character code.
    std::vector<std::pair<std::string, std::shared_ptr<MVObject>>> keyed;
    keyed.reserve(sources.size());
    // Reading the name and moving the pointer in one call works because std::move is only a cast.
    // The pointer is emptied inside emplace_back, after both arguments have been evaluated.
    for (auto& source : sources) keyed.emplace_back(text::toLower(sourceSortName(*source)), std::move(source));
    // Names that differ only in case have equal keys, and the stable sort leaves such sources in
    // the order they were collected.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sources.clear();
    for (auto& entry : keyed) sources.push_back(std::move(entry.second));
    return sources;
}

// Lunch and break sort under their localized names, so their place in the list depends on the
// language. For other sources getName is used, with toString when it throws.
std::string BoardModel::sourceSortName(const MVObject& source) {
    std::optional<std::int64_t> id;
    try {
        // The course lecture's id comes first because the reserved lunch and break ids are course
        // lecture ids; a group lecture carries an id of its own. The source's id is used when
        // there is no course lecture.
        if (const auto courseLecture = courseLectureOf(source)) id = courseLecture->id;
    } catch (const std::exception&) {
    }
    if (!id) id = source.id;
    if (*id == School::breakLectureId) return appStrings().sessionBreak();
    if (*id == School::lunchLectureId) return appStrings().sessionLunch();
    try {
        return source.getName();
    } catch (const std::exception&) {
        return source.toString();
    }
}

// Besides returning the sessions, this rebuilds _multiLectureBySessionId. The map is cleared
// before the first return, so entries of an earlier entity cannot survive an empty or failed read.
// A map entry is made only for rooms and professors.
std::vector<std::shared_ptr<Session>> BoardModel::getAllSessionsForEntity() {
    _multiLectureBySessionId.clear();
    MVObject* entity = _entity.get();
    if (!entity) return {};
    try {
        if (auto* lecture = dynamic_cast<GroupLecture*>(entity)) {
            std::vector<std::shared_ptr<Session>> owned;
            for (const auto& session : lecture->getSessions()) {
                // The lecture's list may hold sessions whose parent is another lecture; those stay
                // only if belongsToGroupLecture accepts them.
                if (session && belongsToGroupLecture(*session, lecture->id)) owned.push_back(session);
            }
            return owned;
        }

        std::vector<std::shared_ptr<Session>> ordered;
        std::map<std::int64_t, bool> held;
        // The first session with a given id wins and nulls are ignored. The owner's sessions
        // therefore come before those found through multi-lectures, and a session reached both
        // ways is listed once.
        const auto put = [&](const std::shared_ptr<Session>& session) {
            if (session && held.emplace(session->id, true).second) ordered.push_back(session);
        };
        const bool isRoom = dynamic_cast<Room*>(entity) != nullptr;
        const bool isProfessor = dynamic_cast<Professor*>(entity) != nullptr;
        if (auto* owner = dynamic_cast<SessionOwner*>(entity)) {
            if (isRoom) {
                // A room's failure is caught here so that the multi-lecture scan still runs. For
                // other owners the exception reaches the outer handler, which returns an empty
                // list.
                try {
                    for (const auto& session : owner->getSessions()) put(session);
                } catch (const std::exception& error) {
                    logError("Error getting sessions for room: ", error);
                }
            } else {
                for (const auto& session : owner->getSessions()) put(session);
            }
        }

        // A professor or room may be used only by a sub-lecture, while the sessions hang on the
        // multi-lecture. The scan goes through the school's multi-lectures and takes the sessions
        // of each one with a matching sub-lecture.
        if (isRoom || isProfessor) {
            const auto professor = isProfessor ? std::static_pointer_cast<Professor>(_entity) : nullptr;
            const auto room = isRoom ? std::dynamic_pointer_cast<RoomInstance>(_entity) : nullptr;
            try {
                const auto& school = _environment.school();
                for (const auto& lecture : school->getGroupLectures()) {
                    const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
                    if (!multi) continue;
                    bool matches = false;
                    try {
                        for (const auto& sub : multi->subLectures()) {
                            try {
                                // At most one of professor and room is set. A room entity that is
                                // not a RoomInstance leaves both null, and then nothing matches.
                                matches = professor ? sub->hasProfessor(professor) : (room && sub->hasRoom(room));
                            } catch (const std::exception&) {
                                // A sub-lecture that fails counts as no match and the next one is
                                // tried.
                                matches = false;
                            }
                            if (matches) break;
                        }
                    } catch (const std::exception& error) {
                        logError("[DEBUG FixSessionsPanel] Error checking sublectures: ", error);
                    }
                    if (!matches) continue;
                    try {
                        for (const auto& session : multi->sessions()) {
                            if (!session) continue;
                            put(session);
                            // The entry is written even when put has rejected the session as a
                            // duplicate, so a session that came from the owner's list can also be
                            // traced to its multi-lecture.
                            _multiLectureBySessionId[session->id] = multi;
                        }
                    } catch (const std::exception& error) {
                        logError("[DEBUG FixSessionsPanel] Error getting sessions from MultiLecture: ", error);
                    }
                }
            } catch (const std::exception& error) {
                logError("[DEBUG FixSessionsPanel] Error scanning MultiLectures: ", error);
            }
        }
        return ordered;
    } catch (const std::exception& error) {
        logError("Error getting sessions for entity: ", error);
        return {};
    }
}

// A session without a parent counts as owned by whichever lecture is asked about, so orphaned
// sessions are not lost from the list that delivered them.
bool BoardModel::isOwnedBy(const Session& session, std::int64_t groupLectureId) {
    const auto parent = session.getParentLecture();
    return !parent || parent->id == groupLectureId;
}

// A multi-session may have a different parent and still contain a session of this lecture. One
// owned child is enough, and since isOwnedBy accepts a missing parent, a parentless child is
// enough too. A failed read of the children means no.
bool BoardModel::belongsToGroupLecture(const Session& session, std::int64_t groupLectureId) {
    if (isOwnedBy(session, groupLectureId)) return true;
    const auto* multi = dynamic_cast<const MultiSession*>(&session);
    if (!multi) return false;
    try {
        const auto children = multi->getChildSessions(2);
        return std::any_of(children.begin(), children.end(),
                           [&](const auto& child) { return child && isOwnedBy(*child, groupLectureId); });
    } catch (const std::exception&) {
        return false;
    }
}

// Gathers real sessions in two stages, first from the source itself and then, if that gave none,
// from _allSessions. A group lecture its group takes finally gets virtual sessions for what is
// still lacking, except for lunch and break.
std::vector<std::shared_ptr<Session>> BoardModel::getSessionsForSource(const std::shared_ptr<MVObject>& source,
                                                                       bool pureVirtualOnly) const {
    std::vector<std::shared_ptr<Session>> list;
    if (!source) return list;
    if (!pureVirtualOnly) {
        try {
            std::vector<std::shared_ptr<Session>> given;
            // A sub-lecture is shown with the sessions of its multi-lecture. The class name test
            // comes before the static_cast, which does no check of its own.
            if (source->className() == "GroupSubLecture") {
                if (const auto multi = static_cast<GroupSubLecture&>(*source).getGroupMultiLecture()) {
                    given = multi->getSessions();
                }
            } else if (auto* owner = dynamic_cast<SessionOwner*>(source.get())) {
                given = owner->getSessions();
            }
            for (const auto& session : given) {
                if (session) list.push_back(session);
            }
        } catch (const std::exception& error) {
            // A partly filled list is discarded, because only an empty one starts the search
            // through _allSessions.
            list.clear();
            logError("Error getting sessions for source: ", error);
        }
    }
    // The list can be empty because the source gave nothing, because reading failed or because
    // pureVirtualOnly skipped the reading. In each case the sessions whose resources name this
    // source are used.
    if (list.empty()) {
        const std::string sourceId = std::to_string(source->id);
        for (const auto& session : _allSessions) {
            try {
                const auto resources = session->getResources();
                const auto lecture = resources ? resources->getLecture() : nullptr;
                if (!lecture) continue;
                // Equal objects match, and so do different objects with the same id, which covers
                // a lecture present as more than one instance.
                if (!(*lecture == *source) && std::to_string(lecture->id) != sourceId) continue;
                if (std::any_of(list.begin(), list.end(), [&](const auto& kept) { return kept->id == session->id; })) {
                    continue;
                }
                list.push_back(session);
            } catch (const std::exception&) {
                // A session that cannot tell is passed over.
            }
        }
    }
    // Meetings and other sources get no virtual sessions, so their real ones are the full answer.
    if (!isGroupLecture(source.get())) return list;
    if (isLunchOrBreakSource(*source)) {
        // Only where the grid put them; one the school could not lay (no lunch or break slot
        // for it) is nothing the user can place.
        std::erase_if(list, [](const auto& session) { return session->day < 0 || session->hour < 0; });
        return list;
    }
    // The lecture's own board still shows it, without placeholders for sessions it will not have.
    if (!isTakenByItsGroup(*source)) return list;
    // The number of placeholders is derived from the size of list, so it has to be complete before
    // this call.
    auto virtualSessions = generateVirtualSessions(source, list);
    list.insert(list.end(), virtualSessions.begin(), virtualSessions.end());
    return list;
}

// Makes one stand-by session for each session the lecture needs but does not have. With a
// distribution of 2, 2, 1 and one real session, needed is 3 and real is 1, so two are made, with
// lengths 2 and 1.
std::vector<std::shared_ptr<Session>> BoardModel::generateVirtualSessions(
    const std::shared_ptr<MVObject>& source, const std::vector<std::shared_ptr<Session>>& existingRealSessions) const {
    constexpr std::int64_t maxVirtualSessions = 100;
    const auto distribution = distributionOf(*source);

    std::int64_t needed = 0;
    // A distribution fixes the number by its size. Without one the weekly count is used, then the
    // number of days in the timetable, and finally one, so needed is at least 1.
    if (!distribution.empty()) {
        needed = static_cast<std::int64_t>(distribution.size());
    } else {
        std::int64_t perWeek = 0;
        try {
            if (const auto* lecture = dynamic_cast<const GroupLecture*>(source.get())) {
                perWeek = lecture->getSessionsPerWeek();
            } else if (const auto* courseLecture = dynamic_cast<const CourseLecture*>(source.get())) {
                perWeek = courseLecture->sessionsPerWeek();
            }
        } catch (const std::exception&) {
        }
        if (perWeek > 0) {
            needed = perWeek;
        } else if (_timeCollection && _timeCollection->getDays() > 0) {
            needed = _timeCollection->getDays();
        } else {
            needed = 1;
        }
    }

    auto real = static_cast<std::int64_t>(existingRealSessions.size());
    // An empty list from the caller is checked against the parents in _allSessions, so that
    // sessions already on the board are not offered a second time as placeholders.
    if (existingRealSessions.empty() && !_allSessions.empty()) {
        const std::string sourceId = std::to_string(source->id);
        real = 0;
        for (const auto& session : _allSessions) {
            const auto parent = session->getParentLecture();
            if (parent && std::to_string(parent->id) == sourceId) ++real;
        }
    }
    // More real sessions than needed give zero instead of a negative count, and the upper bound
    // limits what a very large weekly count can create.
    const std::int64_t count = std::clamp<std::int64_t>(needed - real, 0, maxVirtualSessions);
    const std::int64_t lectureId = source->id < 0 ? -source->id : source->id;

    std::vector<std::shared_ptr<Session>> made;
    made.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        auto session = std::make_shared<StandBySession>();
        // Lecture 12 gets -12100, -12101 and so on, down to -12199 at most, while lecture 13
        // starts at -13100, so the ranges do not meet. The absolute value taken above keeps the
        // ids negative for a negative source id. The ids are the same on each call, counted from i
        // = 0.
        session->id = -(lectureId * 1000) - 100 - i;
        // Negative day and hour mean that the session has no place on the grid.
        session->day = -1;
        session->hour = -1;
        if (!distribution.empty()) {
            const auto last = static_cast<std::int64_t>(distribution.size()) - 1;
            // The real sessions are taken to use up the first entries, so the placeholders start
            // at index real. The lengths of the real sessions themselves are not compared.
            session->setBaseLength(distribution[static_cast<std::size_t>(std::min(real + i, last))]);
        }
        try {
            session->notifyListeners();
            session->setParentLecture(source);
        } catch (const std::exception&) {
            // The session stays without a parent.
        }
        made.push_back(std::move(session));
    }
    return made;
}

std::vector<std::int64_t> BoardModel::distributionOf(const MVObject& source) {
    // One entry below 1 rejects the whole distribution: 2, 0 is treated like no distribution, and
    // the caller falls back to the weekly count.
    const auto usable = [](const std::vector<std::int64_t>& lengths) {
        return !lengths.empty() &&
               std::all_of(lengths.begin(), lengths.end(), [](std::int64_t length) { return length >= 1; });
    };
    // Only course lectures carry a distribution; a group lecture uses its course lecture's.
    if (const auto* own = dynamic_cast<const CourseLecture*>(&source)) {
        if (usable(own->getDistribution())) return own->getDistribution();
    }
    try {
        if (const auto courseLecture = courseLectureOf(source)) {
            if (usable(courseLecture->getDistribution())) return courseLecture->getDistribution();
        }
    } catch (const std::exception&) {
    }
    return {};
}

// The stored course lecture id is compared as text first and settles the answer either way. The
// course lecture itself is read only when no id is stored.
bool BoardModel::isLunchOrBreakSource(const MVObject& source) {
    const auto* lecture = dynamic_cast<const GroupLecture*>(&source);
    if (!lecture) return false;
    const auto pseudo = [](std::int64_t id) { return id == School::lunchLectureId || id == School::breakLectureId; };
    if (const auto& stored = lecture->courseLectureID()) {
        return *stored == std::to_string(School::lunchLectureId) || *stored == std::to_string(School::breakLectureId);
    }
    const auto courseLecture = courseLectureOf(source);
    return courseLecture && pseudo(courseLecture->id);
}

// Returns null both for objects that are not group lectures and for a failed read, so callers
// handle the two cases with a single test.
std::shared_ptr<CourseLecture> BoardModel::courseLectureOf(const MVObject& source) {
    const auto* lecture = dynamic_cast<const GroupLecture*>(&source);
    if (!lecture) return nullptr;
    try {
        return lecture->courseLecture();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace morvalen
