#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "events/school_event_listener.h"
#include "events/school_event_type.h"
#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "time/time_collection.h"
#include "time/time_monitor.h"
#include "utils/change_notifier.h"
#include "utils/id_generator.h"

namespace morvalen {

// The root object of one open document: it owns every entity list, its identifier counters and its
// time monitor, and resolves the id references between objects. Always held by std::shared_ptr
// (make one with School::create), because its objects keep weak references back to it.
class School : public MVObject, public TimeCollectionOwner {
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    // A function without arguments that makes a new lecture session; none until the application
    // sets it at start-up.
    using SessionFactory = std::function<std::shared_ptr<Session>()>;

    // The any-room sentinel id and the course-lecture ids of the Lunch and Break pseudo-lectures.
    static constexpr std::int64_t anyRoomId = -10;
    static constexpr std::int64_t lunchLectureId = -10;
    static constexpr std::int64_t breakLectureId = -11;

    // A new school; unless skipDefaults it has the "Standard Week" (5 days of 8 slots from 08:00).
    static std::shared_ptr<School> create(std::string name = "", bool skipDefaults = false);
    School(CreateKey, std::string name, bool skipDefaults);
    ~School() override;

    std::string className() const override { return "School"; }
    // "School: " followed by the name.
    std::string toString() const override;
    std::shared_ptr<School> documentSchool() const override;

    // ---- Edits of the school's objects ----

    // Notified after any object of this school (not the school itself, whose own listeners hear
    // its changes) notified its listeners: the one road from every edit of every panel, dialog and
    // model operation to the document's changed flag. Silent while the school loads or is quiet.
    ChangeNotifier& objectEdits() noexcept { return _objectEdits; }
    // While objectEdits notifies: the object whose edit it tells of (a listener that keeps what
    // it read of the school may keep more when a session alone changed); null otherwise.
    const MVObject* editedObject() const noexcept { return _editedObject; }
    // Called by MVObject::notifyListeners of the school's objects.
    void objectEdited(const MVObject& source);
    // While one lives, the school's objects may notify without the document hearing of it: for
    // work that is no edit of the user's (renaming the pseudo-lectures for the interface language,
    // refreshing cached lists). Scopes nest.
    class QuietEdits {
    public:
        explicit QuietEdits(School& school) noexcept : _school(school) { ++_school._quietEdits; }
        ~QuietEdits() { --_school._quietEdits; }
        QuietEdits(const QuietEdits&) = delete;
        QuietEdits& operator=(const QuietEdits&) = delete;

    private:
        School& _school;
    };

    // ---- Settings ----

    using Clock = MVObject::Clock;
    Clock::time_point createdDate;
    bool isUseRooms = true;
    // Stored and saved only.
    std::int64_t backupFrequency = 60;
    std::int64_t maxSolutionCount = 10;
    double satisfactionLevel = 0.8;
    std::string difficultyDistribution = "balanced";
    std::string ludicDistribution = "even";
    std::int64_t workingDays = 5;
    std::int64_t sessionsPerDay = 8;
    std::string morningAfternoonBoundary = "13:00";
    bool generateLunchSessions = true;
    bool generateBreakSessions = true;
    std::vector<std::string> timeLabels;
    bool logable = true;
    bool extended = false;
    std::int64_t morning = 0;
    std::int64_t afternoon = 7;
    // Minutes; 0 or less switches the solvers' lunch rule off.
    std::int64_t lunchPause = 45;

    const std::optional<std::string>& logoPath() const noexcept { return _logoPath; }
    void setLogoPath(std::optional<std::string> path);
    const std::optional<std::string>& comments() const noexcept { return _comments; }
    void setComments(std::optional<std::string> comments);

    // ---- Identifier counters, loading flag, time monitor ----

    IDGenerator& idGenerator() { return _idGenerator; }
    const IDGenerator& idGenerator() const noexcept { return _idGenerator; }
    bool schoolLoading() const noexcept { return _schoolLoading; }
    // Sets the loading flag on the whole school: itself, its monitor, sessions, courses (with their
    // subtrees), teachers, rooms, room categories, meetings and profiles.
    void setLoading(bool loading);
    void addSchoolEventListener(SchoolEventListener* listener);
    void removeSchoolEventListener(SchoolEventListener* listener);

    // ---- Read-only views (copies taken at the call) ----

    std::vector<std::string> cycles() const { return _cycles; }
    std::vector<std::string> seminars() const { return _seminars; }
    std::vector<std::shared_ptr<Professor>> professors() const { return _professors; }
    std::vector<std::shared_ptr<Course>> courses() const { return _courses; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const { return _rooms; }
    std::vector<std::shared_ptr<Session>> sessions() const { return _sessions; }
    // The sessions in place, for a reader that neither keeps the list nor edits the school while
    // it reads (a walk over every session's placement at every frame).
    const std::vector<std::shared_ptr<Session>>& sessionsInPlace() const noexcept { return _sessions; }
    std::vector<std::shared_ptr<Meeting>> meetings() const { return _meetings; }
    std::vector<std::shared_ptr<TimeCollection>> timeCollections() const { return _timeCollections; }
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections() const override { return _timeCollections; }
    std::vector<std::shared_ptr<RoomCategory>> roomCategories() const { return _roomCategories; }
    std::vector<std::shared_ptr<StandBy>> standBys() const { return _standBys; }
    std::vector<std::shared_ptr<ProfessorProfile>> professorProfiles() const { return _professorProfiles; }
    std::vector<std::shared_ptr<LectureProfile>> lectureProfiles() const { return _lectureProfiles; }
    std::vector<std::shared_ptr<LectureRelation>> lectureRelations() const { return _lectureRelations; }
    // Every group of every course, courses in order.
    std::vector<std::shared_ptr<StudentGroup>> studentGroups() const;
    // Every course lecture of every course, pseudo-lectures included, sub-lectures not.
    std::vector<std::shared_ptr<CourseLecture>> courseLectures() const;
    // Every group lecture (simple and multi, not sub-lectures): courses, groups, lectures in order.
    std::vector<std::shared_ptr<GroupLecture>> getGroupLectures() const;

    // ---- Queries ----

    // The main collection (the first), or none.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    // Shapes a teacher's or room's wish grid on the main time collection, when there is one.
    void bindWisherToMainCollection(Wisher* wisher) const;
    // Course lectures with an id of 0 or more.
    std::int64_t getNumLectures() const;
    std::int64_t getNumGroups() const;
    // The next course-lecture id.
    std::int64_t generateLectureId();
    // True only for a school whose isUseRooms is false.
    static bool roomsOff(const School* school);
    // Whether rooms take part for the session's school; true when that cannot be told.
    static bool roomsInPlayFor(const Session& session);

    // ---- Lookups by integer id (none when missing) ----

    std::shared_ptr<Professor> findProfessorById(std::int64_t id) const;
    std::shared_ptr<Course> findCourseById(std::int64_t id) const;
    // -10 answers a new "Any Room" sentinel on every call.
    std::shared_ptr<RoomInstance> findRoomById(std::int64_t id) const;
    std::shared_ptr<StudentGroup> findStudentGroupById(std::int64_t id) const;
    std::shared_ptr<Meeting> findMeetingById(std::int64_t id) const;
    std::shared_ptr<StandBy> findStandByById(std::int64_t id) const;
    std::shared_ptr<RoomCategory> findRoomCategoryById(std::int64_t id) const;
    std::shared_ptr<TimeCollection> findTimeCollectionById(std::int64_t id) const;
    std::shared_ptr<ProfessorProfile> findProfessorProfileById(std::int64_t id) const;
    std::shared_ptr<LectureProfile> findLectureProfileById(std::int64_t id) const;

    // ---- Lookups by id text ----

    // Exact text: "007" finds nothing.
    std::shared_ptr<CourseLecture> findCourseLectureById(std::string_view text) const;
    // The value's text form, compared exactly.
    std::shared_ptr<GroupLecture> findGroupLectureById(std::string_view text) const;
    std::shared_ptr<GroupLecture> findGroupLectureById(std::int64_t id) const;
    // A group lecture, a group sub-lecture or a course lecture; group lectures first.
    std::shared_ptr<Lecture> findLectureById(std::string_view text) const;
    // By value through the session index: "007" finds session 7.
    std::shared_ptr<Session> findSessionById(std::string_view text) const;
    std::shared_ptr<LectureRelation> findRelationById(std::string_view text) const;
    // Any kind: teacher, course, room, group, meeting, time collection, room category, stand-by,
    // teacher profile by value; then sessions, then lectures.
    std::shared_ptr<MVObject> findObjectById(std::string_view text) const;

    // ---- Adding and updating ----

    std::shared_ptr<Professor> addProfessor(const std::shared_ptr<Professor>& professor);
    std::shared_ptr<RoomInstance> addRoom(const std::shared_ptr<RoomInstance>& room);
    std::shared_ptr<Meeting> addMeeting(const std::shared_ptr<Meeting>& meeting);
    // Throws ArgumentError when a course of the same normalised name exists.
    std::shared_ptr<Course> addCourse(const std::shared_ptr<Course>& course);
    std::shared_ptr<ProfessorProfile> addProfessorProfile(const std::shared_ptr<ProfessorProfile>& profile);
    bool addLectureProfile(const std::shared_ptr<LectureProfile>& profile);
    std::shared_ptr<StandBy> addStandBy(const std::shared_ptr<StandBy>& standBy);
    std::shared_ptr<Session> addSession(const std::shared_ptr<Session>& session);
    std::shared_ptr<StudentGroup> addStudentGroup(const std::shared_ptr<StudentGroup>& group);
    // Gives or registers the id only; stores nothing.
    bool addGroupLecture(GroupLecture& lecture);
    void addLectureRelation(const std::shared_ptr<LectureRelation>& relation);
    bool updateProfessor(const std::shared_ptr<Professor>& professor);
    bool updateRoom(const std::shared_ptr<RoomInstance>& room);
    bool updateMeeting(const std::shared_ptr<Meeting>& meeting);
    // Throws like addCourse when another course has the name.
    bool updateCourse(const std::shared_ptr<Course>& course);
    bool hasCourseNamed(std::string_view name, const Course* except = nullptr) const;
    // The meeting's first session, made when it has none.
    std::shared_ptr<Session> ensureSessionForMeeting(const std::shared_ptr<Meeting>& meeting);
    std::shared_ptr<TimeCollection> addTimeCollection(const std::shared_ptr<TimeCollection>& collection);

    // ---- Removing and reconciling ----

    bool removeProfessor(std::int64_t id);
    bool removeRoom(std::int64_t id);
    bool removeMeeting(std::int64_t id);
    bool removeStandBy(std::int64_t id);
    bool removeSession(std::string_view text);
    // The three below also take the sessions of the group lectures they drop out of the school.
    bool removeCourse(std::int64_t id);
    bool removeCourseLecture(std::int64_t id);
    bool removeStudentGroup(std::int64_t id);
    // Takes every session of the lectures out of the school: each lecture first leaves its
    // multi-sessions (so other groups keep their sessions), and multi-sessions left empty go too.
    // Reconciles once and notifies when anything was removed; answers how many sessions went.
    std::int64_t removeGroupLectureSessions(const std::vector<std::shared_ptr<GroupLecture>>& lectures);
    bool removeProfessorProfile(std::int64_t id);
    bool removeLectureProfile(std::int64_t id);
    void deleteLectureProfile(const std::shared_ptr<LectureProfile>& profile);
    bool removeLectureRelation(const std::shared_ptr<LectureRelation>& relation);
    bool removeTimeCollection(std::int64_t id);
    std::int64_t reconcileSessionReferences();
    // While one lives, removeSession takes the session out and notifies as ever but leaves the
    // teachers', rooms', lectures' and meetings' references to it: the last one to end reconciles
    // them once. For work that removes many sessions in a row (a distribution change removes a
    // few of every group's), where each removal would walk every reference of the school.
    // Scopes nest.
    class SessionRemovals {
    public:
        explicit SessionRemovals(School& school) noexcept : _school(school) { ++_school._removalScopes; }
        ~SessionRemovals();
        SessionRemovals(const SessionRemovals&) = delete;
        SessionRemovals& operator=(const SessionRemovals&) = delete;

    private:
        School& _school;
    };

    // ---- Cycles and seminars ----

    bool addCycle(std::string_view name);
    bool changeCycle(std::string_view oldName, std::string_view newName);
    void deleteCycle(std::string_view name);
    bool addSeminar(std::string_view name);
    bool changeSeminar(std::string_view oldName, std::string_view newName);
    void deleteSeminar(std::string_view name);

    // ---- Sessions: generation, Lunch and Break, time changes ----

    static SessionFactory& sessionFactory();
    // The factory's session, else a new StandBySession.
    static std::shared_ptr<Session> createSimpleLectureSession();
    std::int64_t generateSessionsForGroupLecture(const std::shared_ptr<GroupLecture>& lecture);
    void applyLunchBreakConstraintsForGroup(const std::shared_ptr<StudentGroup>& group);
    void _applyLunchBreakConstraints();
    void timeChanged();
    void structuralTimeChange();
    void changeCourseTimeCollection(const std::shared_ptr<Course>& course,
                                    const std::shared_ptr<TimeCollection>& collection);
    std::shared_ptr<Session> _createSessionForMeeting(const std::shared_ptr<Meeting>& meeting);

    // ---- School body ----

    nlohmann::ordered_json toJson() const;
    static std::shared_ptr<School> fromJson(const nlohmann::ordered_json& map);
    // The same school, read from a map the caller no longer needs: each stored session and each
    // course's groups are freed as soon as they are read, while they are still in the cache.
    static std::shared_ptr<School> fromJsonConsuming(nlohmann::ordered_json& map);

private:
    // map is the map read; consumed, when not null, is the same map, whose read parts may go.
    static std::shared_ptr<School> _fromJson(const nlohmann::ordered_json& map, nlohmann::ordered_json* consumed);
    std::shared_ptr<School> _self();
    std::shared_ptr<const School> _self() const;
    void _fireEvent(SchoolEventType type, const std::shared_ptr<MVObject>& object);
    // The school body's session and relation forms.
    static nlohmann::ordered_json _sessionToJson(const Session& session);
    static std::shared_ptr<Session> _sessionFromJson(const nlohmann::ordered_json& map);
    // The sessions of a school body, in order; owned, when given, is the body's list being
    // consumed, whose elements are freed as they are read.
    static std::vector<std::shared_ptr<Session>> _readSessions(const nlohmann::ordered_json& map,
                                                               nlohmann::ordered_json* owned);
    static std::shared_ptr<LectureRelation> _lectureRelationFromJson(const nlohmann::ordered_json& map);
    // Load-time repairs of the reader, in the order it runs them.
    void _repairGroupLectureIds();
    void _repairAfterLoading(const nlohmann::ordered_json& map);
    void _repairMultiLectureSessions();
    void _restoreRoomUsers();
    // Steps of the time-change reset and of the Lunch and Break enforcement.
    void _freeSessionsForTimeChange(const std::shared_ptr<StudentGroup>& group,
                                    const std::shared_ptr<TimeCollection>& collection);
    void _freeInvalidMeetingPlacements(const std::shared_ptr<Meeting>& meeting);
    bool _clearSpecialSessions(const std::shared_ptr<StudentGroup>& group, int day, int slot);
    bool _enforceSpecialSession(const std::shared_ptr<StudentGroup>& group, int day, int slot, SlotType type,
                                int runLength);
    void _invalidateSessionIndex() const;
    // After a teacher, room or group leaves: no session answers with it from its cached resources.
    void _markSessionResourcesStale();
    void _catchUpSessionIndex() const;
    // The duplicate test of addSession, through the index. The index trusts that a held session's id
    // changes only through the school's own edits, which all clear it.
    bool _holdsSessionId(std::int64_t wanted) const;
    // Cycles and seminars: the duplicate test, the list order, the rewrite of seminar references.
    static bool _namesListHolds(const std::vector<std::string>& list, std::string_view candidate);
    static void _sortNamesList(std::vector<std::string>& list);
    void _rewriteSeminar(std::string_view oldName, const std::optional<std::string>& value);
    static std::string _normalizeCourseName(std::string_view name);

    bool _schoolLoading = false;
    int _quietEdits = 0;
    // Open SessionRemovals scopes, and whether a removal inside them left references to reconcile.
    int _removalScopes = 0;
    bool _reconcileDue = false;
    ChangeNotifier _objectEdits;
    const MVObject* _editedObject = nullptr;
    std::unique_ptr<TimeMonitor> _timeMonitor;
    std::vector<SchoolEventListener*> _schoolEventListeners;
    IDGenerator _idGenerator;
    std::vector<std::string> _cycles;
    std::vector<std::string> _seminars;
    std::vector<std::shared_ptr<Professor>> _professors;
    std::vector<std::shared_ptr<Course>> _courses;
    std::vector<std::shared_ptr<RoomInstance>> _rooms;
    std::vector<std::shared_ptr<Session>> _sessions;
    std::vector<std::shared_ptr<Meeting>> _meetings;
    std::vector<std::shared_ptr<TimeCollection>> _timeCollections;
    std::vector<std::shared_ptr<RoomCategory>> _roomCategories;
    std::vector<std::shared_ptr<StandBy>> _standBys;
    std::vector<std::shared_ptr<ProfessorProfile>> _professorProfiles;
    std::vector<std::shared_ptr<LectureProfile>> _lectureProfiles;
    std::vector<std::shared_ptr<LectureRelation>> _lectureRelations;
    std::optional<std::string> _logoPath;
    std::optional<std::string> _comments;
    // The session index: a cache of findSessionById, so mutable.
    mutable std::unordered_map<std::int64_t, std::shared_ptr<Session>> _sessionIndex;
    mutable std::int64_t _sessionIndexCount = -1;
    // The listener connection of every collection of the school, by collection.
    std::vector<std::pair<std::weak_ptr<TimeCollection>, Connection>> _timeConnections;
};

}  // namespace morvalen
