#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/dense_numbers.h"
#include "objects/model_fwd.h"
#include "objects/room_assignment.h"

namespace morvalen {

class SchoolLookups;

// While one lives, the school's id look-ups and getGroupLectures answer from maps built at their
// first use instead of walking the lists. Its owner promises that the school's lists and ids do
// not change meanwhile (one validation run). Scopes of one school nest; the maps go with the
// last one. A scope belongs to the thread that opened it.
class SchoolLookupScope {
public:
    explicit SchoolLookupScope(const School& school);
    // Opens with the maps an earlier scope of the same school handed back by close() (none: new
    // ones); its owner promises that the school has not changed since.
    SchoolLookupScope(const School& school, std::unique_ptr<SchoolLookups> kept);
    ~SchoolLookupScope();
    SchoolLookupScope(const SchoolLookupScope&) = delete;
    SchoolLookupScope& operator=(const SchoolLookupScope&) = delete;

    // Closes the scope now. When it was the school's last, its maps are handed back instead of
    // dropped (none otherwise), so that a later scope may take them up again.
    std::unique_ptr<SchoolLookups> close();

private:
    const School& _school;
    bool _open = true;
};

// The maps of an open scope. Each is built by the same walk as the plain look-up and keeps the
// first object of an id, so a scoped answer is the answer the walk would give.
class SchoolLookups {
public:
    // The open scope's maps for the school, or null.
    static SchoolLookups* of(const School& school);

    explicit SchoolLookups(const School& school) : _school(school) {}
    // The tables read through the numbers of the lookups' own pass.
    SchoolLookups(const SchoolLookups&) = delete;
    SchoolLookups& operator=(const SchoolLookups&) = delete;

    const School& school() const noexcept { return _school; }

    const std::vector<std::shared_ptr<GroupLecture>>& groupLectures();
    std::shared_ptr<Professor> professor(std::int64_t id);
    std::shared_ptr<RoomInstance> room(std::int64_t id);
    std::shared_ptr<Meeting> meeting(std::int64_t id);
    std::shared_ptr<StudentGroup> group(std::int64_t id);
    std::shared_ptr<CourseLecture> courseLecture(std::string_view text);
    std::shared_ptr<GroupLecture> groupLecture(std::string_view text);
    std::shared_ptr<Lecture> lecture(std::string_view text);
    // The simple group lectures (not multi-lectures) that list the teacher's id, in school order.
    const std::vector<std::shared_ptr<GroupLecture>>& groupLecturesOf(std::int64_t professorId);
    // The same lectures by their positions in groupLectures(), without a list of their own.
    std::span<const std::size_t> groupLecturePositionsOf(std::int64_t professorId);
    // The group lectures that may take the room, in school order: every lecture naming the room's
    // id among its own, its sub-lecture's, its course lecture's or its group's rooms, and every
    // multi-lecture (those answer per room). Room::getSessions asks each of them as before.
    const std::vector<std::shared_ptr<GroupLecture>>& groupLecturesNearRoom(std::int64_t roomId);
    // The group lectures whose course-lecture id reads as `courseLectureId`, in school order.
    const std::vector<std::shared_ptr<GroupLecture>>& groupLecturesOfCourseLecture(std::int64_t courseLectureId);
    // The group lecture's sessions as GroupLecture::sessions found them first in this scope, or
    // null before that; keepSessions records them.
    const std::vector<std::shared_ptr<Session>>* keptSessions(const GroupLecture& lecture) const;
    void keepSessions(const GroupLecture& lecture, std::vector<std::shared_ptr<Session>> sessions);
    // The lecture's getSessions read in place (a sub-lecture's are its multi-lecture's): kept in
    // this scope at the first call. The list lives until the scope closes.
    const std::vector<std::shared_ptr<Session>>& sessionsOf(GroupLecture& lecture);
    // The same for GroupLecture::courseLecture (a kept null means none) and for
    // GroupLecture::getEnhancedRoomAssignments: both follow ids through lists the scope keeps as
    // they are.
    const std::shared_ptr<CourseLecture>* keptCourseLecture(const GroupLecture& lecture) const;
    // The same, kept by an open scope of any school: a lecture belongs to one school, and that
    // school's lists do not change while its scope is open, so the answer stands without
    // following the lecture to its school first.
    static const std::shared_ptr<CourseLecture>* keptCourseLectureInOpenScope(const GroupLecture& lecture);
    void keepCourseLecture(const GroupLecture& lecture, std::shared_ptr<CourseLecture> courseLecture);
    const std::vector<RoomAssignment>* keptRoomAssignments(const GroupLecture& lecture) const;
    void keepRoomAssignments(const GroupLecture& lecture, std::vector<RoomAssignment> assignments);
    // What Room::getSessions asks of a session, read once in this scope: whether it is a merged
    // session (its own rooms are not asked then) and else the ids of Session::getAssignedRooms.
    // Throws as getAssignedRooms does, and keeps nothing then.
    struct SessionRooms {
        bool merged = false;
        std::vector<std::int64_t> roomIds;
    };
    const SessionRooms& sessionRooms(Session& session);

    // Lets go of one of its maps and answers whether any are left: a large school's maps take
    // longer than a frame to let go of at once, so a closed scope's owner may let go of them one
    // at a time, giving way between. Only for maps no open scope answers from; a map let go of is
    // built again at its next use.
    bool releaseOne();

private:
    template <typename T>
    using ById = std::unordered_map<std::int64_t, std::shared_ptr<T>>;
    template <typename T>
    using ByText = std::unordered_map<std::string, std::shared_ptr<T>>;

    const School& _school;
    std::optional<std::vector<std::shared_ptr<GroupLecture>>> _groupLectures;
    std::optional<ById<Professor>> _professors;
    std::optional<ById<RoomInstance>> _rooms;
    std::optional<ById<Meeting>> _meetings;
    std::optional<ById<StudentGroup>> _groups;
    std::optional<ByText<CourseLecture>> _courseLectures;
    std::optional<std::string> _lastCourseLectureText;
    std::shared_ptr<CourseLecture> _lastCourseLecture;
    std::optional<ByText<GroupLecture>> _groupLecturesByText;
    std::optional<ByText<Lecture>> _lectures;
    // Positions in groupLectures() by the teacher number an id text reads as: every teacher's in
    // one list, teacher after teacher, and where each teacher's stand in it, filled in one pass.
    // Then each asked teacher's lectures.
    struct TeacherLecturePositions {
        std::vector<std::size_t> positions;
        std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> ranges;
    };
    std::optional<TeacherLecturePositions> _lecturePositionsOfProfessor;
    std::unordered_map<std::int64_t, std::vector<std::shared_ptr<GroupLecture>>> _lecturesOfProfessor;
    // Positions in groupLectures() by room id text, and those of the lectures near every room.
    std::optional<std::unordered_map<std::string, std::vector<std::size_t>>> _lecturePositionsByRoom;
    std::vector<std::size_t> _lecturePositionsNearEveryRoom;
    std::unordered_map<std::int64_t, std::vector<std::shared_ptr<GroupLecture>>> _lecturesNearRoom;
    // What is kept per lecture and per session, by the number the scope gives each: asked for
    // every session of every check, a map keyed by pointer cost more than what it kept.
    DenseNumbers _numbers{DenseNumbers::User::schoolLookups};
    DenseTable<std::vector<std::shared_ptr<Session>>> _sessionsOfLecture{_numbers};
    DenseTable<std::shared_ptr<CourseLecture>> _courseLectureOf{_numbers};
    DenseTable<std::vector<RoomAssignment>> _roomAssignmentsOf{_numbers};
    DenseTable<SessionRooms> _roomsOfSession{_numbers};
    std::optional<std::unordered_map<std::int64_t, std::vector<std::shared_ptr<GroupLecture>>>>
        _lecturesOfCourseLecture;
    // How many of the maps releaseOne has let go of.
    int _released = 0;
};

}  // namespace morvalen
